// Feeds arbitrary bytes to the transfer-function block's reader as the
// project reader hands it a " Component 42" block, then computes it on a
// small grid (every stride and quick mode; response files in the
// project's folder), fills its grids in both modes,
// presses its keys, reports, draws and writes it. What it wrote must read
// back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filters/gscomponent.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/stringgrid.h"
#include "platform/canvas.h"
#include "tests/fuzz/blockfuzz.h"

namespace {

using namespace trevum;

void exercise(TGsComponent& b) {
  for (int step : {1, 5})
    for (bool quick : {false, true}) {
      setPointStep(step);
      setQuickMode(quick);
      b.computeResponse();
    }
  setPointStep(1);
  setQuickMode(false);
  TStringGrid grid;
  TGridBox boxes[GRID_BOXES];
  int row = 1;
  b.fillGrid(grid, row, false, boxes);
  row = 3;
  b.fillGrid(grid, row, true, nullptr);
  for (int r : {-1, 0, 1, 2, 3, 4, 5, 8, 9, 20})
    for (int key : {TComponentBase::VK_LEFT, TComponentBase::VK_RIGHT}) {
      b.gridKeyDown(r, key, r % 2 == 0);
      b.gridDblClick(r, 1, 2, nullptr, r % 2 == 1);
      b.section->gridRightClick(r, 3, 4, nullptr, nullptr);
    }
  for (int i = 0; i <= b.section->getNumParams(); ++i) b.section->getOptParam(i, i % 2 == 0);
  b.report();
  for (bool edit : {true, false}) {
    TRecordingCanvas c;
    b.draw(c, edit);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  auto p = fuzz::smallGridProject(env, size);
  // Where a response file the input names is looked for.
  p->folder = env.folder + "/";
  auto b = fuzz::readBlock<TGsComponent>(*p, COMP_GS, std::string(reinterpret_cast<const char*>(data), size));
  exercise(*b);
  if (!fuzz::rewritesItself(*p, COMP_GS, *b)) std::abort();

  b.reset();
  p.reset();
  env.restoreGlobals();
  return 0;
}
