// The transfer-function block's compute over 1000 logarithmic points: an
// 8th-order low-pass, a peak/notch and a biquad section (second-order
// low-pass rounded to 24 bits), the biquad block (peaking equaliser), and
// the optimizer's probe (stride 5, quick mode) of each.
#include <benchmark/benchmark.h>

#include <memory>

#include "filters/analogsections.h"
#include "filters/biquadblock.h"
#include "filters/digitalsections.h"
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

template <class F>
void loop(benchmark::State& state, int step, bool quick, F&& compute) {
  setPointStep(step);
  setQuickMode(quick);
  for (auto _ : state) {
    compute();
    benchmark::ClobberMemory();
  }
  setPointStep(1);
  setQuickMode(false);
  state.SetItemsProcessed(state.iterations() * MAX_POINTS / step);
}

void run(benchmark::State& state, int type, int step, bool quick) {
  Block x(type);
  loop(state, step, quick, [&] { x.b->computeResponse(); });
}

void biquadSection(benchmark::State& state, int step, bool quick) {
  Block x(11);
  BiQuadD& s = x.b->biQuadD();
  s.current().Nf = 2;
  s.current().nBits = 24;
  s.updateParamList();
  loop(state, step, quick, [&] { x.b->computeResponse(); });
}

void biquadBlock(benchmark::State& state, int step, bool quick) {
  Block x(0);
  TZephDSPBiQuadComponent b(COMPONENT_SCALE, x.p.get());
  b.biQuadType = BQ_PEQ;
  b.updateParamList();
  loop(state, step, quick, [&] { b.compute(x.p->settings->jOmega); });
}

void BM_GsLowPass8(benchmark::State& state) { run(state, 0, 1, false); }
void BM_GsLowPass8Probe(benchmark::State& state) { run(state, 0, 5, true); }
void BM_GsPeakNotch(benchmark::State& state) { run(state, 2, 1, false); }
void BM_GsPeakNotchProbe(benchmark::State& state) { run(state, 2, 5, true); }
void BM_GsBiquad(benchmark::State& state) { biquadSection(state, 1, false); }
void BM_GsBiquadProbe(benchmark::State& state) { biquadSection(state, 5, true); }
void BM_BiquadBlock(benchmark::State& state) { biquadBlock(state, 1, false); }
void BM_BiquadBlockProbe(benchmark::State& state) { biquadBlock(state, 5, true); }

BENCHMARK(BM_GsLowPass8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsLowPass8Probe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsPeakNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsPeakNotchProbe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsBiquad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsBiquadProbe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadBlockProbe)->Unit(benchmark::kMicrosecond);

}  // namespace
