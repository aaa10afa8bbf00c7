// The optimizer's computation: target curves at their defining points, the
// simulation of the current project with the crossings between radiators,
// and the error on hand-made vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

#include "model/curve.h"
#include "optimizer/netoptengine.h"
#include "optimizer/netoptsettings.h"
#include "tests/common/computationfixture.h"

namespace trevum::testing {
namespace {

// 20·LOG2 ≈ 6.02 dB is an amplitude factor of 2, the unit most expected values below are built
// from.
const double LOG2 = std::log10(2.0);

// A project on a grid of the test's own frequencies with a preset and the
// optimizer's computation bound to it.
class Optimizer {
 public:
  explicit Optimizer(std::initializer_list<double> f) : Optimizer(std::vector<double>(f)) {}
  // Each frequency fills freq and jOmega (j·2πf). The point count follows the list, quick mode is
  // on, and the engine reads this object's preset.
  explicit Optimizer(const std::vector<double>& f) {
    TGenSettings& s = c.settings();
    for (std::size_t i = 0; i < f.size(); ++i) {
      s.freq[i] = f[i];
      s.jOmega[i] = {0, 2 * M_PI * f[i]};
    }
    setNumPoints(int(f.size()));
    setQuickMode(true);
    e.preset = &preset;
  }
  // A radiator whose levels (dB) the test sets, its response r(f).
  StandIn* radiator(bool checked, std::function<cplx(double)> r = [](double) { return cplx(1.0); }) {
    StandIn* d = c.standIn(COMP_DRIVER);
    // Holding each array through unique_ptr keeps its address fixed as levels grows, so the data
    // pointers handed to the curves stay valid.
    levels.push_back(std::make_unique<std::array<double, MAX_POINTS>>());
    d->hCurveMag->values = levels.back()->data();
    d->law = [r](double, double, double f) { return r(f); };
    c.p().radiator[c.store().radiators.count - 1] = checked;
    return d;
  }
  void setLevels(StandIn* d, std::initializer_list<double> L) {
    int i = 0;
    for (double v : L) d->hCurveMag->values[i++] = v;
  }
  // Recomputes all targets first, so any preset change made since takes effect before point i is
  // read.
  double targetAt(int i) {
    e.computeTargets();
    return e.target[std::size_t(i)];
  }

  ComputedProject c;
  TNetOptSettings preset{&c.mf};
  TNetOptEngine e{&c.mf};
  std::vector<std::unique_ptr<std::array<double, MAX_POINTS>>> levels;
};

// ---- targets ---------------------------------------------------------------

TEST(OptimizerTargets, FilterTermsAtTheirDefiningPoints) {
  const double fc = 1000;
  // Points lie an octave below, at and above the corner, so point 1 is fc itself and the beyond
  // point is one octave past it.
  Optimizer o{fc / 2, fc, 2 * fc};
  // With the other filter switched off, and no slope.
  for (bool lowPass : {true, false}) {
    TNetOptSettings::TAlignment& a = lowPass ? o.preset.lp : o.preset.hp;
    (lowPass ? o.preset.hp : o.preset.lp).enable = false;
    (lowPass ? o.preset.lp : o.preset.hp).enable = true;
    a.fc = fc;
    // An octave beyond the corner: above it for the low-pass, below for the high-pass.
    const int beyond = lowPass ? 2 : 0;
    for (int n = 1; n <= 8; ++n) {
      SCOPED_TRACE(cformat("%s order %d", lowPass ? "low-pass" : "high-pass", n));
      a.order = n;
      a.align = TNetOptSettings::BUTTERWORTH;
      // Butterworth is −3.01 dB at the corner for any order. An octave out |H|² = 1/(1 + 2^(2n)),
      // so order 2 gives −10·log10 17 ≈ −12.3 dB.
      EXPECT_NEAR(o.targetAt(1), -20 * std::log10(std::sqrt(2.0)), 1e-9);
      EXPECT_NEAR(o.targetAt(beyond), -10 * std::log10(std::pow(4.0, n) + 1), 1e-9);
      a.align = TNetOptSettings::LINKWITZ;
      // Linkwitz is −6.02 dB at the corner and −20·log10(2^n + 1) an octave out, e.g. about −24.6
      // dB for order 4.
      EXPECT_NEAR(o.targetAt(1), -20 * LOG2, 1e-9);
      EXPECT_NEAR(o.targetAt(beyond), -20 * std::log10(std::pow(2.0, n) + 1), 1e-9);
      a.align = TNetOptSettings::FLAT_DELAY;
      // Flat delay's corner level is −6.02 dB divided by the table's exponent for order n.
      EXPECT_NEAR(o.targetAt(1), -20 * LOG2 / TNetOptEngine::FLAT_DELAY_EXPONENTS[n], 1e-9);
    }
    // Alignments 3 and 4 need no order.
    a.order = 0;
    a.align = TNetOptSettings::VARIABLE_Q;
    a.Q = 2.5;
    // Variable Q puts 20·log10 Q at the corner, so Q 2.5 gives about +7.96 dB.
    EXPECT_NEAR(o.targetAt(1), 20 * std::log10(2.5), 1e-9);
    a.align = TNetOptSettings::VARIABLE_SLOPE;
    a.slope = lowPass ? -18 : 18;
    // The slope's sign follows the filter side, and either way the corner sits at −3.01 dB.
    EXPECT_NEAR(o.targetAt(1), -10 * LOG2, 1e-9);
    // Order 0 with another alignment, or a switched-off record, adds nothing.
    a.align = TNetOptSettings::BUTTERWORTH;
    EXPECT_EQ(o.targetAt(1), 0);
    a.order = 4;
    a.enable = false;
    EXPECT_EQ(o.targetAt(1), 0);
  }
}

TEST(OptimizerTargets, VariableSlopeFallsByItsSlopeFarOut) {
  // Two decades out, where the level is still far above the 1e-32 floor.
  for (double slope : {6.0, 24.0, 36.0}) {
    SCOPED_TRACE(slope);
    Optimizer lp{100, 200};
    lp.preset.lp = {1, 0, -slope, 0.707, true, TNetOptSettings::VARIABLE_SLOPE};
    lp.e.computeTargets();
    // With the corner at 1 Hz and points at 100 and 200 Hz, an octave apart, each 6 of slope
    // counts as 20·log10 2. Slope 24 therefore drops 24.08 dB over that octave, and the high-pass
    // mirrors this below 1000 Hz.
    EXPECT_NEAR(lp.e.target[0] - lp.e.target[1], 10.0 / 3.0 * LOG2 * slope, 1e-3);
    Optimizer hp{5, 10};
    hp.preset.hp = {1000, 0, slope, 0.707, true, TNetOptSettings::VARIABLE_SLOPE};
    hp.e.computeTargets();
    EXPECT_NEAR(hp.e.target[1] - hp.e.target[0], 10.0 / 3.0 * LOG2 * slope, 1e-3);
  }
}

TEST(OptimizerTargets, TheSlopeTurnsAboutAReferenceSetByTheOrdersAlone) {
  struct Case {
    const char* name;
    int hpOrder, lpOrder;
    double fr;
  };
  const double hpFc = 40, lpFc = 4000;
  // The tilt is 0 dB at fr. That is 1000 Hz with no orders, the geometric mean with hpFc when the
  // high-pass has an order (√(1000·40) = 200 Hz), and the mean again with lpFc when the low-pass
  // has one.
  for (const Case& c : {Case{"no orders", 0, 0, 1000}, Case{"high-pass order", 2, 0, std::sqrt(1000 * hpFc)},
                        Case{"both orders", 2, 3, std::sqrt(std::sqrt(1000 * hpFc) * lpFc)},
                        Case{"low-pass order", 0, 3, std::sqrt(1000 * lpFc)}}) {
    SCOPED_TRACE(c.name);
    Optimizer o{c.fr, 2 * c.fr};
    o.preset.slope = 4.5;
    // The filters themselves switched off: the reference still moves.
    o.preset.hp = {hpFc, c.hpOrder, 12, 0.707, false, TNetOptSettings::LINKWITZ};
    o.preset.lp = {lpFc, c.lpOrder, -12, 0.707, false, TNetOptSettings::LINKWITZ};
    o.e.computeTargets();
    EXPECT_NEAR(o.e.target[0], 0, 1e-9);
    // One octave above fr, a slope of 4.5 gives 4.5/6 · 20·log10 2 ≈ 4.52 dB.
    EXPECT_NEAR(o.e.target[1], 10.0 / 3.0 * LOG2 * 4.5, 1e-9);
  }
}

TEST(OptimizerTargets, EqTargetsAtTheirFrequency) {
  struct Case {
    const char* name;
    TNetOptSettings::TEq a, b;
    double expected;
  };
  using E = TNetOptSettings::TEq;
  const double f = 1000;
  // At their own frequency peaks and dips give their full gain and shelves give half of it,
  // whatever their slope: 8 gives 4 and −10 gives −5. Records add, 6 + 3 = 9.
  const std::vector<Case> cases = {
      {"peak", E{f, 6, 2, 6, 1, true}, E{}, 6},
      {"dip", E{f, -9, 0.7, 6, 1, true}, E{}, -9},
      {"two peaks add", E{f, 6, 2, 6, 1, true}, E{f, 3, 5, 6, 1, true}, 9},
      {"low shelf, slope 3", E{f, 8, 1, 3, 0, true}, E{}, 4},
      {"low shelf, slope 6", E{f, 8, 1, 6, 0, true}, E{}, 4},
      {"high shelf, slope 12", E{f, -10, 1, 12, 2, true}, E{}, -5},
      {"a record switched off", E{f, 6, 2, 6, 1, false}, E{}, 0},
      {"a record of 0 dB", E{f, 0, 2, 6, 1, true}, E{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Optimizer o{500, f};
    o.preset.peq[0] = c.a;
    o.preset.peq[1] = c.b;
    // Past the two records in use: never read.
    o.preset.peq[2] = E{f, 20, 1, 6, 1, true};
    o.e.computeTargets();
    // With no filter and no tilt, the whole target equals the EQ part.
    EXPECT_NEAR(o.e.eqTarget[1], c.expected, 1e-9);
    EXPECT_NEAR(o.e.target[1], c.expected, 1e-9);
  }
}

TEST(OptimizerTargets, TheDefaultPresetIsFlatAndTheImportedTargetAddsOnlyWhenRead) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Optimizer o{20, 1000, 20000};
    o.preset.netOptTo = std::int8_t(mode);
    o.e.computeTargets();
    // Every mode starts flat at 0 dB.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o.e.target[std::size_t(i)], 0);

    o.preset.targetEnable = true;
    o.preset.targetZOffset = 2;
    o.e.targetData.mag[1] = 5;
    o.e.targetData.valid = 0;  // its file did not load
    // The offset of 2 counts only in mode 2, even when the file did not load.
    EXPECT_EQ(o.targetAt(1), mode == 2 ? 2 : 0);
    o.e.targetData.valid = 1;
    // Once valid is set, the file's level 5 joins in every mode, giving 7 in mode 2 and 5
    // otherwise.
    EXPECT_EQ(o.targetAt(1), mode == 2 ? 7 : 5);
  }
}

TEST(OptimizerTargets, PhaseTarget) {
  struct Case {
    double delay, f, expected;
  };
  // The target is −360·f·delay, wrapped into −180..180. 0.1 ms at 1 kHz is −36°, 1 ms at 1.5 kHz
  // is −540° → −180°, and 0.5 ms at 1.5 kHz is −270° → +90°.
  for (const Case& c : {Case{100e-6, 1000, -36}, Case{1e-3, 1500, -180}, Case{0.5e-3, 1500, 90}, Case{0, 1000, 0}}) {
    SCOPED_TRACE(cformat("%g s at %g Hz", c.delay, c.f));
    Optimizer o{c.f};
    o.preset.phase.enable_ = true;
    o.preset.phase.delay = c.delay;
    o.e.computeTargets();
    EXPECT_NEAR(o.e.phaseTarget[0], c.expected, 1e-9);
  }
  // The imported phase joins before the wrap; a file that did not load adds nothing.
  Optimizer o{1000};
  o.preset.phase = {"p.txt", true, true, 20, 20000, 100e-6, 1};
  o.e.phaseData.phase[0] = -170;
  o.e.phaseData.valid = 1;
  o.e.computeTargets();
  // −36 − 170 = −206°, wrapped to +154°; with valid cleared, only the delay's −36° remains.
  EXPECT_NEAR(o.e.phaseTarget[0], 154, 1e-9);
  o.e.phaseData.valid = 0;
  o.e.computeTargets();
  EXPECT_NEAR(o.e.phaseTarget[0], -36, 1e-9);
  // Other modes leave it alone, but the impedance mode's phase comes from the target file.
  o.preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
  o.e.phaseTarget[0] = 77;
  o.e.computeTargets();
  // The transfer-function mode leaves phaseTarget as it was.
  EXPECT_EQ(o.e.phaseTarget[0], 77);
  o.preset.netOptTo = TNetOptSettings::TO_IMPEDANCE;
  o.preset.targetZOptPhase = true;
  o.e.targetData.phase[0] = 33;
  o.e.targetData.valid = 1;
  o.e.computeTargets();
  // Impedance mode with targetZOptPhase copies the file's phase directly.
  EXPECT_EQ(o.e.phaseTarget[0], 33);
}

TEST(OptimizerTargets, WithAStrideOnlyItsPointsAreWritten) {
  std::vector<double> f;
  for (int i = 0; i < 12; ++i) f.push_back(100.0 * (i + 1));
  Optimizer o(f);
  o.preset.lp = {300, 2, -12, 0.707, true, TNetOptSettings::BUTTERWORTH};
  o.preset.phase.enable_ = true;
  o.preset.phase.delay = 1e-4;
  o.e.target.fill(99);
  o.e.phaseTarget.fill(99);
  o.e.eqTarget.fill(99);
  // A stride of 5 over 12 points visits 0, 5 and 10, and every other point keeps the 99 marker in
  // all three arrays.
  setPointStep(5);
  o.e.computeTargets();
  for (int i = 0; i < 12; ++i) {
    const bool visited = i % 5 == 0;
    EXPECT_EQ(o.e.target[std::size_t(i)] != 99, visited) << i;
    EXPECT_EQ(o.e.phaseTarget[std::size_t(i)] != 99, visited) << i;
    EXPECT_EQ(o.e.eqTarget[std::size_t(i)] != 99, visited) << i;
  }
}

// ---- simulation ------------------------------------------------------------

TEST(OptimizerSimulation, TransferFunctionAndImpedanceModesCopyTheTotals) {
  Optimizer o{100, 200, 300};
  o.c.p().tfMag.fill(-7);
  o.e.simPhase.fill(12);
  o.preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
  // The transfer-function mode copies tfMag into simLevel and maxLevel and leaves simPhase at its
  // 12.
  o.e.simulate(0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o.e.simLevel[i], o.c.p().tfMag[i]);
    EXPECT_EQ(o.e.maxLevel[i], o.e.simLevel[i]);
    EXPECT_EQ(o.e.simPhase[i], 12);
  }
  o.preset.netOptTo = TNetOptSettings::TO_IMPEDANCE;
  // Impedance mode takes level and phase from zMag and zPhase.
  o.e.simulate(0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o.e.simLevel[i], o.c.p().zMag[i]);
    EXPECT_EQ(o.e.simPhase[i], o.c.p().zPhase[i]);
    EXPECT_EQ(o.e.maxLevel[i], o.e.simLevel[i]);
  }
}

TEST(OptimizerSimulation, DriverOutputSumsTheCheckedRadiators) {
  Optimizer o{100, 1000, 10000};
  StandIn* a = o.radiator(true, [](double f) { return cplx(f / 1000, 0.5); });
  // This unchecked radiator's constant 100 would swamp the sum if it were included.
  StandIn* skipped = o.radiator(false, [](double) { return cplx(100.0); });
  StandIn* b = o.radiator(true, [](double) { return cplx(-0.25, 1.0); });
  o.setLevels(a, {-20, 0, 20});
  o.setLevels(skipped, {40, 40, 40});
  o.setLevels(b, {5, 5, -5});
  TCurves plot;
  o.e.plotCurves = &plot;
  o.e.simulate(0);
  for (std::size_t i = 0; i < 3; ++i) {
    const double f = o.c.settings().freq[i];
    // Only a and b are summed as complex responses; the level is 20·log10|sum| and the phase is in
    // degrees.
    const cplx sum = cplx(f / 1000, 0.5) + cplx(-0.25, 1.0);
    EXPECT_NEAR(o.e.simLevel[i], 20 * std::log10(std::abs(sum)), 1e-9);
    EXPECT_NEAR(o.e.simPhase[i], std::atan2(sum.imag(), sum.real()) * 180 / M_PI, 1e-9);
    // 1e-32 is added to the summed response, which is what leaves a finite floor when nothing is
    // summed.
    EXPECT_EQ(o.e.summedResponse[i], sum + 1e-32);
    // The unchecked radiator's level is no part of the maximum.
    for (const StandIn* d : {a, b}) EXPECT_GE(o.e.maxLevel[i], d->hCurveMag->values[i]);
    EXPECT_LT(o.e.maxLevel[i], 40);
  }
  // maxLevel is the largest checked level: max(−20, 5) = 5 at 100 Hz and max(20, −5) = 20 at 10
  // kHz.
  EXPECT_EQ(o.e.maxLevel[0], 5);
  EXPECT_EQ(o.e.maxLevel[2], 20);
  // Slots from 3 on hold the checked radiators' curves in order, and slots 2 and 5 stay null; the
  // unchecked radiator gets no slot.
  EXPECT_EQ(plot.curves[2], nullptr);
  EXPECT_EQ(plot.curves[3], a->hCurveMag);
  EXPECT_EQ(plot.curves[4], b->hCurveMag);
  EXPECT_EQ(plot.curves[5], nullptr);
}

TEST(OptimizerSimulation, NoRadiatorCheckedLeavesTheFloorAndNoCrossing) {
  Optimizer o{100, 200};
  StandIn* a = o.radiator(false);
  StandIn* b = o.radiator(false);
  o.setLevels(a, {0, 10});
  o.setLevels(b, {10, 0});
  // A crossing left from before is cleared by simulate.
  o.e.crossovers.push_back({1, 1});
  o.e.simulate(0);
  // Both points end at the same floor, 20·log10(2e-32) ≈ −633.98 dB.
  EXPECT_NEAR(o.e.simLevel[0], 20 * std::log10(2e-32), 1e-9);
  EXPECT_NEAR(o.e.simLevel[1], -633.98, 0.01);
  EXPECT_TRUE(o.e.crossovers.empty());
}

// Two radiators on four points 100 .. 400 Hz; radiator j at 0, 1, 2, 3 dB.
struct CrossCase {
  const char* name;
  std::vector<double> Lk;
  std::vector<TNetOptEngine::TCrossover> expected;
};

TEST(OptimizerSimulation, CrossingsBetweenTwoRadiators) {
  // In "sign change", j − k runs 10, 2, −1, −5 and crosses zero two thirds of the way from 200 to
  // 300 Hz: 200 + 100·2/3 = 800/3 Hz. There j's level is 1 + 2/3 = 5/3, and that is the level
  // reported. Differences of 10 dB and more throughout report nothing.
  const std::vector<CrossCase> cases = {
      {"sign change", {-10, -1, 3, 8}, {{800.0 / 3, 5.0 / 3}}},
      {"no sign change", {-10, -1, 1, 2.5}, {{1100.0 / 3, 8.0 / 3}}},
      {"exactly 0 dB at the first point within 3 dB", {-10, 1, 5, 8}, {{100, 0}}},
      {"exactly 0 dB at the first point", {0, 5, 6, 7}, {{100, 0}}},
      {"within 3 dB from the first point on", {1, 3, 4, 5}, {{350, 2.5}}},
      {"never within 3 dB", {10, 11, 12, 13}, {}},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(c.name);
    Optimizer o{100, 200, 300, 400};
    StandIn* j = o.radiator(true);
    // k is unchecked, yet crossings from the checked j are still sought against it.
    StandIn* k = o.radiator(false);
    o.setLevels(j, {0, 1, 2, 3});
    for (int i = 0; i < 4; ++i) k->hCurveMag->values[i] = c.Lk[std::size_t(i)];
    o.e.simulate(0);
    ASSERT_EQ(o.e.crossovers.size(), c.expected.size());
    for (std::size_t n = 0; n < c.expected.size(); ++n) {
      EXPECT_NEAR(o.e.crossovers[n].f, c.expected[n].f, 1e-9);
      EXPECT_NEAR(o.e.crossovers[n].level, c.expected[n].level, 1e-9);
    }
  }
}

TEST(OptimizerSimulation, OnlyACheckedRadiatorLooksForLaterOnes) {
  Optimizer o{100, 200, 300, 400};
  StandIn* first = o.radiator(false);
  StandIn* checked = o.radiator(true);
  StandIn* last = o.radiator(false);
  o.setLevels(first, {3, 2, 1, 0});
  o.setLevels(checked, {0, 1, 2, 3});
  o.setLevels(last, {3, 2, 1, 0});
  o.e.simulate(0);
  // With the one after it; the one before it is never paired.
  ASSERT_EQ(o.e.crossovers.size(), 1u);
  // checked − last runs −3, −1, 1, 3 and crosses halfway between 200 and 300 Hz. first mirrors
  // last but is unchecked, so its crossing with checked is never reported.
  EXPECT_NEAR(o.e.crossovers[0].f, 250, 1e-9);
}

TEST(OptimizerSimulation, EveryPairOfManyRadiatorsKeepsItsCrossing) {
  std::vector<double> f;
  for (int i = 0; i < 20; ++i) f.push_back(100.0 + 10 * i);
  Optimizer o(f);
  // Sixteen lines through one point with different slopes: every pair crosses there.
  for (int r = 0; r < 16; ++r) {
    StandIn* d = o.radiator(true);
    // Radiator r rises by (r + 1)·0.1 dB per point and every line is 0 at point 10 (200 Hz). The
    // 16 lines make 16·15/2 = 120 pairs.
    for (int i = 0; i < 20; ++i) d->hCurveMag->values[i] = (r + 1) * 0.1 * (i - 10);
  }
  o.e.simulate(0);
  ASSERT_EQ(o.e.crossovers.size(), 120u);
  // Found at the meeting point or walked up to it from before.
  for (const auto& c : o.e.crossovers) {
    EXPECT_GE(c.f, 190);
    EXPECT_LE(c.f, 200);
  }
}

TEST(OptimizerSimulation, TheCrossingWalkStaysOnTheVisitedPoints) {
  // Eleven points at a stride of 5: 0, 5 and 10 are visited, and the last
  // step reaches point 10 past n - s = 6.
  std::vector<double> f;
  for (int i = 0; i < 11; ++i) f.push_back(100.0 * (i + 1));
  Optimizer o(f);
  StandIn* j = o.radiator(true);
  StandIn* k = o.radiator(false);
  for (int i = 0; i < 11; ++i) {
    j->hCurveMag->values[i] = i < 10 ? 2 : -2;  // what a full sweep left on the points in between
    k->hCurveMag->values[i] = 0;
  }
  setPointStep(5);
  o.e.simulate(0);
  ASSERT_EQ(o.e.crossovers.size(), 1u);
  // The visited points 0, 5 and 10 see differences 2, 2 and −2, so the crossing is halfway from
  // 600 to 1100 Hz at level 0. Points 6 to 9 are passed over.
  EXPECT_NEAR(o.e.crossovers[0].f, 600 + 500 * 0.5, 1e-9);
  EXPECT_NEAR(o.e.crossovers[0].level, 0, 1e-9);
}

// ---- error -----------------------------------------------------------------

// Four points 100 .. 400 Hz, every one in the range; target and simulation as given.
class ErrorCase : public Optimizer {
 public:
  // Sets simLevel and maxLevel directly, so errorValue runs without simulate; every point's
  // impedance is 100.
  ErrorCase(std::vector<double> sim, std::vector<double> target = {0, 0, 0, 0}) : Optimizer{100, 200, 300, 400} {
    preset.incl = {50, 1000};
    for (std::size_t i = 0; i < 4; ++i) {
      e.simLevel[i] = e.maxLevel[i] = sim[i];
      e.target[i] = target[i];
    }
    c.p().zMag.fill(100);
  }
};

TEST(OptimizerError, LevelModesFitTheLevel) {
  ErrorCase o({2, 4, 0, 6});
  // Unlocked, the level is fitted as the mean of sim − target, (2 + 4 + 0 + 6)/4 = 3. The error is
  // the mean absolute deviation from it, (1 + 1 + 3 + 3)/4 = 2, and the shifted target is target +
  // 3.
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 2);
  EXPECT_DOUBLE_EQ(o.preset.level_, 3);
  EXPECT_EQ(o.e.shiftedTarget[2], 3);
  // Locked: the target moves by the preset's level, which stays.
  o.preset.levelLock = true;
  o.preset.level_ = 1;
  // |2−1| + |4−1| + |0−1| + |6−1| = 10, over 4 points, gives 2.5.
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 2.5);
  EXPECT_DOUBLE_EQ(o.preset.level_, 1);
  EXPECT_EQ(o.e.shiftedTarget[0], 1);
  // The last point excluded.
  o.preset.levelLock = false;
  o.preset.excl = {350, 450};
  // Without 400 Hz, the mean of 2, 4 and 0 is 2, and the deviations 0 + 2 + 2 over 3 points give
  // 4/3.
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 4.0 / 3);
  EXPECT_DOUBLE_EQ(o.preset.level_, 2);
  // Outside the include range as well.
  o.preset.excl = {1, 2};
  o.preset.incl = {150, 1000};
  // Only 200 to 400 Hz remain: the mean is 10/3, and the deviations 2/3 + 10/3 + 8/3 = 20/3 over 3
  // points give 20/9.
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 20.0 / 9);
  // The transfer-function mode is a level mode too.
  o.preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 20.0 / 9);
}

TEST(OptimizerError, ImpedanceModeWithAndWithoutPhase) {
  Optimizer o{100, 200, 300};
  o.preset.netOptTo = TNetOptSettings::TO_IMPEDANCE;
  o.preset.incl = {50, 1000};
  o.preset.level_ = 4;
  const double sim[3] = {6, 8, 11}, offsets[3] = {10, 20, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    o.e.target[i] = 8;
    o.e.simLevel[i] = sim[i];
    o.e.phaseTarget[i] = 30;
    o.e.simPhase[i] = 30 + offsets[i];
  }
  // Impedance mode keeps level_ and shifts nothing: |6−8| + 0 + |11−8| = 5, over 3 points, gives
  // 5/3.
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 5.0 / 3);
  EXPECT_EQ(o.e.shiftedTarget[1], 8);
  EXPECT_DOUBLE_EQ(o.preset.level_, 4);
  o.preset.targetZOptPhase = true;
  o.preset.targetZOptPhasePrecedence = 0.51;
  EXPECT_DOUBLE_EQ(o.e.errorValue(), 20.0 / 3);
  // A weight of 0 leaves -0.01 per degree.
  o.preset.targetZOptPhasePrecedence = 0;
  // 5 − 0.01·(10 + 20 + 0) = 4.7, over 3 points.
  EXPECT_DOUBLE_EQ(o.e.errorValue(), (5 - 0.3) / 3);
}

TEST(OptimizerError, CrossoverPointPenalties) {
  struct Case {
    const char* name;
    std::vector<TNetOptEngine::TCrossover> found;
    bool gap;
    double expected;
  };
  const std::vector<Case> cases = {
      {"inside the box", {{950, 0}}, false, 0},
      {"above the box", {{1200, 0}}, false, 15},
      {"just above the box", {{1101, 0}}, false, 8.0601},
      {"below the box", {{850, 0}}, false, 11.25},
      {"the nearest of two", {{1200, 0}, {1101, 0}}, false, 8.0601},
      {"inside the box, 2 dB above the gap", {{1000, -3}}, true, 440},
      {"inside the box, 2 dB below the gap", {{1000, -9}}, true, 440},
      {"inside the gap box", {{1000, -6}}, true, 0},
      {"far from the box the gap counts no more", {{1200, 20}}, true, 15},
      {"nothing found", {}, false, 0},
      {"nothing within 1e6 Hz", {{1.2e6, 0}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCase o({0, 0, 0, 0});
    o.e.crossovers = c.found;
    // With the gap on, the box spans −5 to −7 dB, i.e. the shifted target 0 minus (6 ∓ 1), so −6
    // costs nothing and −3 or −9 cost 440. Of two crossings, the nearer one sets the penalty.
    o.preset.xoPoint[3] = {1000, 0.1, 6, 1, true, c.gap};
    o.e.xoPointInUse = false;
    EXPECT_NEAR(o.e.errorValue(), c.expected, 1e-9);
    // errorValue sets xoPointInUse again because this point is in use.
    EXPECT_TRUE(o.e.xoPointInUse);
  }
}

TEST(OptimizerError, GapBoxesSitBelowTheShiftedTargetAtTheNextPoint) {
  ErrorCase o({1, 1, 1, 1}, {0, 2, 4, 6});
  o.preset.levelLock = true;
  o.preset.level_ = 1;
  o.preset.xoPoint[0] = {150, 0.1, 6, 1, true, true};
  o.preset.xoPoint[1] = {250, 0.1, 6, 1, true, false};
  o.preset.xoPoint[2] = {900, 0.1, 6, 1, true, true};  // beyond the grid: point 0
  o.preset.xoPoint[3] = {150, 0.1, 6, 1, false, true, 77, 78};
  o.e.errorValue();
  // The shifted targets are 1, 3, 5 and 7, and 150 Hz reads the next point, 200 Hz, at 3. With a
  // gap the edges are 3 − (6 − 1) and 3 − (6 + 1); without one, both edges are the next shifted
  // target minus 6.
  EXPECT_DOUBLE_EQ(o.preset.xoPoint[0].gapUpper, 3 - 5);
  EXPECT_DOUBLE_EQ(o.preset.xoPoint[0].gapLower, 3 - 7);
  EXPECT_DOUBLE_EQ(o.preset.xoPoint[1].gapUpper, 5 - 6);
  EXPECT_DOUBLE_EQ(o.preset.xoPoint[1].gapLower, 5 - 6);
  // 900 Hz lies past the last point, so it falls back to point 0's shifted target, 1.
  EXPECT_DOUBLE_EQ(o.preset.xoPoint[2].gapUpper, 1 - 5);
  // A point not in use keeps the edges already stored in it.
  EXPECT_DOUBLE_EQ(o.preset.xoPoint[3].gapUpper, 77);
  // No point in use clears the flag.
  for (auto& x : o.preset.xoPoint) x.inUse = false;
  o.e.errorValue();
  EXPECT_FALSE(o.e.xoPointInUse);
}

TEST(OptimizerError, ConstraintFactors) {
  struct Case {
    const char* name;
    std::function<void(ErrorCase&)> set;
    double expected;
  };
  const std::vector<Case> cases = {
      {"one point 1 ohm below the minimum impedance",
       [](ErrorCase& o) {
         o.preset.zMin = {8, 150, 250};
         // 200 Hz lies 1 ohm below 8 within 150 to 250 Hz and doubles the error from 2 to 4. 300
         // Hz lies outside the range.
         o.c.p().zMag[1] = 7;
         o.c.p().zMag[2] = 7;  // outside the constraint's range
       },
       4},
      {"the minimum impedance switched off",
       [](ErrorCase& o) {
         // A minimum of 1e-12 is never met by a zero impedance here, so the error stays 2.
         o.preset.zMin = {1e-12, 0, 1e6};
         o.c.p().zMag.fill(0);
       },
       2},
      {"1 dB of negative interference at one point",
       [](ErrorCase& o) {
         o.preset.negInterference = true;
         // maxLevel exceeds simLevel 6 by 1 dB at 400 Hz, and the error goes from 2 to 4.
         o.e.maxLevel[3] = 7;
       },
       4},
      {"phases 170/-170 and 0/10 degrees",
       [](ErrorCase& o) {
         o.preset.phase = {"", false, true, 150, 350, 0, 1};
         o.e.phaseTarget[1] = 170;
         // 170° and −170° count as 20° apart after wrapping, and 0/10 as 10°.
         o.e.simPhase[1] = -170;
         o.e.phaseTarget[2] = 0;
         o.e.simPhase[2] = 10;
       },
       32},
      {"phase at precedence 2, no point in its range",
       [](ErrorCase& o) {
         // No point lies between 5 and 6 kHz, so the error stays 2.
         o.preset.phase = {"", false, true, 5000, 6000, 0, 2};
         o.e.phaseTarget.fill(90);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCase o({2, 4, 0, 6});  // 2 before the factors
    c.set(o);
    EXPECT_NEAR(o.e.errorValue(), c.expected, 1e-9);
  }
}

TEST(OptimizerError, AnEmptyRangeLeavesThePenaltyAlone) {
  ErrorCase o({2, 4, 0, 6});
  o.preset.incl = {1000, 2000};
  o.e.crossovers = {{1200, 0}};
  o.preset.xoPoint[0] = {1000, 0.1, 6, 1, true, false};
  // With no point in range, level_ and shiftedTarget stay 0. The error is only the 1200 Hz
  // crossing's penalty, 15, as in the penalty cases.
  EXPECT_NEAR(o.e.errorValue(), 15, 1e-9);
  EXPECT_EQ(o.preset.level_, 0);
  EXPECT_EQ(o.e.shiftedTarget[0], 0);
}

}  // namespace
}  // namespace trevum::testing
