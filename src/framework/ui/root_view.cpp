#include "framework/ui/root_view.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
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

QRect initial_window_geometry(const WindowSize& size, const QRect& available) {
  if (!available.isValid()) return QRect(QPoint(), size.preferred.expandedTo(size.minimum));
  const QSize share(static_cast<int>(available.width() * size.screen_share),
                    static_cast<int>(available.height() * size.screen_share));
  const QSize chosen = size.preferred.boundedTo(share).expandedTo(size.minimum).boundedTo(available.size());
  QRect geometry(QPoint(), chosen);
  geometry.moveCenter(available.center());
  return geometry;
}

void run_app(ComponentPtr root, WindowSize size) {
  async::EventLoop::post([root = std::move(root), size]() mutable {
    auto& view = app_view();
    const bool first = !view;
    view = std::make_unique<RootView>(std::move(root));
    QWidget* window = view->window();
    if (!size.minimum.isEmpty()) window->setMinimumSize(size.minimum);
    const QScreen* screen = QGuiApplication::primaryScreen();
    window->setGeometry(initial_window_geometry(size, screen != nullptr ? screen->availableGeometry() : QRect()));
    window->show();
    // Showing posts each child an update for later, at low priority. Shown
    // from a task, those could come after the window's first exposure and
    // paint the whole window a second time just after its first frame:
    // taken now, they are part of the first frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    if (first) {
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, &release_app_view);
      qAddPostRoutine(&release_app_view);
    }
  });
}

namespace {

// How long after a window's first frame has been sent what waits for it
// runs: time for the X server or the compositor to put the frame on screen
// on a busy machine (on one core, work started at once would compete with
// that), too short for a person to see.
constexpr std::chrono::milliseconds kFrameOnScreen{100};

// Runs `task` once the frame `window` has just sent has had time to reach
// the screen; dropped if the window goes first.
void once_on_screen(QWindow& window, std::function<void()> task) {
  QTimer::singleShot(kFrameOnScreen, &window,
                     [&window, task = std::move(task)]() mutable { async::EventLoop::post(&window, std::move(task)); });
}

// Waits for the first exposure of a window: Qt draws the widgets and sends
// the frame while it handles that event.
class FirstFrameWatch final : public QObject {
 public:
  FirstFrameWatch(QWindow& window, std::function<void()> task)
      : QObject(&window), window_(window), task_(std::move(task)) {
    window_.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Expose && window_.isExposed()) {
      window_.removeEventFilter(this);
      once_on_screen(window_, std::move(task_));
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWindow& window_;
  std::function<void()> task_;
};

}  // namespace

void after_first_frame(QWidget& window, std::function<void()> task) {
  QWidget& top = *window.window();
  QWindow* handle = top.windowHandle();
  if (handle != nullptr && handle->isExposed()) {
    once_on_screen(*handle, std::move(task));
    return;
  }
  if (handle == nullptr) {
    top.winId();  // the platform window the widget will be shown in
    handle = top.windowHandle();
  }
  new FirstFrameWatch(*handle, std::move(task));
}

void run_app(ComponentPtr root, QSize preferred) {
  run_app(std::move(root),
          WindowSize{.preferred = preferred, .screen_share = WindowSize{}.screen_share, .minimum = {}});
}

}  // namespace parvola::ui
