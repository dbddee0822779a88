#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/theme/color/contrast_curve.h"
#include "framework/theme/color/dynamic_scheme.h"
#include "framework/theme/color/tonal_palette.h"
#include "framework/theme/color/tone_delta_pair.h"

namespace parvola::theme {

/// One colour role: a palette and a tone rule, adjusted against its
/// background(s) until it meets its contrast curve and keeps its distance
/// from its partner. Roles are constants that refer to each other (see
/// material_dynamic_colors.h), so everything here is a plain function pointer.
struct DynamicColor {
  std::string_view name;
  const TonalPalette& (*palette)(const DynamicScheme&) = nullptr;
  double (*tone)(const DynamicScheme&) = nullptr;
  /// A role that others are drawn on; it avoids the 50–59 tone band, where
  /// neither light nor dark content reads well.
  bool is_background = false;
  const DynamicColor* (*background)(const DynamicScheme&) = nullptr;
  const DynamicColor* (*second_background)(const DynamicScheme&) = nullptr;
  std::optional<ContrastCurve> contrast_curve = std::nullopt;
  ToneDeltaPair (*tone_delta_pair)(const DynamicScheme&) = nullptr;

  /// The role's tone in `scheme` after every contrast adjustment.
  double get_tone(const DynamicScheme& scheme) const;
  /// The role's colour in `scheme`, opaque 0xAARRGGBB.
  std::uint32_t get_argb(const DynamicScheme& scheme) const;

  /// The tone of content on a background of bg_tone with at least `ratio`,
  /// lighter or darker as the background prefers.
  static double foreground_tone(double bg_tone, double ratio);
  /// Whether content on this tone reads better light than dark.
  static bool tone_prefers_light_foreground(double tone);
  /// Whether light content is allowed on this tone.
  static bool tone_allows_light_foreground(double tone);
};

}  // namespace parvola::theme
