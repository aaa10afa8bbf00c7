/*
 * Tests TDriverComponent from its construction facts through the computed outputs to the saved
 * block. compute(jOmega) turns the units' impedance data into zValues, admittance and heatFactor
 * for one or two units and each connection. computeOffAxis turns terminalVoltage and smoothedSpl
 * into each unit's input, output and curves and into the total output. Other tests cover the
 * piston and imported models, distance, delay, the extra transfer function and baffle diffraction.
 * DriverTest builds a 40-point logarithmic grid with one driver and edit mode off; its helpers
 * write data straight into the units. DriverCircuit solves the driver behind a 4 Ω resistor, so
 * terminal voltage and admittance come from a real solution.
 */
#include "acoustics/drivercomponent.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "acoustics/baffle.h"
#include "acoustics/driver.h"
#include "acoustics/speaker.h"
#include "model/curve.h"
#include "model/data.h"
#include "model/dpozefilt.h"
#include "model/driverset.h"
#include "tests/acoustics/tsfixture.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/placedcircuit.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::RecordingMainForm;
using testing::TestProject;

constexpr double PI = 3.14159265359;

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// A measured driver in a project on a logarithmic grid, its units' data set
// directly on the grid.
struct DriverTest : ::testing::Test {
  testing::GlobalsGuard globals;
  TestProject<RecordingMainForm> tp;
  TDriverComponent* d = nullptr;

  // Plans, grid, quick mode, edit mode and excessDelay are all set before the component is used,
  // so every test starts from the same state.
  void SetUp() override {
    tp.mf.fft = &testing::fftPlans();
    testing::logGrid(tp.settings(), 20, 20000, 40);
    setQuickMode(false);
    d = tp.add<TDriverComponent>(COMP_DRIVER);
    ASSERT_NE(d, nullptr);
    tp.p->editMode = false;
    tp.p->excessDelay.fill(1.0);
  }
  TDriver& setup() { return *d->currentDriver; }
  TSpeaker& unit(int k) { return *setup().speaker[std::size_t(k)]; }
  int N() const { return getNumPoints(); }
  double f(int i) { return tp.settings().freq[i]; }
  // All MAX_POINTS entries are written, not only the grid's points.
  void impedance(int k, cplx z) {
    for (int i = 0; i < MAX_POINTS; ++i) unit(k).impData->values[i] = z;
  }
  // After relinking (which smooths the SPL data again), a response of its own.
  void spl(int k, cplx v) {
    // Writing smoothedSpl directly skips smoothing; a later selectDriver smooths the file data
    // again and overwrites these values.
    for (int i = 0; i < MAX_POINTS; ++i) unit(k).smoothedSpl[i] = v;
  }
  // selectDriver runs after the count and connection change, so the units relink and borrowing
  // units point at unit 0.
  void units(int n, int conn) {
    setup().nDriverUnits = n;
    setup().elConn = std::uint8_t(conn);
    d->selectDriver();
  }
  // Sets terminalVoltage directly at every point without solving a circuit.
  void voltage(cplx v) { d->terminalVoltage.fill(v); }
};

// Defaults of a new component: two pins, one setup that is also the current one, an admittance
// stamp, and a filter bound to terminalVoltage and protNetFactor.
TEST_F(DriverTest, NewComponent) {
  EXPECT_EQ(d->nickName, "D1");
  EXPECT_EQ(d->nPins, 2);
  EXPECT_EQ(d->rot, 1);
  EXPECT_EQ(d->dCount, 1);
  EXPECT_EQ(d->firstDriver, d->currentDriver);
  EXPECT_EQ(d->stampPass(), TStampPass::admittance);
  EXPECT_EQ(d->plainAdmittance(), d->admittance.data());
  ASSERT_NE(d->dFilt, nullptr);
  EXPECT_EQ(d->driverFilter(), d->dFilt);
  EXPECT_EQ(d->dFilt->response, d->terminalVoltage.data());
  EXPECT_EQ(d->dFilt->protFactor, d->protNetFactor.data());
  EXPECT_EQ(d->hCurveMag->name, "D1, mag");
  EXPECT_EQ(d->gCurvePhase->name, "D1, phase");
  EXPECT_EQ(d->hCurveGDelay->name, "D1");
  EXPECT_EQ(unit(1).hCurveMag->name, "D1, mag,unit 2");
  EXPECT_EQ(d->output(), d->complexArray);
  // The new driver is the first entry of each of these four project lists.
  for (auto* list : {&tp.store().measuredDrivers, &tp.store().radiators, &tp.store().drivers, &tp.store().curveOwners})
    EXPECT_EQ(list->indexOf(d), 0);
  // The model's tests stand in for this kind with the same facts.
  const TKindTraits t = testing::standInTraits(COMP_DRIVER), &r = d->traits();
  EXPECT_EQ(r.lists, t.lists);
  EXPECT_EQ(r.computeCount, t.computeCount);
  EXPECT_EQ(r.takesSolution, t.takesSolution);
  EXPECT_EQ(r.passive, t.passive);
  EXPECT_EQ(r.notInImpedanceTotal, t.notInImpedanceTotal);
  EXPECT_EQ(r.inDriverSets, t.inDriverSets);
  EXPECT_EQ(r.maxPerProject, t.maxPerProject);
  EXPECT_STREQ(r.limitText, t.limitText);

  // Unit curves for the unit graph: as many as the setup uses.
  EXPECT_EQ(d->graphCurve(TGraphCurve::unitSpl, 0), unit(0).hCurveMag.get());
  EXPECT_EQ(d->graphCurve(TGraphCurve::unitSpl, 1), nullptr);
  units(2, 0);
  EXPECT_EQ(d->graphCurve(TGraphCurve::unitSpl, 1), unit(1).hCurveMag.get());
  EXPECT_EQ(d->graphCurve(TGraphCurve::coneExcursion, 0), nullptr);

  // Layout, and a click that asks for the editor.
  d->pt[0] = {20, 20};
  d->layout();
  EXPECT_EQ(d->bounds, (TRect{18 * 6, 16 * 6, 22 * 6, 24 * 6}));
  EXPECT_EQ(d->pointPos(1), (TPoint{20, 14}));
  EXPECT_EQ(d->pointPos(2), (TPoint{20, 26}));
  testing::WindowLog windows({"TDriverEdit"});
  // A left or right click inside the bounds returns true and opens an editor request at the
  // click's pixel position; a click at x=30 is outside and returns false.
  EXPECT_TRUE(d->leftClick(testing::CONTROL, 20 * 6, 20 * 6));
  EXPECT_TRUE(d->rightClick(testing::CONTROL, 21 * 6, 18 * 6));
  EXPECT_FALSE(d->leftClick(testing::CONTROL, 30 * 6, 20 * 6));
  ASSERT_EQ(windows.requests.size(), 2u);
  EXPECT_EQ(windows.requests[0].component, d);
  EXPECT_EQ(windows.requests[0].at, (TPoint{120, 120}));
}

TEST_F(DriverTest, ImpedanceOfTheConnectedUnits) {
  struct Case {
    const char* what;
    int n, conn;
    cplx z1, z2;
    double scImp1, scImp2;
    bool impAs1;
    cplx z;
  };
  // Traced cases: 8 and 8 in series give 16, and in parallel 4. scImp 0.5 on the first unit gives
  // 4 + 8 = 12. A borrowing unit takes unit 0's 6 Ω and 0.5 scaling, so 3 + 3 = 6, and its own 7
  // is ignored. (3+4j) in parallel with (3-4j) gives 25/6.
  const Case cases[] = {
      {"one unit", 1, 0, 8, 99, 1, 1, false, 8},
      {"series", 2, 0, 8, 8, 1, 1, false, 16},
      {"parallel", 2, 1, 8, 8, 1, 1, false, 4},
      {"scImp halves the source", 2, 0, 8, 8, 0.5, 1, false, 12},
      {"second unit borrows the first's data and scaling", 2, 0, 6, 99, 0.5, 7, true, 6},
      {"2-2", 2, 2, 8, 8, 1, 1, false, 1},
      {"complex parallel", 2, 1, cplx(3, 4), cplx(3, -4), 1, 1, false, cplx(25.0 / 6, 0)},
      {"a short in parallel stays finite", 2, 1, 0, 8, 1, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unit(1).impAs1 = c.impAs1;
    impedance(0, c.z1);
    impedance(1, c.z2);
    unit(0).scImp = c.scImp1;
    unit(1).scImp = c.scImp2;
    units(c.n, c.conn);
    d->compute(tp.settings().jOmega);
    for (int i = 0; i < N(); ++i) {
      EXPECT_NEAR(std::abs(d->zValues[i] - c.z), 0, 1e-9) << i;
      EXPECT_TRUE(std::isfinite(std::abs(d->admittance[std::size_t(i)])));
      // The product admittance × z = 1 is checked only for a nonzero z; for the short, only
      // finiteness is required.
      if (c.z != cplx(0.0)) {
        EXPECT_NEAR(std::abs(d->admittance[std::size_t(i)] * c.z - 1.0), 0, 1e-9);
      }
      EXPECT_NEAR(d->zMag()[i], std::abs(c.z), 1e-9);
      // With heating off, heatFactor stays exactly 1.
      EXPECT_EQ(d->heatFactor[std::size_t(i)], cplx(1.0));
    }
  }
}

// A generator through 4 Ω into the driver's 4 Ω: half the voltage across it.
struct DriverCircuit : testing::PlacedCircuit {
  TDriverComponent* d = nullptr;
  // The driver's top pin at (40,14) is node d and its bottom pin at (40,26) is ground; the 4 Ω
  // resistor joins the generator node to d.
  DriverCircuit() {
    d = tp.make<TDriverComponent>(COMP_DRIVER).release();
    d->pt[0] = {40, 20};
    place(d, {{"d", {40, 14}}, {"0", {40, 26}}});
    generator("in", {20, 14});
    R(4, "in", {24, 14}, "d", {32, 14});
    wire("in", {20, 14}, {24, 14});
    wire("d", {32, 14}, {40, 14});
    ground({40, 26});
  }
};

TEST(DriverInCircuit, TakesItsTerminalVoltageAndStampsItsAdmittance) {
  // Inversion only flips the sign of terminalVoltage: the node voltage is 1 V either way, so the
  // level is 20·log10(0.5) ≈ -6.02 dB, the phase moves from 0° to 180°, and the input impedance is
  // 4 + 4 = 8 Ω.
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    DriverCircuit c;
    c.grid(20, 20000, 21, 2.0);
    for (int i = 0; i < MAX_POINTS; ++i) c.d->currentDriver->speaker[0]->impData->values[i] = 4.0;
    c.d->currentDriver->invert = invert;
    ASSERT_NO_FATAL_FAILURE(c.build());
    ASSERT_TRUE(c.solveGrid());
    const double sign = invert ? -1 : 1;
    for (int i = 0; i < getNumPoints(); ++i) {
      EXPECT_NEAR(std::abs(c.v("d", i) - 1.0), 0, 1e-9) << i;
      // Relative to vIn (2 V).
      EXPECT_NEAR(std::abs(c.d->terminalVoltage[std::size_t(i)] - sign * 0.5), 0, 1e-9) << i;
      EXPECT_NEAR(c.d->voltageMag()[i], 20 * std::log10(0.5), 1e-9);
      EXPECT_NEAR(std::abs(c.d->voltagePhase()[i]), invert ? 180 : 0, 1e-6);
      EXPECT_NEAR(std::abs(c.zin(i) - 8.0), 0, 1e-9);
    }
  }
}

TEST_F(DriverTest, ProtectionNetworkFactor) {
  impedance(0, 8);
  d->compute(tp.settings().jOmega);
  TDPoZeFilt& F = *d->dFilt;
  struct Case {
    double R, L, C;
  };
  // The expected factor is (R + jωL + 1/(jωC) + 8)/8; for example, R = 2 alone gives 10/8 = 1.25.
  // C = 1e-13 is at or below 1e-12 and counts as no capacitor.
  for (const Case& c : {Case{0, 0, 0}, Case{2, 0, 0}, Case{1, 1e-3, 0}, Case{1, 1e-3, 1e-13}, Case{0.5, 2e-4, 20e-6}}) {
    SCOPED_TRACE(c.C);
    F.Rres = c.R;
    F.Lind = c.L;
    F.Ccap = c.C;
    d->calcProtNetFactor();
    for (int i = 0; i < N(); ++i) {
      const cplx jw(0, 2 * PI * f(i));
      // A capacitor of 1e-12 F or less is no capacitor.
      const cplx zc = c.C > 1e-12 ? 1.0 / (jw * c.C) : 0.0;
      const cplx want = (c.R + jw * c.L + zc + 8.0) / 8.0;
      EXPECT_NEAR(std::abs(d->protNetFactor[std::size_t(i)] - want), 0, 1e-6 * std::abs(want)) << i;
    }
  }
  F.Rres = F.Lind = F.Ccap = 0;
  d->calcProtNetFactor();
  // With every element zero, the factor is exactly 1.
  EXPECT_EQ(d->protNetFactor[0], cplx(1.0));
}

// With 11 points and a stride of 3, the solution is taken at 0, 3, 6 and 9. At 6 nothing is
// written. At 9, the last point visited, the factor (8 + 8)/8 = 2 appears at index 0 and at index
// 9 alike.
TEST_F(DriverTest, ProtectionFactorFollowsTheLastPointTheStrideVisits) {
  impedance(0, 8);
  d->compute(tp.settings().jOmega);
  d->dFilt->Rres = 8;
  std::vector<cplx> x(4, 0.0);
  d->nodes[1] = 1;
  x[1] = 1.0;
  setNumPoints(11);
  setPointStep(3);
  // 0, 3, 6, 9: the factor is computed at 9, never at 10.
  d->protNetFactor.fill(0.0);
  d->takeSolution(x.data(), 6);
  EXPECT_EQ(d->protNetFactor[0], cplx(0.0));
  d->takeSolution(x.data(), 9);
  EXPECT_NEAR(std::abs(d->protNetFactor[0] - 2.0), 0, 1e-12);
  EXPECT_NEAR(std::abs(d->protNetFactor[9] - 2.0), 0, 1e-12);
}

TEST_F(DriverTest, HeatingRaisesTheResistanceAndLowersTheOutput) {
  tp.settings().power->enable = true;
  d->vcHeatEnable = true;
  impedance(0, cplx(6, 2));
  setup().vcHeatIncrement = 50;
  setup().vcHeatCoeff = 0.0039;
  EXPECT_TRUE(d->nonLinActive());
  d->compute(tp.settings().jOmega);
  // The rise applies to the real part only: 6 × 0.0039 × 50 = 1.17 Ω, so Z becomes 7.17 + 2j.
  const double dR = 6 * 0.0039 * 50;
  ASSERT_NEAR(dR, 1.17, 1e-12);
  for (int i = 0; i < N(); ++i) {
    EXPECT_NEAR(std::abs(d->zValues[i] - cplx(6 + dR, 2)), 0, 1e-12) << i;
    EXPECT_NEAR(std::abs(d->admittance[std::size_t(i)] * d->zValues[i] - 1.0), 0, 1e-12);
    // The current at a given voltage drops by Z0/(Z0 + dR).
    EXPECT_NEAR(std::abs(d->heatFactor[std::size_t(i)] - cplx(6, 2) / cplx(6 + dR, 2)), 0, 1e-12);
  }
  // The output falls by the same factor.
  voltage(1.0);
  spl(0, 1.0);
  // A point index of -1 computes every point of the grid.
  d->computeOffAxis(0, 0, -1);
  const cplx heated = d->output()[5];
  d->vcHeatEnable = false;
  EXPECT_FALSE(d->nonLinActive());
  d->compute(tp.settings().jOmega);
  EXPECT_EQ(d->zValues[5], cplx(6, 2));
  d->computeOffAxis(0, 0, -1);
  // The heated output is smaller by |Z0/(Z0 + dR)|, the same factor as heatFactor.
  EXPECT_NEAR(std::abs(heated) / std::abs(d->output()[5]), std::abs(cplx(6, 2) / cplx(6 + dR, 2)), 1e-12);
}

// The power weights are 1/N each and sum to one. In rise(), the first pass (laterPass false) gives
// r0, and the later pass heats from the impedance the first pass left.
TEST_F(DriverTest, TwoUnitsHeatLikeOneAtHalfThePower) {
  TGenSettings& s = tp.settings();
  s.power->enable = true;
  for (int i = 0; i < MAX_POINTS; ++i) s.power->weights[i] = 1.0 / N();
  d->vcHeatEnable = true;
  setup().vcHeatKperW = 10;
  setup().vcHeatCoeff = 0.004;
  impedance(0, 8);
  impedance(1, 8);
  unit(1).impAs1 = false;
  voltage(2.0);
  // The relative rise of the resistance in a later pass, from the impedance
  // the first pass left.
  auto rise = [&](int n) {
    units(n, 1);
    tp.p->laterPass = false;
    d->compute(s.jOmega);
    const double r0 = d->zValues[0].real();
    tp.p->laterPass = true;
    d->compute(s.jOmega);
    tp.p->laterPass = false;
    return d->zValues[0].real() / r0 - 1;
  };
  const double one = rise(1), p1 = d->power;
  const double two = rise(2), p2 = d->power;
  // One 8 Ω unit at 2 V takes 0.5 W; two in parallel 1 W between them.
  EXPECT_NEAR(p1, 0.5, 1e-9);
  EXPECT_NEAR(p2, 0.5, 1e-9);
  EXPECT_NEAR(one, 0.004 * 10 * 0.5, 1e-9);
  EXPECT_NEAR(two, one, 1e-12);
}

TEST_F(DriverTest, SeriesUnitsShareTheVoltageByTheirImpedance) {
  unit(1).impAs1 = false;
  impedance(0, 4);
  impedance(1, 12);
  voltage(cplx(0.6, 0.8));
  struct Case {
    int conn;
    cplx in0, in1;
  };
  // In series, 4 Ω and 12 Ω take 4/16 = 0.25 and 12/16 = 0.75 of the terminal voltage; connections
  // 1 and 2 give each unit all of it.
  for (const Case& c : {Case{0, 0.25, 0.75}, Case{1, 1, 1}, Case{2, 1, 1}}) {
    SCOPED_TRACE(c.conn);
    units(2, c.conn);
    d->computeOffAxis(0, 0, -1);
    for (int i = 0; i < N(); ++i) {
      EXPECT_NEAR(std::abs(unit(0).unitInput[i] - c.in0 * cplx(0.6, 0.8)), 0, 1e-9);
      EXPECT_NEAR(std::abs(unit(1).unitInput[i] - c.in1 * cplx(0.6, 0.8)), 0, 1e-9);
    }
  }
  // Units without impedance and a silent terminal never divide by zero.
  impedance(0, 0);
  impedance(1, 0);
  voltage(0.0);
  // showIndividual 2 brings the individual unit curves into the zero-impedance check.
  tp.settings().spl.showIndividual = 2;
  for (int conn : {0, 1, 2}) {
    units(2, conn);
    d->computeOffAxis(0, 0, -1);
    for (int i = 0; i < N(); ++i) {
      EXPECT_TRUE(std::isfinite(unit(0).unitMag[i]) && std::isfinite(unit(1).unitPhase[i]));
      EXPECT_TRUE(std::isfinite(d->splMag()[i]));
    }
  }
}

TEST_F(DriverTest, OnAxisAtInfiniteDistanceIsTheScaledDelayedResponse) {
  TGenSettings& s = tp.settings();
  s.currentRange->vIn = 2;
  for (int shape : {0, 1}) {
    SCOPED_TRACE(shape);
    unit(0).splData->dShape = std::uint8_t(shape);
    unit(0).radius = 0.1;
    unit(0).scSPL = 0.5;
    unit(0).delay = 1e-4;
    spl(0, cplx(3, 1));
    voltage(cplx(0.8, 0.1));
    d->computeOffAxis(0, 0, -1);
    for (int i = 0; i < N(); ++i) {
      // Expected unit output: scSPL × SPL × voltage × e^(-jωτ), that is 0.5 × (3+j) × (0.8+0.1j)
      // delayed by 100 µs. The total output is vIn (2 V) times this, for both shapes.
      const cplx want = 0.5 * cplx(3, 1) * cplx(0.8, 0.1) * std::polar(1.0, -2 * PI * f(i) * 1e-4);
      // The piston factors on axis are 1 within 1e-9.
      EXPECT_NEAR(std::abs(unit(0).unitOutput[i] - want), 0, 1e-8) << i;
      EXPECT_NEAR(std::abs(d->output()[i] - 2.0 * want), 0, 1e-8) << i;
      EXPECT_NEAR(d->splMag()[i], 20 * std::log10(std::abs(2.0 * want)), 1e-7);
      EXPECT_NEAR(unit(0).unitMag[i], 20 * std::log10(std::abs(want)), 1e-7);
    }
  }
  // A single point computes that point only.
  d->output()[3] = 0;
  d->output()[4] = 7;
  d->computeOffAxis(0, 0, 3);
  EXPECT_NE(d->output()[3], cplx(0.0));
  EXPECT_EQ(d->output()[4], cplx(7.0));
}

TEST_F(DriverTest, FiniteDistanceFallsAsOneOverRWithItsFloors) {
  TGenSettings& s = tp.settings();
  s.infDist = false;
  s.excessPhase = false;
  unit(0).radius = 0.1;
  voltage(1.0);
  struct Case {
    const char* what;
    int model;
    double D, dZ, q;
  };
  // At a finite distance without excess phase, the magnitude is 1/distance. The piston at 2 m
  // gives 0.5, and 5 cm from its face it is floored at twice its radius (0.2 m), giving 5. The
  // imported model gives 1/0.05 = 20 at 5 cm and is floored at 1 cm, giving 100 at 5 mm.
  const Case cases[] = {
      {"piston at 2 m", 0, 2, 0, 0.5},
      {"piston 5 cm away: twice its radius", 0, 1, -0.95, 1 / 0.2},
      {"imported at 2 m", 1, 2, 0, 0.5},
      {"imported 5 cm away", 1, 1, -0.95, 1 / 0.05},
      {"imported 5 mm away: one centimetre", 1, 1, -0.995, 1 / 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.mDist = c.D;
    unit(0).offAxisModel = std::uint8_t(c.model);
    unit(0).dZ = c.dZ;
    spl(0, 1.0);
    d->computeOffAxis(0, 0, -1);
    // Only the difference to the listening distance delays the unit.
    const double tau = (c.D + c.dZ - c.D) / 340;
    for (int i = 0; i < N(); ++i) {
      const cplx want = c.q * std::polar(1.0, -2 * PI * f(i) * tau);
      EXPECT_NEAR(std::abs(unit(0).unitOutput[i] - want), 0, 1e-8 * c.q) << i;
    }
  }
  // With excess phase on the whole path delays it.
  s.excessPhase = true;
  s.mDist = 2;
  unit(0).dZ = 0;
  unit(0).offAxisModel = 0;
  d->computeOffAxis(0, 0, -1);
  EXPECT_NEAR(std::abs(unit(0).unitOutput[20] - 0.5 * std::polar(1.0, -2 * PI * f(20) * 2 / 340)), 0, 1e-9);
}

TEST_F(DriverTest, ATurnedUnitHeardAlongItsOwnAxisLosesNothing) {
  TGenSettings& s = tp.settings();
  unit(0).radius = 0.1;
  unit(0).enPhaseLag = 0;
  voltage(1.0);
  spl(0, 1.0);
  // The top point is 20 kHz, where a 10 cm piston 30° off its axis falls below half of its on-axis
  // level.
  const int top = N() - 1;
  for (bool inf : {true, false}) {
    SCOPED_TRACE(inf);
    s.infDist = inf;
    s.mDist = 1000;
    s.excessPhase = false;
    unit(0).phiX = 0;
    d->computeOffAxis(0, 0, -1);
    const double onAxis = std::abs(unit(0).unitOutput[top]);
    d->computeOffAxis(30, 0, -1);
    // Off its axis a 10 cm piston is quieter at 20 kHz ...
    EXPECT_LT(std::abs(unit(0).unitOutput[top]), 0.5 * onAxis);
    // ... unless it is turned towards the listener, at any distance.
    unit(0).phiX = 30;
    d->computeOffAxis(30, 0, -1);
    EXPECT_NEAR(std::abs(unit(0).unitOutput[top]), onAxis, 1e-6 * onAxis);
    if (inf) {
      unit(0).phiY = 30;
      d->computeOffAxis(30, 30, -1);
      EXPECT_NEAR(std::abs(unit(0).unitOutput[top]), onAxis, 1e-6 * onAxis);
      unit(0).phiY = 0;
    }
  }
}

// The second unit borrows the first unit's SPL data: which unit's scaling
// and delay each path takes.
TEST_F(DriverTest, ScalingAndDelayOfTheBorrowingUnit) {
  TGenSettings& s = tp.settings();
  units(2, 1);
  ASSERT_EQ(unit(1).splSource, &unit(0));
  unit(0).scSPL = 2;
  unit(0).delay = 1e-4;
  unit(1).scSPL = 3;
  unit(1).delay = 3e-4;
  voltage(1.0);
  s.mDist = 1;
  s.excessPhase = false;
  struct Case {
    int model;
    bool inf;
    double sc, delay;
  };
  // Traced cases for the borrowing unit: the piston model uses unit 0's scale 2 and delay 1e-4 at
  // both distances. The imported model at infinite distance uses its own scale 3 with unit 0's
  // delay. At a finite distance it uses unit 0's scale 2 and its own delay 3e-4.
  const Case cases[] = {{0, true, 2, 1e-4}, {0, false, 2, 1e-4}, {1, true, 3, 1e-4}, {1, false, 2, 3e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model * 2 + c.inf);
    s.infDist = c.inf;
    unit(1).offAxisModel = std::uint8_t(c.model);
    spl(1, 1.0);
    d->computeOffAxis(0, 0, -1);
    for (int i : {0, 20, N() - 1}) {
      const cplx want = c.sc * std::polar(1.0, -2 * PI * f(i) * c.delay);
      EXPECT_NEAR(std::abs(unit(1).unitOutput[i] - want), 0, 1e-8 * c.sc) << i;
    }
  }
}

// SPL data with off-axis sections: its own directivity, never the piston's,
// and the group delay drawn where the level is within 20 dB of its top.
TEST_F(DriverTest, SplFileOffAxisSectionsAndGroupDelayRange) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString() + "/ext.txt";
  {
    std::ofstream o(path, std::ios::binary);
    // On axis, the level rises from 60 dB to 90 dB by 500 Hz; the section at 40° is 6 dB lower.
    o << "20 60 0\n500 90 0\n20000 90 0\n## EXTENDED DATA ## OFF AXIS 40,0\n20 60 0\n500 84 0\n20000 84 0\n";
  }
  unit(0).splData->load(path);
  ASSERT_TRUE(unit(0).splData->hasOffAxis);
  unit(0).radius = 0.2;
  unit(0).offAxisModel = 1;  // the sections take precedence
  d->selectDriver();
  voltage(1.0);
  d->computeOffAxis(20, 0, -1);
  const int top = N() - 1;
  // Half way to 40°: -3 dB, with no piston loss of the 20 cm radius.
  EXPECT_NEAR(d->splMag()[top], 87, 0.01);
  EXPECT_NEAR(std::abs(unit(0).smoothedSpl[top] - unit(0).splData->responseAt(top, 20, 0)), 0, 1e-12);
  // The level rises from 60 dB at 20 Hz: the group delay starts below 67 dB.
  int first = 0;
  while (d->splMag()[first + 1] < 87 - 20) ++first;
  EXPECT_EQ(d->hCurveGDelay->firstIndex, first);
  EXPECT_EQ(d->hCurveGDelay->lastIndex, N());
  // Smoothing restores the on-axis data.
  d->selectDriver();
  EXPECT_NEAR(20 * std::log10(std::abs(unit(0).smoothedSpl[top])), 90, 0.01);
}

// The totals take the driver's output as a radiator's.
TEST(DriverInCircuit, TotalsSumItsOutput) {
  DriverCircuit c;
  // A flat 90 dB response at half the 1 V input gives 90 + 20·log10(0.5) dB. With this single
  // radiator the project total equals it.
  c.grid(20, 20000, 21, 1.0);
  setQuickMode(false);
  for (int i = 0; i < MAX_POINTS; ++i) {
    c.d->currentDriver->speaker[0]->impData->values[i] = 4.0;
    c.d->currentDriver->speaker[0]->splData->mag[i] = 90;
  }
  c.d->selectDriver();
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  c.tp.p->computeTotals();
  for (int i = 0; i < getNumPoints(); ++i) {
    EXPECT_NEAR(c.d->splMag()[i], 90 + 20 * std::log10(0.5), 1e-6) << i;
    EXPECT_NEAR(c.tp.p->hMag[i], c.d->splMag()[i], 1e-6) << i;
  }
}

TEST_F(DriverTest, ExtraTransferFunctionAndIndividualCurves) {
  voltage(0.5);
  spl(0, 2.0);
  unit(0).tFuncEnable = 1;
  unit(0).tFuncOffset = 3;
  unit(0).tFuncData->valid = 1;
  for (int i = 0; i < MAX_POINTS; ++i) unit(0).tFuncData->values[i] = cplx(0, 1);
  d->computeOffAxis(0, 0, -1);
  // Traced: 0.5 V × 2 × j × offset 3 = 3j, so the phase is 90°.
  EXPECT_NEAR(std::abs(unit(0).unitOutput[7] - cplx(0, 3.0)), 0, 1e-8);
  EXPECT_NEAR(unit(0).unitPhase[7], 90, 1e-6);
  // "Ind. spkrs unfiltered": the unit's curve without its input.
  tp.settings().spl.showIndividual = 2;
  d->computeOffAxis(0, 0, -1);
  // Without its input, the unit's curve is 2 × j × 3, so the level is 20·log10(6).
  EXPECT_NEAR(unit(0).unitMag[7], 20 * std::log10(6.0), 1e-7);
  // Invalid data is not applied.
  unit(0).tFuncData->valid = 0;
  d->computeOffAxis(0, 0, -1);
  // Invalid data is skipped: 0.5 × 2 = 1.
  EXPECT_NEAR(std::abs(unit(0).unitOutput[7] - 1.0), 0, 1e-8);
}

TEST_F(DriverTest, DiffractionByTheBaffleTheSetupNames) {
  auto* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  ASSERT_NE(b, nullptr);
  setup().baffleRef = b->num;
  voltage(1.0);
  auto outputAt = [&](int i) {
    spl(0, 1.0);
    d->computeOffAxis(0, 0, -1);
    return unit(0).unitOutput[i];
  };
  const int i = 10;
  d->dType = 0;
  d->setOffAxisSwitch(1);
  const cplx plain = outputAt(i);
  struct Case {
    bool diffract, boundary;
    double k;
  };
  // For each case, F = k·(1 + term), with k = 2 when diffraction is on and 1 for the near boundary
  // alone. dType 1 multiplies the output by F, and dType 2 divides by it.
  for (const Case& c : {Case{true, false, 2}, Case{false, true, 1}, Case{true, true, 2}}) {
    SCOPED_TRACE(c.k);
    b->enableDiffract = c.diffract;
    b->enableNearBoundary = c.boundary;
    for (int type : {1, 2}) {
      d->dType = std::uint8_t(type);
      const cplx got = outputAt(i);
      const cplx F = c.k * (1.0 + unit(0).diffractionTerm[i]);
      EXPECT_NEAR(std::abs(got - (type == 1 ? plain * F : plain / F)), 0, 1e-9);
      EXPECT_EQ(setup().baffle, b);
    }
  }
  // The switch off: no diffraction for the piston model, always for the imported one.
  d->setOffAxisSwitch(0);
  EXPECT_NEAR(std::abs(outputAt(i) - plain), 0, 1e-12);
  unit(0).offAxisModel = 1;
  d->dType = 1;
  const cplx imported = outputAt(i);
  // With the switch off, the imported model still takes the factor 2·(1 + term).
  EXPECT_NEAR(std::abs(imported - plain * 2.0 * (1.0 + unit(0).diffractionTerm[i])), 0, 1e-9);
  EXPECT_NE(unit(0).diffractionTerm[i], cplx(0.0));
  // A baffle of another number is none.
  setup().baffleRef = b->num + 1;
  EXPECT_NEAR(std::abs(outputAt(i) - plain), 0, 1e-12);
  std::vector<TBaffleMark> marks;
  // A baffle that no setup names draws no marks for this driver.
  d->baffleMarks(*b, marks);
  EXPECT_TRUE(marks.empty());

  // The baffle draws the units of the setup that names it, depth shifted by a quarter.
  setup().baffleRef = b->num;
  units(2, 1);
  unit(0).radius = 0.05;
  unit(1).dX = 0.1;
  unit(1).dZ = 0.04;
  unit(1).radius = 0.02;  // borrows the first unit's response and size
  d->baffleMarks(*b, marks);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].radius, 0.05);
  // The borrowing unit's mark is moved by a quarter of dZ = 0.04: x = 0.1 - 0.01 and y = 0.01. Its
  // radius is unit 0's 0.05, not its own.
  EXPECT_NEAR(marks[1].x, 0.09, 1e-12);
  EXPECT_NEAR(marks[1].y, 0.01, 1e-12);
  EXPECT_EQ(marks[1].radius, 0.05);
  // Turned units narrow by the cosine of their angle less 22.5 degrees, and never show red.
  marks.clear();
  unit(1).phiX = -60;
  unit(1).phiY = 22.5;
  d->baffleMarks(*b, marks);
  ASSERT_EQ(marks.size(), 2u);
  // Scale is cos(|φ| - 22.5°): 0° gives cos 22.5°, -60° gives cos 37.5°, and 22.5° gives 1.
  EXPECT_NEAR(marks[0].scaleX, std::cos(22.5 * PI / 180), 1e-12);
  EXPECT_NEAR(marks[1].scaleX, std::cos(37.5 * PI / 180), 1e-12);
  EXPECT_NEAR(marks[1].scaleY, 1, 1e-12);
  EXPECT_FALSE(marks[1].flagOutside);
}

TEST_F(DriverTest, SetupsSwitchByIndex) {
  TDriver* second = d->appendDriver();
  second->nickName = "Woofer";
  d->dCount = 2;
  // Switching the setup also takes the setup's nickname into the component and its curve names.
  d->setDriverIndex(1);
  EXPECT_EQ(d->currentDriver, second);
  EXPECT_EQ(d->nickName, "Woofer");
  EXPECT_EQ(d->gCurveMag->name, "Woofer, mag");
  EXPECT_EQ(second->speaker[1]->hCurveMag->name, "Woofer, mag,unit 2");
  // At or beyond the number of setups, or negative: nothing changes.
  for (int i : {2, 5, -1}) {
    d->setDriverIndex(i);
    EXPECT_EQ(d->dIndex, 1);
    EXPECT_EQ(d->currentDriver, second);
  }
  d->setDriverIndex(0);
  EXPECT_EQ(d->nickName, "D1");
}

// The project's driver sets record and switch the current setup.
TEST_F(DriverTest, DriverSetsSwitchTheSetup) {
  d->appendDriver()->nickName = "Alt";
  d->dCount = 2;
  ASSERT_NE(tp.p->driverSets, nullptr);
  TDriverSet& sets = *tp.p->driverSets;
  const int a = sets.count;
  sets.addSet();
  sets.storeCurrent();  // setup 0
  d->setDriverIndex(1);
  sets.addSet();
  sets.storeCurrent();  // setup 1
  sets.select(a);
  EXPECT_EQ(d->dIndex, 0);
  EXPECT_EQ(d->nickName, "D1");
  sets.select(a + 1);
  EXPECT_EQ(d->currentDriver, d->driverAt(1));
  EXPECT_EQ(d->hCurveMag->name, "Alt, mag");
}

TEST_F(DriverTest, HeatingSwitchesAndReloadedFiles) {
  struct Case {
    bool enable;
    double kPerW, increment;
    bool active;
  };
  // Heating counts as active only with enable set and either a KperW above 0.001 (0.002 counts) or
  // a nonzero increment.
  for (const Case& c : {Case{false, 5, 5, false}, Case{true, 0, 0, false}, Case{true, 0.001, 0, false},
                        Case{true, 0.002, 0, true}, Case{true, 0, 0.5, true}}) {
    d->vcHeatEnable = c.enable;
    setup().vcHeatKperW = c.kPerW;
    setup().vcHeatIncrement = c.increment;
    EXPECT_EQ(d->nonLinActive(), c.active) << c.kPerW << " " << c.increment;
  }

  // Every setup's files are read again, whatever their flags say.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string z = dir.path().toStdString() + "/z.zma";
  TDriver* alt = d->appendDriver();
  // Both setups name the file before it exists; a single reloadFiles call loads it into each.
  for (TDriver* s : {d->firstDriver, alt}) s->speaker[1]->impData->fName = z;
  writeFile(z, "20 6 0\n20000 6 0\n");
  d->reloadFiles();
  for (TDriver* s : {d->firstDriver, alt}) {
    EXPECT_TRUE(s->speaker[1]->impData->valid);
    EXPECT_NEAR(std::abs(s->speaker[1]->impData->values[3]), 6, 1e-9);
  }
}

TEST_F(DriverTest, DrawsDescriptionNicknameAndPolarity) {
  d->pt[0] = {20, 20};
  setup().dText = "Tweeter\r\nleft";
  // Red MoveTo calls are the polarity mark. "T" appears only while both voice-coil heating and
  // power are enabled.
  auto plus = [&] {
    TRecordingCanvas cv;
    d->draw(cv, false);
    std::vector<TPoint> marks;
    for (const auto& c : cv.callsOf(TRecordingCanvas::MoveTo))
      if (c.pen.color == clRed) marks.push_back(c.pts.at(0));
    bool nick = false, text = false, heat = false;
    for (const auto& c : cv.callsOf(TRecordingCanvas::TextOut)) {
      nick = nick || c.text == "D1";
      heat = heat || c.text == "T";
    }
    for (const auto& c : cv.callsOf(TRecordingCanvas::DrawText)) text = text || c.text == "Tweeter\r\nleft";
    EXPECT_TRUE(nick && text);
    EXPECT_EQ(heat, d->vcHeatEnable && tp.settings().power->enable);
    return marks;
  };
  EXPECT_EQ(plus(), (std::vector<TPoint>{{122, 96}, {125, 93}}));
  setup().invert = 1;
  // With invert set, the mark moves from y 96 to y 144, the other end of the bounds.
  EXPECT_EQ(plus(), (std::vector<TPoint>{{122, 144}, {125, 141}}));
  d->vcHeatEnable = true;
  tp.settings().power->enable = true;
  plus();
  EXPECT_FALSE(d->textRect.right <= d->textRect.left);
}

TEST_F(DriverTest, ReportNamesItsUnitsAndModels) {
  auto* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  b->nickName = "Front";
  setup().baffleRef = b->num;
  d->dType = 2;
  units(2, 0);
  unit(1).phiX = 15;
  unit(1).splAs1 = 0;
  unit(1).offAxisModel = 1;
  unit(1).offAxis->fName = "/x/polar.txt";
  unit(0).splData->dShape = 1;
  unit(0).radius = 0.05;
  unit(0).height = 0.02;
  unit(0).delay = 2e-5;
  d->selectDriver();
  voltage(0.0);
  d->report();
  // Two units in series with a named baffle and subtractive diffraction. Unit 1 has its own
  // imported data and a direction, and unit 0 has a rectangular shape. At 0 V, no power line
  // appears.
  const std::vector<std::string> want = {"D1",
                                         " 2 driver units",
                                         " Driver unit 1",
                                         "  Rel. pos  : X = 0.000, Y = 0.000, Z = 0.000 [mm]",
                                         "  Delay = 20.0us",
                                         "  Piston off axis model",
                                         "   Rectangular shape: width = 50.0, height = 20.0 [mm]",
                                         "  Subtractive diffraction model",
                                         "   Baffle : Front",
                                         "   Driver pos. on baffle: X = 250.0, Y = 400.0 [mm]",
                                         " Driver unit 2",
                                         "  Rel. pos  : X = 0.000, Y = 0.000, Z = 0.000 [mm]",
                                         "  Direction : X = 15.0, Y = 0.0 [deg]",
                                         "  Imported off axis data",
                                         "   /x/polar.txt",
                                         "  Subtractive diffraction model",
                                         "   Baffle : Front",
                                         "   Driver pos. on baffle: X = 250.0, Y = 400.0 [mm]"};
  EXPECT_EQ(tp.mf.report, want);
  // The power per unit is shown once it is above a milliwatt.
  tp.mf.report.clear();
  voltage(1.0);
  d->report();
  ASSERT_GE(tp.mf.report.size(), 3u);
  // At 1 V, the per-unit power exceeds a milliwatt and is printed as the third line.
  EXPECT_EQ(tp.mf.report[2], cformat(" Power/driver unit = %2.3fW", d->power));
  EXPECT_GT(d->power, 0.001);
}

// ---- the block ----

TEST_F(DriverTest, TwoSetupsOfTwoUnitsWriteAndReadBackIdentically) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  tp.p->folder = folder;
  writeFile(folder + "w.txt", "20 90 0\r\n1000 92 -30\r\n20000 85 -170\r\n");
  writeFile(folder + "w.zma", "20 30 40\r\n100 7 0\r\n20000 20 60\r\n");
  writeFile(folder + "t.txt", "20 -3 0\r\n20000 0 0\r\n");
  writeFile(folder + "oa.txt", "F:1000\r\nH: 10:-1 20:-3\r\nV: 10:-2\r\nF:4000\r\nH: 30:-6\r\nV: 30:-9\r\n");

  auto fill = [&](TDriver& s, int k) {
    s.nDriverUnits = 2;
    s.elConn = std::uint8_t(k);
    s.dText = "setup " + std::to_string(k);
    s.nickName = "N" + std::to_string(k);
    s.vcHeatKperW = 3.5;
    s.baffleRef = 7;
    for (int u = 0; u < 2; ++u) {
      TSpeaker& U = *s.speaker[std::size_t(u)];
      U.dX = 0.01 * (u + 1);
      U.phiY = -10;
      U.splAs1 = U.impAs1 = 0;
      U.offAxisModel = 1;
      U.offAxis->fName = folder + "oa.txt";
      U.offAxis->load(OFFAXIS_TEXT);
      U.splData->splSmoooth = 3;
      U.splData->load(folder + "w.txt");
      U.impData->load(folder + "w.zma");
      U.tFuncData->load(folder + "t.txt");
      U.tFuncEnable = 1;
      U.delay = 1e-5 * k;
    }
  };
  fill(*d->firstDriver, 0);
  fill(*d->appendDriver(), 1);
  d->dCount = 2;
  d->dIndex = 1;
  d->dType = 1;
  d->vcHeatEnable = true;
  d->showz = true;
  d->dFilt->Rres = 1.5;
  d->selectDriver();
  ASSERT_TRUE(unit(0).offAxis->loaded);
  ASSERT_TRUE(unit(1).splData->valid);

  // The saved block records the current index, both setups and the filter; file names are written
  // relative to the folder, and the block ends with two closing braces.
  const std::string block = testing::saved(*d);
  EXPECT_NE(block.find("   dIndex=1\r\n"), std::string::npos);
  EXPECT_NE(block.find("     driver[1]=\r\n"), std::string::npos);
  EXPECT_NE(block.find("\r\nw.zma\r\n"), std::string::npos);  // relative to the project
  EXPECT_NE(block.find("DFilter"), std::string::npos);
  EXPECT_EQ(block.substr(block.size() - 9), "  }\r\n }\r\n");

  auto back = tp.make<TDriverComponent>(COMP_DRIVER);
  // Read into a new component, the block restores the current setup, its nickname and the units'
  // loaded data, and saving it again gives identical text.
  testing::loadFrom(*back, block);
  EXPECT_EQ(back->dCount, 2);
  EXPECT_EQ(back->dIndex, 1);
  EXPECT_EQ(back->nickName, "N1");
  EXPECT_EQ(back->dType, 1);
  EXPECT_EQ(back->currentDriver, back->driverAt(1));
  TSpeaker& u = *back->currentDriver->speaker[1];
  EXPECT_TRUE(u.offAxis->loaded);
  EXPECT_EQ(u.offAxis->count, 2);
  EXPECT_TRUE(u.splData->valid && u.impData->valid && u.tFuncData->valid);
  EXPECT_EQ(u.impSource, &u);
  EXPECT_EQ(back->dFilt->Rres, 1.5);
  EXPECT_EQ(testing::saved(*back), block);

  // A setup index outside the list reads as the first.
  for (const char* index : {"   dIndex=2", "   dIndex=-3"}) {
    std::string far = block;
    // 11 is the length of "   dIndex=1"; an index of 2 or -3 reads back as 0 with the first
    // setup's nickname.
    far.replace(far.find("   dIndex=1"), 11, index);
    auto third = tp.make<TDriverComponent>(COMP_DRIVER);
    testing::loadFrom(*third, far);
    EXPECT_EQ(third->dIndex, 0);
    EXPECT_EQ(third->currentDriver, third->firstDriver);
    EXPECT_EQ(third->nickName, "N0");
  }
}

TEST_F(DriverTest, ProjectWithTwoMeasuredDriversReadsBackIdentically) {
  auto* e = tp.add<TDriverComponent>(COMP_DRIVER);
  e->currentDriver->nDriverUnits = 2;
  e->pt[0] = {40, 20};
  // The whole project text holds both drivers; read into a new TGenFilter, it must give two
  // measured drivers and the same text.
  const std::string first = testing::saved(*tp.p);
  EXPECT_NE(first.find(" Component 26\r\n"), std::string::npos);
  TGenFilter copy(&tp.mf, false);
  ASSERT_NO_FATAL_FAILURE(testing::readProjectBack(tp, copy, first));
  ASSERT_EQ(copy.components->measuredDrivers.count, 2);
  EXPECT_EQ(testing::saved(copy), first);
}

}  // namespace
}  // namespace trevum
