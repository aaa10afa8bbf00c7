// The solve on the recorded pattern against the full decomposition of the
// same matrix, over circuits of the kinds that stamp more than admittances
// and ladders whose pivot order moves with the frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>

#include "model/solver.h"
#include "tests/common/placedcircuit.h"

using namespace trevum;
using namespace trevum::testing;
using cplx = std::complex<double>;

namespace {

// Every grid point solved as the computation does, then the same point
// through stampAll, decompose and substitute: the unknowns must agree.
// Returns the largest relative difference.
double sweepAgainstFullPath(PlacedCircuit& c, long& patternSolves, long& fullSolves) {
  TAdmittanceMatrices& s = *c.tp.p->matrices;
  c.tp.p->editMode = false;
  c.tp.p->computeComponents();
  double worst = 0;
  for (int round = 0; round < 2; ++round) {
    s.beginSweep();
    for (int i = 0; i < getNumPoints(); ++i) {
      EXPECT_FALSE(s.solve(i, 0)) << i;
      for (int k = 0; k < s.nMatrices; ++k) {
        TAdmittanceMatrix& m = *s.matrices[k];
        std::vector<cplx> fast(std::size_t(m.nVariables) + 1);
        for (int r = 1; r <= m.nNodes; ++r) fast[std::size_t(r)] = s.result[std::size_t(m.nodeList[r - 1])];
        for (int r = m.nNodes + 1; r <= m.nVariables; ++r) fast[std::size_t(r)] = s.result[std::size_t(m.resultIndex(r))];
        m.stampAll(i);
        EXPECT_FALSE(m.decompose());
        m.substitute();
        double size = 0;
        for (int r = 1; r <= m.nVariables; ++r) size = std::max(size, std::abs(m.rhs[std::size_t(r)]));
        for (int r = 1; r <= m.nVariables; ++r)
          worst = std::max(worst, std::abs(fast[std::size_t(r)] - m.rhs[std::size_t(r)]) / size);
      }
    }
    s.endSweep();
  }
  patternSolves = fullSolves = 0;
  for (int k = 0; k < s.nMatrices; ++k) {
    patternSolves += s.matrices[k]->patternSolves;
    fullSolves += s.matrices[k]->fullSolves;
  }
  return worst;
}

// An LC ladder of `sections` series inductors and shunt capacitors into 8 Ω.
void ladder(PlacedCircuit& c, int sections) {
  c.generator("n0", {0, 10});
  for (int k = 0; k < sections; ++k) {
    const std::string a = "n" + std::to_string(k), b = "n" + std::to_string(k + 1);
    const int x = 8 * k;
    c.L(1e-3 * (1 + k % 3), a.c_str(), {x, 10}, b.c_str(), {x + 8, 10});
    c.C(2e-6 * (1 + k % 4), b.c_str(), {x + 8, 10}, "0", {x + 8, 18});
    c.ground({x + 8, 18});
  }
  const int x = 8 * sections;
  const std::string last = "n" + std::to_string(sections);
  c.R(8, last.c_str(), {x, 10}, "0", {x, 18});
}

}  // namespace

TEST(SolverPattern, AgreesWithTheFullDecompositionOnEveryPoint) {
  // Points go the full way at the first solve and wherever the pivot order
  // moves; the ladders' orders move at many frequencies.
  struct Case {
    const char* name;
    std::function<void(PlacedCircuit&)> draw;
    bool pivotsMove = false;
  };
  const Case cases[] = {
      {"transformer on its couplings",
       [](PlacedCircuit& c) {
         c.generator("in", {0, 10});
         c.wire("in", {0, 10}, {8, 10});
         c.trafo({12, 14}, 1, 2, "in", "0", "s", "sb");
         c.ground({8, 18});
         c.R(8, "s", {16, 10}, "sb", {16, 18});
       }},
      {"transformer into an LC load",
       [](PlacedCircuit& c) {
         c.generator("in", {0, 10});
         c.wire("in", {0, 10}, {8, 10});
         c.trafo({12, 14}, 3, 1, "in", "0", "s", "0");
         c.ground({8, 18});
         c.ground({16, 18});
         c.L(1e-3, "s", {16, 10}, "o", {24, 10});
         c.C(10e-6, "o", {24, 10}, "0", {24, 18});
         c.ground({24, 18});
         c.R(4, "o", {32, 10}, "0", {32, 18});
         c.wire("o", {24, 10}, {32, 10});
         c.ground({32, 18});
       }},
      {"op-amp stage",
       [](PlacedCircuit& c) {
         c.generator("in", {0, 10});
         c.R(1000, "in", {0, 10}, "p", {8, 10});
         c.wire("p", {8, 10}, {16, 10});
         c.C(100e-9, "p", {8, 10}, "0", {8, 18});
         c.ground({8, 18});
         c.nonInvertingStage("p", 10e3, 1e3, 600);
       }},
      {"two equal branches: pivot candidates tie",
       [](PlacedCircuit& c) {
         c.generator("in", {0, 10});
         c.wire("in", {0, 10}, {0, 20});
         for (int k = 0; k < 2; ++k) {
           const int y = 10 + 10 * k;
           const char* mid = k ? "b" : "a";
           c.L(1e-3, "in", {0, y}, mid, {8, y});
           c.C(10e-6, mid, {8, y}, "0", {16, y});
           c.ground({16, y});
         }
       }},
      {"ladder of 6 unknowns", [](PlacedCircuit& c) { ladder(c, 4); }},
      {"ladder of 32 unknowns", [](PlacedCircuit& c) { ladder(c, 30); }, true},
      {"ladder of 101 unknowns", [](PlacedCircuit& c) { ladder(c, 99); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlacedCircuit c;
    c.grid(10, 40000, 200);
    k.draw(c);
    c.build();
    long pattern = 0, full = 0;
    EXPECT_LE(sweepAgainstFullPath(c, pattern, full), 1e-12);
    EXPECT_GT(pattern, 0);
    if (k.pivotsMove) {
      EXPECT_GT(full, 1);
    }
  }
}
