#pragma once

#include <cstdint>

#include "framework/theme/color/hct_solver.h"

namespace parvola::theme {

/// All the tones of one hue at one chroma. A tone whose chroma the gamut
/// cannot reach gets the most that it allows.
class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma), solver_hue_(hue) {}

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

  /// The opaque sRGB colour of `tone` (0..100) in this palette.
  std::uint32_t tone(double tone) const;

  bool operator==(const TonalPalette&) const = default;

 private:
  double hue_;
  double chroma_;
  HctSolver::Hue solver_hue_;
};

}  // namespace parvola::theme
