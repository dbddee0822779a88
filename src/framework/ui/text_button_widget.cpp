/*
 * Draws a push button by hand and runs a callback when it is clicked. The style drives both the
 * size hint and the painting, which share ring_margin() so that the focus ring has room around the
 * button's shape. The key, mouse and focus handlers keep keyboard_focus_, which decides whether
 * focus tints the button. Mouse, Space, Enter and Return all end in the clicked signal, which
 * pressed_now() answers.
 */
#include "framework/ui/text_button_widget.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "framework/async/uncaught_errors.h"

namespace parvola::ui {

TextButtonWidget::TextButtonWidget(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, &TextButtonWidget::pressed_now);
}

void TextButtonWidget::set_style(const theme::TextButtonStyle& style) {
  // styled_ lets the first style through even if it equals the initial style_, as the font has not
  // been taken from it yet.
  if (styled_ && style == style_) return;
  styled_ = true;
  style_ = style;
  setFont(style_.label_style.font());
  updateGeometry();
  update();
}

void TextButtonWidget::set_on_pressed(std::function<void()> on_pressed) {
  on_pressed_ = std::move(on_pressed);
  setEnabled(static_cast<bool>(on_pressed_));
}

qreal TextButtonWidget::ring_margin() const noexcept {
  return style_.focus_indicator_offset + style_.focus_indicator_width;
}

QSize TextButtonWidget::sizeHint() const {
  const QFontMetricsF metrics(style_.label_style.font());
  const qreal label = metrics.horizontalAdvance(text());
  // With a label 60 wide, padding 12, min_width 48 and a ring margin of 5, the shape is max(48,
  // 84) = 84 wide and the hint 94.
  const qreal width = std::max(style_.min_width, label + 2 * style_.horizontal_padding);
  const qreal margin = ring_margin();
  return QSize(static_cast<int>(std::ceil(width + 2 * margin)),
               static_cast<int>(std::ceil(style_.height + 2 * margin)));
}

qreal TextButtonWidget::state_layer_opacity() const {
  // The order is the precedence: one layer shows at a time, pressed before focus before hover.
  if (!isEnabled()) return 0;
  if (isDown()) return style_.pressed_opacity;
  if (hasFocus() && keyboard_focus_) return style_.focus_opacity;
  if (underMouse()) return style_.hover_opacity;
  return 0;
}

void TextButtonWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal margin = ring_margin();
  const QRectF shape = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
  // Capped at half the height, so a large radius gives round ends: 100 on a shape 40 high becomes
  // 20.
  const qreal radius = std::min(style_.corner_radius, shape.height() / 2);

  if (const qreal opacity = state_layer_opacity(); opacity > 0) {
    QColor layer = style_.state_layer;
    layer.setAlphaF(static_cast<float>(layer.alphaF() * opacity));
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, layer);
  }

  painter.setFont(font());
  painter.setPen(isEnabled() ? style_.label : style_.label_disabled);
  painter.drawText(shape, Qt::AlignCenter | Qt::TextSingleLine, text());

  if (focus_ring_visible()) {
    const qreal half = style_.focus_indicator_width / 2;
    // A pen is centred on its path. With offset 2 and width 3, out is 3.5 and the stroke covers 2
    // to 5 outside the shape, just filling the margin.
    const qreal out = style_.focus_indicator_offset + half;
    QPen pen(style_.focus_indicator, style_.focus_indicator_width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-out, -out, out, out), radius + out, radius + out);
  }
}

void TextButtonWidget::keyPressEvent(QKeyEvent* event) {
  keyboard_focus_ = true;
  // Auto-repeat is excluded, so holding the key down clicks once.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);  // Space: press on key down, click on key up
}

void TextButtonWidget::focusInEvent(QFocusEvent* event) {
  const auto reason = event->reason();
  // OtherFocusReason, the default of setFocus(), counts as keyboard focus too.
  keyboard_focus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
  QAbstractButton::focusInEvent(event);
  update();
}

void TextButtonWidget::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

bool TextButtonWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
      update();
      break;
    case QEvent::MouseButtonPress:
      // Pressing a button that already has the focus brings no focus-in event, so the flag is
      // dropped here.
      keyboard_focus_ = false;
      break;
    default:
      break;
  }
  return QAbstractButton::event(event);
}

void TextButtonWidget::pressed_now() {
  if (!on_pressed_) return;
  // Never let an exception unwind through Qt's signal delivery.
  auto callback = on_pressed_;  // the callback may replace this widget's description
  try {
    callback();
  } catch (...) {
    async::report_uncaught(std::current_exception());
  }
}

}  // namespace parvola::ui
