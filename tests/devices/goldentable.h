#pragma once
// The golden tables of tests/data/<folder>/ (made by the scripts beside
// them): rows of numbers grouped by their leading key columns, the grid of
// their frequency column, and the comparison of a response with a row.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/globals.h"

namespace trevum::testing {

inline std::string goldenPath(const std::string& folder, const std::string& name) {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/devices/")) + "/data/" + folder + "/" + name;
}

// Rows of numbers grouped by their first `keys` columns, in file order.
using GoldenRows = std::vector<std::vector<double>>;
inline std::map<std::vector<double>, GoldenRows> readGoldenTable(const std::string& folder, const std::string& name,
                                                                 int keys) {
  std::ifstream in(goldenPath(folder, name));
  EXPECT_TRUE(in.good()) << folder << "/" << name;
  std::map<std::vector<double>, GoldenRows> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> v;
    double x;
    while (row >> x) v.push_back(x);
    if (int(v.size()) <= keys) continue;
    cases[std::vector<double>(v.begin(), v.begin() + keys)].push_back(std::vector<double>(v.begin() + keys, v.end()));
  }
  return cases;
}

// j·2πf of the rows' first column; the grid's point count follows (stride 1).
inline std::vector<std::complex<double>> goldenGrid(const GoldenRows& rows) {
  std::vector<std::complex<double>> jw(MAX_POINTS);
  for (std::size_t i = 0; i < rows.size(); ++i) jw[i] = {0, 2 * M_PI * rows[i][0]};
  setNumPoints(int(rows.size()));
  setPointStep(1);
  return jw;
}

// 1e-6 relative with an absolute floor.
inline void expectGoldenNear(std::complex<double> got, std::complex<double> want, const std::string& what) {
  EXPECT_LE(std::abs(got - want), 1e-6 * std::abs(want) + 1e-10) << what << " got " << got << " want " << want;
}

}  // namespace trevum::testing
