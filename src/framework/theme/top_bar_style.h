#pragma once

#include <QColor>

#include "framework/theme/text_style.h"

namespace parvola::theme {

/// The small top app bar. Lengths in logical px.
struct TopBarStyle {
  qreal height = 64;
  QColor background{};            ///< surface
  QColor scrolled_background{};   ///< surfaceContainer, once content scrolls under the bar
  QColor title_color{};           ///< onSurface
  QColor icon_color{};            ///< onSurfaceVariant (leading and trailing icons)
  TextStyle title{};              ///< titleLarge
  qreal horizontal_padding = 16;  ///< before the title and after the last action
  qreal elevation = 0;            ///< flat while nothing is scrolled under it
  qreal scrolled_elevation = 3;
  QColor shadow{};

  bool operator==(const TopBarStyle&) const = default;
};

}  // namespace parvola::theme
