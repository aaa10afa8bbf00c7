#pragma once
// A project with one transfer-function block on a logarithmic grid, and the
// program-wide grid values put back afterwards.
#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "filters/analogsections.h"
#include "filters/gscomponent.h"
#include "model/globals.h"
#include "model/passive.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

using cplx = std::complex<double>;

// Records what the block asks of the main window; the optimizer window
// shows while `optimizing` is set.
struct GsMainForm : RecordingMainForm {
  bool optimizing = false;
  bool optimizerVisible() const override { return optimizing; }
};

struct GsFixture : ::testing::Test {
  GlobalsGuard globals;
  TestProject<GsMainForm> project;
  TGsComponent* block = nullptr;

  GsFixture() {
    setLogGrid(project.settings(), 10, 40000, 1000);
    block = project.add<TGsComponent>(COMP_GS);
  }
  TGenSettings& settings() { return project.settings(); }
  GsMainForm& form() { return project.mf; }
  void setType(int t) {
    block->current().gsType = static_cast<signed char>(t);
    block->selectSection();
  }
  // Puts the grid at the given frequencies.
  void setGrid(std::initializer_list<double> f) {
    int i = 0;
    for (double v : f) {
      settings().freq[i] = v;
      settings().jOmega[i] = {0.0, 6.28318530718 * v};
      ++i;
    }
    setNumPoints(i);
  }
  cplx at(int i) const { return block->response[i]; }
};

// A golden table's case: from its line "case <name> <kind> key=v[,v...] ...",
// then the response read from the lines that follow.
struct GoldenCase {
  std::string name, kind;
  std::map<std::string, std::vector<double>> params;
  std::vector<cplx> h;

  explicit GoldenCase(const std::string& line) {
    std::stringstream s(line.substr(5));
    s >> name >> kind;
    std::string kv;
    while (s >> kv) {
      const auto eq = kv.find('=');
      std::vector<double>& v = params[kv.substr(0, eq)];
      std::stringstream items(kv.substr(eq + 1));
      std::string item;
      while (std::getline(items, item, ',')) v.push_back(std::stod(item));
    }
  }
  double at(const char* key, int i = 0) const { return params.at(key).at(static_cast<std::size_t>(i)); }
};

// A golden table's line "re im".
inline cplx readPoint(const std::string& line) {
  std::stringstream s(line);
  double re = 0, im = 0;
  s >> re >> im;
  return {re, im};
}

// Points where got and want differ by more than 1e-6 relative plus floor;
// the first three are reported with their frequencies.
inline int countMisses(const cplx* got, const std::vector<cplx>& want, const double* freq, double floor) {
  int bad = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::abs(got[i] - want[i]) > 1e-6 * std::abs(want[i]) + floor && ++bad <= 3)
      ADD_FAILURE() << "point " << i << " at " << freq[i] << " Hz: " << got[i] << " vs " << want[i];
  }
  return bad;
}

// Generator at (10, 14) -> the block from (10, 10) to (30, 10) -> 8 ohm from
// (30, 10) to ground at (30, 22); the block's output over its input in the
// solved network is its response at every point.
inline void expectSolvedTransfer(TestProject<GsMainForm>& project, TResponseBlock& block) {
  TGenFilter& p = *project.p;
  auto* gen = createComponent(COMP_GENERATOR, &p);
  gen->pt[0] = {10, 14};
  block.pt[0] = {20, 10};
  auto* r = static_cast<TPassiveComponent*>(createComponent(COMP_RESISTOR, &p));
  r->current().val = 8;
  r->rot = 1;
  r->pt[0] = {30, 14};
  auto* gnd = createComponent(COMP_GND, &p);
  gnd->pt[0] = {30, 22};
  for (TComponentBase* c : {gen, static_cast<TComponentBase*>(r), gnd}) {
    c->layout();
    project.add(c);
  }
  block.layout();
  p.rebuildNetwork();
  ASSERT_EQ(block.nodes[1], gen->nodes[1]);
  ASSERT_EQ(block.nodes[2], r->nodes[1]);
  ASSERT_NE(block.nodes[1], block.nodes[2]);
  p.editMode = false;
  p.computeComponents();
  p.solveNetwork(0);
  ASSERT_FALSE(p.singular);
  for (int i = 0; i < getNumPoints(); ++i) {
    ASSERT_FALSE(p.matrices->solve(i, 0));
    const cplx* v = p.matrices->result.data();
    const cplx h = v[block.nodes[2]] / v[block.nodes[1]], want = block.response[i];
    ASSERT_LE(std::abs(h - want), 1e-9 * std::abs(want) + 1e-15) << i;
  }
}

// The numbers of a comma-separated list.
inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ',')) v.push_back(std::stod(item));
  return v;
}

inline std::string dataFile(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/filters/")) + "/data/" + name;
}

}  // namespace trevum::testing
