// The optimizer window in the main window: a change reported to the main
// window (WM_VALUE_CHANGED 27) on the three-way crossover of circuits.h with
// the window shown (its refresh re-simulates and redraws the plot), aimed at
// 20 ms; Start and Undo on a project of 200 parts with two Thiele/Small
// drivers (the undo copy in memory, the project read back in its place),
// each aimed at 100 ms.
#include <benchmark/benchmark.h>

#include <QPushButton>

#include "acoustics/register.h"
#include "acoustics/tsdriver.h"
#include "app/shell/mainform.h"
#include "bench/circuits.h"
#include "bench/shellproject.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/register.h"
#include "optimizer/ui/netopt.h"
#include "optimizer/ui/register.h"
#include "platform/msgbox.h"

namespace {

using namespace trevum;

constexpr int PARTS = 200;

bool registered() {
  static const bool done = (registerModelKinds(), registerAcousticKinds(), registerOptimizerWindows(), true);
  return done;
}

void BM_OptimizerWindowValueChanged27(benchmark::State& state) {
  registered();
  bench::ThreeWay circuit;
  TTrevumMainForm form;
  TGenFilter* p = bench::openInMainForm(form, *circuit.p);
  form.optimizeMenuClick();
  auto* w = dynamic_cast<TNetOpt*>(form.netOpt);
  if (!w || !w->isVisible()) return state.SkipWithError("no optimizer window");
  sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_EDIT, 0);
  if (p->settings->currentRange->nPoint != MAX_POINTS || getNumPoints() != MAX_POINTS || !(p->zMag[500] < 1e6))
    return state.SkipWithError("the crossover did not arrive in the main window as built");
  for (auto _ : state) {
    sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_EDIT, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OptimizerWindowValueChanged27)->Unit(benchmark::kMillisecond);

// 200 parts in rows and two Thiele/Small drivers, in simulate mode, with the window open.
struct Big {
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  TNetOpt* w = nullptr;
  Big() {
    registered();
    TGenFilter& p = *form.currentProject;
    bench::placeRows(p, PARTS - 2);
    for (int k = 0; k < 2; ++k) {
      TComponentBase* d = createComponent(COMP_TS_DRIVER, &p);
      if (!d) return;
      d->pt[0] = {20 + 40 * k, 250};
      p.components->append(d);
    }
    p.rebuildNetwork();
    p.editMode = false;
    p.computeAll();
    // Start runs only with a part marked.
    if (p.components->rlc.count > 0) p.components->rlc[0]->optM = true;
    form.optimizeMenuClick();
    w = dynamic_cast<TNetOpt*>(form.netOpt);
  }
  bool valid() const { return w && form.currentProject->components->all.count == PARTS; }
};

void BM_OptimizerStart(benchmark::State& state) {
  Big b;
  if (!b.valid()) return state.SkipWithError("the project or the window is missing");
  for (auto _ : state) {
    b.w->startStop->click();
    state.PauseTiming();
    if (b.w->running != 1) state.SkipWithError("no run started");
    b.w->startStop->click();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OptimizerStart)->Unit(benchmark::kMillisecond);

void BM_OptimizerUndo(benchmark::State& state) {
  Big b;
  if (!b.valid()) return state.SkipWithError("the project or the window is missing");
  for (auto _ : state) {
    state.PauseTiming();
    b.w->startStop->click();
    b.w->startStop->click();
    TGenFilter* before = b.form.currentProject;
    state.ResumeTiming();
    b.w->undo->click();
    state.PauseTiming();
    if (b.form.currentProject == before || b.form.currentProject->components->all.count != PARTS)
      state.SkipWithError("the project did not come back");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OptimizerUndo)->Unit(benchmark::kMillisecond);

}  // namespace
