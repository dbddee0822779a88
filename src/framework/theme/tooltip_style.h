#pragma once

#include <QColor>

#include "framework/theme/text_style.h"

namespace parvola::theme {

/// The Material 3 plain tooltip. Lengths in logical px.
struct TooltipStyle {
  QColor container{};       ///< inverseSurface
  QColor label{};           ///< inverseOnSurface
  TextStyle label_style{};  ///< bodySmall
  qreal corner_radius = 4;  ///< extra-small
  qreal min_width = 40;
  qreal min_height = 24;
  qreal max_width = 200;  ///< a longer text wraps to lines within it
  qreal horizontal_padding = 8;
  qreal vertical_padding = 4;

  bool operator==(const TooltipStyle&) const = default;
};

}  // namespace parvola::theme
