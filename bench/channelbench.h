#pragma once
// A device channel block's own computation over the schematic's 1000-point
// grid: at every point, or as the optimizer's probes run it, at every fifth
// point in quick mode.
#include <benchmark/benchmark.h>

#include "bench/circuits.h"
#include "devices/dspchannel.h"

namespace trevum::bench {

inline void computeChannelBlock(benchmark::State& state, Schematic& s, TDspChannelBlock* block, bool probe) {
  if (!block) {
    state.SkipWithError("the block was not made");
    return;
  }
  setPointStep(probe ? 5 : 1);
  setQuickMode(probe);
  const auto* jw = s.p->settings->jOmega;
  for (auto _ : state) {
    block->compute(jw);
    benchmark::ClobberMemory();
  }
  setPointStep(1);
  setQuickMode(false);
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}

}  // namespace trevum::bench
