#include "framework/ui/text_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace parvola::ui {
namespace {

const QChar kEllipsis(0x2026);

}  // namespace

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

void TextLabel::set_text(const QString& text) {
  if (text == this->text() && !lines_.isEmpty()) return;
  setText(text);
  lines_ = text.split(QChar('\n'));
  relayout();
}

void TextLabel::set_line_height(qreal line_height) {
  if (line_height == line_height_) return;
  line_height_ = line_height;
  relayout();
}

void TextLabel::set_overflow(TextOverflow overflow) {
  if (overflow == overflow_) return;
  overflow_ = overflow;
  relayout();
}

qreal TextLabel::line_height() const { return line_height_ > 0 ? line_height_ : QFontMetricsF(font()).lineSpacing(); }

QSize TextLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  qreal width = 0;
  for (const QString& line : lines_) width = std::max(width, metrics.horizontalAdvance(line));
  const QMargins margins = contentsMargins();
  return {static_cast<int>(std::ceil(width)) + margins.left() + margins.right(),
          static_cast<int>(std::ceil(line_height() * static_cast<qreal>(std::max<qsizetype>(lines_.size(), 1)))) +
              margins.top() + margins.bottom()};
}

QSize TextLabel::minimumSizeHint() const {
  // Cut at the edge, a text can shrink to nothing; ending in "…", to the "…".
  const int width = overflow_ == TextOverflow::ellipsis
                        ? static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(kEllipsis)))
                        : 1;
  return {width + contentsMargins().left() + contentsMargins().right(), sizeHint().height()};
}

void TextLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  const QFontMetricsF metrics(font());
  const QRectF area = contentsRect();
  const qreal step = line_height();
  // The block in the middle of the height, each line's text in the middle of
  // its line box (half the leading above, half below).
  qreal top = area.top() + (area.height() - step * static_cast<qreal>(lines_.size())) / 2;
  const qreal baseline_offset = (step - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (const QString& line : lines_) {
    const QString shown =
        overflow_ == TextOverflow::ellipsis ? metrics.elidedText(line, Qt::ElideRight, area.width()) : line;
    const qreal width = metrics.horizontalAdvance(shown);
    const qreal x = rtl ? area.right() - width : area.left();
    painter.drawText(QPointF(x, top + baseline_offset), shown);
    top += step;
  }
}

void TextLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  update_elision();
}

void TextLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) relayout();
}

void TextLabel::relayout() {
  updateGeometry();
  update();
  update_elision();
}

void TextLabel::update_elision() {
  bool elided = false;
  if (overflow_ == TextOverflow::ellipsis) {
    const QFontMetricsF metrics(font());
    const qreal available = contentsRect().width();
    for (const QString& line : lines_) elided = elided || metrics.horizontalAdvance(line) > available;
  }
  if (elided != elided_ || (elided && toolTip() != text())) {
    elided_ = elided;
    setToolTip(elided ? text() : QString());
  }
}

}  // namespace parvola::ui
