#pragma once

#include <QAbstractButton>
#include <functional>

#include "framework/theme/text_button_style.h"

namespace parvola::ui {

/// The widget of a text button: a QAbstractButton painted the Material 3
/// way (label, state layer for hover / focus / press, a focus ring when the
/// focus came from the keyboard). Space, Enter and Return press it. Its
/// geometry includes room for the focus ring around the 40 px shape; all
/// lengths are logical px.
class TextButtonWidget final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TextButtonWidget(QWidget* parent = nullptr);

  void set_style(const theme::TextButtonStyle& style);
  /// The callback run on each press; none disables the button.
  void set_on_pressed(std::function<void()> on_pressed);

  [[nodiscard]] const theme::TextButtonStyle& style_values() const noexcept { return style_; }
  /// Whether the focus ring is shown (focus gained from the keyboard).
  [[nodiscard]] bool focus_ring_visible() const noexcept { return hasFocus() && keyboard_focus_; }
  /// The opacity of the state layer now (0 when none is shown).
  [[nodiscard]] qreal state_layer_opacity() const;
  /// Space around the button's shape that holds the focus ring.
  [[nodiscard]] qreal ring_margin() const noexcept;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void pressed_now();

  theme::TextButtonStyle style_;
  std::function<void()> on_pressed_;
  bool keyboard_focus_ = false;
  bool styled_ = false;
};

}  // namespace parvola::ui
