// Feeds arbitrary bytes to the biquad block's reader as the project reader
// hands it a " Component 130" block, then computes it on a small grid
// (every stride, quick mode, bypassed), fills its grid in both modes,
// presses its keys and clicks, reports, draws and writes it. What it wrote
// must read back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filters/biquadblock.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/stringgrid.h"
#include "platform/canvas.h"
#include "tests/fuzz/blockfuzz.h"

namespace {

using namespace trevum;

void exercise(TZephDSPBiQuadComponent& b, const TGenSettings& s) {
  for (int step : {1, 5})
    for (bool quick : {false, true}) {
      setPointStep(step);
      setQuickMode(quick);
      b.compute(s.jOmega);
    }
  setPointStep(1);
  setQuickMode(false);
  TStringGrid grid;
  TGridBox boxes[GRID_BOXES];
  int row = 1;
  b.fillGrid(grid, row, false, boxes);
  row = 3;
  b.fillGrid(grid, row, true, nullptr);
  for (int r : {-1, 0, 1, 2, 3, 4, 5, 6, 20})
    for (int key : {TComponentBase::VK_LEFT, TComponentBase::VK_RIGHT}) {
      b.gridKeyDown(r, key, r % 2 == 0);
      b.gridDblClick(r, 1, 2, nullptr, r % 2 == 1);
      b.gridRightClick(r, 3, 4, nullptr, nullptr);
    }
  b.report();
  for (bool edit : {true, false}) {
    TRecordingCanvas c;
    b.draw(c, edit);
  }
  const bool bypass = b.bypass;
  b.bypass = !bypass;
  b.compute(s.jOmega);
  b.bypass = bypass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  auto p = fuzz::smallGridProject(env, size);
  auto b = fuzz::readBlock<TZephDSPBiQuadComponent>(*p, COMP_DSP_BIQUAD,
                                                   std::string(reinterpret_cast<const char*>(data), size));
  exercise(*b, *p->settings);
  if (!fuzz::rewritesItself(*p, COMP_DSP_BIQUAD, *b)) std::abort();

  b.reset();
  p.reset();
  env.restoreGlobals();
  return 0;
}
