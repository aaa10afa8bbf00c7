/*
 * Tests that building a TQovSettings tool leaves the project's globals alone. The global point
 * count, the speed of sound and the project's frequency grid all keep their values, while the tool
 * keeps its own 500-point logarithmic grid. A second test checks that setDefaults resets the
 * limits, the clip arrays, the flags and the page.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/qovsettings.h"
#include "model/curve.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"

using namespace trevum;
using namespace trevum::testing;

TEST(QovSettings, TheToolGridIsItsOwnAndLeavesTheProjectAlone) {
  GlobalsGuard guard;
  const double c0 = getSpeedOfSound();
  TestProject<> project;
  TGenSettings& ps = project.settings();
  ps.currentRange->nPoint = 1000;
  ps.currentRange->fLowW = 5;
  ps.currentRange->fHighW = 40000;
  ps.tAmbient = 35;
  setSpeedOfSound(ps.speedOfSound());
  ps.buildFrequencyGrid();
  const double c = getSpeedOfSound();
  // The 35-degree ambient must move the global speed of sound first, so the later equality shows
  // the tool did not reset it.
  ASSERT_NE(c, c0);
  ASSERT_EQ(getNumPoints(), 1000);
  const double f999 = ps.freq[999];
  TCurve projectCurve;

  TQovSettings tool(&project.mf, nullptr);
  EXPECT_EQ(getNumPoints(), 1000);
  EXPECT_EQ(getSpeedOfSound(), c);
  EXPECT_EQ(ps.freq[999], f999);
  EXPECT_EQ(projectCurve.count(), 1000);

  // 500 points from 1 Hz to 50 kHz, logarithmic.
  ASSERT_EQ(tool.points(), 500);
  EXPECT_DOUBLE_EQ(tool.freq()[0], 1);
  EXPECT_NEAR(tool.freq()[499], 50000, 1e-6);
  // The same neighbour ratio mid-grid and at the start shows the points are spaced geometrically.
  EXPECT_NEAR(tool.freq()[250] / tool.freq()[249], tool.freq()[1] / tool.freq()[0], 1e-12);
  setSpeedOfSound(c0);
}

TEST(QovSettings, Defaults) {
  GlobalsGuard guard;
  TMainFormBase form;
  TQovSettings s(&form, nullptr);
  s.fLow = 1;
  s.clipData[7] = 3;
  s.clipMag[999] = 4;
  s.showResOnly = s.hidePhase = true;
  s.page = 1;
  s.setDefaults();
  EXPECT_EQ(s.fLow, 20);
  EXPECT_EQ(s.fHigh, 20000);
  EXPECT_EQ(s.range, 50);
  EXPECT_EQ(s.clipData[7], std::complex<double>(1, 0));
  EXPECT_EQ(s.clipMag[999], 0);
  EXPECT_FALSE(s.showResOnly || s.hidePhase);
  EXPECT_EQ(s.page, 0);
}
