// A value change (27) in the three-way crossover of circuits.h on 1000
// points, until the graph window's SPL tab is drawn and painted; also with
// two separate graph windows open, which every change redraws too.
#include <benchmark/benchmark.h>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "bench/circuits.h"
#include "bench/shellproject.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/solver.h"

namespace {

using namespace trevum;

struct GraphShell {
  bench::ThreeWay circuit;
  TTrevumMainForm form;
  bool valid = false;

  explicit GraphShell(int separateWindows) {
    TGenFilter* p = bench::openInMainForm(form, *circuit.p);
    TGraph& g = *form.graph;
    g.show();
    g.setActivePage(PLOT_SPL);
    for (int i : {PLOT_SPL_PHASE, PLOT_IMPEDANCE}) {
      if (separateWindows-- <= 0) break;
      g.cloneFlags[i] = true;
      sendMessage(&g, WM_VALUE_CHANGED, i + 10, 0);
    }
    sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);
    const TCurves* spl = form.plots[PLOT_SPL].left;
    valid = p->matrices && p->settings->currentRange->nPoint == MAX_POINTS && spl && spl->curves[0];
  }
};

void BM_GraphValueChanged27(benchmark::State& state) {
  GraphShell shell(int(state.range(0)));
  if (!shell.valid) {
    state.SkipWithError("the crossover's SPL curve did not reach the graph window");
    return;
  }
  for (auto _ : state) {
    sendMessage(shell.form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_EDIT, 0);
    shell.form.graph->repaintActive();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_GraphValueChanged27)->Arg(0)->Arg(2)->ArgName("separate")->Unit(benchmark::kMillisecond);

}  // namespace
