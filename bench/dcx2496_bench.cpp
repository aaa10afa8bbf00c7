// The DCX2496 channel block's own computation on 1000 grid points with both
// sections at "L-R 48" and all nine bands on, at every point and, as the
// optimizer's probes run, at every fifth point in quick mode.
#include <benchmark/benchmark.h>

#include "bench/channelbench.h"
#include "bench/circuits.h"
#include "devices/dcx2496.h"

namespace {

using namespace trevum;

struct Dcx : bench::Schematic {
  Dcx() {
    block = make<TBehringerDCX2496Component>(COMP_DCX2496);
    if (block) bench::fillDcx2496(*block);
  }
  TBehringerDCX2496Component* block = nullptr;
};

template <bool Probe>
void BM_DCX2496Compute(benchmark::State& state) {
  Dcx d;
  bench::computeChannelBlock(state, d, d.block, Probe);
}

BENCHMARK_TEMPLATE(BM_DCX2496Compute, false)->Name("DCX2496/LR48_both_nine_bands");
BENCHMARK_TEMPLATE(BM_DCX2496Compute, true)->Name("DCX2496/LR48_both_nine_bands/stride5_quick");

}  // namespace
