#include "framework/ui/page_stack_widget.h"

#include <QEasingCurve>
#include <QPainter>

namespace parvola::ui {
namespace {

// The fade: a sheet over the page that comes on show, filled with the
// stack's background and ever less opaque, so that the page appears as
// if drawn over that background at the fade's opacity.
//
// It is not the page drawn through a QGraphicsOpacityEffect, because Qt
// then repaints nothing: it leaves out of a repaint whatever opaque widgets
// cover the dirty area at any depth, under an effect too, and a page is
// covered wall to wall by its opaque frame, so the window kept the old
// picture until the fade had ended. The sheet covers nothing; repainting it
// repaints the page below from the window down and then the sheet, and
// whatever repaints itself under it (a progress indicator) is drawn with
// the sheet over it, as Qt composes every widget under a sheet that is not
// opaque.
class FadeCover final : public QWidget {
 public:
  FadeCover(const QColor& background, QWidget* parent) : QWidget(parent), background_(background) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

  [[nodiscard]] qreal page_opacity() const noexcept { return page_opacity_; }
  void set_page_opacity(qreal opacity) {
    if (opacity == page_opacity_) return;
    page_opacity_ = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (page_opacity_ >= 1) return;
    QColor color = background_;
    color.setAlphaF(static_cast<float>(1 - page_opacity_));
    QPainter painter(this);
    painter.fillRect(rect(), color);
  }

 private:
  QColor background_;
  qreal page_opacity_ = 0;
};

}  // namespace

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
  auto* cover = new FadeCover(palette().color(QPalette::Window), this);
  cover->setGeometry(rect());
  cover->show();
  cover->raise();
  cover_ = cover;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(static_cast<int>(transition_.count()));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, cover,
          [cover](const QVariant& value) { cover->set_page_opacity(value.toReal()); });
  connect(animation, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageStackWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (cover_) cover_->setGeometry(rect());
}

void PageStackWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!focus_pending_) return;
  focus_pending_ = false;
  if (QWidget* page = top()) page->setFocus(Qt::OtherFocusReason);
}

void PageStackWidget::finish_transition() {
  // Reaching its end stops the animation, a held one too.
  if (animation_) animation_->setCurrentTime(animation_->totalDuration());
}

void PageStackWidget::hold_transition_at(std::chrono::milliseconds at) {
  if (!animation_) return;
  animation_->pause();
  animation_->setCurrentTime(static_cast<int>(at.count()));
}

qreal PageStackWidget::top_opacity() const {
  return cover_ ? static_cast<const FadeCover*>(cover_.data())->page_opacity() : 1.0;
}

}  // namespace parvola::ui
