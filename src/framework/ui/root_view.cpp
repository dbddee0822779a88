#include "framework/ui/root_view.h"

#include <QApplication>
#include <QVBoxLayout>
#include <stdexcept>

#include "framework/async/event_loop.h"
#include "framework/ui/app_window.h"

namespace parvola::ui {
namespace {

// The description of the root element: the application's root component.
class RootHolder final : public Component {
 public:
  explicit RootHolder(ComponentPtr child) : child_(std::move(child)) {}
  [[nodiscard]] const ComponentPtr& child() const noexcept { return child_; }
  [[nodiscard]] std::unique_ptr<Element> create_element() const override;

 private:
  ComponentPtr child_;
};

}  // namespace

/// The top of the element tree: shows the root component's widget in the
/// host widget's layout.
class RootElement final : public ComponentElement {
 public:
  explicit RootElement(QWidget* host) : host_(host) {}

 protected:
  ComponentPtr build() override { return static_cast<const RootHolder&>(*component()).child(); }

  void child_widget_changed(std::size_t /*slot*/, QWidget* widget) override {
    if (!widget) return;
    host_->layout()->addWidget(widget);
    if (host_->isVisible() && widget->isHidden()) widget->show();
  }

 private:
  QWidget* host_;
};

namespace {
std::unique_ptr<Element> RootHolder::create_element() const {
  throw std::logic_error("the root holder is mounted by RootView only");
}
}  // namespace

RootView::RootView(ComponentPtr root, QWidget* host)
    : owned_window_(host ? nullptr : new AppWindow),
      window_(host ? host : owned_window_.get()),
      scheduler_(FrameScheduler::create(window_)),
      root_(std::make_unique<RootElement>(window_)) {
  if (!window_->layout()) {
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  root_->mount(nullptr, 0, std::make_shared<const RootHolder>(std::move(root)), scheduler_.get());
}

RootView::~RootView() {
  root_->unmount();
  root_.reset();
  scheduler_.reset();
}

QWidget* RootView::window() const noexcept { return window_; }

Element* RootView::root_element() const noexcept { return root_->child(); }

void RootView::set_root(ComponentPtr root) { root_->update(std::make_shared<const RootHolder>(std::move(root))); }

namespace {

std::unique_ptr<RootView>& app_view() {
  static std::unique_ptr<RootView> view;
  return view;
}

// The application's tree goes before QApplication does: on quit, or at the
// start of QApplication's destruction when the loop was never quit.
void release_app_view() { app_view().reset(); }

}  // namespace

RootView* app_root_view() { return app_view().get(); }

void run_app(ComponentPtr root, QSize size) {
  async::EventLoop::post([root = std::move(root), size]() mutable {
    auto& view = app_view();
    const bool first = !view;
    view = std::make_unique<RootView>(std::move(root));
    view->window()->resize(size);
    view->window()->show();
    if (first) {
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, &release_app_view);
      qAddPostRoutine(&release_app_view);
    }
  });
}

}  // namespace parvola::ui
