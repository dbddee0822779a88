/*
 * Computes how an sRGB colour appears under given viewing conditions, in one forward pass: linear
 * RGB to XYZ, XYZ to cone-like responses, adaptation and compression, then hue and the remaining
 * correlates. Each stage builds on earlier results, so the steps cannot be reordered freely.
 * Nothing is cached, and the conditions are only read.
 */
#include "framework/theme/color/cam16.h"

#include <cmath>
#include <numbers>

#include "framework/theme/color/color_utils.h"
#include "framework/theme/color/math_utils.h"

namespace parvola::theme {

Cam16 Cam16::from_argb(std::uint32_t argb, const ViewingConditions& vc) {
  using std::numbers::pi;
  const double red_l = color_utils::linearized(color_utils::red_from_argb(argb));
  const double green_l = color_utils::linearized(color_utils::green_from_argb(argb));
  const double blue_l = color_utils::linearized(color_utils::blue_from_argb(argb));
  const double x = 0.41233895 * red_l + 0.35762064 * green_l + 0.18051042 * blue_l;
  const double y = 0.2126 * red_l + 0.7152 * green_l + 0.0722 * blue_l;
  const double z = 0.01932141 * red_l + 0.11916382 * green_l + 0.95034478 * blue_l;

  const double r_c = 0.401288 * x + 0.650173 * y - 0.051461 * z;
  const double g_c = -0.250268 * x + 1.204414 * y + 0.045854 * z;
  const double b_c = -0.002079 * x + 0.048952 * y + 0.953127 * z;

  const double r_d = vc.rgb_d[0] * r_c;
  const double g_d = vc.rgb_d[1] * g_c;
  const double b_d = vc.rgb_d[2] * b_c;

  // Compression works on the magnitude because pow gives NaN for a negative base with a fractional
  // exponent; signum restores the sign below.
  const double r_af = std::pow(vc.fl * std::abs(r_d) / 100.0, 0.42);
  const double g_af = std::pow(vc.fl * std::abs(g_d) / 100.0, 0.42);
  const double b_af = std::pow(vc.fl * std::abs(b_d) / 100.0, 0.42);

  const double r_a = math::signum(r_d) * 400.0 * r_af / (r_af + 27.13);
  const double g_a = math::signum(g_d) * 400.0 * g_af / (g_af + 27.13);
  const double b_a = math::signum(b_d) * 400.0 * b_af / (b_af + 27.13);

  const double a = (11.0 * r_a + -12.0 * g_a + b_a) / 11.0;
  const double b = (r_a + g_a - 2.0 * b_a) / 9.0;
  const double u = (20.0 * r_a + 20.0 * g_a + 21.0 * b_a) / 20.0;
  const double p2 = (40.0 * r_a + 20.0 * g_a + b_a) / 20.0;

  const double atan_degrees = std::atan2(b, a) * 180.0 / pi;
  // atan2 returns -180 to 180 degrees, so negative angles gain a full turn: -90 becomes 270.
  const double hue =
      atan_degrees < 0 ? atan_degrees + 360.0 : (atan_degrees >= 360 ? atan_degrees - 360.0 : atan_degrees);
  const double hue_radians = hue * pi / 180.0;

  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fl_root;
  const double hue_prime = hue < 20.14 ? hue + 360 : hue;
  const double e_hue = 0.25 * (std::cos(hue_prime * pi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * e_hue * vc.nc * vc.ncb;
  // For black, a, b and u are all 0; the 0.305 keeps the division defined, so t is 0 and chroma
  // follows.
  const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double c = alpha * std::sqrt(j / 100.0);
  const double m = c * vc.fl_root;
  const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
  // Keeps both ends of the scale and lifts the middle: 100 gives 170 / 1.7 = 100, while 50 gives
  // 85 / 1.35, about 63.
  const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
  const double mstar = 1.0 / 0.0228 * std::log(1.0 + 0.0228 * m);
  // Polar to Cartesian, with mstar as radius and hue as angle.
  const double astar = mstar * std::cos(hue_radians);
  const double bstar = mstar * std::sin(hue_radians);
  return Cam16{hue, c, j, q, m, s, jstar, astar, bstar};
}

}  // namespace parvola::theme
