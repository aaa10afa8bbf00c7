// The windows' benchmarks run in a widget application, offscreen, with a data
// folder of their own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/shell/mainform.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TREVUM6_NO_AUDIO", "1");
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("TREVUM6TEMP", (home.path() + "/temp").toLocal8Bit());
  // The start-up log goes into the current folder.
  QDir::setCurrent(home.path());
  QApplication app(argc, argv);
  QApplication::setApplicationName("Trevum");
  trevum::TTrevumMainForm::splashMilliseconds = 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
