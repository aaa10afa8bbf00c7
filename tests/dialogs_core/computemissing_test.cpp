/*
 * Tests for computeMissing, run on the fixture's driver, whose parameter set is reached through
 * unit(). Each test fills some parameters by marking them fixed, or by setting their bits in
 * typedRows. It then calls computeMissing and checks the derived values against closed forms
 * written out in the test. consistentWoofer builds a driver whose values all agree, and clears
 * every fixed mark so that only the values typed afterwards count as inputs. mismatches turns each
 * relation computeMissing must establish into a relative error, so one check covers every case.
 */
#include "dialogs/core/computemissing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/dialogs_core/tsdriverfixture.h"

namespace trevum {
namespace {

using S = TTSSpeaker;
using ComputeMissingTest = testing::TSDriverFixture;

constexpr double PI = 3.14159265358979;

// The tolerance scales with the expected value, so a want of 0 demands exact equality.
void expectRelative(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1e-9 * std::fabs(want)) << what;
}

TEST_F(ComputeMissingTest, MechanicalParametersGiveTheSmallSignalOnes) {
  const std::map<int, double> given = {{S::RE, 5.8}, {S::BL, 7.2}, {S::SD, 0.0214},
                                       {S::MMD, 0.017}, {S::CMS, 8e-4}, {S::RMS, 1.3}};
  for (auto [p, v] : given) {
    unit().param(p).val = v;
    unit().param(p).fixed = true;
  }
  computeMissing(*driver);
  const double re = 5.8, bl = 7.2, sd = 0.0214, mmd = 0.017, cms = 8e-4, rms = 1.3;
  // Moving mass is the diaphragm mass plus an air load from Sd. With Sd 0.0214, (Sd/π)^1.5 ≈
  // 5.62e-4, so the load is ≈ 1.77 g and Mms ≈ 18.8 g.
  const double mms = mmd + 3.15 * std::pow(sd / PI, 1.5);
  const double fs = 1 / (2 * PI * std::sqrt(mms * cms));
  const double qms = 2 * PI * fs * mms / rms, qes = 2 * PI * fs * mms * re / (bl * bl);
  expectRelative(unit().value(S::MMS), mms, "Mms");
  expectRelative(unit().value(S::FS), fs, "fs");
  expectRelative(unit().value(S::QMS), qms, "Qms");
  expectRelative(unit().value(S::QES), qes, "Qes");
  expectRelative(unit().value(S::QTS), 1 / (1 / qes + 1 / qms), "Qts");
  // Here 140000 · 0.0214² · 8e-4 ≈ 0.0513.
  expectRelative(unit().value(S::VAS), 140000 * sd * sd * cms, "Vas");
  // The fixed inputs must come back bit for bit, not just near.
  for (auto [p, v] : given) EXPECT_EQ(unit().value(p), v) << unit().param(p).name;
  EXPECT_TRUE(driver->unitsModified());
}

TEST_F(ComputeMissingTest, SmallSignalParametersGiveTheMechanicalOnes) {
  const std::map<int, double> given = {{S::FS, 38}, {S::QMS, 3.4}, {S::QES, 0.42},
                                       {S::VAS, 0.035}, {S::SD, 0.0214}, {S::RE, 5.6}};
  for (auto [p, v] : given) {
    unit().param(p).val = v;
    unit().param(p).fixed = true;
  }
  computeMissing(*driver);
  const double fs = 38, qms = 3.4, qes = 0.42, vas = 0.035, sd = 0.0214, re = 5.6;
  const double w = 2 * PI * fs;
  // This runs the forward relations backwards: Cms from Vas and Sd, then Mms from the resonance at
  // that compliance.
  const double cms = vas / (140000 * sd * sd), mms = 1 / (w * w * cms);
  expectRelative(unit().value(S::CMS), cms, "Cms");
  expectRelative(unit().value(S::MMS), mms, "Mms");
  expectRelative(unit().value(S::MMD), mms - 3.15 * std::pow(sd / PI, 1.5), "Mmd");
  expectRelative(unit().value(S::RMS), w * mms / qms, "Rms");
  expectRelative(unit().value(S::BL), std::sqrt(re * w * mms / qes), "Bl");
  for (auto [p, v] : given) EXPECT_EQ(unit().value(p), v) << unit().param(p).name;
}

// A woofer whose parameters agree with one another: the mechanical ones
// given, Compute derives the rest; nothing fixed afterwards.
void consistentWoofer(TTSDriverComponent& d, S& u) {
  const std::map<int, double> given = {{S::RE, 6.0}, {S::BL, 9.5}, {S::SD, 0.0214},
                                       {S::MMD, 0.0245}, {S::CMS, 6e-4}, {S::RMS, 1.8}};
  for (auto [p, v] : given) {
    u.param(p).val = v;
    u.param(p).fixed = true;
  }
  computeMissing(d);
  // With every fixed mark cleared, only the rows a test types afterwards act as inputs.
  for (int i = 0; i < S::N_PARAMS; ++i) u.param(i).fixed = false;
}

// The relations Compute establishes, each as a relative mismatch.
std::map<std::string, double> mismatches(const S& u) {
  auto v = [&](int p) { return u.value(p); };
  const double w = 2 * PI * v(S::FS);
  const double air = 3.15 * std::pow(v(S::SD) / PI, 1.5);
  // This divides by the expected side, so an expected value of 0 yields infinity or NaN and fails
  // the check.
  auto rel = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
  return {{"Mms = Mmd + air", rel(v(S::MMS), v(S::MMD) + air)},
          {"fs from Mms, Cms", rel(v(S::FS), 1 / (2 * PI * std::sqrt(v(S::MMS) * v(S::CMS))))},
          {"Vas from Cms", rel(v(S::VAS), 140000 * v(S::SD) * v(S::SD) * v(S::CMS))},
          {"Qms from Rms", rel(v(S::QMS), w * v(S::MMS) / v(S::RMS))},
          {"Qes from Bl", rel(v(S::QES), w * v(S::MMS) * v(S::RE) / (v(S::BL) * v(S::BL)))},
          {"Qts", rel(v(S::QTS), 1 / (1 / v(S::QES) + 1 / v(S::QMS)))}};
}

// Values typed with Autocompute off: Compute keeps every one of them and
// derives the others from them, never from the values they replaced.
TEST_F(ComputeMissingTest, TypedValuesAreKeptAndTheRestFollowsFromThem) {
  struct Case {
    const char* what;
    std::map<int, double> typed;
    // These parameters must keep their pre-typing values to within the relative tolerance.
    std::vector<int> unchanged;  // besides the typed ones
  };
  const Case cases[] = {
      // fs moves the mass at the same compliance; Bl then follows from the typed Qes.
      {"fs, Qms and Qes", {{S::FS, 800}, {S::QMS, 2}, {S::QES, 0.8}}, {S::RE, S::CMS, S::SD}},
      {"Bl", {{S::BL, 12}}, {S::RE, S::FS, S::MMS, S::CMS, S::RMS}},
      {"Mmd", {{S::MMD, 0.03}}, {S::RE, S::CMS, S::RMS, S::BL}},
      {"fs and Mms give the compliance", {{S::FS, 60}, {S::MMS, 0.02}}, {S::RE, S::RMS, S::BL}},
      {"fs and Vas give compliance and mass", {{S::FS, 45}, {S::VAS, 0.03}}, {S::RE, S::RMS, S::BL}},
      {"Qts with Qes", {{S::QTS, 0.3}, {S::QES, 0.35}}, {S::RE, S::FS, S::MMS}},
      {"Re", {{S::RE, 3.2}}, {S::FS, S::MMS, S::QES}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    consistentWoofer(*driver, unit());
    std::map<int, double> before;
    // The snapshot is taken after the woofer is rebuilt and before typing, so each case starts
    // from the same consistent state.
    for (int p : c.unchanged) before[p] = unit().value(p);
    for (auto [p, v] : c.typed) {
      unit().param(p).val = v;
      // typedRows is a bitmask indexed by parameter number, so each parameter index must stay
      // below 32.
      unit().typedRows |= 1u << p;
    }
    computeMissing(*driver);
    for (auto [p, v] : c.typed) EXPECT_EQ(unit().value(p), v) << unit().param(p).name;
    for (auto [p, v] : before) expectRelative(unit().value(p), v, unit().param(p).name.c_str());
    // Every relation must hold after the edit, whichever values were typed.
    for (const auto& [relation, off] : mismatches(unit())) EXPECT_LT(off, 1e-9) << relation;
    // After Compute, no row stays marked as typed and no parameter is left fixed.
    EXPECT_EQ(unit().typedRows, 0u);
    for (int i = 0; i < S::N_PARAMS; ++i) EXPECT_FALSE(unit().param(i).fixed) << unit().param(i).name;
  }
}

// The report's case in numbers: fs 800, Qms 2 and Qes 0.8 typed over a
// 27 g woofer give the mass of 800 Hz at the old compliance, and Bl from it.
TEST_F(ComputeMissingTest, ATypedResonanceMovesTheMassBeforeBlFollows) {
  consistentWoofer(*driver, unit());
  const double cms = unit().value(S::CMS), re = unit().value(S::RE), sd = unit().value(S::SD);
  for (auto [p, v] : std::map<int, double>{{S::FS, 800}, {S::QMS, 2}, {S::QES, 0.8}}) {
    unit().param(p).val = v;
    unit().typedRows |= 1u << p;
  }
  // A fixed mark of the user's own still holds, and stays.
  unit().param(S::SD).fixed = true;
  computeMissing(*driver);
  // Here ω = 2π·800 ≈ 5026.5, so Mms = 1/(ω²·6e-4) ≈ 0.066 g, far below the ≈ 26 g the woofer had.
  const double w = 2 * PI * 800, mms = 1 / (w * w * cms);
  expectRelative(unit().value(S::MMS), mms, "Mms");
  expectRelative(unit().value(S::BL), std::sqrt(re * w * mms / 0.8), "Bl");
  expectRelative(unit().value(S::RMS), w * mms / 2, "Rms");
  // Here 1/(1.25 + 0.5) ≈ 0.571, taken only from the typed Qes and Qms.
  expectRelative(unit().value(S::QTS), 1 / (1 / 0.8 + 1 / 2.0), "Qts");
  EXPECT_EQ(unit().value(S::QES), 0.8);
  EXPECT_EQ(unit().value(S::SD), sd);
  EXPECT_TRUE(unit().param(S::SD).fixed);
}

}  // namespace
}  // namespace trevum
