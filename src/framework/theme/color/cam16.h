#pragma once

#include <cstdint>

#include "framework/theme/color/viewing_conditions.h"

namespace parvola::theme {

/// A colour in the CAM16 appearance model: hue (degrees, [0, 360)), chroma,
/// lightness J, brightness Q, colourfulness M, saturation s, and the CAM16-UCS
/// coordinates J*, a*, b*.
struct Cam16 {
  double hue = 0;
  double chroma = 0;
  double j = 0;
  double q = 0;
  double m = 0;
  double s = 0;
  double jstar = 0;
  double astar = 0;
  double bstar = 0;

  /// The appearance of an sRGB colour (alpha ignored).
  static Cam16 from_argb(std::uint32_t argb, const ViewingConditions& conditions = ViewingConditions::standard());
};

}  // namespace parvola::theme
