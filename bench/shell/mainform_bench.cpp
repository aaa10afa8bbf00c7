// A change reported to the main window (WM_VALUE_CHANGED) for the three-way
// crossover of circuits.h on 1000 points: 27 (solve, totals, the curves handed
// to the graph window, the schematic's refresh) and 31 (the components'
// responses first). The graph window's redraw joins when that window exists.
#include <benchmark/benchmark.h>

#include "app/shell/mainform.h"
#include "bench/circuits.h"
#include "bench/shell/shellproject.h"
#include "model/genfilter.h"
#include "model/solver.h"

namespace {

using namespace trevum;

struct Shell {
  bench::ThreeWay circuit;
  TTrevumMainForm form;
  bool valid = false;

  Shell() {
    TGenFilter* p = bench::loadIntoNewProject(form, *circuit.p);
    sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);
    const TAdmittanceMatrices* m = p->matrices;
    valid = m && m->nMatrices == 1 && m->matrices[0]->nVariables == circuit.unknowns() &&
            p->settings->currentRange->nPoint == MAX_POINTS;
  }
};

void run(benchmark::State& state, unsigned bits) {
  Shell shell;
  if (!shell.valid) {
    state.SkipWithError("the crossover did not arrive in the main window as built");
    return;
  }
  for (auto _ : state) {
    sendMessage(shell.form.handle(), WM_VALUE_CHANGED, bits, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}

void BM_MainFormValueChanged27(benchmark::State& state) { run(state, UPDATE_MASK_EDIT); }
void BM_MainFormValueChanged31(benchmark::State& state) { run(state, UPDATE_MASK_ALL); }
BENCHMARK(BM_MainFormValueChanged27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainFormValueChanged31)->Unit(benchmark::kMillisecond);

}  // namespace
