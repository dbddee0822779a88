#pragma once

#include <optional>

#include "framework/theme/brightness.h"
#include "framework/theme/theme.h"

namespace parvola::theme {

/// What the platform reports about its appearance.
struct PlatformAppearance {
  Brightness brightness = Brightness::light;
  bool high_contrast = false;
};

/// How an application picks its theme.
enum class ThemeMode { system, light, dark };

/// The themes an application gives. Only `light` is required; a theme that is
/// not given falls back: high-contrast dark to dark to light, high-contrast
/// light to light.
struct ThemeSet {
  Theme light{};
  std::optional<Theme> dark{};
  std::optional<Theme> high_contrast_light{};
  std::optional<Theme> high_contrast_dark{};
  ThemeMode mode = ThemeMode::system;

  /// The theme to show for the platform's current appearance. With
  /// ThemeMode::system the platform's brightness decides; the others force
  /// it. The reference is valid while this set lives.
  const Theme& select(const PlatformAppearance& platform) const;

  bool operator==(const ThemeSet&) const = default;
};

}  // namespace parvola::theme
