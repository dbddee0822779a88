#pragma once

#include "framework/theme/color/hct.h"
#include "framework/theme/color/tonal_palette.h"

namespace parvola::theme {

/// The inputs every dynamic colour role is computed from: the source colour,
/// light or dark, the contrast level in [-1, 1] (0 standard) and the six key
/// palettes.
struct DynamicScheme {
  Hct source_color;
  bool is_dark = false;
  double contrast_level = 0.0;
  TonalPalette primary_palette;
  TonalPalette secondary_palette;
  TonalPalette tertiary_palette;
  TonalPalette neutral_palette;
  TonalPalette neutral_variant_palette;
  TonalPalette error_palette;

  /// Red, hue 25 chroma 84, for every seed.
  static TonalPalette standard_error_palette();

  /// The tonal-spot variant: a calm primary at the source's hue (chroma 36),
  /// a muted secondary (16), a tertiary 60° round the hue wheel (24), nearly
  /// grey neutrals (6 and 8) and the standard red error palette (hue 25,
  /// chroma 84).
  static DynamicScheme tonal_spot(const Hct& source_color, bool is_dark, double contrast_level);
};

}  // namespace parvola::theme
