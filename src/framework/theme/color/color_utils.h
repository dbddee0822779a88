#pragma once

#include <array>
#include <cstdint>

/// Conversions between sRGB (0xAARRGGBB), linear RGB, CIE XYZ and L*.
/// Linear RGB and Y are on a 0..100 scale; L* is 0..100.
namespace parvola::theme::color_utils {

constexpr std::array<double, 3> white_point_d65{95.047, 100.0, 108.883};

constexpr std::uint32_t argb_from_rgb(int red, int green, int blue) {
  return 0xFF000000u | (static_cast<std::uint32_t>(red & 255) << 16) | (static_cast<std::uint32_t>(green & 255) << 8) |
         static_cast<std::uint32_t>(blue & 255);
}

constexpr int red_from_argb(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 255); }
constexpr int green_from_argb(std::uint32_t argb) { return static_cast<int>((argb >> 8) & 255); }
constexpr int blue_from_argb(std::uint32_t argb) { return static_cast<int>(argb & 255); }

/// An 8-bit sRGB component (0..255) to linear light (0..100).
double linearized(int rgb_component);
/// Linear light (0..100) to the nearest 8-bit sRGB component, clamped to 0..255.
int delinearized(double rgb_component);

std::uint32_t argb_from_linrgb(const std::array<double, 3>& linrgb);
std::uint32_t argb_from_xyz(double x, double y, double z);
std::array<double, 3> xyz_from_argb(std::uint32_t argb);

/// The grey of the given L*.
std::uint32_t argb_from_lstar(double lstar);
double lstar_from_argb(std::uint32_t argb);
double y_from_lstar(double lstar);
double lstar_from_y(double y);

}  // namespace parvola::theme::color_utils
