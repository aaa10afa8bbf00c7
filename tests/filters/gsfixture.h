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

inline std::string dataFile(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/filters/")) + "/data/" + name;
}

}  // namespace trevum::testing
