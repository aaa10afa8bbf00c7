// The transfer-function block's compute over 1000 logarithmic points: an
// 8th-order low-pass and a peak/notch section, and the optimizer's probe
// (stride 5, quick mode).
#include <benchmark/benchmark.h>

#include <memory>

#include "filters/analogsections.h"
#include "filters/gscomponent.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"

namespace {

using namespace trevum;

struct Block {
  TMainFormBase mf;
  TDPoZeFiltList pool{&mf};
  std::unique_ptr<TGenFilter> p;
  std::unique_ptr<TGsComponent> b;

  explicit Block(int type) {
    mf.dFiltList = &pool;
    p = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = p.get();
    TGenSettings::RangeSettings& r = *p->settings->currentRange;
    r.fStep = 0;
    r.fLowW = 20;
    r.fHighW = 20000;
    r.nPoint = MAX_POINTS;
    p->settings->buildFrequencyGrid();
    b = std::make_unique<TGsComponent>(COMPONENT_SCALE, p.get());
    b->current().gsType = static_cast<signed char>(type);
    b->selectSection();
    b->lpHp().current().N = 8;
  }
};

void run(benchmark::State& state, int type, int step, bool quick) {
  Block x(type);
  setPointStep(step);
  setQuickMode(quick);
  for (auto _ : state) {
    x.b->computeResponse();
    benchmark::ClobberMemory();
  }
  setPointStep(1);
  setQuickMode(false);
  state.SetItemsProcessed(state.iterations() * MAX_POINTS / step);
}

void BM_GsLowPass8(benchmark::State& state) { run(state, 0, 1, false); }
void BM_GsLowPass8Probe(benchmark::State& state) { run(state, 0, 5, true); }
void BM_GsPeakNotch(benchmark::State& state) { run(state, 2, 1, false); }
void BM_GsPeakNotchProbe(benchmark::State& state) { run(state, 2, 5, true); }

BENCHMARK(BM_GsLowPass8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsLowPass8Probe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsPeakNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsPeakNotchProbe)->Unit(benchmark::kMicrosecond);

}  // namespace
