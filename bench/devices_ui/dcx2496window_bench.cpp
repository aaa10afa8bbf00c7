// One committed edit in the DCX2496 window on 1000 points: a band frequency
// typed and entered, put on the device's table, the block computed with both
// sections at "L-R 48" and all nine bands on, and the three plots redrawn.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/channelbench.h"
#include "bench/circuits.h"
#include "devices/dcx2496.h"
#include "devices/ui/dcx2496.h"
#include "widgets/editnum.h"

namespace {

using namespace trevum;

struct DcxWindow : bench::Schematic {
  DcxWindow() {
    block = make<TBehringerDCX2496Component>(COMP_DCX2496);
    if (!block) return;
    bench::fillDcx2496(*block);
    block->compute(p->settings->jOmega);
    window = std::make_unique<TDCX2496>(nullptr, 0, 0, block);
  }
  TBehringerDCX2496Component* block = nullptr;
  std::unique_ptr<TDCX2496> window;
};

void BM_DCX2496WindowEdit(benchmark::State& state) {
  DcxWindow d;
  if (!d.window) {
    state.SkipWithError("the block was not made");
    return;
  }
  TEditNum& field = *d.window->eqFreq;
  bool high = false;
  for (auto _ : state) {
    field.setText(high ? "2790" : "1000");
    high = !high;
    field.KeyDown(Qt::Key_Return, Qt::NoModifier);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_DCX2496WindowEdit)->Unit(benchmark::kMillisecond);

}  // namespace
