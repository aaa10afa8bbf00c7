// The DriveRack channel blocks' own computation on 1000 grid points: the
// equaliser with nine bands on and the crossover with "L-R 48" in both
// sections, at every point and, as the optimizer's probes run, at every
// fifth point in quick mode.
#include <benchmark/benchmark.h>

#include "bench/channelbench.h"
#include "bench/circuits.h"
#include "devices/driverackblocks.h"
#include "devices/register.h"

namespace {

using namespace trevum;

struct Blocks : bench::Schematic {
  Blocks() {
    static const bool registered = (registerDeviceKinds(), true);
    (void)registered;
    xo = make<TDriveRackXOComponent>(COMP_DRIVERACK_XO);
    eq = make<TDriveRackEQComponent>(COMP_DRIVERACK_EQ);
    for (TDriveRackXO* s : {xo->hp.get(), xo->lp.get()}) s->current().xoType = 12;
    xo->hp->current().freq.val = 80;
    xo->lp->current().freq.val = 2500;
    xo->applyModel();
    for (int k = 0; k < TDriveRackEQComponent::PEQ_COUNT; ++k) {
      eq->peq[k]->current().gain.val = k % 2 ? -3 : 4;
      eq->peq[k]->current().freq.val = 40 * (k + 1) * (k + 1);
    }
    eq->data[0].eqMode480 = 2;
    eq->applyModel();
  }
  TDriveRackXOComponent* xo = nullptr;
  TDriveRackEQComponent* eq = nullptr;
};

template <bool Equaliser, bool Probe>
void BM_DriveRackCompute(benchmark::State& state) {
  Blocks b;
  bench::computeChannelBlock(state, b, Equaliser ? static_cast<TDriveRackBlock*>(b.eq) : b.xo, Probe);
}

BENCHMARK_TEMPLATE(BM_DriveRackCompute, true, false)->Name("DriveRackEQ/nine_bands");
BENCHMARK_TEMPLATE(BM_DriveRackCompute, true, true)->Name("DriveRackEQ/nine_bands/stride5_quick");
BENCHMARK_TEMPLATE(BM_DriveRackCompute, false, false)->Name("DriveRackXO/LR48_both");
BENCHMARK_TEMPLATE(BM_DriveRackCompute, false, true)->Name("DriveRackXO/LR48_both/stride5_quick");

}  // namespace
