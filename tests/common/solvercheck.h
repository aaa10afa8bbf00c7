#pragma once
// The solve of a project's grid as the computation takes it, checked point
// by point against the full decomposition of the same point.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "model/genfilter.h"
#include "model/globals.h"
#include "model/solver.h"

namespace trevum::testing {

// Points solved by each path since the build, summed over the sub-networks.
struct PathCounts {
  long sparse = 0, pivoted = 0, replay = 0, full = 0, ordersChosen = 0;
};

// Every grid point solved as the computation does (two sweeps: point by
// point, then in groups of up to SPARSE_LANES points of every size), then
// the same point through stampAll, decompose and substitute: returns the
// largest difference of the unknowns relative to the largest unknown.
inline double sweepAgainstFullPath(TGenFilter& p, PathCounts& counts, bool sparseOrders = true) {
  TAdmittanceMatrices& s = *p.matrices;
  for (int k = 0; k < s.nMatrices; ++k) s.matrices[k]->sparseOrders = sparseOrders;
  p.editMode = false;
  p.computeComponents();
  double worst = 0;
  auto check = [&](int i, const std::complex<double>* x) {
    for (int k = 0; k < s.nMatrices; ++k) {
      TAdmittanceMatrix& m = *s.matrices[k];
      std::vector<std::complex<double>> fast(std::size_t(m.nVariables) + 1);
      for (int r = 1; r <= m.nNodes; ++r) fast[std::size_t(r)] = x[std::size_t(m.nodeList[r - 1])];
      for (int r = m.nNodes + 1; r <= m.nVariables; ++r) fast[std::size_t(r)] = x[std::size_t(m.resultIndex(r))];
      m.stampAll(i);
      EXPECT_FALSE(m.decompose());
      m.substitute();
      double size = 0;
      for (int r = 1; r <= m.nVariables; ++r) size = std::max(size, std::abs(m.rhs[std::size_t(r)]));
      for (int r = 1; r <= m.nVariables; ++r)
        worst = std::max(worst, std::abs(fast[std::size_t(r)] - m.rhs[std::size_t(r)]) / size);
    }
  };
  s.beginSweep();
  for (int i = 0; i < getNumPoints(); ++i) {
    EXPECT_FALSE(s.solve(i, 0)) << i;
    check(i, s.result.data());
  }
  s.endSweep();
  s.beginSweep();
  for (int i = 0, group = 0; i < getNumPoints(); ++group) {
    int points[SPARSE_LANES];
    bool singular[SPARSE_LANES];
    const int count = std::min(SPARSE_LANES - group % SPARSE_LANES, getNumPoints() - i);
    for (int l = 0; l < count; ++l) points[l] = i++;
    s.solveLanes(points, count, 0, singular);
    for (int l = 0; l < count; ++l) EXPECT_FALSE(singular[l]) << points[l];
    // The shared vector holds the group's last solution, as after solve.
    const std::vector<std::complex<double>> last(s.laneResult(count - 1), s.laneResult(count - 1) + s.result.size());
    EXPECT_EQ(last, s.result) << points[0];
    for (int l = 0; l < count; ++l) check(points[l], s.laneResult(l));
  }
  s.endSweep();
  counts = {};
  for (int k = 0; k < s.nMatrices; ++k) {
    const TAdmittanceMatrix& m = *s.matrices[k];
    counts.sparse += m.staticSolves;
    counts.pivoted += m.pivotedSolves;
    counts.replay += m.patternSolves - m.staticSolves - m.pivotedSolves;
    counts.full += m.fullSolves;
    counts.ordersChosen += m.sparseOrdersChosen();
  }
  return worst;
}

}  // namespace trevum::testing
