// The optimizer's own computation on 1000 grid points: the target curve with
// every part of it on, and the error of one trial as the step evaluates it
// (every fifth point) with every constraint on. Then the step's trials on the
// 3-way crossover with its 32 crossover parts marked, in the transfer-function
// mode at every fifth point, beside the plain recomputation of everything;
// the same on the 3-way system fed by one generator per way in the
// driver-output mode, where a trial solves one way of three; and one whole
// step. The tolerance analysis of a three-way with ten
// toleranced parts (512 runs) beside the plain way of doing the same runs:
// sides set, the whole project computed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/optimizerfixtures.h"

namespace {

using namespace trevum;
using namespace trevum::bench;

class Optimizer : public Schematic {
 public:
  Optimizer() {
    e.preset = &preset;
    TNetOptSettings& o = preset;
    o.hp = {45, 4, 24, 0.707, true, TNetOptSettings::FLAT_DELAY};
    o.lp = {3000, 3, -18, 0.707, true, TNetOptSettings::BUTTERWORTH};
    o.peq[0] = {120, 4, 1.5, 6, TNetOptSettings::PARAMETRIC, true};
    o.peq[1] = {8000, -3, 1, 6, TNetOptSettings::HIGH_SHELVING, true};
    o.slope = -1;
    o.targetEnable = true;
    o.phase = {"phase.txt", true, true, 100, 10000, 2e-4, 1};
    // Files as read: a gentle tilt and a slow phase turn.
    const double* f = p->settings->freq;
    for (int i = 0; i < MAX_POINTS; ++i) {
      e.targetData.mag[i] = 0.5 * std::sin(std::log(f[i]));
      e.phaseData.phase[i] = 30 * std::cos(std::log(f[i]));
    }
    e.targetData.valid = e.phaseData.valid = 1;

    // A simulation as a three-way leaves it.
    o.zMin = {3.2, 20, 20000};
    o.negInterference = true;
    const double xo[8] = {120, 250, 500, 900, 1600, 2800, 5000, 9000};
    for (int k = 0; k < 8; ++k) {
      o.xoPoint[k] = {xo[k], 0.1, 6, 1, true, k % 2 == 0};
      e.crossovers.push_back({xo[k] * 1.07, -5.5});
    }
    e.computeTargets();
    for (int i = 0; i < MAX_POINTS; ++i) {
      e.simLevel[std::size_t(i)] = e.target[std::size_t(i)] + 90 + std::sin(0.05 * i);
      e.maxLevel[std::size_t(i)] = e.simLevel[std::size_t(i)] + (i % 7 == 0 ? 0.5 : 0);
      e.simPhase[std::size_t(i)] = std::remainder(7.0 * i, 360.0);
      p->zMag[std::size_t(i)] = 4 + std::cos(0.02 * i);
    }
  }
  TNetOptSettings preset{&mf};
  TNetOptEngine e{&mf};
};

void BM_ComputeTargets(benchmark::State& state) {
  Optimizer x;
  for (auto _ : state) {
    x.e.computeTargets();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_ComputeTargets)->Unit(benchmark::kMicrosecond);

// Once per trial of the step, at its fast stride.
void BM_ErrorValue(benchmark::State& state) {
  Optimizer x;
  setPointStep(5);
  for (auto _ : state) benchmark::DoNotOptimize(x.e.errorValue());
  setPointStep(1);
}
BENCHMARK(BM_ErrorValue)->Unit(benchmark::kMicrosecond);

void BM_TolAnalysis(benchmark::State& state) {
  Tolerances x;
  TTolAnalysis e(&x.mf);
  for (auto _ : state) tolEngineRuns(x, e);
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_TolAnalysis)->Unit(benchmark::kMillisecond);

void BM_TolBaseline(benchmark::State& state) {
  Tolerances x;
  for (auto _ : state) tolBaselineRuns(x);
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_TolBaseline)->Unit(benchmark::kMillisecond);

// Each iteration moves the next marked part and evaluates it, as the step
// does or in the plain way; both in quick mode, as the step always runs.
template <class M, double (*move)(M&, std::size_t)>
void trialsOf(benchmark::State& state) {
  M x;
  if (!x.ready()) return state.SkipWithError("the 3-way is not drawn as expected");
  setQuickMode(true);
  std::size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(move(x, k++));
  setQuickMode(false);
  state.counters["trials/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

template <class M>
void trials(benchmark::State& state) { trialsOf<M, trialMove<M>>(state); }
template <class M>
void baseline(benchmark::State& state) { trialsOf<M, baselineMove<M>>(state); }

void BM_OptimizerTrial(benchmark::State& state) { trials<MarkedThreeWay>(state); }
BENCHMARK(BM_OptimizerTrial)->Unit(benchmark::kMicrosecond);
void BM_OptimizerTrialBaseline(benchmark::State& state) { baseline<MarkedThreeWay>(state); }
BENCHMARK(BM_OptimizerTrialBaseline)->Unit(benchmark::kMicrosecond);
void BM_OptimizerTrialThreeGenerators(benchmark::State& state) { trials<MarkedThreeGenerators>(state); }
BENCHMARK(BM_OptimizerTrialThreeGenerators)->Unit(benchmark::kMicrosecond);
void BM_OptimizerTrialThreeGeneratorsBaseline(benchmark::State& state) { baseline<MarkedThreeGenerators>(state); }
BENCHMARK(BM_OptimizerTrialThreeGeneratorsBaseline)->Unit(benchmark::kMicrosecond);

// One whole step over the 32 marked parts, which blocks the window.
void BM_OptimizerStep(benchmark::State& state) {
  MarkedThreeWay x;
  if (!x.ready()) return state.SkipWithError("the 3-way is not drawn as expected");
  seedRandom(1);
  for (auto _ : state) x.opt.step();
}
BENCHMARK(BM_OptimizerStep)->Unit(benchmark::kMillisecond);

}  // namespace
