// The edge-diffraction model on 1000 grid points, computed afresh (a baffle
// value changes before every call) and from its cache, and a radiation
// component's off-axis response with a baffle as the polar data asks for it.
#include <benchmark/benchmark.h>

#include <vector>

#include "acoustics/baffle.h"
#include "acoustics/diffraction.h"
#include "acoustics/horn.h"
#include "acoustics/radiation.h"
#include "acoustics/register.h"
#include "bench/circuits.h"
#include "bench/systems.h"

namespace {

using namespace trevum;
using namespace trevum::bench;

struct BaffleProject : Schematic {
  BaffleProject() {
    static const bool registered = (registerAcousticKinds(), true);
    (void)registered;
    baffle = make<TBaffleComponent>(COMP_BAFFLE);
    horn = make<THornComponent>(COMP_HORN);
    rad = make<TRadiationComponent>(COMP_RADIATION);
    finish();
    if (!baffle || !horn || !rad) return;
    baffle->enableNearBoundary = true;
    rad->refNum = horn->num;
    rad->baffleRef = baffle->num;
    rad->dType = 1;
    p->components->head->resolveLinks(true);
    horn->compute(p->settings->jOmega);
    for (auto& v : rad->pressure) v = 1.0;
  }
  TBaffleComponent* baffle = nullptr;
  THornComponent* horn = nullptr;
  TRadiationComponent* rad = nullptr;
};

// Cold: a baffle value changes before every call, so the cache misses.
void BM_Diffraction(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  BaffleProject x;
  TDiffraction model;
  TDiffraction::TState cache;
  std::vector<std::complex<double>> out(MAX_POINTS);
  int k = 0;
  for (auto _ : state) {
    if (cold) x.baffle->W = 0.5 + 0.001 * (k++ % 2);
    model.compute(cache, *x.p->settings, out.data(), 0.1, 0, 0, 0, 10, 0.3, 0, x.baffle);
    benchmark::ClobberMemory();
  }
  state.counters["computations"] = double(model.computations);
}
BENCHMARK(BM_Diffraction)->Arg(1)->Arg(0)->ArgNames({"cold"})->Unit(benchmark::kMicrosecond);

// One horizontal polar sweep of 91 directions, 0 to 180°, with the baffle
// applied: the first sweep fills the caches, later ones read them.
void BM_RadiationPolarSweep(benchmark::State& state) {
  BaffleProject x;
  if (!x.rad || !x.rad->refComponent) {
    state.SkipWithError("the radiation component found no source");
    return;
  }
  for (auto _ : state) {
    for (int a = 0; a <= 180; a += 2) x.rad->radiateForTotals(a, 0, -1, 1);
    benchmark::ClobberMemory();
  }
  state.counters["computations"] = double(x.rad->diffraction.computations);
}
BENCHMARK(BM_RadiationPolarSweep)->Unit(benchmark::kMillisecond);

// The polar data of the three-way system (91 angles at every polar
// frequency), its radiators on one baffle with the diffraction applied; the
// first computation fills the caches.
void BM_ThreeWaySystemPolar(benchmark::State& state) {
  ThreeWaySystem x;
  if (!x.valid()) {
    state.SkipWithError("the system did not build as drawn");
    return;
  }
  x.onBaffle();
  enableAllPolar(*x.p->settings);
  for (auto _ : state) {
    x.p->computeTotals();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ThreeWaySystemPolar)->Unit(benchmark::kMillisecond);

}  // namespace
