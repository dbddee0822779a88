/*
 * Derives the CAM16 constants that depend only on the surroundings, so that converting a colour
 * need not recompute them. make() goes from the white's cone responses through the adaptation and
 * luminance factors to the white's own achromatic response, aw; standard() keeps one shared
 * result.
 */
#include "framework/theme/color/viewing_conditions.h"

#include <cmath>
#include <numbers>

#include "framework/theme/color/color_utils.h"
#include "framework/theme/color/math_utils.h"

namespace parvola::theme {

ViewingConditions ViewingConditions::make(const std::array<double, 3>& white_point, double adapting_luminance,
                                          double background_lstar, double surround, Illuminant illuminant) {
  const auto& xyz = white_point;
  const double r_w = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
  const double g_w = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
  const double b_w = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
  const double f = 0.8 + surround / 10.0;
  // Both branches meet at 0.59 when f is 0.9, so c has no jump: surround 0 gives 0.525, 1 gives
  // 0.59 and 2 gives 0.69.
  const double c = f >= 0.9 ? math::lerp(0.59, 0.69, (f - 0.9) * 10.0) : math::lerp(0.525, 0.59, (f - 0.8) * 10.0);
  double d = illuminant == Illuminant::discounted
                 ? 1.0
                 : f * (1.0 - (1.0 / 3.6) * std::exp((-adapting_luminance - 42.0) / 92.0));
  d = d > 1.0 ? 1.0 : (d < 0.0 ? 0.0 : d);
  const double nc = f;
  // At d = 1 each factor scales the white's response to 100; at d = 0 it is 1 and changes nothing.
  const std::array<double, 3> rgb_d{
      d * (100.0 / r_w) + 1.0 - d,
      d * (100.0 / g_w) + 1.0 - d,
      d * (100.0 / b_w) + 1.0 - d,
  };
  const double k = 1.0 / (5.0 * adapting_luminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4f = 1.0 - k4;
  // The cube-root term dominates in ordinary light: 11.73 cd/m² makes k about 0.017 and fl about
  // 0.388.
  const double fl = k4 * adapting_luminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adapting_luminance);
  const double n = color_utils::y_from_lstar(background_lstar) / white_point[1];
  const double z = 1.48 + std::sqrt(n);
  // n must be above 0, or this division yields infinity.
  const double nbb = 0.725 / std::pow(n, 0.2);
  const double ncb = nbb;
  const std::array<double, 3> rgb_a_factors{
      std::pow(fl * rgb_d[0] * r_w / 100.0, 0.42),
      std::pow(fl * rgb_d[1] * g_w / 100.0, 0.42),
      std::pow(fl * rgb_d[2] * b_w / 100.0, 0.42),
  };
  const std::array<double, 3> rgb_a{
      400.0 * rgb_a_factors[0] / (rgb_a_factors[0] + 27.13),
      400.0 * rgb_a_factors[1] / (rgb_a_factors[1] + 27.13),
      400.0 * rgb_a_factors[2] / (rgb_a_factors[2] + 27.13),
  };
  const double aw = (2.0 * rgb_a[0] + rgb_a[1] + 0.05 * rgb_a[2]) * nbb;
  // Positional, so the values must follow the struct's declaration order; swapped doubles would
  // still compile.
  return ViewingConditions{n, aw, nbb, ncb, c, nc, rgb_d, fl, std::pow(fl, 0.25), z};
}

const ViewingConditions& ViewingConditions::standard() {
  // Built on the first call, thread-safely, then shared.
  static const ViewingConditions conditions =
      make(color_utils::white_point_d65, 200.0 / std::numbers::pi * color_utils::y_from_lstar(50.0) / 100.0, 50.0, 2.0,
           Illuminant::partly_discounted);
  return conditions;
}

}  // namespace parvola::theme
