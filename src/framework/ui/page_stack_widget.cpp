#include "framework/ui/page_stack_widget.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>

namespace parvola::ui {

PageStackWidget::PageStackWidget(QWidget* parent) : QWidget(parent), layout_(new QStackedLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  // A removed top page uncovers the one below it, which then takes the focus.
  connect(layout_, &QStackedLayout::widgetRemoved, this, [this] { show_top(Entrance::at_once); });
}

void PageStackWidget::insert_page(int index, QWidget& page) {
  layout_->insertWidget(index, &page);
  show_top(Entrance::fade_in);
}

QWidget* PageStackWidget::top() const { return layout_->count() ? layout_->widget(layout_->count() - 1) : nullptr; }

void PageStackWidget::show_top(Entrance entrance) {
  QWidget* page = top();
  if (!page) {
    shown_ = nullptr;
    return;
  }
  if (page == shown_) return;
  const bool had_page = ever_shown_;
  ever_shown_ = true;
  shown_ = page;
  layout_->setCurrentWidget(page);
  // A page takes the focus when it comes on show; before this stack is in
  // a shown window, that waits for the show.
  if (isVisible()) {
    page->setFocus(Qt::OtherFocusReason);
  } else {
    focus_pending_ = true;
  }
  if (entrance == Entrance::at_once || !had_page || transition_.count() <= 0) return;

  finish_transition();
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0);
  page->setGraphicsEffect(effect);
  auto* animation = new QPropertyAnimation(effect, "opacity", this);
  animation->setDuration(static_cast<int>(transition_.count()));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  // Once faded in, the page paints directly again.
  connect(animation, &QAbstractAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageStackWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!focus_pending_) return;
  focus_pending_ = false;
  if (QWidget* page = top()) page->setFocus(Qt::OtherFocusReason);
}

void PageStackWidget::finish_transition() {
  if (animation_) animation_->setCurrentTime(animation_->totalDuration());
}

}  // namespace parvola::ui
