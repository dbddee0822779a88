#pragma once

#include <cstdint>

namespace parvola::theme {

/// Solves HCT for sRGB: for a hue, chroma and tone, the sRGB colour of exactly
/// that hue and tone whose chroma is the closest the sRGB gamut allows.
class HctSolver {
 public:
  /// The part of a solve that depends on the hue alone, for solving many
  /// tones of one hue (a tonal palette) without working it out each time.
  class Hue {
   public:
    /// hue_degrees: any value, read modulo 360.
    explicit Hue(double hue_degrees);
    bool operator==(const Hue&) const = default;

   private:
    friend class HctSolver;
    double radians_ = 0;
    double p1_ = 0;
    double sin_ = 0;
    double cos_ = 0;
  };

  /// hue_degrees: any value, read modulo 360; chroma: >= 0; lstar: tone in
  /// [0, 100]. Returns an opaque 0xAARRGGBB. Pure and thread-safe.
  static std::uint32_t solve_to_int(double hue_degrees, double chroma, double lstar);
  static std::uint32_t solve_to_int(const Hue& hue, double chroma, double lstar);
};

}  // namespace parvola::theme
