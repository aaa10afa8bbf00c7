// One arrow-key step in the box window's grid of the three-way system with
// its vented woofer (systems.h), opened in the main window: the step, the
// box and its port recomputed, the whole project solved, its totals, and the
// graph window's SPL tab redrawn, as a held key repeats it (Right, then
// Left, so the volume stays where it was).
#include <benchmark/benchmark.h>

#include <QTableWidget>

#include "acoustics/box.h"
#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "bench/shellproject.h"
#include "bench/systems.h"
#include "dialogs/boxconfig.h"
#include "dialogs/paramgrid.h"
#include "dialogs/register.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"

namespace {

using namespace trevum;

struct BoxWindowShell {
  bench::ThreeWaySystem system;
  TTrevumMainForm form;
  TBoxConfig* window = nullptr;
  TBoxComponent* box = nullptr;

  BoxWindowShell() {
    if (!system.valid()) return;
    registerDialogWindows();
    TGenFilter* p = bench::openInMainForm(form, *system.p);
    form.graph->show();
    form.graph->setActivePage(PLOT_SPL);
    for (TComponentBase* c : p->components->all)
      if (auto* b = dynamic_cast<TBoxComponent*>(c); b && !box) box = b;
    if (!box || p->settings->currentRange->nPoint != MAX_POINTS) return;
    if (!openWindowFor(*box, "TBoxConfig", nullptr, {40, 40})) return;
    window = dynamic_cast<TBoxConfig*>(form.openComponentDialog.data());
    if (window) window->grid->setCurrent(0, 1);
  }
};

void BM_BoxGridArrowStep(benchmark::State& state) {
  BoxWindowShell shell;
  if (!shell.window) {
    state.SkipWithError("the three-way system's box window did not open");
    return;
  }
  TParamGrid& grid = *shell.window->grid;
  const double volume = shell.box->data.V.val;
  bool up = true;
  for (auto _ : state) {
    grid.componentListKeyDown(up ? TComponentBase::VK_RIGHT : TComponentBase::VK_LEFT);
    shell.form.graph->repaintActive();
    up = !up;
    benchmark::ClobberMemory();
  }
  // An odd count of steps leaves the volume one step up.
  if (!up) grid.componentListKeyDown(TComponentBase::VK_LEFT);
  if (std::abs(shell.box->data.V.val - volume) > 1e-9 * volume) state.SkipWithError("the volume did not come back");
}
BENCHMARK(BM_BoxGridArrowStep)->Unit(benchmark::kMillisecond);

}  // namespace
