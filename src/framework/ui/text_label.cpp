#include "framework/ui/text_label.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

#include "framework/ui/detail/accessible_factory.h"

namespace parvola::ui {
namespace {

const QChar kEllipsis(0x2026);
const QChar kLeftToRightMark(0x200E);
const QChar kRightToLeftMark(0x200F);

// What screen readers read of a text: the whole text as its name, a
// heading or a label, and no description but one given on purpose (Qt's
// own would repeat the tooltip, which is the whole text again).
class TextLabelAccessible final : public QAccessibleWidget {
 public:
  explicit TextLabelAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

  QAccessible::Role role() const override {
    return label().role() == TextRole::heading ? QAccessible::Heading : QAccessible::StaticText;
  }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return label().accessibleName().isEmpty() ? label().text() : label().accessibleName();
      case QAccessible::Description:
        return label().accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }

 private:
  const TextLabel& label() const { return *static_cast<const TextLabel*>(widget()); }
};

// The direction of the last character with a strong direction in `text`.
std::optional<Qt::LayoutDirection> last_strong_direction(const QString& text) {
  for (qsizetype i = text.size(); i > 0;) {
    char32_t code = text[--i].unicode();
    if (QChar::isLowSurrogate(code) && i > 0 && text[i - 1].isHighSurrogate()) {
      code = QChar::surrogateToUcs4(text[i - 1], text[i]);
      --i;
    }
    switch (QChar::direction(code)) {
      case QChar::DirL:
        return Qt::LeftToRight;
      case QChar::DirR:
      case QChar::DirAL:
        return Qt::RightToLeft;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
  detail::install_accessible<TextLabel>(
      [](QWidget* widget) -> QAccessibleInterface* { return new TextLabelAccessible(widget); });
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

QString TextLabel::elided_line(const QString& line, const QFontMetricsF& metrics, qreal width) {
  QString shown = metrics.elidedText(line, Qt::ElideRight, width);
  if (shown == line || !shown.endsWith(kEllipsis)) return shown;
  // Cut at the logical end, the "…" would take the paragraph's direction as
  // a neutral mark: after right-to-left text in a left-to-right line it
  // would stand at the far right, beside the text's beginning. A mark of
  // the kept text's direction after it binds it to that text's end.
  if (const auto direction = last_strong_direction(shown.chopped(1))) {
    shown += *direction == Qt::RightToLeft ? kRightToLeftMark : kLeftToRightMark;
  }
  return shown;
}

void TextLabel::set_role(TextRole role) { role_ = role; }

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
  const QList<qreal>& widths = measured().widths;
  const qreal width = widths.isEmpty() ? 0 : *std::max_element(widths.cbegin(), widths.cend());
  const QMargins margins = contentsMargins();
  return {static_cast<int>(std::ceil(width)) + margins.left() + margins.right(),
          static_cast<int>(std::ceil(line_height() * static_cast<qreal>(std::max<qsizetype>(lines_.size(), 1)))) +
              margins.top() + margins.bottom()};
}

QSize TextLabel::minimumSizeHint() const {
  // Cut at the edge, a text can shrink to nothing; ending in "…", to the "…".
  const int width = overflow_ == TextOverflow::ellipsis ? static_cast<int>(std::ceil(measured().ellipsis)) : 1;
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
  const QList<qreal>& widths = measured().widths;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    // A line that fits is shown whole, at its measured width.
    const QString& line = lines_[i];
    const bool cut = overflow_ == TextOverflow::ellipsis && widths[i] > area.width();
    const QString shown = cut ? elided_line(line, metrics, area.width()) : line;
    const qreal width = cut ? metrics.horizontalAdvance(shown) : widths[i];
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

// Each line is measured once for its text and font, when first asked:
// layouts, painting and elision all need the widths, and measuring shapes
// the whole line. Not before: a label is often given its text before its
// font, and measuring in the default font would load that font for nothing.
const TextLabel::Measures& TextLabel::measured() const {
  if (!measures_) {
    const QFontMetricsF metrics(font());
    Measures measures;
    measures.widths.reserve(lines_.size());
    for (const QString& line : lines_) measures.widths.append(metrics.horizontalAdvance(line));
    measures.ellipsis = metrics.horizontalAdvance(kEllipsis);
    measures_ = std::move(measures);
  }
  return *measures_;
}

void TextLabel::relayout() {
  measures_.reset();
  updateGeometry();
  update();
  update_elision();
}

void TextLabel::update_elision() {
  bool elided = false;
  if (overflow_ == TextOverflow::ellipsis) {
    const qreal available = contentsRect().width();
    const QList<qreal>& widths = measured().widths;
    elided = std::any_of(widths.cbegin(), widths.cend(), [available](qreal width) { return width > available; });
  }
  if (elided != elided_ || (elided && toolTip() != text())) {
    elided_ = elided;
    setToolTip(elided ? text() : QString());
  }
}

}  // namespace parvola::ui
