// One polar map of the three-way system on 1000 points: 91 angles, each the
// radiators' off-axis sum over the whole grid, as the Compute button runs it;
// with and without the baffle's diffraction.
#include <benchmark/benchmark.h>

#include "app/graphs/polarmap.h"
#include "bench/systems.h"
#include "model/gensettings.h"

namespace {

using namespace trevum;
using namespace trevum::bench;

void BM_PolarMap(benchmark::State& state) {
  ThreeWaySystem x;
  if (!x.valid() || getNumPoints() != MAX_POINTS) {
    state.SkipWithError("the system did not build as drawn");
    return;
  }
  if (state.range(0)) {
    x.onBaffle();
    x.p->settings->polar.enablePolarDiffract = true;
  }
  for (auto _ : state) {
    computePolarMap(*x.p, true);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS * TPolarMapData::ANGLES);
}
BENCHMARK(BM_PolarMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Drawing a computed map onto an image of the page's size.
void BM_PolarMapDraw(benchmark::State& state) {
  ThreeWaySystem x;
  if (!x.valid() || !computePolarMap(*x.p, true)) {
    state.SkipWithError("the system did not build as drawn");
    return;
  }
  TImageCanvas canvas(TPolarMapLayout::IMAGE_WIDTH, TPolarMapLayout::IMAGE_HEIGHT);
  for (auto _ : state) {
    paintPolarMap(canvas, *x.p->polarMapH, *x.p->settings, TPolarMapLayout::IMAGE_HEIGHT);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PolarMapDraw)->Unit(benchmark::kMillisecond);

}  // namespace
