// The Thiele/Small driver on 1000 grid points: its own computation, linear
// and with heating and the Bl(x)/Cms(x) model, and the whole computation of
// a generator driving it through the ten passes of the nonlinear solve.
#include <benchmark/benchmark.h>

#include "acoustics/register.h"
#include "acoustics/tsdriver.h"
#include "bench/circuits.h"

namespace {

using namespace trevum;
using namespace trevum::bench;

// A generator wired to the coil of a driver at (40, 20) whose acoustic pins are grounded.
class DriverOnGenerator : public Schematic {
 public:
  explicit DriverOnGenerator(bool nonlinear) {
    static const bool registered = (registerAcousticKinds(), true);
    (void)registered;
    generator({20, 14});
    wire({20, 14}, {33, 14});
    d = make<TTSDriverComponent>(COMP_TS_DRIVER);
    if (!d) return;
    d->pt[0] = {40, 20};
    d->layout();
    for (TPoint g : {TPoint{33, 18}, TPoint{46, 15}, TPoint{46, 19}, TPoint{46, 21}, TPoint{46, 25}}) ground(g);
    TGenSettings& s = *p->settings;
    if (nonlinear) {
      TTSSpeaker& u = *d->current;
      u.nonLin->enable = true;
      u.nonLin->setBlTable({"-8 5", "-4 6.5", "0 7", "4 6.4", "8 4.8"});
      u.nonLin->setCmsTable({"-8 0.6", "0 1", "8 0.55"});
      u.vcHeatKperW = 5;
      d->vcHeatEnable = true;
      s.power->enable = true;
      for (int i = 0; i < MAX_POINTS; ++i) s.power->weights[i] = 1.0 / MAX_POINTS;
      s.nonLinMod = 2;
      s.currentRange->vIn = 20;
    }
    finish();
  }
  bool valid() {
    if (!d || unknowns() != 3) return false;
    p->computeAll();
    return !p->singular && d->zMag()[0] > d->current->value(TTSSpeaker::RE);
  }
  TTSDriverComponent* d = nullptr;
};

void BM_TSDriverCompute(benchmark::State& state) {
  const bool nonlinear = state.range(0) != 0;
  DriverOnGenerator x(nonlinear);
  if (!x.valid()) {
    state.SkipWithError("the driver circuit did not build as drawn");
    return;
  }
  // The nonlinear branch runs in the passes after the first.
  x.p->laterPass = nonlinear;
  // Re moves by a part in 1e9 every time: the driver keeps its arrays only
  // while nothing they are made of changed (BM_TSDriverComputeKept).
  TComp& re = x.d->current->param(TTSSpeaker::RE);
  const double values[2] = {re.val, re.val * (1 + 1e-9)};
  int k = 0;
  for (auto _ : state) {
    re.val = values[k ^= 1];
    x.d->compute(x.p->settings->jOmega);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_TSDriverCompute)->Arg(0)->Arg(1)->ArgNames({"nonlinear"});

// compute again with nothing changed: the check that keeps the arrays.
void BM_TSDriverComputeKept(benchmark::State& state) {
  DriverOnGenerator x(false);
  if (!x.valid()) {
    state.SkipWithError("the driver circuit did not build as drawn");
    return;
  }
  for (auto _ : state) {
    x.d->compute(x.p->settings->jOmega);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_TSDriverComputeKept);

void BM_TSDriverComputeAllNonlinear(benchmark::State& state) {
  DriverOnGenerator x(true);
  if (!x.valid()) {
    state.SkipWithError("the driver circuit did not build as drawn");
    return;
  }
  for (auto _ : state) {
    x.p->computeAll();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_TSDriverComputeAllNonlinear);

}  // namespace
