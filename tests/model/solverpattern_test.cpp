// The solve on the recorded pattern against the full decomposition of the
// same matrix, over circuits of the kinds that stamp more than admittances
// and ladders whose pivot order moves with the frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/solver.h"
#include "tests/common/placedcircuit.h"
#include "tests/common/solvercheck.h"

using namespace trevum;
using namespace trevum::testing;
using cplx = std::complex<double>;

namespace {

// An LC ladder of `sections` series inductors and shunt capacitors into 8 Ω;
// damped, every second series part is a resistor of 2.2 Ω. The inductors
// are returned in order.
std::vector<TPassiveComponent*> ladder(PlacedCircuit& c, int sections, bool damped = false) {
  std::vector<TPassiveComponent*> inductors;
  c.generator("n0", {0, 10});
  for (int k = 0; k < sections; ++k) {
    const std::string a = "n" + std::to_string(k), b = "n" + std::to_string(k + 1);
    const int x = 8 * k;
    if (damped && k % 2)
      c.R(2.2, a.c_str(), {x, 10}, b.c_str(), {x + 8, 10});
    else
      inductors.push_back(c.L(1e-3 * (1 + k % 3), a.c_str(), {x, 10}, b.c_str(), {x + 8, 10}));
    c.C(2e-6 * (1 + k % 4), b.c_str(), {x + 8, 10}, "0", {x + 8, 18});
    c.ground({x + 8, 18});
  }
  const int x = 8 * sections;
  const std::string last = "n" + std::to_string(sections);
  c.R(8, last.c_str(), {x, 10}, "0", {x, 18});
  return inductors;
}

}  // namespace

TEST(SolverPattern, AgreesWithTheFullDecompositionOnEveryPoint) {
  // Each circuit twice: with the sparse orders, and with the replay of the
  // full decomposition's pivots alone. The first solve goes the full way;
  // with sparse orders a point where a pivot of the order falls short (a
  // series resonance cancelling a node's diagonal) takes an order chosen
  // at that point; the replay goes the full way wherever the full
  // decomposition's pivots move, as in the longer ladders.
  struct Case {
    const char* name;
    std::function<void(PlacedCircuit&)> draw;
    bool pivotsMove = false, pivotFails = false;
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
      {"series resonance to ground: a diagonal cancels near 1.6 kHz",
       [](PlacedCircuit& c) {
         c.generator("in", {0, 10});
         c.C(10e-6, "in", {0, 10}, "a", {8, 10});
         c.L(1e-3, "a", {8, 10}, "0", {8, 18});
         c.ground({8, 18});
       },
       false, true},
  };
  for (const Case& k : cases)
    for (bool sparse : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (sparse ? ", sparse orders" : ", replay alone"));
      PlacedCircuit c;
      c.grid(10, 40000, 200);
      k.draw(c);
      c.build();
      PathCounts counts;
      EXPECT_LE(sweepAgainstFullPath(*c.tp.p, counts, sparse), 1e-12);
      if (sparse) {
        EXPECT_GT(counts.sparse, 0);
        if (k.pivotFails) {
          EXPECT_GT(counts.ordersChosen, 1);
        }
      } else {
        EXPECT_EQ(counts.sparse, 0);
        EXPECT_GT(counts.replay, 0);
        if (k.pivotsMove) {
          EXPECT_GT(counts.full, 1);
        }
      }
    }
}

TEST(SolverPattern, LargeLaddersStayOnThePatternAsTheirPivotsMove) {
  // Undamped, a ladder's node admittances pass through zero at its
  // resonances and the pivots move from point to point; past 40 unknowns
  // each point that no kept order suits takes one from the pivoting
  // factorisation. Only the first point, which records the pattern, goes
  // the full way.
  for (bool damped : {false, true})
    for (int parts : {10, 50, 100, 160, 200}) {
      SCOPED_TRACE(std::string(damped ? "damped" : "undamped") + " ladder of " + std::to_string(parts) + " parts");
      PlacedCircuit c;
      c.grid(10, 40000, 200);
      ladder(c, parts / 2, damped);
      c.build();
      PathCounts counts;
      EXPECT_LE(sweepAgainstFullPath(*c.tp.p, counts), 1e-9);
      EXPECT_EQ(counts.full, 1);
      EXPECT_EQ(counts.replay, 0);
    }
}

TEST(SolverPattern, SingularPointsOfALargeLadderGoTheFullWay) {
  // An inductor of no defined value leaves every point undefined: after a sweep that
  // made sparse orders, each point is still reported singular and leaves
  // the result as it was, point by point and in groups; with the value
  // back, the ladder solves as before.
  PlacedCircuit c;
  c.grid(10, 40000, 200);
  const std::vector<TPassiveComponent*> inductors = ladder(c, 100);
  c.build();
  TGenFilter& p = *c.tp.p;
  PathCounts counts;
  ASSERT_LE(sweepAgainstFullPath(p, counts), 1e-9);
  TAdmittanceMatrices& s = *p.matrices;
  const auto before = s.result;
  TPassiveComponent* l = inductors[40];
  const double value = l->current().val;
  l->current().val = std::numeric_limits<double>::quiet_NaN();
  p.computeComponents();
  s.beginSweep();
  for (int i = 0; i < getNumPoints(); i += 7) {
    EXPECT_TRUE(s.solve(i, 0)) << i;
    EXPECT_EQ(s.result, before) << i;
  }
  const int points[SPARSE_LANES] = {3, 4, 5, 6};
  bool singular[SPARSE_LANES] = {};
  s.solveLanes(points, SPARSE_LANES, 0, singular);
  for (bool b : singular) EXPECT_TRUE(b);
  EXPECT_EQ(s.result, before);
  s.endSweep();
  l->current().val = value;
  EXPECT_LE(sweepAgainstFullPath(p, counts), 1e-9);
}
