#pragma once

#include "framework/theme/color/math_utils.h"

namespace parvola::theme {

/// A contrast ratio that a colour needs against its background, at the four
/// anchor contrast levels -1, 0, 0.5 and 1, interpolated linearly between them.
struct ContrastCurve {
  double low = 0;
  double normal = 0;
  double medium = 0;
  double high = 0;

  constexpr double get(double contrast_level) const {
    if (contrast_level <= -1.0) return low;
    if (contrast_level < 0.0) return math::lerp(low, normal, (contrast_level - -1) / 1);
    if (contrast_level < 0.5) return math::lerp(normal, medium, (contrast_level - 0) / 0.5);
    if (contrast_level < 1.0) return math::lerp(medium, high, (contrast_level - 0.5) / 0.5);
    return high;
  }
};

}  // namespace parvola::theme
