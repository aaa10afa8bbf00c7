#pragma once
// The optimizer's cases that the benchmarks and the measuring driver share:
// the 3-way with ten toleranced parts, and the 3-way crossover and system
// with their crossover parts marked for the step's trials.
#include <algorithm>
#include <vector>

#include "bench/circuits.h"
#include "bench/systems.h"
#include "model/passive.h"
#include "optimizer/netoptengine.h"
#include "optimizer/netoptsettings.h"
#include "optimizer/netoptstep.h"
#include "optimizer/tolanalysis.h"
#include "platform/random.h"

namespace trevum::bench {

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

// 512 random runs of the engine, then its Stop with the nominal recompute.
inline void tolEngineRuns(Tolerances& x, TTolAnalysis& e) {
  seedRandom(1);
  e.takeFrequencyAxis();
  e.start();
  x.p->toleranceRun = true;
  while (!e.iterate()) {
  }
  e.stop(true);
}

// The same runs the plain way: sides set, the whole project computed.
inline void tolBaselineRuns(Tolerances& x) {
  seedRandom(1);
  x.p->toleranceRun = true;
  for (int run = 0; run < 512; ++run) {
    for (TPassiveComponent* part : x.parts) part->current().tolSideUp = random15() > RAND_MAX_15 / 2;
    x.p->computeAll();
  }
  x.p->toleranceRun = false;
  x.p->computeAll();
}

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

// Move k of a run of trials: the next marked part by 0.1 %, alternately up
// and down, evaluated as the step does (quick mode on).
template <class M>
double trialMove(M& x, std::size_t k) {
  TPassiveComponent* c = x.marked[k % x.marked.size()];
  c->setValueInLimits(c->current().val * ((k / x.marked.size()) % 2 ? 1 / 1.001 : 1.001));
  return x.opt.trialOf(c);
}

// The same move with every component recomputed, every network solved and
// the whole totals: what computeAll does, once (the simulation is the
// solve and the totals, and fills what the error reads).
template <class M>
double baselineMove(M& x, std::size_t k) {
  TPassiveComponent* c = x.marked[k % x.marked.size()];
  c->current().val *= (k / x.marked.size()) % 2 ? 1 / 1.001 : 1.001;
  x.p->computeComponents();
  x.opt.engine.simulate(0);
  return x.opt.engine.errorValue();
}

}  // namespace trevum::bench
