#pragma once

#include <cmath>

/// Small numeric helpers of the colour science. They follow IEEE double
/// arithmetic step by step, because the colour roles must come out identical
/// to the last bit wherever they are computed.
namespace parvola::theme::math {

constexpr double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }

constexpr double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

constexpr double clamp_double(double min, double max, double x) { return x < min ? min : (x > max ? max : x); }

constexpr int clamp_int(int min, int max, int x) { return x < min ? min : (x > max ? max : x); }

/// Rounds to the nearest integer, halves towards +infinity (std::round rounds
/// halves away from zero, which differs for negative halves).
inline double round_half_up(double x) {
  const double floor = std::floor(x);
  return x - floor >= 0.5 ? floor + 1.0 : floor;
}

/// `degrees` reduced to [0, 360).
inline double sanitize_degrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

}  // namespace parvola::theme::math
