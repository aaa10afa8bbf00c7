// The digital biquad over 1000 logarithmic points: the transfer-function
// block's biquad section (second-order low-pass rounded to 24 bits) and the
// separate biquad block (peaking equaliser), and the optimizer's probe
// (stride 5, quick mode) of each.
#include <benchmark/benchmark.h>

#include <memory>

#include "filters/biquadblock.h"
#include "filters/digitalsections.h"
#include "filters/gscomponent.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"

namespace {

using namespace trevum;

// Gives the biquad benchmarks a project to compute on: the form gets its pool before the project
// is made, and the frequency grid of MAX_POINTS points from 20 Hz to 20 kHz is built only after
// the range is set.
struct Project {
  TMainFormBase mf;
  TDPoZeFiltList pool{&mf};
  std::unique_ptr<TGenFilter> p;

  Project() {
    mf.dFiltList = &pool;
    p = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = p.get();
    TGenSettings::RangeSettings& r = *p->settings->currentRange;
    r.fStep = 0;
    r.fLowW = 20;
    r.fHighW = 20000;
    r.nPoint = MAX_POINTS;
    p->settings->buildFrequencyGrid();
  }
};

// Sets the point step and quick mode only for the timed loop and restores them to 1 and false
// afterwards, so later benchmarks start on the full grid; items count the points computed, e.g.
// 1000 / 5 = 200 per call at stride 5.
template <class F>
void run(benchmark::State& state, int step, bool quick, F&& compute) {
  setPointStep(step);
  setQuickMode(quick);
  for (auto _ : state) {
    compute();
    // Keeps the compiler from dropping the computed response as unused.
    benchmark::ClobberMemory();
  }
  setPointStep(1);
  setQuickMode(false);
  state.SetItemsProcessed(state.iterations() * MAX_POINTS / step);
}

void section(benchmark::State& state, int step, bool quick) {
  Project x;
  // The section kind is chosen before selectSection, and the section's data is edited before
  // updateParamList is called.
  TGsComponent b(COMPONENT_SCALE, x.p.get());
  b.current().gsType = 11;
  b.selectSection();
  BiQuadD::TCData& d = b.biQuadD().current();
  d.Nf = 2;
  d.nBits = 24;
  b.biQuadD().updateParamList();
  run(state, step, quick, [&] { b.computeResponse(); });
}

void block(benchmark::State& state, int step, bool quick) {
  Project x;
  // Unlike the section, this block is computed directly on the project's jOmega grid.
  TZephDSPBiQuadComponent b(COMPONENT_SCALE, x.p.get());
  b.biQuadType = BQ_PEQ;
  b.updateParamList();
  run(state, step, quick, [&] { b.compute(x.p->settings->jOmega); });
}

void BM_BiquadSection(benchmark::State& state) { section(state, 1, false); }
void BM_BiquadSectionProbe(benchmark::State& state) { section(state, 5, true); }
void BM_BiquadBlock(benchmark::State& state) { block(state, 1, false); }
void BM_BiquadBlockProbe(benchmark::State& state) { block(state, 5, true); }

BENCHMARK(BM_BiquadSection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadSectionProbe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadBlockProbe)->Unit(benchmark::kMicrosecond);

}  // namespace
