#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

#include "framework/theme/brightness.h"
#include "framework/theme/color/color_scheme.h"
#include "framework/theme/menu_style.h"
#include "framework/theme/progress_indicator_style.h"
#include "framework/theme/scroll_bar_style.h"
#include "framework/theme/text_button_style.h"
#include "framework/theme/text_style.h"
#include "framework/theme/tooltip_style.h"
#include "framework/theme/top_bar_style.h"
#include "framework/theme/type_scale.h"

namespace parvola::theme {

/// Everything the pages draw with, derived from one colour scheme by the
/// Material 3 rules. A Theme is a plain value: compute it once, copy it, and
/// compare it member-wise.
struct Theme {
  Brightness brightness = Brightness::light;
  ColorScheme colors{};
  TypeScale text{};

  QColor page_background{};  ///< surface
  QColor on_page{};          ///< onSurface
  TextStyle body_text{};     ///< bodyMedium: plain text on a page

  TopBarStyle top_bar{};
  TextButtonStyle text_button{};
  ProgressIndicatorStyle progress_indicator{};
  MenuStyle menu{};
  TooltipStyle tooltip{};
  ScrollBarStyle scroll_bar{};

  QColor selection_background{};  ///< primary at 40 % over the text
  QColor selection_foreground{};  ///< the text keeps its colour (onSurface)
  QColor cursor{};                ///< the text cursor in editable and selectable text: primary

  /// A QPalette filled from the scheme, for plain Qt widgets.
  QPalette palette() const;

  /// The tonal-spot scheme of `seed_argb` at standard contrast, with the
  /// Material 3 type scale in the platform's font. The scheme is computed
  /// with the upper vector state cleared, whatever AVX code Qt ran before.
  static Theme from_seed(std::uint32_t seed_argb, Brightness brightness);
  /// The same rules over a given scheme and type scale.
  static Theme from_scheme(const ColorScheme& colors, Brightness brightness, const TypeScale& text);

  bool operator==(const Theme&) const = default;
};

}  // namespace parvola::theme
