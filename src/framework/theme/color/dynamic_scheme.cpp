/*
 * Builds a scheme of six palettes from one source colour, using only its hue for five of them.
 */
#include "framework/theme/color/dynamic_scheme.h"

#include "framework/theme/color/math_utils.h"

namespace parvola::theme {

TonalPalette DynamicScheme::standard_error_palette() { return TonalPalette(25.0, 84.0); }

// The source's chroma and tone shape no palette. The tertiary hue wraps: a source hue of 330 gives
// 330 + 60 = 390, so 30.
DynamicScheme DynamicScheme::tonal_spot(const Hct& source_color, bool is_dark, double contrast_level) {
  const double hue = source_color.hue();
  return DynamicScheme{
      .source_color = source_color,
      .is_dark = is_dark,
      .contrast_level = contrast_level,
      .primary_palette = TonalPalette(hue, 36.0),
      .secondary_palette = TonalPalette(hue, 16.0),
      .tertiary_palette = TonalPalette(math::sanitize_degrees(hue + 60.0), 24.0),
      .neutral_palette = TonalPalette(hue, 6.0),
      .neutral_variant_palette = TonalPalette(hue, 8.0),
      .error_palette = standard_error_palette(),
  };
}

}  // namespace parvola::theme
