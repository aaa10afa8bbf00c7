// Feeds arbitrary bytes to the biquad block's reader as the project reader
// hands it a " Component 130" block, then computes it on a small grid
// (every stride, quick mode, bypassed), fills its grid in both modes,
// presses its keys and clicks, reports, draws and writes it. What it wrote
// must read back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "filters/biquadblock.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/stringgrid.h"
#include "platform/canvas.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

using namespace trevum;

std::string written(TComponentBase& c) {
  auto w = TextFile::memoryWriter();
  c.save(*w);
  return w->contents();
}

std::unique_ptr<TZephDSPBiQuadComponent> readBlock(TGenFilter& p, const std::string& text) {
  std::unique_ptr<TComponentBase> c(createComponent(COMP_DSP_BIQUAD, &p));
  auto* b = dynamic_cast<TZephDSPBiQuadComponent*>(c.get());
  if (!b) std::abort();
  c.release();
  auto f = TextFile::memoryReader(text);
  b->load(*f);
  return std::unique_ptr<TZephDSPBiQuadComponent>(b);
}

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
  auto p = std::make_unique<TGenFilter>(&env.form, false);
  env.form.currentProject = p.get();
  TGenSettings& s = *p->settings;
  s.currentRange->fStep = size % 2 ? 1 : 0;
  s.currentRange->fLowW = size % 2 ? 0 : 10;
  s.currentRange->fHighW = 40000;
  s.currentRange->nPoint = 23;
  s.buildFrequencyGrid();

  auto b = readBlock(*p, std::string(reinterpret_cast<const char*>(data), size));
  exercise(*b, s);
  // Written, read back and written again: the second writing may still
  // settle what the format does not keep; the third must not change it.
  auto rewrite = [&p](const std::string& text) {
    // Without the keyword line, which the project reader takes.
    auto c = readBlock(*p, text.substr(text.find("\r\n") + 2));
    return written(*c);
  };
  const std::string once = rewrite(written(*b));
  if (rewrite(once) != once) std::abort();

  b.reset();
  p.reset();
  env.restoreGlobals();
  return 0;
}
