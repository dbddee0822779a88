#pragma once

#include <optional>

namespace parvola::cpu {

/// Marks the upper halves of the vector registers (bits 128 and up of
/// ymm0-15 / zmm0-15) as unused, with `vzeroupper`, on x86-64 processors
/// that have AVX. A no-op on other processors and where the compiler offers
/// no intrinsic for it.
///
/// Why it exists: some of Qt's AVX code returns with those halves still in
/// use and without the `vzeroupper` that compilers put after such code (in
/// Qt 6.4, the AVX2 fill of a solid colour behind QImage::fill and the
/// raster engine's opaque spans, and the VAES hash of byte strings that
/// QGuiApplication runs while it loads its plugins). Until something clears
/// them, the SSE-encoded instructions that follow run in the processor's
/// slow "dirty upper" state, and most of our floating-point code and the
/// maths library's wrappers are SSE-encoded. On an AVX-512 Xeon std::exp
/// then cost 30 times as much and a whole colour scheme 5 times. AMD Zen
/// processors pay too (std::cbrt 3 to 20 times after a fill), but only until
/// VEX-encoded code, the maths library's own for one, has zeroed every
/// upper half.
///
/// Call it after Qt has started up or drawn and before floating-point work.
/// It costs about a cycle and changes no result: the low 128 bits of every
/// register, MXCSR and the rounding mode are untouched. Acts on the calling
/// thread's registers only; safe from any thread.
void clear_upper_vector_state() noexcept;

/// Whether the upper halves of ymm0-15 / zmm0-15 are in use now, as the
/// processor tracks it (XGETBV with ECX = 1); empty where it cannot tell
/// (other processors, compilers or operating systems). For tests and
/// measurements: the answer may change with any instruction that follows.
[[nodiscard]] std::optional<bool> upper_vector_state_in_use() noexcept;

}  // namespace parvola::cpu
