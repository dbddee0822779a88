#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/theme/color/color_scheme.h"
#include "framework/theme/color/hct.h"
#include "framework/theme/color/hct_solver.h"
#include "framework/theme/theme.h"

namespace parvola::theme {
namespace {

struct HctInput {
  double hue, chroma, tone;
};

// Inputs spread over the whole space; chroma up to 150 so that a good share
// lies outside the gamut and takes the edge search.
std::vector<HctInput> hct_inputs(double max_chroma) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> hue(0, 360), chroma(0, max_chroma), tone(1, 99);
  std::vector<HctInput> inputs(1024);
  for (auto& in : inputs) in = {hue(rng), chroma(rng), tone(rng)};
  return inputs;
}

void run_solves(benchmark::State& state, const std::vector<HctInput>& inputs) {
  std::size_t i = 0;
  for (auto _ : state) {
    const HctInput& in = inputs[i++ & 1023];
    benchmark::DoNotOptimize(HctSolver::solve_to_int(in.hue, in.chroma, in.tone));
  }
  state.SetItemsProcessed(state.iterations());
}

// One HCT solve, mixed inputs (in and out of gamut).
void BM_HctSolve(benchmark::State& state) { run_solves(state, hct_inputs(150)); }
BENCHMARK(BM_HctSolve);

// One HCT solve of a palette-like chroma (at most 36), mostly inside the gamut.
void BM_HctSolvePaletteChroma(benchmark::State& state) { run_solves(state, hct_inputs(36)); }
BENCHMARK(BM_HctSolvePaletteChroma);

// One HCT solve far outside the gamut: always the edge search.
void BM_HctSolveGamutEdge(benchmark::State& state) {
  auto inputs = hct_inputs(1);
  for (auto& in : inputs) in.chroma = 200;
  run_solves(state, inputs);
}
BENCHMARK(BM_HctSolveGamutEdge);

// HCT coordinates of an sRGB colour (CAM16 forward).
void BM_HctFromArgb(benchmark::State& state) {
  std::uint32_t argb = 0xFF673AB7;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Hct::from_argb(argb));
    argb = 0xFF000000u | ((argb * 2654435761u) & 0xFFFFFFu);
  }
}
BENCHMARK(BM_HctFromArgb);

constexpr std::array<std::uint32_t, 8> seeds{0xFF673AB7, 0xFF6750A4, 0xFF4285F4, 0xFFFF0000,
                                             0xFF00FF00, 0xFF808080, 0xFFFFD700, 0xFF0A0005};

// A whole tonal-spot scheme (all 49 roles) from a seed.
void BM_TonalSpotScheme(benchmark::State& state) {
  const bool dark = state.range(0) != 0;
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tonal_spot_scheme(seeds[i++ & 7], dark));
}
BENCHMARK(BM_TonalSpotScheme)->ArgName("dark")->Arg(0)->Arg(1);

// The whole theme from the application's seed, as start-up computes it.
void BM_ThemeFromSeed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Theme::from_seed(0xFF673AB7, Brightness::light));
}
BENCHMARK(BM_ThemeFromSeed);

}  // namespace
}  // namespace parvola::theme
