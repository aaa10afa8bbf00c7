// The tolerance engine: how many runs it makes and which sides each run
// takes, the envelopes of circuits whose corners are known in closed form,
// and what becomes of an analysis whose project loses parts or goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "acoustics/tsdriver.h"
#include "model/constants.h"
#include "model/passive.h"
#include "optimizer/tolanalysis.h"
#include "platform/random.h"
#include "platform/textfile.h"
#include "plot/plotxy.h"
#include "tests/acoustics/tsfixture.h"
#include "tests/common/computationfixture.h"
#include "tests/common/placedcircuit.h"

namespace trevum::testing {
namespace {

// A radiator outside the circuit whose pressure is the voltage of one node.
class NodeRadiator : public StandIn {
 public:
  NodeRadiator(TGenFilter* p, int node) : StandIn(COMP_DRIVER, p), node_(node) { nPins = 0; }
  void takeSolution(const cplx* x, int g) override { response[std::size_t(g)] = x[node_]; }
  void computeOffAxis(double, double, int) override {}

 private:
  int node_;
};

void tolerate(TPassiveComponent* c, bool on = true) {
  c->current().tolEnable = on;
  c->current().tolUp = 0.1;
  c->current().tolDown = -0.1;
}

// A generator at "in" with parts drawn by the test, the engine of its main
// window, and an analysis run as the tolerance window runs it.
class Analysis {
 public:
  Analysis() { c.grid(20, 20000, 40); }
  TGenFilter& p() { return *c.tp.p; }
  // A chain of n resistors from "in" into a 10 ohm resistor to ground, each
  // toleranced when tol says so.
  std::vector<TPassiveComponent*> chain(int n, bool tol = true) {
    c.generator("in", {0, 0});
    std::vector<TPassiveComponent*> rs;
    std::string prev = "in";
    for (int k = 0; k < n; ++k) {
      names.push_back("n" + std::to_string(k));
      rs.push_back(c.R(10, prev.c_str(), {8 * k, 0}, names.back().c_str(), {8 * k + 8, 0}));
      if (tol) tolerate(rs.back());
      prev = names.back();
    }
    c.R(10, prev.c_str(), {8 * n, 0}, "0", {8 * n, 8});
    c.ground({8 * n, 8});
    return rs;
  }
  // Built and computed nominally, its grid taken and the analysis started.
  void begin() {
    c.build();
    c.gen->combineZ = true;
    p().editMode = false;
    p().computeAll();
    nominalDb.assign(p().hMag.begin(), p().hMag.begin() + getNumPoints());
    nominalZ.assign(p().zMag.begin(), p().zMag.begin() + getNumPoints());
    e.takeFrequencyAxis();
    e.start();
    p().toleranceRun = true;
  }
  // Every run, then the end as the window does it.
  void runAll() {
    for (int k = 0; k < e.runCount && !e.iterate(); ++k) {
    }
    e.stop(true);
  }

  PlacedCircuit c;
  TTolAnalysis e{&c.tp.mf};
  std::vector<std::string> names;  // kept: the circuit's tags point at them
  std::vector<double> nominalDb, nominalZ;
};

TEST(TolAnalysis, RunsAndSidesByNumberOfTolerances) {
  const struct {
    int tolerances;
    bool exhaustive;
    int runs;
  } cases[] = {{0, true, 1}, {3, true, 8}, {8, true, 256}, {9, false, 256}, {10, false, 512}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tolerances);
    Analysis a;
    a.names.reserve(16);
    std::vector<TPassiveComponent*> rs = a.chain(std::max(k.tolerances, 1), k.tolerances > 0);
    seedRandom(4711);
    a.begin();
    EXPECT_EQ(a.e.paramCount, k.tolerances);
    EXPECT_EQ(a.e.exhaustive, k.exhaustive);
    ASSERT_EQ(a.e.runCount, k.runs);
    std::vector<int> upper(rs.size());
    bool sidesAreBits = true;
    int done = 0;
    for (int run = 0; run < k.runs; ++run) {
      const bool last = a.e.iterate();
      ++done;
      EXPECT_EQ(last, run == k.runs - 1);
      for (std::size_t i = 0; i < rs.size(); ++i) {
        const bool up = rs[i]->current().tolSideUp;
        upper[i] += up;
        if (k.exhaustive && k.tolerances > 0 && up != bool(run >> i & 1)) sidesAreBits = false;
      }
      if (last) break;
    }
    EXPECT_EQ(done, k.runs);
    EXPECT_EQ(a.e.runCounter, k.runs);
    EXPECT_TRUE(sidesAreBits);
    if (!k.exhaustive)
      for (int u : upper) {
        EXPECT_GE(u * 512, 200 * k.runs);
        EXPECT_LE(u * 512, 312 * k.runs);
      }
    // Nothing more once done; the end clears the flag.
    EXPECT_TRUE(a.e.iterate());
    EXPECT_EQ(a.e.runCounter, k.runs);
    a.e.stop(true);
    EXPECT_FALSE(a.p().toleranceRun);
    EXPECT_EQ(a.e.project(), nullptr);
  }
}

TEST(TolAnalysis, WithoutToleranceTheEnvelopesAreTheNominalCurves) {
  Analysis a;
  a.chain(2, false);
  a.c.build();
  a.c.tp.add(new NodeRadiator(&a.p(), a.c.node("n1")));
  a.begin();
  EXPECT_EQ(a.e.runCount, 1);
  a.runAll();
  for (int i = 0; i < a.e.nPoints; ++i) {
    EXPECT_NEAR(a.e.splNominal[i], 20 * std::log10(1.0 / 3), 1e-9);
    EXPECT_NEAR(a.e.splNominal[i], a.nominalDb[i], 1e-9);
    EXPECT_NEAR(a.e.splMax[i], a.e.splNominal[i], 1e-9);
    EXPECT_NEAR(a.e.splMin[i], a.e.splNominal[i], 1e-9);
    EXPECT_NEAR(a.e.zMax[i], a.e.zNominal[i], 1e-9);
    EXPECT_NEAR(a.e.zMin[i], a.e.zNominal[i], 1e-9);
  }
}

// Collection stops at the component that takes the count to 1000.
TEST(TolAnalysis, CollectsUpToTheComponentReachingTheLimit) {
  for (bool unitFirst : {false, true}) {
    SCOPED_TRACE(unitFirst);
    Analysis a;
    TGenFilter& p = a.p();
    auto* unit = new TTSDriverComponent(COMPONENT_SCALE, &p);
    for (int i : {TTSSpeaker::RE, TTSSpeaker::MMD, TTSSpeaker::CMS, TTSSpeaker::BL})
      unit->current->param(i).tolEnable = true;
    auto resistors = [&](int n) {
      for (int k = 0; k < n; ++k) {
        auto* r = new TPassiveComponent(COMP_RESISTOR, COMPONENT_SCALE, &p);  // past the per-project limit
        tolerate(r);
        p.components->append(r);
      }
    };
    if (unitFirst) {
      p.components->append(unit);
      resistors(999);
    } else {
      resistors(999);
      p.components->append(unit);
    }
    resistors(5);
    p.components->rebuild();
    a.e.takeFrequencyAxis();
    a.e.start();
    EXPECT_EQ(a.e.paramCount, unitFirst ? 1000 : 1003);
    EXPECT_FALSE(a.e.exhaustive);
    EXPECT_EQ(a.e.runCount, 512);
    const int u = unitFirst ? 0 : 999;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.e.paramOwners[std::size_t(u + k)], unit);
    EXPECT_EQ(a.e.params[std::size_t(u + 3)], &unit->current->param(TTSSpeaker::BL).tolSideUp);
  }
}

// A random analysis draws some side patterns more than once; the engine
// solves a pattern again only when the project was solved by another in
// between (an edit goes through the change loop, which solves). Its
// envelopes must be those of every run solved, with or without an edit
// half-way through.
TEST(TolAnalysis, ARepeatedPatternIsSolvedAgainOnlyAfterTheProjectWas) {
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "an edit half-way" : "no edit");
    Analysis a;
    PlacedCircuit& c = a.c;
    c.generator("in", {0, 0});
    // A ladder of ten toleranced parts of three kinds.
    const std::vector<TPassiveComponent*> parts = {
        c.R(2.2, "in", {0, 0}, "a", {8, 0}),     c.C(10e-6, "a", {8, 0}, "0", {8, 8}),
        c.L(1e-3, "a", {8, 0}, "b", {16, 0}),    c.R(8.2, "b", {16, 0}, "0", {16, 8}),
        c.C(33e-6, "b", {16, 0}, "c", {24, 0}),  c.L(0.5e-3, "c", {24, 0}, "0", {24, 8}),
        c.R(4.7, "c", {24, 0}, "d", {32, 0}),    c.C(4.7e-6, "d", {32, 0}, "0", {32, 8}),
        c.L(0.2e-3, "d", {32, 0}, "e", {40, 0}), c.R(6.8, "e", {40, 0}, "0", {40, 8})};
    for (int x = 8; x <= 40; x += 8) c.ground({x, 8});
    for (TPassiveComponent* part : parts) tolerate(part);
    c.build();
    c.tp.add(new NodeRadiator(&a.p(), c.node("c")));
    c.gen->combineZ = true;
    TGenFilter& p = a.p();
    p.editMode = false;
    const double edited = parts[2]->current().val;
    long editComputations = 0;
    auto editHalfWay = [&](int run) {
      if (!edit || run != 255) return;
      parts[2]->current().val = 1.3 * edited;
      const long before = p.computations;
      p.computeAll();
      editComputations = p.computations - before;
    };

    // Every run solved, drawn as the engine draws.
    p.computeAll();
    const int n = getNumPoints();
    std::vector<double> splMax(n), splMin(n), zMax(n), zMin(n);
    for (int i = 0; i < n; ++i) {
      splMax[i] = splMin[i] = std::pow(10.0, 0.05 * p.hMag[i]);
      zMax[i] = zMin[i] = p.zMag[i];
    }
    seedRandom(99);
    p.toleranceRun = true;
    for (int run = 0; run < 512; ++run) {
      for (TPassiveComponent* part : parts) part->current().tolSideUp = random15() > RAND_MAX_15 / 2;
      for (TPassiveComponent* part : parts) part->compute(p.settings->jOmega);
      p.solveNetwork(0);
      p.computeTotals();
      for (int i = 0; i < n; ++i) {
        splMax[i] = std::max(splMax[i], p.hMag[i]);
        splMin[i] = std::min(splMin[i], p.hMag[i]);
        zMax[i] = std::max(zMax[i], p.zMag[i]);
        zMin[i] = std::min(zMin[i], p.zMag[i]);
      }
      editHalfWay(run);
    }
    p.toleranceRun = false;
    parts[2]->current().val = edited;

    // The engine.
    p.computeAll();
    seedRandom(99);
    a.e.takeFrequencyAxis();
    a.e.start();
    ASSERT_EQ(a.e.runCount, 512);
    p.toleranceRun = true;
    const long solvesBefore = p.computations;
    for (int run = 0; run < 512; ++run) {
      a.e.iterate();
      editHalfWay(run);
    }
    // Each run solves and forms the totals once.
    const long solved = (p.computations - solvesBefore - editComputations) / 2;
    EXPECT_LT(solved, 480) << "no pattern came twice";
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(a.e.splMax[i], 20 * std::log10(splMax[i] + 1e-32), 1e-9) << i;
      EXPECT_NEAR(a.e.splMin[i], 20 * std::log10(splMin[i] + 1e-32), 1e-9) << i;
      EXPECT_NEAR(a.e.zMax[i], zMax[i], 1e-12 * zMax[i]) << i;
      EXPECT_NEAR(a.e.zMin[i], zMin[i], 1e-12 * zMin[i]) << i;
    }
    a.e.stop(true);
  }
}

// ---- closed forms ----------------------------------------------------------

void expectEnvelopes(const TTolAnalysis& e, bool spl, double nominal, double max, double min, double tol) {
  for (int i = 0; i < e.nPoints; ++i) {
    EXPECT_NEAR(e.envelope(spl, TTolAnalysis::NOMINAL)[i], nominal, tol) << i;
    EXPECT_NEAR(e.envelope(spl, TTolAnalysis::MAX)[i], max, tol) << i;
    EXPECT_NEAR(e.envelope(spl, TTolAnalysis::MIN)[i], min, tol) << i;
  }
}

TEST(TolAnalysis, DividerCorners) {
  Analysis a;
  PlacedCircuit& c = a.c;
  c.generator("in", {0, 0});
  TPassiveComponent* series = c.R(10, "in", {0, 0}, "out", {8, 0});
  TPassiveComponent* shunt = c.R(10, "out", {8, 0}, "0", {8, 8});
  c.ground({8, 8});
  tolerate(series);
  tolerate(shunt);
  c.build();
  c.tp.add(new NodeRadiator(&a.p(), c.node("out")));
  a.begin();
  EXPECT_EQ(a.e.runCount, 4);
  a.runAll();
  expectEnvelopes(a.e, false, 20, 22, 18, 1e-6);
  expectEnvelopes(a.e, true, 20 * std::log10(0.5), 20 * std::log10(1.1 / 2), 20 * std::log10(0.9 / 2), 1e-6);
  // Back at nominal values, the level before.
  for (int i = 0; i < a.e.nPoints; ++i) {
    EXPECT_NEAR(a.e.splNominal[i], a.nominalDb[i], 1e-9);
    EXPECT_NEAR(a.p().hMag[i], a.nominalDb[i], 1e-12);
    EXPECT_NEAR(a.p().zMag[i], 20, 1e-6);
  }
}

TEST(TolAnalysis, ResistorWithCapacitorCorners) {
  Analysis a;
  PlacedCircuit& c = a.c;
  const double R = 10, C = 10e-6;
  c.generator("in", {0, 0});
  tolerate(c.R(R, "in", {0, 0}, "m", {8, 0}));
  tolerate(c.C(C, "m", {8, 0}, "0", {8, 8}));
  c.ground({8, 8});
  c.build();
  a.p().tfNum[1] = c.node("m");
  a.p().tfDen[1] = c.node("in");
  a.begin();
  // Phases are left alone during the runs; the nominal recompute at the end
  // brings them back (to the solver's rounding).
  const int n = getNumPoints();
  const std::vector<double> tfPhase(a.p().tfPhase.begin(), a.p().tfPhase.begin() + n);
  const std::vector<double> zPhase(a.p().zPhase.begin(), a.p().zPhase.begin() + n);
  const std::vector<double> genPhase(a.c.gen->zPhase, a.c.gen->zPhase + n);
  a.runAll();
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(a.p().tfPhase[i], tfPhase[i], 1e-9) << i;
    EXPECT_NEAR(a.p().zPhase[i], zPhase[i], 1e-9) << i;
    EXPECT_NEAR(a.c.gen->zPhase[i], genPhase[i], 1e-9) << i;
  }
  EXPECT_LT(tfPhase[n / 2], -1);  // the capacitor turns the phase
  for (int i = 0; i < a.e.nPoints; ++i) {
    const double w = 2 * PI * a.e.freqAxis[i];
    const double nominal = std::hypot(R, 1 / (w * C));
    const double max = std::hypot(1.1 * R, 1 / (0.9 * w * C)), min = std::hypot(0.9 * R, 1 / (1.1 * w * C));
    EXPECT_NEAR(a.e.zNominal[i], nominal, 1e-7 * nominal);
    EXPECT_NEAR(a.e.zMax[i], max, 1e-7 * max);
    EXPECT_NEAR(a.e.zMin[i], min, 1e-7 * min);
  }
}

// A unit with Re, Cms and Bl toleranced spans what the eight projects with
// the corner values written in give.
TEST(TolAnalysis, UnitCornersAreTheExtremesOfTheWrittenInProjects) {
  Analysis a;
  PlacedCircuit& c = a.c;
  auto* d = new TTSDriverComponent(COMPONENT_SCALE, &a.p());
  enterExample(*d->current);
  d->current->param(TTSSpeaker::LE).val = 0;
  d->pt[0] = {40, 20};
  c.place(d, {{"in", {33, 14}}, {"0", {33, 18}}, {"0", {46, 15}}, {"0", {46, 19}}, {"r", {46, 21}}, {"0", {46, 25}}});
  c.generator("in", {20, 14});
  c.wire("in", {20, 14}, {33, 14});
  c.ground({33, 18});
  c.wire("0", {46, 15}, {46, 19});
  c.ground({46, 15});
  c.ground({46, 25});
  c.wire("r", {46, 21}, {60, 21});
  c.R(1e-3, "r", {60, 21}, "0", {68, 21});
  c.ground({68, 21});
  c.build();
  // Its pressure stands in as the cone velocity.
  c.tp.add(new NodeRadiator(&a.p(), d->coneIndex));
  const int TOLERANCED[3] = {TTSSpeaker::RE, TTSSpeaker::CMS, TTSSpeaker::BL};
  for (int i : TOLERANCED) {
    d->current->param(i).tolEnable = true;
    d->current->param(i).tolUp = 0.1;
    d->current->param(i).tolDown = -0.15;
  }
  a.begin();
  ASSERT_EQ(a.e.runCount, 8);
  a.runAll();

  const int n = a.e.nPoints;
  std::vector<double> splMax(n, -1e300), splMin(n, 1e300), zMax(n, -1e300), zMin(n, 1e300);
  double nominal[3];
  for (int k = 0; k < 3; ++k) nominal[k] = d->current->param(TOLERANCED[k]).val;
  for (int corner = 0; corner < 8; ++corner) {
    for (int k = 0; k < 3; ++k) d->current->param(TOLERANCED[k]).val = nominal[k] * (corner >> k & 1 ? 1.1 : 0.85);
    a.p().computeAll();
    for (int i = 0; i < n; ++i) {
      splMax[i] = std::max(splMax[i], a.p().hMag[i]);
      splMin[i] = std::min(splMin[i], a.p().hMag[i]);
      zMax[i] = std::max(zMax[i], a.p().zMag[i]);
      zMin[i] = std::min(zMin[i], a.p().zMag[i]);
    }
  }
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(a.e.splMax[i], splMax[i], 1e-6) << i;
    EXPECT_NEAR(a.e.splMin[i], splMin[i], 1e-6) << i;
    EXPECT_NEAR(a.e.zMax[i], zMax[i], 1e-6 * zMax[i]) << i;
    EXPECT_NEAR(a.e.zMin[i], zMin[i], 1e-6 * zMin[i]) << i;
  }
  EXPECT_GT(a.e.zMax[0], a.e.zMin[0] * 1.01);
  EXPECT_GT(a.e.splMax[0], a.e.splMin[0] + 0.1);
}

// Random runs only ever widen the envelopes around the nominal curve.
TEST(TolAnalysis, EnvelopesEncloseTheNominalCurve) {
  Analysis a;
  std::vector<TPassiveComponent*> rs = a.chain(10);
  a.c.build();
  a.c.tp.add(new NodeRadiator(&a.p(), a.c.node("n9")));
  seedRandom(99);
  a.begin();
  a.runAll();
  for (int i = 0; i < a.e.nPoints; ++i) {
    EXPECT_LE(a.e.splMin[i], a.e.splNominal[i]);
    EXPECT_LE(a.e.splNominal[i], a.e.splMax[i]);
    EXPECT_LT(a.e.zMin[i], a.e.zNominal[i]);
    EXPECT_LT(a.e.zNominal[i], a.e.zMax[i]);
  }
}

// ---- plots -----------------------------------------------------------------

TEST(TolAnalysis, CurvesAndPlotRanges) {
  Analysis a;
  a.chain(1);
  a.begin();
  a.runAll();
  const TTolAnalysis& e = a.e;
  EXPECT_EQ(e.splCurves.unit, "dB");
  EXPECT_EQ(e.zCurves.unit, "Ohm");
  for (bool spl : {true, false}) {
    const TCurves& set = spl ? e.splCurves : e.zCurves;
    const char* names[3] = {"Nominal", "Max", "Min"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(set.curves[std::size_t(k)], &e.curve(spl, k));
      EXPECT_EQ(e.curve(spl, k).name, names[k]);
      EXPECT_EQ(e.curve(spl, k).nPoints, e.nPoints);
      EXPECT_EQ(e.curve(spl, k).step, 1);
    }
    EXPECT_EQ(e.curve(spl, 0).pen, (TPen{clRed, psSolid, 4}));
    EXPECT_EQ(e.curve(spl, 1).pen, (TPen{rgb(0, 128, 0), psSolid, 1}));
    EXPECT_EQ(e.curve(spl, 2).pen, (TPen{clBlue, psSolid, 1}));
  }
  TGenSettings& s = a.c.settings();
  s.currentRange->fLow = 100;
  s.currentRange->fHigh = 5000;
  s.spl.headRoom = 3;
  s.spl.range = 40;
  a.e.updatePlotRanges();
  EXPECT_EQ(e.splPlot->fLow, 100);
  EXPECT_EQ(e.zPlot->fHigh, 5000);
  EXPECT_EQ(e.splPlot->freq, e.freqAxis.data());
  double top = -1e9;
  for (int i = 0; i < e.nPoints; ++i)
    if (e.freqAxis[i] < 5000) top = std::max(top, e.splMax[i]);
  EXPECT_NEAR(e.splCurves.yMax, top + 3, 1e-9);
  EXPECT_NEAR(e.splCurves.yMin, top + 3 - 40, 1e-9);
  EXPECT_EQ(e.zCurves.yMin, s.impedance.minZ);
  EXPECT_EQ(e.zCurves.yMax, s.impedance.maxZ);
}

// ---- the analysed project's life ----------------------------------------------

// A start takes the project's own grid, whatever point count another grid
// left in use, and the export writes the envelopes in the ".tol" layout.
TEST(TolAnalysis, TakesItsProjectsGridAndExportsTheEnvelopes) {
  Analysis a;
  a.chain(2);
  a.c.build();
  a.p().editMode = false;
  a.p().computeAll();
  setNumPoints(7);
  a.e.start();
  EXPECT_EQ(a.e.nPoints, 40);
  EXPECT_EQ(getNumPoints(), 40);
  a.e.stop(false);

  a.e.nPoints = 2;
  a.e.freqAxis[0] = 20;
  a.e.freqAxis[1] = 20000;
  a.e.splNominal[0] = 85.125, a.e.splMin[0] = -3.5, a.e.splMax[0] = 1234567.891;
  a.e.splNominal[1] = 0, a.e.splMin[1] = -0.004, a.e.splMax[1] = 99.999;
  a.e.zNominal[0] = 8, a.e.zMin[0] = 7.2, a.e.zMax[0] = 8.8;
  a.e.zNominal[1] = 3.33333, a.e.zMin[1] = 3.005, a.e.zMax[1] = 3.7;
  auto text = [&](bool spl) {
    auto f = TextFile::memoryWriter();
    a.e.writeExport(*f, spl);
    return f->contents();
  };
  EXPECT_EQ(text(true),
            "Trevum 6 tolerance analysis data\r\n"
            " SPL data\r\n"
            " release=6 34 0 20080813\r\n"
            "        Freq     Nominal         Min         Max\r\n"
            "     20.00        85.12        -3.50   1234567.89\r\n"
            "  20000.00         0.00        -0.00       100.00\r\n");
  EXPECT_EQ(text(false),
            "Trevum 6 tolerance analysis data\r\n"
            " Impedance data\r\n"
            " release=6 34 0 20080813\r\n"
            "        Freq     Nominal         Min         Max\r\n"
            "     20.00         8.00         7.20         8.80\r\n"
            "  20000.00         3.33         3.00         3.70\r\n");
}

TEST(TolAnalysis, DeletingAComponentStopsTheAnalysis) {
  Analysis a;
  std::vector<TPassiveComponent*> rs = a.chain(10);
  a.begin();
  for (int k = 0; k < 3; ++k) a.e.iterate();
  bool confirmed = true;
  a.p().removeComponent(rs[4], true, confirmed);
  EXPECT_EQ(a.e.project(), nullptr);
  EXPECT_FALSE(a.p().toleranceRun);
  EXPECT_FALSE(a.e.iterate());  // nothing of the deleted part is touched
  EXPECT_EQ(a.e.runCounter, 3);
}

// A rebuild that leaves the toleranced parameters as they were goes on (the
// project made current again rebuilds); one that changes them stops.
TEST(TolAnalysis, ARebuildChangingTheTolerancesStopsTheAnalysisAndRecomputes) {
  Analysis a;
  std::vector<TPassiveComponent*> rs = a.chain(3);
  a.c.build();
  a.c.tp.add(new NodeRadiator(&a.p(), a.c.node("n2")));
  a.begin();
  a.e.iterate();
  a.p().rebuildNetwork();
  EXPECT_EQ(a.e.project(), &a.p());
  EXPECT_TRUE(a.p().toleranceRun);
  a.e.iterate();
  EXPECT_EQ(a.e.runCounter, 2);
  tolerate(rs[1], false);
  a.p().rebuildNetwork();
  EXPECT_EQ(a.e.project(), nullptr);
  EXPECT_FALSE(a.p().toleranceRun);
  for (int i = 0; i < a.e.nPoints; ++i) {
    EXPECT_NEAR(a.p().hMag[i], a.nominalDb[i], 1e-12);
    EXPECT_NEAR(a.p().zMag[i], a.nominalZ[i], 1e-9);
    // The partial envelopes, in dB.
    EXPECT_NEAR(a.e.splNominal[i], a.nominalDb[i], 1e-9);
  }
}

// Closing the project stops its analysis and empties its envelopes, also
// those of an analysis that had ended; the window is told.
TEST(TolAnalysis, ClosingTheProjectStopsTheAnalysisAndDropsItsEnvelopes) {
  for (bool ended : {false, true}) {
    SCOPED_TRACE(ended);
    Analysis a;
    a.chain(ended ? 2 : 10);
    a.begin();
    if (ended)
      a.runAll();
    else
      a.e.iterate();
    int told = 0;
    a.e.envelopesGone = [&told] { ++told; };
    a.c.tp.mf.currentProject = nullptr;
    a.c.tp.p.reset();
    EXPECT_EQ(a.e.project(), nullptr);
    EXPECT_FALSE(a.e.iterate());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(a.e.nPoints, 0);
    for (bool spl : {true, false})
      for (int k = 0; k < 3; ++k) EXPECT_EQ(a.e.curve(spl, k).nPoints, 0);
  }
}

TEST(TolAnalysis, AnotherProjectPausesAndThenStopsTheFirst) {
  Analysis a;
  a.chain(10);
  a.begin();
  a.e.iterate();
  TGenFilter& A = a.p();
  // Another project current: the steps pause.
  auto B = std::make_unique<TGenFilter>(&a.c.tp.mf, false);
  a.c.tp.mf.currentProject = B.get();
  EXPECT_FALSE(a.e.iterate());
  EXPECT_EQ(a.e.runCounter, 1);
  EXPECT_TRUE(A.toleranceRun);
  // Back: they go on.
  a.c.tp.mf.currentProject = &A;
  a.e.iterate();
  EXPECT_EQ(a.e.runCounter, 2);

  // An analysis of B stops A's first: flag clear, A nominal on its own grid.
  a.c.tp.mf.currentProject = B.get();
  B->editMode = false;
  a.e.takeFrequencyAxis();
  a.e.start();
  B->toleranceRun = true;
  EXPECT_EQ(a.e.project(), B.get());
  EXPECT_FALSE(A.toleranceRun);
  for (std::size_t i = 0; i < a.nominalDb.size(); ++i) {
    EXPECT_NEAR(A.hMag[i], a.nominalDb[i], 1e-12);
    EXPECT_NEAR(A.zMag[i], a.nominalZ[i], 1e-9);
  }
  // A goes; B's analysis is untouched.
  a.c.tp.mf.currentProject = B.get();
  a.c.tp.p.reset();
  EXPECT_EQ(a.e.project(), B.get());
  EXPECT_TRUE(a.e.iterate());
  a.e.stop(true);
  EXPECT_FALSE(B->toleranceRun);
}

// The unit whose parameters the analysis holds is deleted, or another made
// current, inside its editor: the analysis lets go of it first.
TEST(TolAnalysis, ALoudspeakerUnitDeletedOrSwitchedStopsTheAnalysis) {
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted);
    Analysis a;
    a.chain(1);
    a.c.build();
    auto* unit = new TTSDriverComponent(COMPONENT_SCALE, &a.p());
    a.p().components->append(unit);
    unit->addSpeaker(nullptr);  // the second unit, current
    for (int i : {TTSSpeaker::RE, TTSSpeaker::BL}) unit->current->param(i).tolEnable = true;
    a.p().components->rebuild();
    a.e.takeFrequencyAxis();
    a.e.start();
    a.p().toleranceRun = true;
    ASSERT_EQ(a.e.paramCount, 3);
    if (deleted)
      unit->deleteSpeaker();
    else
      unit->setDriverIndex(0);
    EXPECT_EQ(a.e.project(), nullptr);
    EXPECT_FALSE(a.p().toleranceRun);
    EXPECT_FALSE(a.e.iterate());  // nothing of the old unit is touched
  }
}

}  // namespace
}  // namespace trevum::testing
