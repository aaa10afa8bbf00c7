// An edit reported to the main window (WM_VALUE_CHANGED 27) in the 3-way
// system of systems.h (three Thiele/Small drivers) with the emulator window
// shown, until both emulator plots are drawn: the solve and totals, the
// redesign of the three driver filters with their exports, the curves and
// the plots. Each edit changes the generators' voltage a little, so every
// filter is designed in full as after a real edit.
#include <benchmark/benchmark.h>

#include "app/shell/mainform.h"
#include "audio/emulator.h"
#include "audio/ui/emulatordialog.h"
#include "bench/shellproject.h"
#include "bench/systems.h"
#include "model/dpozefilt.h"
#include "model/genfilter.h"
#include "model/gensettings.h"

namespace {

using namespace trevum;

struct EmulatedSystem {
  bench::ThreeWaySystem system;
  TTrevumMainForm form;
  TEmulatorDialog* dlg = nullptr;
  bool valid = false;

  // filterType 0: IIR of `order`; 1: circular convolution of `order` taps.
  EmulatedSystem(int filterType, int order) {
    if (!system.valid()) return;
    TGenFilter* p = bench::openInMainForm(form, *system.p);
    TEmulator& engine = *form.emulatorEngine;
    engine.io->emulatorInput = 2;
    engine.io->fs_ = 48000;
    engine.updateFrequencyTables();
    engine.collectDrivers();
    for (int i = 0; i < engine.nDrivers; ++i) {
      TDPoZeFilt& f = *engine.drivers[i]->driverFilter();
      f.filterType = static_cast<std::uint8_t>(filterType);
      if (filterType == 0)
        f.N_IIR = order;
      else
        f.N_CIRC = order;
      f.active = true;
    }
    dlg = new TEmulatorDialog(&form);
    form.emulatorDialog = dlg;
    dlg->show();
    valid = engine.nDrivers == 3 && p->settings->currentRange->nPoint == MAX_POINTS;
  }
  // A small edit: the voltage of the generators.
  void edit() {
    double& v = form.currentProject->settings->currentRange->vIn;
    v = v == 1.0 ? 1.001 : 1.0;
    sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_EDIT, 0);
    benchmark::ClobberMemory();
  }
};

void run(benchmark::State& state, int filterType, int order) {
  EmulatedSystem s(filterType, order);
  if (!s.valid) {
    state.SkipWithError("the 3-way system did not arrive with three emulated drivers");
    return;
  }
  for (auto _ : state) s.edit();
}

void BM_EmulatorValueChanged27Iir8(benchmark::State& state) { run(state, 0, 8); }
void BM_EmulatorValueChanged27Fir65536(benchmark::State& state) { run(state, 1, 65536); }

// The exports' share of the FIR case: the three files of 65536 taps alone.
void BM_EmulatorFirExports65536(benchmark::State& state) {
  EmulatedSystem s(1, 65536);
  if (!s.valid) {
    state.SkipWithError("the 3-way system did not arrive with three emulated drivers");
    return;
  }
  TEmulator& engine = *s.form.emulatorEngine;
  for (auto _ : state)
    for (int i = 0; i < engine.nDrivers; ++i) s.dlg->exportTaps(i, *engine.drivers[i]->driverFilter());
}

BENCHMARK(BM_EmulatorValueChanged27Iir8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulatorValueChanged27Fir65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulatorFirExports65536)->Unit(benchmark::kMillisecond);

}  // namespace
