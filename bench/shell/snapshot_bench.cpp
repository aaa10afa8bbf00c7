// The snapshot store full (8 groups of 99 items) written and read as at exit
// and start; one Snap of the three-way crossover's total on 1000 points,
// with the page redrawn; and a 1000-point export of its sound pressure.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QTemporaryDir>
#include <cmath>

#include "app/shell/mainform.h"
#include "app/snapshots/exportdata.h"
#include "app/snapshots/snapshot.h"
#include "app/snapshots/snapshots.h"
#include "bench/circuits.h"
#include "bench/shellproject.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/textfile.h"

namespace {

using namespace trevum;

struct FullStore {
  TMainFormBase mainForm;
  TSnapshot store{&mainForm};
  QTemporaryDir dir;
  std::string path = dir.path().toStdString() + "/Trevum_snapshot.qel";
  FullStore() {
    double f[500], v[500];
    // f climbs geometrically over 500 points, from 20 at i = 0 to 20 * 1000 = 20000 at i = 499,
    // while v swings between 75 and 85.
    for (int i = 0; i < 500; ++i) f[i] = 20 * std::pow(1000.0, i / 499.0), v[i] = 80 + 5 * std::sin(i * 0.05);
    // The same curve is taken into each group until it holds its maximum, so the store is full
    // before any timing starts.
    for (int k = 0; k < TSnapshot::GROUPS; ++k)
      for (int n = 0; n < TSnapshotGroup::MAX_ITEMS; ++n) store.take(v, f, 500, k);
  }
};

void BM_SnapshotStoreWrite(benchmark::State& state) {
  FullStore full;
  for (auto _ : state) benchmark::DoNotOptimize(writeSnapshotFile(full.store, full.path, false));
  // Items are every stored curve, counted once per round.
  state.SetItemsProcessed(state.iterations() * TSnapshot::GROUPS * TSnapshotGroup::MAX_ITEMS);
}
BENCHMARK(BM_SnapshotStoreWrite)->Unit(benchmark::kMillisecond);

void BM_SnapshotStoreRead(benchmark::State& state) {
  FullStore full;
  writeSnapshotFile(full.store, full.path, false);
  // A second store, apart from the written one, so the check after the loop sees only what the
  // file gave back.
  TSnapshot store(&full.mainForm);
  for (auto _ : state) benchmark::DoNotOptimize(readSnapshotFile(store, full.path));
  if (store.groups[7]->count != TSnapshotGroup::MAX_ITEMS) state.SkipWithError("the store did not come back whole");
  state.SetItemsProcessed(state.iterations() * TSnapshot::GROUPS * TSnapshotGroup::MAX_ITEMS);
}
BENCHMARK(BM_SnapshotStoreRead)->Unit(benchmark::kMillisecond);

struct CrossoverShell {
  bench::ThreeWay circuit;
  TTrevumMainForm form;
  // Runs after circuit and form are built, since members initialise in declaration order and it
  // needs both.
  TGenFilter* project = bench::openInMainForm(form, *circuit.p);
};

void BM_SnapCombinedSpl(benchmark::State& state) {
  CrossoverShell shell;
  // The window is set on the form before the first click.
  auto* w = new TSnapshots(&shell.form);
  shell.form.snapshots = w;
  w->snapSubItem->setCurrentIndex(0);
  TSnapshotGroup& g = *shell.form.snapshot->groups[0];
  bool stored = true;
  for (auto _ : state) {
    w->SnapBtnClick();
    state.PauseTiming();
    // Each Snap should add exactly one item, and removing it untimed keeps group 0 empty at the
    // start of every round, so the group never fills.
    stored = stored && g.count == 1;
    g.remove(0);
    state.ResumeTiming();
  }
  if (!stored) state.SkipWithError("Snap stored no item");
}
BENCHMARK(BM_SnapCombinedSpl)->Unit(benchmark::kMillisecond);

void BM_ExportSpl1000(benchmark::State& state) {
  CrossoverShell shell;
  if (shell.project->settings->currentRange->nPoint != 1000) state.SkipWithError("not a 1000-point grid");
  TExportItem item;
  for (auto _ : state) {
    // A fresh writer each round, so output never accumulates across rounds.
    auto f = TextFile::memoryWriter();
    writeExport(*f, item, *shell.project);
    benchmark::DoNotOptimize(f->contents().size());
  }
}
BENCHMARK(BM_ExportSpl1000)->Unit(benchmark::kMillisecond);

}  // namespace
