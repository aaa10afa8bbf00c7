#include "dialogs/core/computemissing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>

#include "tests/dialogs_core/tsdriverfixture.h"

namespace trevum {
namespace {

using S = TTSSpeaker;
using ComputeMissingTest = testing::TSDriverFixture;

constexpr double PI = 3.14159265358979;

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
  const double mms = mmd + 3.15 * std::pow(sd / PI, 1.5);
  const double fs = 1 / (2 * PI * std::sqrt(mms * cms));
  const double qms = 2 * PI * fs * mms / rms, qes = 2 * PI * fs * mms * re / (bl * bl);
  expectRelative(unit().value(S::MMS), mms, "Mms");
  expectRelative(unit().value(S::FS), fs, "fs");
  expectRelative(unit().value(S::QMS), qms, "Qms");
  expectRelative(unit().value(S::QES), qes, "Qes");
  expectRelative(unit().value(S::QTS), 1 / (1 / qes + 1 / qms), "Qts");
  expectRelative(unit().value(S::VAS), 140000 * sd * sd * cms, "Vas");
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
  const double cms = vas / (140000 * sd * sd), mms = 1 / (w * w * cms);
  expectRelative(unit().value(S::CMS), cms, "Cms");
  expectRelative(unit().value(S::MMS), mms, "Mms");
  expectRelative(unit().value(S::MMD), mms - 3.15 * std::pow(sd / PI, 1.5), "Mmd");
  expectRelative(unit().value(S::RMS), w * mms / qms, "Rms");
  expectRelative(unit().value(S::BL), std::sqrt(re * w * mms / qes), "Bl");
  for (auto [p, v] : given) EXPECT_EQ(unit().value(p), v) << unit().param(p).name;
}

}  // namespace
}  // namespace trevum
