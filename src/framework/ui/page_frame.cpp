/*
 * Lays a page out as two nested columns: an outer one without margins holds the optional top bar
 * above a body holder, and the holder's own layout carries the side margins. Children are handed
 * over one at a time, and their slot decides which column takes them. The margins are worked out
 * again on each resize, from the frame's own width.
 */
#include "framework/ui/page_frame.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "framework/ui/detail/fill.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {
namespace {

// The frame: the top bar at its own height, then the body, which takes the
// rest, inside the layout margins of the window's width class.
class PageFrameWidget final : public QWidget {
 public:
  PageFrameWidget() : body_(new QWidget(this)), body_layout_(new QVBoxLayout(body_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(body_, 1);
    body_layout_->setSpacing(0);
    apply_margins();
  }

  void attach(std::size_t slot, QWidget& child) {
    // Slot 0 is the top bar, first in children(). The body holder is already in the column, so
    // inserting at 0 puts the bar above it; only the holder has stretch, so it takes the spare
    // height.
    if (slot == 0) {
      static_cast<QVBoxLayout*>(layout())->insertWidget(0, &child);
    } else {
      body_layout_->addWidget(&child, 1);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    apply_margins();
  }

 private:
  void apply_margins() {
    // A frame 599 px wide gives 16 px a side, one of 600 px gives 24.
    const int margin = PageFrame::body_margin(width());
    if (body_layout_->contentsMargins() != QMargins(margin, 0, margin, 0))
      body_layout_->setContentsMargins(margin, 0, margin, 0);
  }

  QWidget* body_;
  QVBoxLayout* body_layout_;
};

}  // namespace

int PageFrame::body_margin(int window_width) noexcept { return window_width < 600 ? 16 : 24; }

QWidget* PageFrame::create_widget(BuildContext& context) const {
  auto* frame = new PageFrameWidget;
  detail::fill_background(*frame, theme_of(context).page_background);
  return frame;
}

void PageFrame::update_widget(QWidget& widget, BuildContext& context) const {
  detail::fill_background(widget, theme_of(context).page_background);
}

void PageFrame::attach_child(QWidget& widget, std::size_t slot, int /*index*/, QWidget& child) const {
  static_cast<PageFrameWidget&>(widget).attach(slot, child);
}

ComponentPtr page_frame(PageFrameSettings settings) { return std::make_shared<const PageFrame>(std::move(settings)); }

}  // namespace parvola::ui
