// Benchmark entry point: a QApplication on the offscreen platform unless the
// environment names another, then Google Benchmark.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "framework/cpu/vector_state.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  // As the application does after building its QApplication.
  parvola::cpu::clear_upper_vector_state();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
