// The tolerance window from a click on Iterate to the drawn curves: 512
// random runs of the 3-way crossover with ten toleranced parts on 1000
// points, stepped by the window's 5 ms timer with as many runs a tick as fit
// in 4 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPushButton>

#include "bench/circuits.h"
#include "model/passive.h"
#include "optimizer/tolanalysis.h"
#include "optimizer/ui/tolanalysisd.h"
#include "platform/random.h"
#include "widgets/shell.h"

namespace {

using namespace trevum;
using bench::ThreeWay;

// What the window sees of a main window: the crossover's project and the engine.
struct BenchShell : TShell {
  QWidget* mainWindow() override { return nullptr; }
};

void BM_TolWindowIterateToCurves(benchmark::State& state) {
  ThreeWay x;
  int toleranced = 0;
  for (TComponentBase* c : x.p->components->all) {
    auto* part = dynamic_cast<TPassiveComponent*>(c);
    if (!part || toleranced == 10) continue;
    part->current().tolEnable = true;
    bool* sides[TComponentBase::MAX_TOLERANCE_SIDES];
    if (part->toleranceSides(sides) == 0) {
      part->current().tolEnable = false;
      continue;
    }
    ++toleranced;
  }
  x.p->editMode = false;
  x.p->computeAll();
  TTolAnalysis engine(&x.mf);
  BenchShell shell;
  shell.currentProject = x.p.get();
  shell.tolAnalysis = &engine;
  TTolAnalysisD w(nullptr, &shell);
  w.show();
  int ticks = 0;
  for (auto _ : state) {
    seedRandom(1);
    w.IterateBtn->click();
    while (x.p->toleranceRun) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      ++ticks;
    }
  }
  if (engine.runCount != 512 || engine.runCounter != 512) state.SkipWithError("not 512 runs");
  state.counters["events"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_TolWindowIterateToCurves)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
