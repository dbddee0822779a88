#include "framework/ui/page_stack_widget.h"

#include <QEasingCurve>
#include <QPainter>

namespace parvola::ui {
namespace {

// Material's emphasized-decelerate curve, for what enters the screen: the
// incoming page covers most of the outgoing one early and settles slowly.
const QEasingCurve& emphasized_decelerate() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.05, 0.7), QPointF(0.1, 1.0), QPointF(1.0, 1.0));
    return c;
  }();
  return curve;
}

// The cross-fade: a sheet over the incoming page that draws the outgoing
// picture ever fainter, so that the window shows the outgoing page at
// 1 - opacity and the incoming one at opacity.
//
// It is not the incoming page drawn through a QGraphicsOpacityEffect over
// the outgoing one, because Qt then repaints nothing: it leaves out of a
// repaint whatever opaque widgets cover the dirty area at any depth, under
// an effect too, and a page is covered wall to wall by its opaque frame, so
// the window kept the old picture until the change had ended. The sheet
// covers nothing; repainting it repaints the page below from the window
// down and then the sheet, and whatever repaints itself under it (a
// progress indicator) is drawn with the sheet over it, as Qt composes every
// widget under a sheet that is not opaque.
class CrossFadeCover final : public QWidget {
 public:
  CrossFadeCover(QImage outgoing, QWidget* parent) : QWidget(parent), outgoing_(std::move(outgoing)) {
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
    QPainter painter(this);
    painter.setOpacity(1 - page_opacity_);
    painter.drawImage(0, 0, outgoing_);
  }

 private:
  QImage outgoing_;  // shares the stack's picture
  qreal page_opacity_ = 0;
};

}  // namespace

PageStackWidget::PageStackWidget(QWidget* parent) : QWidget(parent), layout_(new QStackedLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
}

void PageStackWidget::insert_page(int index, QWidget& page) { layout_->insertWidget(index, &page); }

void PageStackWidget::page_leaving(QWidget& page) {
  if (&page == shown_ && isVisible() && transition_.count() > 0) take_picture();
}

void PageStackWidget::take_picture() {
  // What the window shows now, a transition that still runs included: the
  // page on show and any cover over it. The picture's memory is kept for
  // the next change, so that page changes do not churn the heap; only a
  // change while a cover still shares it (one change over another) draws
  // into new memory.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  picture_.setDevicePixelRatio(ratio);
  render(&picture_);
  has_picture_ = true;
}

QWidget* PageStackWidget::top() const { return layout_->count() ? layout_->widget(layout_->count() - 1) : nullptr; }

void PageStackWidget::settle() {
  bool outgoing = std::exchange(has_picture_, false);
  QWidget* page = top();
  if (!page) {
    finish_transition();
    shown_ = nullptr;
    return;
  }
  if (page == shown_) return;  // the same page stays on top
  // A page put over the one on show: that one is still whole.
  if (!outgoing && shown_ && isVisible() && transition_.count() > 0) {
    take_picture();
    outgoing = std::exchange(has_picture_, false);
  }
  const bool had_page = ever_shown_;
  ever_shown_ = true;
  shown_ = page;
  finish_transition();
  layout_->setCurrentWidget(page);
  // A page takes the focus when it comes on show; before this stack is in
  // a shown window, that waits for the show.
  if (isVisible()) {
    page->setFocus(Qt::OtherFocusReason);
  } else {
    focus_pending_ = true;
  }
  if (had_page && transition_.count() > 0 && outgoing) cross_fade();
}

void PageStackWidget::cross_fade() {
  auto* cover = new CrossFadeCover(picture_, this);
  cover->setGeometry(rect());
  cover->show();
  cover->raise();
  cover_ = cover;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(static_cast<int>(transition_.count()));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(emphasized_decelerate());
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
  return cover_ ? static_cast<const CrossFadeCover*>(cover_.data())->page_opacity() : 1.0;
}

}  // namespace parvola::ui
