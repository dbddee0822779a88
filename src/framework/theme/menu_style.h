#pragma once

#include <QColor>

#include "framework/theme/text_style.h"

namespace parvola::theme {

/// The Material 3 menu (a text's context menu among others): a container
/// of rows, one per action. Lengths in logical px, opacities in [0, 1].
struct MenuStyle {
  QColor container{};          ///< surfaceContainer
  qreal corner_radius = 4;     ///< extra-small
  qreal elevation = 3;         ///< level 2: the shadow's height over the page
  QColor shadow{};             ///< shadow
  QColor outline{};            ///< outlineVariant: the edge, where no shadow can be shown
  qreal vertical_padding = 8;  ///< above the first row and below the last
  qreal min_width = 112;
  qreal row_height = 48;
  qreal horizontal_padding = 12;  ///< before a row's first part and after its last
  qreal icon_size = 24;           ///< a leading icon or check mark, and a submenu's arrow
  qreal gap = 12;                 ///< between the parts of a row
  TextStyle label_style{};        ///< labelLarge, for the label and the shortcut
  QColor label{};                 ///< onSurface
  QColor label_disabled{};        ///< onSurface at 38 %
  QColor trailing{};              ///< onSurfaceVariant: shortcuts, check marks, arrows
  /// The row under the pointer or the keyboard gets a state layer of
  /// state_layer at these opacities.
  QColor state_layer{};  ///< onSurface
  qreal hover_opacity = 0.08;
  qreal pressed_opacity = 0.10;
  QColor divider{};  ///< outlineVariant, between groups of rows
  qreal divider_thickness = 1;
  qreal divider_spacing = 8;  ///< above and below a divider

  bool operator==(const MenuStyle&) const = default;
};

}  // namespace parvola::theme
