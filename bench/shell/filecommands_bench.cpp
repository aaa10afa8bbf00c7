// The file commands and stored variants on a project of 200 parts made in
// code (resistors, capacitors, inductors and wires in rows): Open (read,
// rebuild, first draw), Save over the file, Clone, and a store and a recall
// of a variant (each aimed at 100 ms at most).
#include <benchmark/benchmark.h>

#include <QDir>
#include <string>

#include "app/shell/mainform.h"
#include "bench/shellproject.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/register.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"

namespace {

using namespace trevum;

constexpr int PARTS = 200;

struct Project {
  bool registered = (registerModelKinds(), true);
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  TTrevumMainForm form;
  TGenFilter& p = *form.currentProject;
  std::string path = QDir::currentPath().toStdString() + "/bench200.qel";

  Project() {
    bench::placeRows(p, PARTS);
    form.schematic->resize(1200, 800);
    form.schematic->show();
    dialogs.queueFile(path);
    form.projSaveClick(form.projSaveCurrentAsMenu);
  }
  bool saved() const { return p.fileName == path; }
  // Closes the current project without asking (the benchmarks' own projects).
  void closeCurrent() {
    boxes.queue(IDYES);
    form.editDeleteFilterMenuClick();
  }
};

void BM_FileOpen(benchmark::State& state) {
  Project d;
  if (!d.saved()) return state.SkipWithError("the project was not saved");
  for (auto _ : state) {
    d.dialogs.queueFile(d.path);
    d.form.projOpenMenuClick();
    state.PauseTiming();
    if (d.form.currentProject->components->all.count != PARTS) state.SkipWithError("the project did not open whole");
    d.closeCurrent();
    state.ResumeTiming();
  }
}

void BM_FileSave(benchmark::State& state) {
  Project d;
  if (!d.saved()) return state.SkipWithError("the project was not saved");
  for (auto _ : state) d.form.saveCurBtnClick();
}

void BM_FileClone(benchmark::State& state) {
  Project d;
  for (auto _ : state) {
    d.form.editCloneFilterMenuClick();
    state.PauseTiming();
    d.closeCurrent();
    state.ResumeTiming();
  }
}

void BM_VariantStore(benchmark::State& state) {
  Project d;
  for (auto _ : state) d.form.storeVariant(1);
}

void BM_VariantRecall(benchmark::State& state) {
  Project d;
  d.form.storeVariant(1);
  for (auto _ : state) d.form.recallVariant(1);
  if (d.form.currentProject->components->all.count != PARTS) state.SkipWithError("the recall lost parts");
}

BENCHMARK(BM_FileOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileClone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariantStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariantRecall)->Unit(benchmark::kMillisecond);

}  // namespace
