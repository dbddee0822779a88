#include "framework/cpu/vector_state.h"

#include <cstdint>

namespace parvola::cpu {
namespace {

// What CPUID answers.
struct Registers {
  std::uint32_t eax, ebx, ecx, edx;
};

}  // namespace
}  // namespace parvola::cpu

// The three instructions this file needs (CPUID, XGETBV, VZEROUPPER), one
// branch per compiler that offers them on x86-64. Every other build gets the
// no-op and the empty answer at the bottom.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))  // GCC, Clang, MinGW-w64, clang-cl
#define PARVOLA_CPU_X86_64 1
#include <cpuid.h>
#include <immintrin.h>

namespace parvola::cpu {
namespace {

Registers cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  Registers r{};
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

// Only valid where the processor reports OSXSAVE. Volatile: with index 1 the
// answer changes as the program runs.
std::uint64_t xgetbv(std::uint32_t index) {
  std::uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// Only this function is compiled for AVX; the caller checks first.
__attribute__((target("avx"))) void zero_upper() { _mm256_zeroupper(); }

}  // namespace
}  // namespace parvola::cpu

#elif defined(_M_X64) && defined(_MSC_VER)  // MSVC
#define PARVOLA_CPU_X86_64 1
#include <immintrin.h>
#include <intrin.h>

namespace parvola::cpu {
namespace {

Registers cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  int r[4];
  __cpuidex(r, static_cast<int>(leaf), static_cast<int>(subleaf));
  return {static_cast<std::uint32_t>(r[0]), static_cast<std::uint32_t>(r[1]), static_cast<std::uint32_t>(r[2]),
          static_cast<std::uint32_t>(r[3])};
}

// Only valid where the processor reports OSXSAVE.
std::uint64_t xgetbv(std::uint32_t index) { return _xgetbv(index); }

// MSVC emits AVX instructions without enabling AVX for the whole file; the
// caller checks first.
void zero_upper() { _mm256_zeroupper(); }

}  // namespace
}  // namespace parvola::cpu

#else
#define PARVOLA_CPU_X86_64 0
#endif

namespace parvola::cpu {

#if PARVOLA_CPU_X86_64
namespace {

constexpr std::uint32_t kOsxsave = 1u << 27;   // CPUID.1:ECX
constexpr std::uint32_t kAvx = 1u << 28;       // CPUID.1:ECX
constexpr std::uint32_t kXgetbv1 = 1u << 2;    // CPUID.(0Dh,1):EAX
constexpr std::uint64_t kSseYmmState = 0b110;  // XCR0: SSE and AVX state enabled by the OS
// XINUSE: AVX state (upper halves of ymm0-15) and ZMM_Hi256 (bits 256-511
// of zmm0-15), the two that vzeroupper puts back to their initial state.
constexpr std::uint64_t kUpperHalves = (1u << 2) | (1u << 6);

struct Features {
  bool avx = false;     // vzeroupper may be executed
  bool xinuse = false;  // XGETBV with ECX = 1 may be executed
};

Features detect() {
  Features f;
  const std::uint32_t max_leaf = cpuid(0, 0).eax;
  if (max_leaf < 1) return f;
  const std::uint32_t ecx = cpuid(1, 0).ecx;
  if (!(ecx & kOsxsave)) return f;  // no XGETBV at all
  // A processor with AVX whose operating system does not save the ymm
  // registers raises #UD on every AVX instruction, vzeroupper included.
  f.avx = (ecx & kAvx) && (xgetbv(0) & kSseYmmState) == kSseYmmState;
  f.xinuse = f.avx && max_leaf >= 0xD && (cpuid(0xD, 1).eax & kXgetbv1);
  return f;
}

const Features& features() {
  static const Features f = detect();
  return f;
}

}  // namespace

void clear_upper_vector_state() noexcept {
  if (features().avx) zero_upper();
}

std::optional<bool> upper_vector_state_in_use() noexcept {
  if (!features().xinuse) return std::nullopt;
  return (xgetbv(1) & kUpperHalves) != 0;
}

#else

void clear_upper_vector_state() noexcept {}

std::optional<bool> upper_vector_state_in_use() noexcept { return std::nullopt; }

#endif

}  // namespace parvola::cpu
