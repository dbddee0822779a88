#pragma once

#include <QColor>

#include "framework/theme/text_style.h"

namespace parvola::theme {

/// The Material 3 text button. Lengths in logical px, opacities in [0, 1].
struct TextButtonStyle {
  QColor label{};           ///< primary
  QColor label_disabled{};  ///< onSurface at 38 %
  TextStyle label_style{};  ///< labelLarge
  qreal height = 40;
  qreal min_width = 64;
  qreal horizontal_padding = 12;
  qreal corner_radius = 20;  ///< fully rounded: half the height
  /// State layers: state_layer painted over the button's shape at these
  /// opacities. Pressed wins over focus, focus over hover.
  QColor state_layer{};  ///< primary
  qreal hover_opacity = 0.08;
  qreal focus_opacity = 0.10;
  qreal pressed_opacity = 0.10;
  /// Keyboard focus ring, drawn outside the shape (only for focus gained
  /// from the keyboard), following the shape's rounding.
  QColor focus_indicator{};  ///< secondary
  qreal focus_indicator_width = 3;
  qreal focus_indicator_offset = 2;  ///< gap between the shape and the ring

  bool operator==(const TextButtonStyle&) const = default;
};

}  // namespace parvola::theme
