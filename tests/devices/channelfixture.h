#pragma once
// What the channel blocks' tests share: a main window with the optimizer
// shown, a grid of given frequencies, an edited key of a written block, and
// a block in a solved network.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "devices/dspchannel.h"
#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/passive.h"
#include "model/solver.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

struct OptimizingForm : RecordingMainForm {
  bool optimizerVisible() const override { return true; }
};

// A grid of exactly the given frequencies.
inline void setFrequencies(TGenSettings& s, const std::vector<double>& f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    s.freq[i] = f[i];
    s.jOmega[i] = {0, 2 * M_PI * f[i]};
  }
  setNumPoints(int(f.size()));
  setPointStep(1);
}

// Replaces the value of `key` in the first line holding it after `from`.
inline std::string withValue(std::string block, const std::string& key, const std::string& value,
                             std::size_t from = 0) {
  const std::size_t at = block.find(key + "=", from);
  EXPECT_NE(at, std::string::npos) << key;
  const std::size_t start = at + key.size() + 1;
  block.replace(start, block.find('\r', start) - start, value);
  return block;
}

// Generator → block → 8 Ω to ground: `setUp` readies the block before the
// solve; its output node must be H times its input node at every point.
inline void expectSolvedOutputIsTransferTimesInput(int code, const std::function<void(TDspChannelBlock&)>& setUp) {
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;
  auto* gen = pr.make<TGeneratorComponent>(COMP_GENERATOR).release();
  gen->pt[0] = {10, 14};
  gen->rot = 1;
  gen->pt[1] = {-4, 0};
  auto* block = dynamic_cast<TDspChannelBlock*>(createComponent(code, pr.p.get()));
  ASSERT_TRUE(block) << code;
  block->pt[0] = {20, 10};
  auto* r = pr.make<TPassiveComponent>(COMP_RESISTOR).release();
  r->pt[0] = {30, 14};
  r->rot = 1;
  r->pt[1] = {-4, 0};
  r->pt[2] = {4, 0};
  auto* gnd = pr.make<TGNDComponent>(COMP_GND).release();
  gnd->pt[0] = {30, 22};
  gnd->rot = 1;
  gnd->pt[1] = {-4, 0};
  for (TComponentBase* c : std::initializer_list<TComponentBase*>{gen, block, r, gnd}) pr.store().append(c);
  setUp(*block);
  setLogGrid(pr.settings(), 10, 40000, 120);
  pr.p->rebuildNetwork();
  pr.p->editMode = false;
  pr.p->computeComponents();
  pr.p->solveNetwork(0);
  ASSERT_FALSE(pr.p->singular) << code;
  ASSERT_NE(block->nodes[1], block->nodes[2]);
  for (int i = 0; i < getNumPoints(); ++i) {
    ASSERT_FALSE(pr.p->matrices->solve(i, 0));
    const auto& v = pr.p->matrices->result;
    const std::complex<double> in = v[block->nodes[1]], out = v[block->nodes[2]];
    ASSERT_LE(std::abs(out - block->total.H[i] * in), 1e-9 * std::abs(in)) << code << " point " << i;
  }
}

}  // namespace trevum::testing
