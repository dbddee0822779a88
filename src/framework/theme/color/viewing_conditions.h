#pragma once

#include <array>

namespace parvola::theme {

/// Whether the eye is taken to discount the illuminant fully (complete
/// chromatic adaptation) or partly, as the adapting luminance allows.
enum class Illuminant { partly_discounted, discounted };

/// The CAM16 viewing conditions: the environment a colour is seen in, and the
/// constants of the appearance model derived from it.
struct ViewingConditions {
  double n = 0;
  double aw = 0;
  double nbb = 0;
  double ncb = 0;
  double c = 0;
  double nc = 0;
  std::array<double, 3> rgb_d{};
  double fl = 0;
  double fl_root = 0;
  double z = 0;

  /// white_point: XYZ of the adopted white; adapting_luminance: cd/m²;
  /// background_lstar: L* of the background; surround: 0 dark, 1 dim,
  /// 2 average.
  static ViewingConditions make(const std::array<double, 3>& white_point, double adapting_luminance,
                                double background_lstar, double surround, Illuminant illuminant);

  /// D65 white, 200 / pi * Y(L* 50) cd/m², background L* 50, average
  /// surround: sRGB seen on a screen in an ordinary room.
  static const ViewingConditions& standard();
};

}  // namespace parvola::theme
