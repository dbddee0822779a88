/*
 * Measures hue, chroma and tone from an sRGB colour, through which both factories go.
 */
#include "framework/theme/color/hct.h"

#include "framework/theme/color/cam16.h"
#include "framework/theme/color/color_utils.h"
#include "framework/theme/color/hct_solver.h"

namespace parvola::theme {

Hct::Hct(std::uint32_t argb) : argb_(argb) {
  const Cam16 cam = Cam16::from_argb(argb);
  hue_ = cam.hue;
  chroma_ = cam.chroma;
  tone_ = color_utils::lstar_from_argb(argb);
}

// The solved colour is measured again, so an unreachable chroma comes back lower.
Hct Hct::from(double hue, double chroma, double tone) { return Hct(HctSolver::solve_to_int(hue, chroma, tone)); }

Hct Hct::from_argb(std::uint32_t argb) { return Hct(argb); }

}  // namespace parvola::theme
