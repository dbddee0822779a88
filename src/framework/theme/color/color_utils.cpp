/*
 * Converts between 8-bit sRGB, linear RGB, XYZ and L*. Packed colours are split and linearised
 * before the matrix step; on the way back delinearized rounds and clamps each component before
 * packing. L* depends on Y alone, so turning it into a grey needs no matrix.
 */
#include "framework/theme/color/color_utils.h"

#include <cmath>

#include "framework/theme/color/math_utils.h"

namespace parvola::theme::color_utils {

namespace {

// Rows give X, Y and Z; columns take R, G and B. The Y row sums to 1, so full white has Y = 100.
constexpr double srgb_to_xyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};

// Inverse of srgb_to_xyz up to rounding, so the two must change together.
constexpr double xyz_to_srgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};

// A cube root with a straight line near zero. The pieces meet at t = e, where both give 24 / 116,
// about 0.207.
double lab_f(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  if (t > e) return std::pow(t, 1.0 / 3.0);
  return (kappa * t + 16) / 116;
}

double lab_invf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  if (ft3 > e) return ft3;
  return (116 * ft - 16) / kappa;
}

}  // namespace

double linearized(int rgb_component) {
  const double normalized = rgb_component / 255.0;
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Undoes linearized up to rounding: 100 gives 255, and 50 gives about 187.5, which rounds to 188.
int delinearized(double rgb_component) {
  const double normalized = rgb_component / 100.0;
  double delinearized = 0.0;
  if (normalized <= 0.0031308)
    delinearized = normalized * 12.92;
  else
    delinearized = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  // Out-of-range and NaN inputs clamp to 0..255, so the conversion to int is always defined.
  const double rounded = math::round_half_up(delinearized * 255.0);
  // NaN fails every ordered comparison, so the negated form returns 0 for it as well as for
  // negatives.
  if (!(rounded >= 0.0)) return 0;
  if (rounded > 255.0) return 255;
  return static_cast<int>(rounded);
}

std::uint32_t argb_from_linrgb(const std::array<double, 3>& linrgb) {
  return argb_from_rgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

std::uint32_t argb_from_xyz(double x, double y, double z) {
  const auto& m = xyz_to_srgb;
  const double linear_r = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  const double linear_g = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  const double linear_b = m[2][0] * x + m[2][1] * y + m[2][2] * z;
  // Colours outside the sRGB gamut are clamped per component here, which can shift their hue.
  return argb_from_rgb(delinearized(linear_r), delinearized(linear_g), delinearized(linear_b));
}

std::array<double, 3> xyz_from_argb(std::uint32_t argb) {
  const double r = linearized(red_from_argb(argb));
  const double g = linearized(green_from_argb(argb));
  const double b = linearized(blue_from_argb(argb));
  const auto& m = srgb_to_xyz;
  return {
      r * m[0][0] + g * m[0][1] + b * m[0][2],
      r * m[1][0] + g * m[1][1] + b * m[1][2],
      r * m[2][0] + g * m[2][1] + b * m[2][2],
  };
}

std::uint32_t argb_from_lstar(double lstar) {
  const int component = delinearized(y_from_lstar(lstar));
  return argb_from_rgb(component, component, component);
}

double lstar_from_argb(std::uint32_t argb) {
  const double y = xyz_from_argb(argb)[1];
  return 116.0 * lab_f(y / 100.0) - 16.0;
}

double y_from_lstar(double lstar) { return 100.0 * lab_invf((lstar + 16.0) / 116.0); }

double lstar_from_y(double y) { return lab_f(y / 100.0) * 116.0 - 16.0; }

}  // namespace parvola::theme::color_utils
