/*
 * Builds a complete colour scheme from one seed. The seed becomes a dynamic scheme, each role
 * supplies its palette and tone, and the solved ARGB value is written through that role's member
 * pointer. Solved tones are reused at two levels: a cache local to each call and a process-wide
 * table for the error palette. The role table here and color_roles are joined by index alone, so
 * both must change together.
 */
#include "framework/theme/color/color_scheme.h"

#include <cmath>
#include <mutex>

#include "framework/theme/color/dynamic_scheme.h"
#include "framework/theme/color/hct.h"
#include "framework/theme/color/material_dynamic_colors.h"

namespace parvola::theme {

namespace {

namespace mdc = material_dynamic_colors;

// The dynamic colour of each role, in the order of color_roles.
constexpr std::array<const DynamicColor*, color_roles.size()> role_colors{
    &mdc::background,
    &mdc::onBackground,
    &mdc::surface,
    &mdc::surfaceDim,
    &mdc::surfaceBright,
    &mdc::surfaceContainerLowest,
    &mdc::surfaceContainerLow,
    &mdc::surfaceContainer,
    &mdc::surfaceContainerHigh,
    &mdc::surfaceContainerHighest,
    &mdc::onSurface,
    &mdc::surfaceVariant,
    &mdc::onSurfaceVariant,
    &mdc::inverseSurface,
    &mdc::inverseOnSurface,
    &mdc::outline,
    &mdc::outlineVariant,
    &mdc::shadow,
    &mdc::scrim,
    &mdc::surfaceTint,
    &mdc::primary,
    &mdc::onPrimary,
    &mdc::primaryContainer,
    &mdc::onPrimaryContainer,
    &mdc::inversePrimary,
    &mdc::secondary,
    &mdc::onSecondary,
    &mdc::secondaryContainer,
    &mdc::onSecondaryContainer,
    &mdc::tertiary,
    &mdc::onTertiary,
    &mdc::tertiaryContainer,
    &mdc::onTertiaryContainer,
    &mdc::error,
    &mdc::onError,
    &mdc::errorContainer,
    &mdc::onErrorContainer,
    &mdc::primaryFixed,
    &mdc::primaryFixedDim,
    &mdc::onPrimaryFixed,
    &mdc::onPrimaryFixedVariant,
    &mdc::secondaryFixed,
    &mdc::secondaryFixedDim,
    &mdc::onSecondaryFixed,
    &mdc::onSecondaryFixedVariant,
    &mdc::tertiaryFixed,
    &mdc::tertiaryFixedDim,
    &mdc::onTertiaryFixed,
    &mdc::onTertiaryFixedVariant,
};

// A palette tone. The error palette is the same for every seed, so its whole
// tones are solved once per process.
std::uint32_t solve_palette_tone(const TonalPalette& palette, double tone) {
  static const TonalPalette standard_error = DynamicScheme::standard_error_palette();
  constexpr int whole_tones = 101;
  static std::array<std::once_flag, whole_tones> once;
  static std::array<std::uint32_t, whole_tones> argb;
  // Only whole tones 0 to 100 of the standard error palette use the table: 40 takes slot 40, while
  // 40.5 is solved directly. The negated range test also catches NaN, before the cast below could
  // turn it into an index.
  if (palette != standard_error || !(tone >= 0 && tone <= 100) || tone != std::floor(tone)) return palette.tone(tone);
  const auto i = static_cast<std::size_t>(tone);
  // One thread solves a given tone while others wanting it wait; call_once also makes the stored
  // value visible to them, so the read below needs no lock.
  std::call_once(once[i], [&] { argb[i] = palette.tone(tone); });
  return argb[i];
}

// Many roles share a palette tone (a container and its fixed twin, the
// neutral surfaces); solving each palette tone once keeps a whole scheme cheap.
class ToneCache {
 public:
  // Searches the tones solved so far and solves on a miss. Palettes are matched by address, so
  // equal palettes at different addresses get separate entries.
  std::uint32_t get(const TonalPalette& palette, double tone) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (entries_[i].palette == &palette && entries_[i].tone == tone) return entries_[i].argb;
    }
    const std::uint32_t argb = solve_palette_tone(palette, tone);
    // There is room for one entry per role, which is as many calls as a scheme makes. Beyond that
    // a tone would still be returned, just not remembered.
    if (size_ < entries_.size()) entries_[size_++] = Entry{&palette, tone, argb};
    return argb;
  }

 private:
  struct Entry {
    const TonalPalette* palette = nullptr;
    double tone = 0;
    std::uint32_t argb = 0;
  };
  std::array<Entry, color_roles.size()> entries_{};
  std::size_t size_ = 0;
};

}  // namespace

ColorScheme tonal_spot_scheme(std::uint32_t seed_argb, bool is_dark, double contrast_level) {
  const DynamicScheme scheme = DynamicScheme::tonal_spot(Hct::from_argb(seed_argb), is_dark, contrast_level);
  ToneCache cache;
  ColorScheme colors;
  for (std::size_t i = 0; i < color_roles.size(); ++i) {
    const DynamicColor& role = *role_colors[i];
    colors.*color_roles[i].member = cache.get(role.palette(scheme), role.get_tone(scheme));
  }
  return colors;
}

}  // namespace parvola::theme
