// The schematic window redrawn in simulate mode with 20 blocks that draw a
// miniature plot of their computed response in their symbol: transfer-function
// and biquad blocks in turn, or the four device blocks in turn. The same
// redraw in edit mode, which draws no miniature, shows what they cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/shell/mainform.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/register.h"

namespace {

using namespace trevum;

constexpr int BLOCKS = 20;

struct Blocks {
  bool registered = (registerModelKinds(), registerFilterKinds(), registerDeviceKinds(), true);
  TTrevumMainForm form;
  TSchematic& s = *form.schematic;
  TGenFilter& p = *form.currentProject;

  Blocks(const std::vector<int>& codes, bool editMode) {
    s.resize(1200, 800);
    for (int i = 0; i < BLOCKS; ++i) {
      TComponentBase* c = createComponent(codes[i % codes.size()], &p);
      c->pt[0] = {20 + (i % 5) * 30, 12 + (i / 5) * 30};
      c->layout();
      p.components->append(c);
    }
    p.rebuildNetwork();
    p.editMode = false;
    p.computeComponents();
    p.editMode = editMode;
    s.show();
    s.draw();
  }
};

const std::vector<int> FILTER_BLOCKS{COMP_GS, COMP_DSP_BIQUAD};
const std::vector<int> DEVICE_BLOCKS{COMP_DRIVERACK_XO, COMP_DRIVERACK_EQ, COMP_DCX2496, COMP_XTA_XO};

void redraw(benchmark::State& state, const std::vector<int>& codes, bool editMode) {
  Blocks b(codes, editMode);
  for (auto _ : state) benchmark::DoNotOptimize(b.s.draw());
}

void BM_SchematicRedrawFilterMiniatures(benchmark::State& state) { redraw(state, FILTER_BLOCKS, false); }
void BM_SchematicRedrawFilterBlocksEditMode(benchmark::State& state) { redraw(state, FILTER_BLOCKS, true); }
void BM_SchematicRedrawDeviceMiniatures(benchmark::State& state) { redraw(state, DEVICE_BLOCKS, false); }
void BM_SchematicRedrawDeviceBlocksEditMode(benchmark::State& state) { redraw(state, DEVICE_BLOCKS, true); }

BENCHMARK(BM_SchematicRedrawFilterMiniatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicRedrawFilterBlocksEditMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicRedrawDeviceMiniatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchematicRedrawDeviceBlocksEditMode)->Unit(benchmark::kMillisecond);

}  // namespace
