#pragma once

#include "framework/cpu/vector_state.h"

namespace parvola::testing {

/// Leaves the upper half of ymm15 in use, as Qt's AVX code leaves the
/// registers it used. Returns false where that cannot be done and observed
/// (not x86-64 with AVX, a compiler without GNU inline assembly, or a
/// processor that does not report the state); the caller then skips.
inline bool dirty_upper_vector_state() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Reporting the state implies AVX (see upper_vector_state_in_use()).
  if (!cpu::upper_vector_state_in_use().has_value()) return false;
  // All-ones in every lane the register compares equal to itself: a
  // non-zero upper half, which no processor can take for an unused one.
  __asm__ volatile("vcmpeqps %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
  return true;
#else
  return false;
#endif
}

}  // namespace parvola::testing
