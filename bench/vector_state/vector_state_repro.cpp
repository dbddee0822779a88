// A stand-alone reproduction (Qt Gui and the C++ standard library only, so
// that it can go to Qt's maintainers as it is): some of Qt's AVX code returns
// with the upper halves of the ymm registers in use and no vzeroupper, and
// the SSE-encoded code that runs after it pays for that.
//
// For each step it prints whether the processor reports the upper halves in
// use afterwards (XGETBV with ECX = 1, bits 2 and 6) and what a call of
// std::cbrt, std::exp and std::pow then costs. Every step but the first two
// starts from a cleared state (vzeroupper), so each row shows what that step
// alone leaves behind. Per-call figures are the best of several runs of
// 100,000 calls, on whatever core the process runs: pin it (taskset -c 0).
//
// What to expect: Intel processors keep the state dirty until a vzeroupper,
// and then every SSE instruction pays; glibc's std::exp and std::pow on an
// AVX2 machine are VEX-encoded inside but SSE-encoded in their wrappers. AMD
// processors were seen to report the state clean again as soon as VEX
// instructions overwrite the registers concerned, so there the penalty shows
// mainly in SSE-only code such as std::cbrt right after a fill.
//
// Where it comes from, in Debian's Qt 6.4.2 (found with gdb and objdump):
// - libQt6Gui: the AVX2 fill of a solid colour behind QImage::fill and the
//   raster engine's opaque spans; it is entered with the colour broadcast
//   into ymm0 and returns with `ret`, no vzeroupper.
// - libQt6Core: the VAES hash of byte strings (qHash with a seed, as QHash
//   uses), run while QGuiApplication loads its platform plugin; it returns
//   from its 256-bit paths the same way.
//
// GCC or Clang on x86-64 only.
#include <cpuid.h>
#include <immintrin.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

bool has_avx() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 0b110) == 0b110;
}

bool has_xinuse() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return has_avx() && __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & (1u << 2));
}

const bool avx = has_avx();
const bool xinuse = has_xinuse();

// "dirty", "clean", or "?" where the processor cannot tell.
const char* state() {
  if (!xinuse) return "?";
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & ((1u << 2) | (1u << 6))) ? "dirty" : "clean";
}

__attribute__((target("avx"), noinline)) void zero_upper() { _mm256_zeroupper(); }
void clear() {
  if (avx) zero_upper();
}

// Nanoseconds per call of f, the best of five runs of 100,000 calls; before
// each run, `again` puts the state back the way the step left it.
double per_call(double (*f)(double), const std::function<void()>& again) {
  constexpr int calls = 100000;
  double best = std::numeric_limits<double>::max();
  for (int run = 0; run < 5; ++run) {
    if (again) again();
    volatile double sink = 0;
    double x = 0.5;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      sink = sink + f(x);
      x += 1e-6;
    }
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
  }
  return best;
}

double cbrt_of(double x) { return std::cbrt(x); }
double exp_of(double x) { return std::exp(x); }
double pow_of(double x) { return std::pow(x, 2.4); }

// One row. `step` runs once; a repeatable step runs again, from a cleared
// state, before each run of each function.
void row(const char* what, bool repeatable, const std::function<void()>& step) {
  step();
  const char* after = state();
  const std::function<void()> again = repeatable ? std::function<void()>([&step] {
    clear();
    step();
  })
                                                 : std::function<void()>();
  const double c = per_call(cbrt_of, again);
  const double e = per_call(exp_of, again);
  const double p = per_call(pow_of, again);
  std::printf("%-44s %-6s %8.1f %8.1f %8.1f\n", what, after, c, e, p);
}

std::string cpu_name() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::printf("processor: %s; AVX %s; state readable %s; Qt %s\n", cpu_name().c_str(), avx ? "yes" : "no",
              xinuse ? "yes" : "no", qVersion());
  std::printf("%-44s %-6s %8s %8s %8s\n", "after", "state", "cbrt ns", "exp ns", "pow ns");

  const auto nothing = [] {};
  row("start of main()", false, nothing);
  std::unique_ptr<QGuiApplication> app;
  row("QGuiApplication built", false, [&] {
    clear();
    int qt_argc = 1;
    app = std::make_unique<QGuiApplication>(qt_argc, argv);
  });
  (void)argc;
  row("vzeroupper", true, clear);

  const QByteArray long_key(64, 'k');
  row("qHash(QByteArray of 64 bytes, seed 1)", true, [&long_key] { (void)qHash(long_key, 1); });

  QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
  row("QImage::fill, ARGB32 premultiplied 96x96", true, [&image] { image.fill(0xff6750a4u); });
  row("antialiased QPainter::drawArc, 4 px pen", true, [&image] {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x67, 0x50, 0xa4), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(8, 8, 80, 80), 16 * 30, 16 * 200);
  });
  row("QPainter::drawText", true, [&image] {
    QPainter painter(&image);
    painter.drawText(QPointF(4, 50), QStringLiteral("Parvola"));
  });
  row("by hand: vcmpeqps on ymm15 (control)", true, [] {
    if (avx) __asm__ volatile("vcmpeqps %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
  });
  row("vzeroupper (control)", true, clear);
  return 0;
}
