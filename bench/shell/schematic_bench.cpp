// The schematic window with 200 parts made in code (resistors, capacitors,
// inductors and wires in rows): a full redraw, one drag step of one picked
// part and of 20 picked parts (the quick redraw, which should stay within a
// 60 Hz frame), the release (rebuild and redraw) and the component report.
#include <benchmark/benchmark.h>

#include "app/shell/mainform.h"
#include "bench/shellproject.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/register.h"

namespace {

using namespace trevum;

constexpr int PARTS = 200;
constexpr int S = COMPONENT_SCALE;

struct Drawing {
  bool registered = (registerModelKinds(), true);
  TTrevumMainForm form;
  TSchematic& s = *form.schematic;
  TGenFilter& p = *form.currentProject;

  Drawing() {
    s.resize(1200, 800);
    bench::placeRows(p, PARTS);
    s.show();
    s.draw();
  }
  // Picks the first n parts with a rectangle around their row.
  void pick(int n) {
    const int rows = (n + 19) / 20;
    s.ImageMouseDown(Qt::LeftButton, Qt::NoModifier, 3 * S, 3 * S);
    s.ImageMouseMove(Qt::LeftButton, (10 + 19 * 12 + 3) * S, (10 + (rows - 1) * 14 + 3) * S);
    s.ImageMouseUp(Qt::LeftButton, Qt::NoModifier, (10 + 19 * 12 + 3) * S, (10 + (rows - 1) * 14 + 3) * S);
  }
};

void BM_SchematicFullRedraw(benchmark::State& state) {
  Drawing d;
  for (auto _ : state) benchmark::DoNotOptimize(d.s.draw());
}

// One step of a drag: the pointer moves one cell to and fro.
void dragSteps(benchmark::State& state, Drawing& d, TPoint from) {
  d.s.ImageMouseDown(Qt::LeftButton, Qt::NoModifier, from.x, from.y);
  int k = 0;
  for (auto _ : state) {
    const int dx = (++k & 1) ? S : 0;
    d.s.ImageMouseMove(Qt::LeftButton, from.x + dx, from.y);
  }
  d.s.ImageMouseUp(Qt::LeftButton, Qt::NoModifier, from.x, from.y);
}

void BM_SchematicDragOnePart(benchmark::State& state) {
  Drawing d;
  dragSteps(state, d, {10 * S, 10 * S});
}

void BM_SchematicDragTwentyParts(benchmark::State& state) {
  Drawing d;
  d.pick(20);
  if (d.s.selCount() != 20) state.SkipWithError("the rectangle did not pick 20 parts");
  dragSteps(state, d, {(10 + 6) * S + 2, (10 + 2) * S});
}

void BM_SchematicRelease(benchmark::State& state) {
  Drawing d;
  for (auto _ : state) d.s.ImageMouseUp(Qt::LeftButton, Qt::NoModifier, 600, 600);
}

void BM_SchematicReport(benchmark::State& state) {
  Drawing d;
  for (auto _ : state) d.s.updateReport();
}

BENCHMARK(BM_SchematicFullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicDragOnePart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicDragTwentyParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicReport)->Unit(benchmark::kMillisecond);

}  // namespace
