#pragma once
// What the fuzz targets of the filter blocks' readers share: a project on a
// small grid (linear or logarithmic by the input's size), a block read from
// the input as the project reader hands it over (after its keyword line),
// and the check that what a block writes reads back and writes the same
// text again.
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/stringgrid.h"
#include "platform/canvas.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

namespace trevum::fuzz {

inline std::string written(TComponentBase& c) {
  auto w = TextFile::memoryWriter();
  c.save(*w);
  return w->contents();
}

// The factory's block of kind T for code, read from text; stops the run when
// the factory makes no T.
template <class T>
std::unique_ptr<T> readBlock(TGenFilter& p, int code, const std::string& text) {
  std::unique_ptr<TComponentBase> c(createComponent(code, &p));
  auto* b = dynamic_cast<T*>(c.get());
  if (!b) std::abort();
  c.release();
  auto f = TextFile::memoryReader(text);
  b->load(*f);
  return std::unique_ptr<T>(b);
}

// Computes at both strides, plain and in quick mode, fills the grids in
// both modes, presses the arrow keys and clicks on `rows` (`rightClick(row)`
// for the block's own right click), reports and draws.
template <class Compute, class RightClick>
void exerciseBlock(TComponentBase& b, Compute&& compute, std::initializer_list<int> rows, RightClick&& rightClick) {
  for (int step : {1, 5})
    for (bool quick : {false, true}) {
      setPointStep(step);
      setQuickMode(quick);
      compute();
    }
  setPointStep(1);
  setQuickMode(false);
  TStringGrid grid;
  TGridBox boxes[GRID_BOXES];
  int row = 1;
  b.fillGrid(grid, row, false, boxes);
  row = 3;
  b.fillGrid(grid, row, true, nullptr);
  for (int r : rows)
    for (int key : {TComponentBase::VK_LEFT, TComponentBase::VK_RIGHT}) {
      b.gridKeyDown(r, key, r % 2 == 0);
      b.gridDblClick(r, 1, 2, nullptr, r % 2 == 1);
      rightClick(r);
    }
  b.report();
  for (bool edit : {true, false}) {
    TRecordingCanvas c;
    b.draw(c, edit);
  }
}

// A project current on the environment's main window, on 23 points.
inline std::unique_ptr<TGenFilter> smallGridProject(Env& env, std::size_t size) {
  auto p = std::make_unique<TGenFilter>(&env.form, false);
  env.form.currentProject = p.get();
  TGenSettings& s = *p->settings;
  s.currentRange->fStep = size % 2 ? 1 : 0;
  s.currentRange->fLowW = size % 2 ? 0 : 10;
  s.currentRange->fHighW = 40000;
  s.currentRange->nPoint = 23;
  s.buildFrequencyGrid();
  return p;
}

// Written, read back and written again: the second writing may still settle
// what the format does not keep (an empty nickname reads back as the
// default); the third must not change it.
template <class T>
bool rewritesItself(TGenFilter& p, int code, T& block) {
  auto rewrite = [&p, code](const std::string& text) {
    // Without the keyword line, which the project reader takes.
    auto c = readBlock<T>(p, code, text.substr(text.find("\r\n") + 2));
    return written(*c);
  };
  const std::string once = rewrite(written(block));
  return rewrite(once) == once;
}

}  // namespace trevum::fuzz
