/*
 * Settles the brightness first, where a forced mode overrides the platform's, then looks for the
 * best theme given for it.
 */
#include "framework/theme/theme_set.h"

namespace parvola::theme {

const Theme& ThemeSet::select(const PlatformAppearance& platform) const {
  Brightness brightness = platform.brightness;
  if (mode == ThemeMode::light)
    brightness = Brightness::light;
  else if (mode == ThemeMode::dark)
    brightness = Brightness::dark;

  if (brightness == Brightness::dark) {
    // With only `light` given, a dark high-contrast platform fails both tests and gets `light`.
    if (platform.high_contrast && high_contrast_dark) return *high_contrast_dark;
    if (dark) return *dark;
    return light;
  }
  if (platform.high_contrast && high_contrast_light) return *high_contrast_light;
  return light;
}

}  // namespace parvola::theme
