// The windows' benchmarks run in a widget application, offscreen, with a data
// folder of their own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/shell/mainform.h"
#include "bench/benchhome.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  trevum::bench::useBenchHome(home);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Trevum");
  trevum::TTrevumMainForm::splashMilliseconds = 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
