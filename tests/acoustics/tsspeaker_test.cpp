/*
 * Tests the loudspeaker unit. It checks the defaults of a fresh unit and the Thiele-Small
 * relations that updateParams restores after one parameter is edited. It also checks the nonlinear
 * Bl and Cms tables that NonLinModel turns into curves sampled on a fixed excursion grid. Each
 * test builds its own unit or model, so nothing carries over between tests. Derived values are
 * compared with closed-form relations computed here through expectRel.
 */
#include "acoustics/tsspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/acoustics/tsfixture.h"

namespace trevum {
namespace {

using S = TTSSpeaker;
constexpr double PI = std::numbers::pi;
// Factor linking Vas and Cms in these relations, Cms = Vas / (RHO_C2 * Sd²), matching the unit's
// own conversion.
constexpr double RHO_C2 = 140000;

// Air-load mass from the piston radius r = sqrt(Sd/π), as 3.15·r³; for Sd 0.03 m², r ≈ 0.0977 m
// and the mass is about 2.94 g.
double airMass(double sd) { return 3.15 * std::pow(std::sqrt(sd / PI), 3); }

// Relative tolerance of 1e-9, plus a tiny absolute floor so that an expected zero still gets a
// nonzero tolerance.
void expectRel(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected) + 1e-15) << what;
}

TEST(TSSpeaker, NewUnitHasTheDefaults) {
  S u(nullptr, 1);
  EXPECT_EQ(u.value(S::RE), 8.0);
  EXPECT_EQ(u.value(S::FS), 50.0);
  EXPECT_EQ(u.value(S::QTS), 0.4);
  EXPECT_EQ(u.value(S::BL), 9.0);
  EXPECT_EQ(u.value(S::SD), 0.03);
  EXPECT_EQ(u.value(S::VAS), 0.1);
  // Stored as given although below their lower limits.
  EXPECT_EQ(u.value(S::PMAX), 1e-12);
  // The minimum is above the stored 1e-12, so the constructor stores its defaults without clamping
  // them to their limits.
  EXPECT_EQ(u.param(S::PMAX).minVal, 1.0);
  EXPECT_EQ(u.fileName, "*.unt");
  EXPECT_EQ(u.manufacturer, "Enter brand here");
  EXPECT_EQ(u.model, "Enter model here");
  // Only defaults, which a project brings back without a file: nothing to save.
  EXPECT_FALSE(u.modified);
  EXPECT_TRUE(u.autoCompute);
  EXPECT_EQ(u.param(S::CMS).unit, "um/N");
  EXPECT_EQ(u.param(S::CMS).scale, 1e6);
  EXPECT_EQ(u.param(S::BL).fmtSmall, "%1.2f");
  // By default only Re, Rms, Mmd, Cms and Bl are optimised, and Sd is the one extra parameter
  // shown on the schematic.
  for (int i = 0; i < S::N_PARAMS; ++i) {
    const bool optimised = i == S::RE || i == S::RMS || i == S::MMD || i == S::CMS || i == S::BL;
    const bool shown = optimised || i == S::SD;
    EXPECT_EQ(u.param(i).opt, optimised) << u.param(i).name;
    EXPECT_EQ(u.param(i).showOnSchematic, shown) << u.param(i).name;
    EXPECT_EQ(u.param(i).stepMode, 5) << u.param(i).name;
  }
  // The excursion grid has 1000 points from -100 mm in 0.2 mm steps, so index 500 is 0 mm and
  // index 999 is 99.8 mm.
  ASSERT_TRUE(u.nonLin);
  EXPECT_NEAR(u.nonLin->xGrid[0], -100, 1e-12);
  EXPECT_NEAR(u.nonLin->xGrid[500], 0, 1e-9);
  EXPECT_NEAR(u.nonLin->xGrid[999], 99.8, 1e-9);
}

// A driver entered parameter by parameter, as in the editor, ends with the
// textbook relations between its parameters.
TEST(TSSpeaker, EnteredDriverDerivesTheTextbookValues) {
  S u(nullptr, 1);
  testing::enterExample(u);

  const double w = 2 * PI * 42;
  // Cms = 28e-3 / (140000 · 2.25e-4) ≈ 8.89e-4 m/N.
  const double cms = 28e-3 / (RHO_C2 * sqr(150e-4));
  // Resonance gives ω² = 1/(Mms·Cms); with ω ≈ 263.9 rad/s this gives Mms ≈ 16.2 g.
  const double mms = 1 / (w * w * cms);
  expectRel(u.value(S::CMS), cms, "Cms");
  expectRel(u.value(S::MMS), mms, "Mms");
  expectRel(u.value(S::MMD), mms - airMass(150e-4), "Mmd");
  expectRel(u.value(S::RMS), w * mms / 3.5, "Rms");
  // From Qes = ω·Mms·Re / Bl², solved for Bl.
  expectRel(u.value(S::BL), std::sqrt(5.6 * w * mms / 0.45), "Bl");
  // Qts is the parallel combination of Qes and Qms: 1/(2.222 + 0.286) ≈ 0.399.
  expectRel(u.value(S::QTS), 1 / (1 / 0.45 + 1 / 3.5), "Qts");
  expectRel(u.value(S::VAS), 28e-3, "Vas");
  expectRel(u.value(S::FS), 42, "fs");
  expectRel(u.value(S::RE), 5.6, "Re");
}

// Edits of the default unit (Re 8, fs 50, Qms 2, Qes 0.5, Rms 2, Mms 0.055,
// Cms 0.001, Vas 0.1, Sd 0.03, Bl 9), with the values the relations give.
TEST(TSSpeaker, UpdateParamsCases) {
  const double w50 = 2 * PI * 50;
  struct Case {
    const char* what;
    int index;
    double value;
    std::vector<int> fixed;
    std::vector<std::pair<int, double>> expect;
  };
  // Changing fs keeps Cms, so Mms follows from the new ω alone.
  const double w60 = 2 * PI * 60, mms60 = 1 / (w60 * w60 * 0.001);
  const double cmsVas = 0.2 / (RHO_C2 * sqr(0.03));
  // Qes stays 0.5, so 1/Qms = 1/0.35 − 1/0.5 ≈ 0.857, giving Qms ≈ 1.167.
  const double qms35 = 1 / (1 / 0.35 - 1 / 0.5);
  const std::vector<Case> cases = {
      {"fs keeps Cms, recomputes Mms, Vas, the Q values and Bl",
       S::FS, 60, {},
       {{S::CMS, 0.001}, {S::MMS, mms60}, {S::MMD, mms60 - airMass(0.03)}, {S::VAS, RHO_C2 * sqr(0.03) * 0.001},
        {S::QMS, w60 * mms60 / 2}, {S::QES, w60 * mms60 * 8 / 81}, {S::RE, 8}, {S::RMS, 2}, {S::BL, 9}}},
      {"Qts below Qes", S::QTS, 0.35, {},
       {{S::QMS, qms35}, {S::QES, 0.5}, {S::RMS, w50 * 0.055 / qms35}, {S::BL, std::sqrt(8 * w50 * 0.055 / 0.5)}}},
      {"Qts at or above Qes holds the difference at 0.01", S::QTS, 0.6, {}, {{S::QMS, 100}}},
      {"Vas gives Cms, then fs from the new Cms with Mms kept", S::VAS, 0.2, {},
       {{S::CMS, cmsVas}, {S::FS, 1 / (2 * PI * std::sqrt(cmsVas * 0.055))}, {S::MMS, 0.055}, {S::VAS, 0.2}}},
      {"a fixed fs stays while Vas changes Cms", S::VAS, 0.2, {S::FS},
       {{S::CMS, cmsVas}, {S::FS, 50}, {S::MMS, 1 / (cmsVas * w50 * w50)}}},
      {"Cms with Mms and Mmd fixed", S::CMS, 0.002, {S::MMS, S::MMD},
       {{S::MMS, 0.055}, {S::MMD, 0.05}, {S::FS, 1 / (2 * PI * std::sqrt(0.002 * 0.055))},
        {S::VAS, RHO_C2 * sqr(0.03) * 0.002}}},
      {"Bl", S::BL, 10, {}, {{S::QES, w50 * 0.055 * 8 / 100}, {S::QTS, 1 / (100 / (w50 * 0.055 * 8) + 0.5)}}},
      {"Rms", S::RMS, 4, {}, {{S::QMS, 0.055 * w50 / 4}, {S::QTS, 1 / (1 / 0.5 + 4 / (0.055 * w50))}}},
      {"Re with Bl fixed", S::RE, 6, {S::BL}, {{S::BL, 9}, {S::QES, w50 * 0.055 * 6 / 81}}},
      {"Mmd adds the air load", S::MMD, 0.02, {},
       {{S::MMS, 0.02 + airMass(0.03)},
        {S::FS, 1 / (2 * PI * std::sqrt(0.001 * (0.02 + airMass(0.03))))},
        {S::CMS, 0.001}}},
      {"Le changes nothing else", S::LE, 0.001, {},
       {{S::RE, 8}, {S::FS, 50}, {S::BL, 9}, {S::QTS, 0.4}, {S::MMS, 0.055}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S u(nullptr, 1);
    // Fixed parameters must keep their values while updateParams recomputes the others.
    for (int f : c.fixed) u.param(f).fixed = true;
    // Cleared first so that the check after the edit proves updateParams set the flag.
    u.modified = false;
    u.param(c.index).val = c.value;
    u.updateParams(c.index);
    EXPECT_TRUE(u.modified);
    for (const auto& [i, v] : c.expect) expectRel(u.value(i), v, u.param(i).name.c_str());
  }
}

using Lines = std::vector<std::string>;

// Maps an excursion in mm to its grid index by (x+100)/0.2; rounding keeps floating error off the
// index, so x = 2 gives index 510.
double blAt(const S::NonLinModel& m, double x) {
  const int g = int(std::lround((x + 100) / 0.2));
  return m.blCurve[std::size_t(g)];
}

// The outer segments extrapolate linearly at 0.2 per mm until they reach zero: from 6 at ±5 mm the
// curve reaches 0 at ±35 mm, and it stays 0 beyond.
TEST(TSSpeakerTables, ThreePointBlTable) {
  S::NonLinModel m;
  EXPECT_TRUE(m.setBlTable({"-5 6", "0\t7", "5 6"}));
  ASSERT_TRUE(m.blValid);
  EXPECT_EQ(m.n_Bl_user, 3);
  EXPECT_DOUBLE_EQ(m.xLow, -35);
  EXPECT_DOUBLE_EQ(m.xHigh, 35);
  EXPECT_DOUBLE_EQ(m.halfWidth, 35);
  for (auto [x, b] : {std::pair{-35.0, 0.0}, {-20.0, 3.0}, {-5.0, 6.0}, {0.0, 7.0}, {2.0, 6.6}, {5.0, 6.0},
                      {35.0, 0.0}, {-50.0, 0.0}, {60.0, 0.0}})
    EXPECT_NEAR(blAt(m, x), b, 1e-9) << x;
  // blAvg[k] averages the curve over ±k grid steps, so index 0 is the centre value 7.
  EXPECT_NEAR(m.blAvg[0], 7, 1e-9);
  // Mean of the curve over +-5 mm (a trapezoid 6..7..6 sampled every 0.2 mm).
  double sum = 0;
  // Slope 0.2 per mm times k·0.2 mm gives the value at grid step k.
  for (int k = -25; k <= 25; ++k) sum += 7 - std::abs(k) * 0.2 * 0.2;
  EXPECT_NEAR(m.blAvg[25], sum / 51, 1e-9);
}

// One point gives an extent of ±1000 mm, and every sample stays within 90–100 % of the value.
TEST(TSSpeakerTables, SinglePointBlTableStaysNearItsValue) {
  S::NonLinModel m;
  m.setBlTable({"0 8"});
  EXPECT_EQ(m.xLow, -1000);
  EXPECT_EQ(m.xHigh, 1000);
  for (double b : m.blCurve) {
    EXPECT_GE(b, 8 * 0.9 - 1e-9);
    EXPECT_LE(b, 8);
  }
}

TEST(TSSpeakerTables, MemoLinesAndScaling) {
  S::NonLinModel m;
  m.blNominal = 5;
  m.relBl_0 = true;
  // Equal excursions keep the first after sorting; a lone number, an empty
  // line, a zero value and values out of range are dropped.
  m.setBlTable({"3 1.2", "-2 0.9", "3 0.5", "7", "", "  ", "1 0", "250 1", "2 30"});
  ASSERT_EQ(m.n_Bl_user, 2);
  EXPECT_EQ(m.xBl[0], -2);
  // With relBl_0 the values are factors of blNominal: 0.9·5 = 4.5 and 1.2·5 = 6.
  EXPECT_DOUBLE_EQ(m.blUser[0], 4.5);
  EXPECT_EQ(m.xBl[1], 3);
  EXPECT_DOUBLE_EQ(m.blUser[1], 6);

  // Stiffness in N/mm relative to nothing: 1/2 mm/N is 0.5e-3 m/N.
  m.invCms = true;
  m.setCmsTable({"0 2"});
  ASSERT_EQ(m.n_Cms_user, 1);
  EXPECT_DOUBLE_EQ(m.cmsUser[0], 0.5e-3);

  // An empty memo clears the table's validity and the curve falls back to nominal.
  m.setBlTable({"x"});
  EXPECT_FALSE(m.blValid);
  for (double b : m.blCurve) EXPECT_EQ(b, 5);
}

TEST(TSSpeakerTables, AtMostAThousandPointsAreKept) {
  S::NonLinModel m;
  Lines lines;
  // The input is ascending, so xBl[999] equal to the 1000th line shows the first MAX_TABLE points
  // are kept.
  for (int i = 0; i < 1500; ++i) lines.push_back(std::to_string(-150 + i * 0.2) + " 5");
  m.setBlTable(lines);
  EXPECT_EQ(m.n_Bl_user, S::NonLinModel::MAX_TABLE);
  EXPECT_NEAR(m.xBl[999], -150 + 999 * 0.2, 1e-6);
}

TEST(TSSpeakerTables, SinglePointCmsTableIsConstant) {
  S::NonLinModel m;
  // Without invCms the value column is compliance in mm/N, stored in m/N: 1.5 → 1.5e-3.
  m.setCmsTable({"1 1.5"});
  for (double c : m.cmsCurve) EXPECT_NEAR(c, 1.5e-3, 1e-15);
}

TEST(TSSpeakerTables, CmsInterpolatesStiffnessAndStaysPositive) {
  S::NonLinModel m;
  // Stiffness 1, 2, 1 N/mm around the centre: between the points the
  // stiffness is linear; outward it falls and would cross zero.
  m.setCmsTable({"-4 1", "0 0.5", "4 1"});
  // Stiffness is linear between (0 mm, 2000 N/m) and (4 mm, 1000 N/m), giving 1500 N/m at +2 mm.
  const int at2 = 510;  // +2 mm
  EXPECT_NEAR(1 / m.cmsCurve[at2], 1.5e3, 1e-6);
  for (double c : m.cmsCurve) {
    EXPECT_TRUE(std::isfinite(c));
    EXPECT_GT(c, 0);
    // Compliance is capped at 100e-3 m/N where the extrapolated stiffness would reach zero or go
    // negative.
    EXPECT_LE(c, 100e-3 * (1 + 1e-12));
  }
  EXPECT_NEAR(m.cmsCurve[999], 100e-3, 1e-12);
  // Just outside the table the stiffness keeps falling linearly.
  EXPECT_NEAR(1 / m.cmsCurve[521], 1e3 - 0.2 * 0.25e3, 1e-6);  // 4.2 mm
}

// The argument is clamped to [0, 500] before it becomes an int, because converting an out-of-range
// double to int is undefined; the fraction is truncated, NaN gives 0 and infinity gives 500.
TEST(TSSpeakerTables, AverageIndexIsCappedBeforeConversion) {
  EXPECT_EQ(S::NonLinModel::averageIndex(-3), 0);
  EXPECT_EQ(S::NonLinModel::averageIndex(12.7), 12);
  EXPECT_EQ(S::NonLinModel::averageIndex(500), 500);
  EXPECT_EQ(S::NonLinModel::averageIndex(1e300), 500);
  EXPECT_EQ(S::NonLinModel::averageIndex(INFINITY), 500);
  EXPECT_EQ(S::NonLinModel::averageIndex(NAN), 0);
}

}  // namespace
}  // namespace trevum
