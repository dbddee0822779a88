#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace parvola::theme {

/// Every colour role of a Material 3 colour scheme, each as 0xAARRGGBB.
/// Member names are the roles' published names; the order follows the
/// usual listing (surfaces first, then accents, then the fixed roles).
struct ColorScheme {
  std::uint32_t background = 0;
  std::uint32_t onBackground = 0;
  std::uint32_t surface = 0;
  std::uint32_t surfaceDim = 0;
  std::uint32_t surfaceBright = 0;
  std::uint32_t surfaceContainerLowest = 0;
  std::uint32_t surfaceContainerLow = 0;
  std::uint32_t surfaceContainer = 0;
  std::uint32_t surfaceContainerHigh = 0;
  std::uint32_t surfaceContainerHighest = 0;
  std::uint32_t onSurface = 0;
  std::uint32_t surfaceVariant = 0;
  std::uint32_t onSurfaceVariant = 0;
  std::uint32_t inverseSurface = 0;
  std::uint32_t inverseOnSurface = 0;
  std::uint32_t outline = 0;
  std::uint32_t outlineVariant = 0;
  std::uint32_t shadow = 0;
  std::uint32_t scrim = 0;
  std::uint32_t surfaceTint = 0;
  std::uint32_t primary = 0;
  std::uint32_t onPrimary = 0;
  std::uint32_t primaryContainer = 0;
  std::uint32_t onPrimaryContainer = 0;
  std::uint32_t inversePrimary = 0;
  std::uint32_t secondary = 0;
  std::uint32_t onSecondary = 0;
  std::uint32_t secondaryContainer = 0;
  std::uint32_t onSecondaryContainer = 0;
  std::uint32_t tertiary = 0;
  std::uint32_t onTertiary = 0;
  std::uint32_t tertiaryContainer = 0;
  std::uint32_t onTertiaryContainer = 0;
  std::uint32_t error = 0;
  std::uint32_t onError = 0;
  std::uint32_t errorContainer = 0;
  std::uint32_t onErrorContainer = 0;
  std::uint32_t primaryFixed = 0;
  std::uint32_t primaryFixedDim = 0;
  std::uint32_t onPrimaryFixed = 0;
  std::uint32_t onPrimaryFixedVariant = 0;
  std::uint32_t secondaryFixed = 0;
  std::uint32_t secondaryFixedDim = 0;
  std::uint32_t onSecondaryFixed = 0;
  std::uint32_t onSecondaryFixedVariant = 0;
  std::uint32_t tertiaryFixed = 0;
  std::uint32_t tertiaryFixedDim = 0;
  std::uint32_t onTertiaryFixed = 0;
  std::uint32_t onTertiaryFixedVariant = 0;

  bool operator==(const ColorScheme&) const = default;
};

/// A role's published name and where it lives in ColorScheme, for code that
/// walks every role (fixtures, the m3-scheme tool, diagnostics).
struct ColorRole {
  std::string_view name;
  std::uint32_t ColorScheme::*member;
};

inline constexpr std::array<ColorRole, 49> color_roles{{
    {"background", &ColorScheme::background},
    {"onBackground", &ColorScheme::onBackground},
    {"surface", &ColorScheme::surface},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
    {"surfaceTint", &ColorScheme::surfaceTint},
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"primaryFixed", &ColorScheme::primaryFixed},
    {"primaryFixedDim", &ColorScheme::primaryFixedDim},
    {"onPrimaryFixed", &ColorScheme::onPrimaryFixed},
    {"onPrimaryFixedVariant", &ColorScheme::onPrimaryFixedVariant},
    {"secondaryFixed", &ColorScheme::secondaryFixed},
    {"secondaryFixedDim", &ColorScheme::secondaryFixedDim},
    {"onSecondaryFixed", &ColorScheme::onSecondaryFixed},
    {"onSecondaryFixedVariant", &ColorScheme::onSecondaryFixedVariant},
    {"tertiaryFixed", &ColorScheme::tertiaryFixed},
    {"tertiaryFixedDim", &ColorScheme::tertiaryFixedDim},
    {"onTertiaryFixed", &ColorScheme::onTertiaryFixed},
    {"onTertiaryFixedVariant", &ColorScheme::onTertiaryFixedVariant},
}};

/// The Material 3 tonal-spot scheme for a seed colour: primary at the seed's
/// hue with chroma 36, secondary chroma 16, tertiary at hue + 60 with chroma
/// 24, neutrals 6 and 8, error hue 25 chroma 84. The seed's alpha is ignored.
/// contrast_level is in [-1, 1]; 0 is standard contrast. Pure, thread-safe.
/// Fastest with the upper vector state clean, as Theme::from_seed leaves it
/// (see cpu::clear_upper_vector_state).
ColorScheme tonal_spot_scheme(std::uint32_t seed_argb, bool is_dark, double contrast_level = 0.0);

}  // namespace parvola::theme
