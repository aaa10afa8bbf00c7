#include "model/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "platform/random.h"
#include "tests/common/standincircuit.h"

using namespace trevum;
using namespace trevum::testing;
using cplx = std::complex<double>;

namespace {

void expectNear(cplx a, cplx b, double tol, const char* what = "") {
  EXPECT_NEAR(a.real(), b.real(), tol) << what;
  EXPECT_NEAR(a.imag(), b.imag(), tol) << what;
}

// Generator 1 V on node 1, 1 kΩ to node 2, 3 kΩ to ground.
struct Divider : StandInCircuit {
  TPart* gen;
  TPart* r1;
  TPart* r2;
  Divider() {
    gen = generator(N(1));
    r1 = resistor(N(1), N(2), 1000);
    r2 = resistor(N(2), G(1), 3000);
    ground(G(1));
  }
};

}  // namespace

TEST(Solver, VoltageDividerAndTheSourceCurrent) {
  Divider c;
  // Parts shorted onto one node carry nothing, on a node or on two ground symbols.
  c.resistor(N(2), N(2), 10);
  c.resistor(G(1), G(2), 10);
  c.ground(G(2));
  c.build();
  ASSERT_EQ(c.solver->nMatrices, 1);
  EXPECT_EQ(c.head.highestNodeNumber(), 2);
  // Nodes, then the generator's current, then the spare entries.
  EXPECT_EQ(c.solver->result.size(), 3u + 1u + MAX_EXTRA_UNKNOWNS);
  EXPECT_EQ(c.gen->unknownIndex, 3);

  EXPECT_FALSE(c.solve());
  expectNear(c.v(c.r1, 1), 1.0, 1e-12);
  expectNear(c.v(c.r1, 2), 0.75, 1e-12);
  expectNear(c.solver->result[0], 0.0, 0);
  // The source's unknown is the current into it: -V/I is the load it sees.
  expectNear(c.unknown(c.gen), -1.0 / 4000, 1e-15);
  EXPECT_NEAR((-c.v(c.gen, 1) / c.unknown(c.gen)).real(), 4000, 1e-6);
}

TEST(Solver, RcLowPassFollowsItsClosedFormOverTheGrid) {
  const int savedPoints = getNumPoints();
  StandInCircuit c;
  c.setGrid(10, 100000, 60);
  const double R = 1000, C = 1e-6;
  c.generator(N(1));
  TPart* r = c.resistor(N(1), N(2), R);
  c.add(COMP_CAPACITOR, {N(2), G(1)}, C);
  c.ground(G(1));
  c.build();
  const cplx* jw = c.project->settings->jOmega;
  for (int i = 0; i < getNumPoints(); ++i) {
    ASSERT_FALSE(c.solve(i));
    const cplx h = 1.0 / (1.0 + jw[i] * R * C);
    EXPECT_NEAR(std::abs(c.v(r, 2) - h), 0, 1e-12 * std::abs(h) + 1e-15) << i;
  }
  setNumPoints(savedPoints);
}

TEST(Solver, RTwoRLadderHalvesAtEveryNodeInAnyListOrder) {
  // R-2R ladder of 24 stages with 2R shunts and a 2R termination: V(k+1) = V(k)/2.
  constexpr int STAGES = 24;
  const double R = 470;
  for (bool reversed : {false, true}) {
    StandInCircuit c;
    std::vector<std::function<void()>> steps;
    std::vector<TPart*> series(STAGES);
    TPart* gen = nullptr;
    steps.push_back([&] { gen = c.generator(N(1), 2.0); });
    for (int k = 1; k <= STAGES; ++k) {
      steps.push_back([&, k] { series[k - 1] = c.resistor(N(k), N(k + 1), R); });
      steps.push_back([&, k] { c.resistor(N(k + 1), G(k), 2 * R); });
      steps.push_back([&, k] { c.ground(G(k)); });
    }
    steps.push_back([&] { c.resistor(N(STAGES + 1), G(0), 2 * R); });
    steps.push_back([&] { c.ground(G(0)); });
    if (reversed) std::reverse(steps.begin(), steps.end());
    for (auto& s : steps) s();
    c.build();
    ASSERT_EQ(c.solver->nMatrices, 1);
    ASSERT_FALSE(c.solve());
    for (int k = 0; k < STAGES; ++k)
      EXPECT_NEAR(c.v(series[k], 2).real(), 2.0 / std::pow(2.0, k + 1), 1e-12) << k;
    expectNear(c.unknown(gen), -2.0 / (2 * R), 1e-15);
  }
}

TEST(Solver, SubNetworksPerGenerator) {
  {
    // Two generators in one circuit: one sub-network with two source rows in list order.
    StandInCircuit c;
    TPart* a = c.generator(N(1), 1);
    TPart* b = c.generator(N(2), 2);
    c.resistor(N(1), N(2), 100);
    c.build();
    ASSERT_EQ(c.solver->nMatrices, 1);
    EXPECT_EQ(c.solver->matrices[0]->nVariables, 4);
    ASSERT_FALSE(c.solve());
    expectNear(c.v(a, 1), 1.0, 1e-12);
    expectNear(c.v(b, 1), 2.0, 1e-12);
    EXPECT_EQ(a->unknownIndex, 3);
    EXPECT_EQ(b->unknownIndex, 4);
    expectNear(c.unknown(a), 0.01, 1e-14);
    expectNear(c.unknown(b), -0.01, 1e-14);
  }
  {
    // Separate circuits with their own ground symbols: each its own system and
    // its own part of the result vector; a circuit no generator reaches and a
    // generator on ground solve nothing.
    StandInCircuit c;
    TPart* a = c.generator(N(1), 1);
    TPart* ra = c.resistor(N(1), G(1), 50);
    c.ground(G(1));
    TPart* b = c.generator(N(5), 3);
    TPart* rb = c.resistor(N(5), G(5), 30);
    c.ground(G(5));
    TPart* idle = c.resistor(N(8), N(9), 10);
    c.resistor(N(9), G(8), 10);
    c.ground(G(8));
    TPart* grounded = c.generator(G(8));
    c.build();
    ASSERT_EQ(c.solver->nMatrices, 2);
    EXPECT_EQ(c.solver->nodeCounts[0], 1);
    EXPECT_EQ(c.solver->nodeCounts[1], 1);
    const int highest = c.head.highestNodeNumber();
    EXPECT_EQ(c.solver->matrices[0]->extraBase, highest + 1);
    EXPECT_EQ(c.solver->matrices[1]->extraBase, highest + 2);
    EXPECT_EQ(a->unknownIndex, highest + 1);
    EXPECT_EQ(b->unknownIndex, highest + 2);
    // The grounded generator reads the spare entries.
    EXPECT_EQ(grounded->unknownIndex, highest + 3);

    ASSERT_FALSE(c.solve());
    expectNear(c.v(ra, 1), 1.0, 1e-12);
    expectNear(c.v(rb, 1), 3.0, 1e-12);
    expectNear(c.unknown(a), -1.0 / 50, 1e-14);
    expectNear(c.unknown(b), -3.0 / 30, 1e-14);
    expectNear(c.v(idle, 1), 0.0, 0);
    expectNear(c.v(idle, 2), 0.0, 0);
    expectNear(c.unknown(grounded), 0.0, 0);

    // Solving for one node touches only its sub-network; a node in none solves nothing.
    ra->value = 25;
    rb->value = 15;
    EXPECT_FALSE(c.solve(0, idle->nodes[1]));
    expectNear(c.unknown(a), -1.0 / 50, 1e-14);
    EXPECT_FALSE(c.solve(0, rb->nodes[1]));
    expectNear(c.unknown(a), -1.0 / 50, 1e-14);
    expectNear(c.unknown(b), -3.0 / 15, 1e-14);
    // A grid index outside the kinds' arrays solves nothing.
    ra->value = 10;
    EXPECT_FALSE(c.solve(MAX_POINTS, 0));
    EXPECT_FALSE(c.solve(-1, 0));
    expectNear(c.unknown(a), -1.0 / 50, 1e-14);
  }
}

TEST(Solver, SingularOrUndefinedSystemIsReportedAndLeavesTheResult) {
  // NaN: a row with nothing but undefined entries. Zero ohms: infinite
  // entries that leave the solution undefined.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    Divider c;
    c.build();
    ASSERT_FALSE(c.solve());
    const auto before = c.solver->result;
    c.r1->value = bad;
    EXPECT_TRUE(c.solve()) << bad;
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(c.solver->result[i], before[i]) << bad << " " << i;
    // In a group of points, in a sweep or not, every point is reported.
    for (bool sweep : {false, true}) {
      if (sweep) c.solver->beginSweep();
      const int points[] = {0, 1, 2};
      bool singular[3] = {};
      c.solver->solveLanes(points, 3, 0, singular);
      if (sweep) c.solver->endSweep();
      for (bool b : singular) EXPECT_TRUE(b) << bad;
      for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(c.solver->result[i], before[i]) << bad << " " << i;
    }
  }
  // A project without generators has nothing to solve.
  StandInCircuit c;
  c.resistor(N(1), N(2), 1);
  c.build();
  EXPECT_EQ(c.solver->nMatrices, 0);
  EXPECT_FALSE(c.solve());
  for (cplx v : c.solver->result) EXPECT_EQ(v, 0.0);
}

TEST(Solver, ThreeWindingTransformerOwnsTwoUnknowns) {
  // An ideal transformer stamped with two extra unknowns, the currents into
  // windings 2 and 3: V34 = (N2/N1) V12, V56 = (N3/N1) V12, N1 I1 + N2 I2 + N3 I3 = 0.
  // Pin 1 lies on ground: it still belongs to the sub-network through pin 2.
  StandInCircuit c;
  const double n1 = 1, n2 = 2, n3 = 0.5, r2 = 8, r3 = 50;
  TPart* gen = c.generator(N(2), 1);
  TPart* t = c.add(COMP_TRAFO3, {G(1), N(2), N(3), G(4), N(5), G(6)});
  t->pass = TStampPass::coupling;
  t->extras = 2;
  t->custom = [=](TPart& p, TAdmittanceMatrix& m, int, int row) {
    int r[7];
    for (int k = 1; k <= 6; ++k) r[k] = m.rowOf(p, k);
    const double k2 = n2 / n1, k3 = n3 / n1;
    for (int w = 0; w < 2; ++w) {
      const int x = row + w;
      const double k = w ? k3 : k2;
      const int a = w ? 5 : 3, b = w ? 6 : 4;
      m.add(x, r[a], 1.0);
      m.add(x, r[b], -1.0);
      m.add(x, r[1], -k);
      m.add(x, r[2], k);
      m.add(r[a], x, 1.0);
      m.add(r[b], x, -1.0);
      m.add(r[1], x, -k);
      m.add(r[2], x, k);
    }
  };
  TPart* l2 = c.resistor(N(3), G(4), r2);
  TPart* l3 = c.resistor(N(5), G(6), r3);
  for (int g : {1, 4, 6}) c.ground(G(g));
  c.build();
  ASSERT_EQ(c.solver->nMatrices, 1);
  const int highest = c.head.highestNodeNumber();
  EXPECT_EQ(highest, 3);
  EXPECT_EQ(gen->unknownIndex, highest + 1);
  EXPECT_EQ(t->unknownIndex, highest + 2);
  EXPECT_EQ(c.solver->result.size(), std::size_t(highest + 1 + 3 + MAX_EXTRA_UNKNOWNS));
  const auto& list = c.solver->nodeLists[0];
  for (int k = 1; k < c.solver->nodeCounts[0]; ++k) EXPECT_LT(list[k - 1], list[k]);

  ASSERT_FALSE(c.solve());
  const cplx v12 = c.v(t, 1) - c.v(t, 2);
  expectNear(v12, -1.0, 1e-12);
  expectNear(c.v(l2, 1), n2 / n1 * v12, 1e-12);
  expectNear(c.v(l3, 1), n3 / n1 * v12, 1e-12);
  const cplx i2 = c.unknown(t, 0), i3 = c.unknown(t, 1);
  expectNear(i2, -c.v(l2, 1) / r2, 1e-12);
  expectNear(i3, -c.v(l3, 1) / r3, 1e-12);
  // The source sees the loads through the turns ratios.
  const double zin = 1 / (std::pow(n2 / n1, 2) / r2 + std::pow(n3 / n1, 2) / r3);
  EXPECT_NEAR((-c.v(gen, 1) / c.unknown(gen)).real(), zin, 1e-9);
}

TEST(Solver, RowsFollowThePassesNotTheListOrder) {
  // An ideal op-amp (pin 1 +, pin 2 -, pin 3 out) stamped without moving
  // rows: V1 = V2, and its output current in node 3's balance.
  auto opStamp = [](TPart& p, TAdmittanceMatrix& m, int, int row) {
    if (p.nodes[1] == 0) return;
    m.add(row, m.rowOf(p, 1), 1.0);
    m.add(row, m.rowOf(p, 2), -1.0);
    m.add(m.rowOf(p, 3), row, 1.0);
  };
  struct Case {
    bool follower;
    int order;  // 0 as written, 1 reversed, 2 op-amp first
  };
  for (Case k : {Case{false, 0}, Case{false, 1}, Case{false, 2}, Case{true, 0}, Case{true, 1}, Case{true, 2}}) {
    StandInCircuit c;
    TPart *gen = nullptr, *op = nullptr, *load = nullptr;
    const TPoint minus = k.follower ? N(3) : N(2);
    std::vector<std::function<void()>> steps = {
        [&] { gen = c.generator(N(1), 0.5); },
        [&] {
          op = c.add(COMP_OPAMP, {N(1), minus, N(3)});
          op->pass = TStampPass::coupling;
          op->extras = 1;
          op->custom = opStamp;
        },
        [&] { load = c.resistor(N(3), G(3), 100); },
        [&] { c.ground(G(3)); },
    };
    if (!k.follower) {
      steps.push_back([&] { c.resistor(N(3), N(2), 3000); });
      steps.push_back([&] { c.resistor(N(2), G(2), 1000); });
      steps.push_back([&] { c.ground(G(2)); });
    }
    if (k.order == 1) std::reverse(steps.begin(), steps.end());
    if (k.order == 2) std::swap(steps[0], steps[1]);
    for (auto& s : steps) s();
    c.build();
    ASSERT_FALSE(c.solve());
    const int highest = c.head.highestNodeNumber();
    EXPECT_EQ(gen->unknownIndex, highest + 1) << k.order;
    EXPECT_EQ(op->unknownIndex, highest + 2) << k.order;
    const double out = k.follower ? 0.5 : 2.0;
    expectNear(c.v(load, 1), out, 1e-12);
    const double feedback = k.follower ? 0 : (out - 0.5) / 3000;
    expectNear(c.unknown(op), -(out / 100 + feedback), 1e-12);
  }
}

TEST(Solver, TablesAreNeverOverrun) {
  {
    // Twelve driven circuits: ten sub-networks, the other two read 0.
    StandInCircuit c;
    std::vector<TPart*> gens, loads;
    for (int k = 1; k <= 12; ++k) {
      gens.push_back(c.generator(N(10 * k), k));
      loads.push_back(c.resistor(N(10 * k), G(10 * k), 10));
      c.ground(G(10 * k));
    }
    c.build();
    ASSERT_EQ(c.solver->nMatrices, MAX_SUBNETWORKS);
    ASSERT_FALSE(c.solve());
    for (int k = 0; k < 12; ++k) {
      const double v = k < MAX_SUBNETWORKS ? k + 1 : 0;
      expectNear(c.v(loads[k], 1), v, 1e-12);
      expectNear(c.unknown(gens[k]), -v / 10, 1e-12);
    }
  }
  // A sub-network that would outgrow its node list is left out; one just
  // inside the limit is kept.
  for (int parts : {201, 199}) {
    StandInCircuit c;
    c.generator(N(1));
    for (int k = 0; k < parts; ++k)
      c.add(COMP_TRAFO3, {N(1), N(100 + 5 * k), N(101 + 5 * k), N(102 + 5 * k), N(103 + 5 * k), N(104 + 5 * k)});
    c.build();
    const int nodes = 1 + 5 * parts;
    EXPECT_EQ(c.head.highestNodeNumber(), nodes);
    if (nodes > MAX_NETWORK_NODES) {
      EXPECT_EQ(c.solver->nMatrices, 0);
      EXPECT_FALSE(c.solve());
    } else {
      ASSERT_EQ(c.solver->nMatrices, 1);
      EXPECT_EQ(c.solver->nodeCounts[0], nodes);
    }
  }
}

TEST(Solver, SolvesLeaveTheProgramsGeneratorAlone) {
  // The solves draw from a generator of their own: the program's sequence
  // (the optimizer's and the tolerance analysis's draws) does not depend on them.
  Divider c;
  c.build();
  seedRandom(1234);
  const int first = random15();
  seedRandom(1234);
  c.solve();
  EXPECT_EQ(random15(), first);
  for (int i = 0; i < 1000; ++i) {
    const double d = diagonalNoise();
    ASSERT_GE(d, -0.5);
    ASSERT_LE(d, 0.5);
  }
}
