#pragma once

#include <cstdint>

namespace parvola::theme {

// Solves HCT for sRGB: for a hue, chroma and tone, the sRGB colour of exactly
// that hue and tone whose chroma is the closest the sRGB gamut allows.
class HctSolver {
 public:
  // hue_degrees: any value, read modulo 360; chroma: >= 0; lstar: tone in
  // [0, 100]. Returns an opaque 0xAARRGGBB. Pure and thread-safe.
  static std::uint32_t solve_to_int(double hue_degrees, double chroma, double lstar);
};

}  // namespace parvola::theme
