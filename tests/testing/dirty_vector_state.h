#pragma once

#include "framework/cpu/vector_state.h"

namespace parvola::testing {

/// Leaves the upper halves of ymm0-15 in use, as Qt's AVX code leaves the
/// registers it used. All sixteen and not one: some processors report the
/// state clean again once every register's upper half is zero, and the
/// maths library's VEX-encoded code zeroes those of the registers it writes.
/// Returns false where that cannot be done and observed (not x86-64 with
/// AVX, a compiler without GNU inline assembly, or a processor that does not
/// report the state); the caller then skips.
inline bool dirty_upper_vector_state() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Reporting the state implies AVX (see upper_vector_state_in_use()).
  if (!cpu::upper_vector_state_in_use().has_value()) return false;
  // All-ones in every lane a register compares equal to itself: non-zero
  // upper halves, which no processor can take for unused ones.
  __asm__ volatile(
      "vcmpeqps %%ymm0, %%ymm0, %%ymm0\n\tvcmpeqps %%ymm1, %%ymm1, %%ymm1\n\t"
      "vcmpeqps %%ymm2, %%ymm2, %%ymm2\n\tvcmpeqps %%ymm3, %%ymm3, %%ymm3\n\t"
      "vcmpeqps %%ymm4, %%ymm4, %%ymm4\n\tvcmpeqps %%ymm5, %%ymm5, %%ymm5\n\t"
      "vcmpeqps %%ymm6, %%ymm6, %%ymm6\n\tvcmpeqps %%ymm7, %%ymm7, %%ymm7\n\t"
      "vcmpeqps %%ymm8, %%ymm8, %%ymm8\n\tvcmpeqps %%ymm9, %%ymm9, %%ymm9\n\t"
      "vcmpeqps %%ymm10, %%ymm10, %%ymm10\n\tvcmpeqps %%ymm11, %%ymm11, %%ymm11\n\t"
      "vcmpeqps %%ymm12, %%ymm12, %%ymm12\n\tvcmpeqps %%ymm13, %%ymm13, %%ymm13\n\t"
      "vcmpeqps %%ymm14, %%ymm14, %%ymm14\n\tvcmpeqps %%ymm15, %%ymm15, %%ymm15" ::
          : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
            "xmm13", "xmm14", "xmm15");
  return true;
#else
  return false;
#endif
}

}  // namespace parvola::testing
