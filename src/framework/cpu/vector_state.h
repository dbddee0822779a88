#pragma once

#include <optional>

namespace parvola::cpu {

/// Marks the upper halves of the vector registers (bits 128 and up of
/// ymm0-15 / zmm0-15) as unused, with `vzeroupper`, on x86-64 processors
/// that have AVX. A no-op on other processors and where the compiler offers
/// no intrinsic for it.
///
/// Why it exists: some of Qt's AVX code returns with those halves still in
/// use and without the `vzeroupper` that compilers put after such code (Qt
/// 6.4's AVX2 fill of a solid colour, reached by every QImage::fill and by
/// the raster engine's opaque spans, and its AES hash of byte strings of 32
/// bytes or more, reached while QGuiApplication loads its plugins). Until
/// something clears them, every SSE-encoded instruction after it runs in the
/// processor's slow "dirty upper" state: most of our own floating-point code
/// and the maths library's wrappers are SSE-encoded, and on an AVX-512 Xeon
/// std::exp then costs about 30 times as much and a whole colour scheme 5
/// times. Call it after Qt has drawn or started up and before a stretch of
/// floating-point work. It costs about a cycle, and changes no result: the
/// low 128 bits of every register, MXCSR and the rounding mode are untouched.
///
/// Acts on the calling thread's registers only; safe from any thread.
void clear_upper_vector_state() noexcept;

/// Whether the upper halves of ymm0-15 / zmm0-15 are in use now, as the
/// processor tracks it (XGETBV with ECX = 1); empty where it cannot tell
/// (other processors, compilers or operating systems). For tests and
/// measurements: the answer may change with any instruction that follows.
[[nodiscard]] std::optional<bool> upper_vector_state_in_use() noexcept;

}  // namespace parvola::cpu
