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

#include "bench/circuits.h"
#include "bench/systems.h"
#include "model/passive.h"
#include "optimizer/netoptstep.h"
#include "optimizer/netoptengine.h"
#include "optimizer/netoptsettings.h"
#include "optimizer/tolanalysis.h"
#include "platform/random.h"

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

// The first ten resistors, inductors and capacitors toleranced.
class Tolerances : public ThreeWay {
 public:
  Tolerances() {
    for (TComponentBase* c : p->components->all) {
      auto* part = dynamic_cast<TPassiveComponent*>(c);
      if (!part || parts.size() == 10) continue;
      // Only the kinds that take a tolerance answer with a side.
      part->current().tolEnable = true;
      bool* sides[TComponentBase::MAX_TOLERANCE_SIDES];
      if (part->toleranceSides(sides) == 0) {
        part->current().tolEnable = false;
        continue;
      }
      parts.push_back(part);
    }
    p->editMode = false;
    p->computeAll();
  }
  std::vector<TPassiveComponent*> parts;
};

void BM_TolAnalysis(benchmark::State& state) {
  Tolerances x;
  TTolAnalysis e(&x.mf);
  for (auto _ : state) {
    seedRandom(1);
    e.takeFrequencyAxis();
    e.start();
    x.p->toleranceRun = true;
    while (!e.iterate()) {
    }
    e.stop(true);
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_TolAnalysis)->Unit(benchmark::kMillisecond);

void BM_TolBaseline(benchmark::State& state) {
  Tolerances x;
  for (auto _ : state) {
    seedRandom(1);
    x.p->toleranceRun = true;
    for (int run = 0; run < 512; ++run) {
      for (TPassiveComponent* part : x.parts) part->current().tolSideUp = random15() > RAND_MAX_15 / 2;
      x.p->computeAll();
    }
    x.p->toleranceRun = false;
    x.p->computeAll();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_TolBaseline)->Unit(benchmark::kMillisecond);

// The trial made reachable.
class BenchOpt : public TNetOptStep {
 public:
  using TNetOptStep::TNetOptStep;
  double trialOf(TComponentBase* c) { return trial(c); }
};

// The optimizer's half of a trial benchmark on a circuit: its crossover
// parts marked (by position in the part list), the preset in the given mode
// at every fifth point, the step's trial reachable.
template <class Circuit>
class Marked : public Circuit {
 public:
  template <class... Args>
  Marked(int mode, bool (*crossoverPart)(int), Args... args) : Circuit(args...) {
    TGenFilter& p = *this->p;
    const TComponentList& rlc = p.components->rlc;
    for (int i = 0; i < rlc.count; ++i) {
      if (!crossoverPart(i)) continue;
      rlc[i]->optM = true;
      marked.push_back(static_cast<TPassiveComponent*>(rlc[i]));
    }
    this->mf.optimizer = true;
    preset.netOptTo = static_cast<std::int8_t>(mode);
    preset.lp = {400, 4, 0, 0.707, true, TNetOptSettings::LINKWITZ};
    opt.engine.preset = &preset;
    opt.running = true;
  }
  ~Marked() override {
    setPointStep(1);
    setQuickMode(false);
  }
  // After the derived set-up: the first computation and the targets.
  void start() {
    setPointStep(5);
    this->p->computeAll();
    opt.engine.computeTargets();
  }

  TNetOptSettings preset{&this->mf};
  BenchOpt opt{&this->mf};
  std::vector<TPassiveComponent*> marked;
};

// The 3-way with its crossover parts marked (the drivers' parts follow each
// way's crossover in the part list) and the transfer function from the
// generator to the woofer's terminals.
class MarkedThreeWay : public Marked<ThreeWay> {
 public:
  MarkedThreeWay()
      : Marked(TNetOptSettings::TO_TRANSFER_FUNCTION,
               [](int i) { return !((i >= 9 && i < 14) || (i >= 26 && i < 31) || i >= 42); }) {
    const TComponentList& rlc = p->components->rlc;
    if (rlc.count > 9) p->tfNum[1] = rlc[9]->nodes[1];
    p->tfDen[1] = gen->nodes[1];
    start();
  }
  bool ready() const { return marked.size() == 32 && p->components->rlc.count == 47; }
};

// The 3-way system with one generator per way, in the driver-output mode:
// every radiator checked and summed; a trial solves only the changed
// part's way, one network of three.
class MarkedThreeGenerators : public Marked<ThreeWaySystem> {
 public:
  MarkedThreeGenerators()
      : Marked(
            TNetOptSettings::TO_DRIVER_OUTPUT, [](int) { return true; }, true) {
    for (int j = 0; j < std::min(p->components->radiators.count, MAX_RADIATORS); ++j) p->radiator[j] = true;
    start();
  }
  bool ready() const {
    return marked.size() == 32 && p->matrices && p->matrices->nMatrices == 3 && p->components->radiators.count == 4;
  }
};

// Each iteration moves the next marked part by 0.1 %, alternately up and
// down, and evaluates it as the step does.
template <class M>
void trials(benchmark::State& state) {
  M x;
  if (!x.ready()) return state.SkipWithError("the 3-way is not drawn as expected");
  setQuickMode(true);
  std::size_t k = 0;
  for (auto _ : state) {
    TPassiveComponent* c = x.marked[k % x.marked.size()];
    c->setValueInLimits(c->current().val * ((k / x.marked.size()) % 2 ? 1 / 1.001 : 1.001));
    benchmark::DoNotOptimize(x.opt.trialOf(c));
    ++k;
  }
  state.counters["trials/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same moves with every component recomputed, every network solved and
// the whole totals: what computeAll does, once (the simulation is the
// solve and the totals, and fills what the error reads).
template <class M>
void baseline(benchmark::State& state) {
  M x;
  if (!x.ready()) return state.SkipWithError("the 3-way is not drawn as expected");
  std::size_t k = 0;
  for (auto _ : state) {
    TPassiveComponent* c = x.marked[k % x.marked.size()];
    c->current().val *= (k / x.marked.size()) % 2 ? 1 / 1.001 : 1.001;
    x.p->computeComponents();
    x.opt.engine.simulate(0);
    benchmark::DoNotOptimize(x.opt.engine.errorValue());
    ++k;
  }
  state.counters["trials/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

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
