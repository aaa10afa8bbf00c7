#pragma once
// A device channel block's own computation over the schematic's 1000-point
// grid: at every point, or as the optimizer's probes run it, at every fifth
// point in quick mode.
#include <benchmark/benchmark.h>

#include "bench/circuits.h"
#include "devices/dcx2496.h"
#include "devices/dspchannel.h"

namespace trevum::bench {

// Both sections at "L-R 48" (80 Hz and 2.5 kHz) and all nine bands on, of
// every kind and slope.
inline void fillDcx2496(TBehringerDCX2496Component& block) {
  block.hp->current() = {10, 80};
  block.lp->current() = {10, 2500};
  for (int k = 0; k < TBehringerDCX2496Component::BAND_COUNT; ++k)
    block.bands[k]->current() = {std::uint8_t(k % 3), std::uint8_t(k % 2), 40.0 * (k + 1) * (k + 1),
                                 k % 2 ? -3.0 : 4.0, 1.4, true};
}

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
