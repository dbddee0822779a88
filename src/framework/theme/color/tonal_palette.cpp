/*
 * Turns a tone into a colour through HctSolver, reusing the constructor-built solver_hue_.
 */
#include "framework/theme/color/tonal_palette.h"

#include "framework/theme/color/hct_solver.h"

namespace parvola::theme {

std::uint32_t TonalPalette::tone(double tone) const { return HctSolver::solve_to_int(solver_hue_, chroma_, tone); }

}  // namespace parvola::theme
