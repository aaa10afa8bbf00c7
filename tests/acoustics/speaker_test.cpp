#include "acoustics/speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "acoustics/driver.h"
#include "platform/textfile.h"
#include "tests/acoustics/measuredfixture.h"

namespace trevum {
namespace {

using testing::MeasuredProject;
using cplx = std::complex<double>;

// dB and degrees into the SPL data as a load leaves them.
void setSpl(TData& d, double (*mag)(int), double (*phase)(int)) {
  for (int i = 0; i < MAX_POINTS; ++i) {
    d.mag[i] = mag(i);
    d.phase[i] = phase(i);
    d.values[i] = std::polar(std::pow(10.0, 0.05 * d.mag[i]), d.phase[i] * 3.14159265359 / 180);
  }
}

double levelOf(cplx v) { return 20 * std::log10(std::abs(v)); }

TEST(SpeakerSmoothing, HalfWidthFollowsTheChoiceAndStaysInsideTheGrid) {
  MeasuredProject m;
  const double f0 = m.freq()[0], f1 = m.freq()[1];
  ASSERT_NEAR(1 / (f1 / f0 - 1), 144.12, 0.01);
  struct Case {
    int choice;
    double f0, f1;
    int points, n;
  };
  const Case cases[] = {
      {0, f0, f1, 1000, 0},
      {1, f0, f1, 1000, 7},
      {2, f0, f1, 1000, 13},
      {3, f0, f1, 1000, 25},
      {4, f0, f1, 1000, 49},
      {5, f0, f1, 1000, 145},
      {6, f0, f1, 1000, 1},
      {255, f0, f1, 1000, 1},
      // A short grid bounds the window.
      {5, f0, f1, 100, 49},
      {4, f0, f1, 2, 0},
      {6, f0, f1, 1, 0},
      // Equal or falling first frequencies: the widest window, never a division by zero.
      {4, 20, 20, 1000, 499},
      {1, 20, 20, 11, 5},
      {3, 30, 20, 1000, 499},
      {4, 0, 0, 1000, 499},
      // A first frequency of 0 spaces the grid infinitely wide.
      {4, 0, 20, 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TSpeaker::smoothingHalfWidth(c.choice, c.f0, c.f1, c.points), c.n)
        << c.choice << " " << c.f0 << " " << c.f1 << " " << c.points;
}

// A single raised point spreads evenly over the 2n + 1 points of the window.
TEST(SpeakerSmoothing, WindowSpansTwoHalfWidthsAndOnePoint) {
  MeasuredProject m;
  auto d = m.setup();
  TSpeaker& u = *d->speaker[0];
  static const double PEAK = 99;
  setSpl(
      *u.splData, [](int i) { return i == 500 ? PEAK : 0.0; }, [](int) { return 0.0; });
  const struct { int choice, n; } cases[] = {{0, 0}, {1, 7}, {4, 49}, {5, 145}, {9, 1}};
  for (const auto& c : cases) {
    u.splData->splSmoooth = std::uint8_t(c.choice);
    d->relinkUnits();
    const double share = PEAK / (2 * c.n + 1);
    EXPECT_NEAR(levelOf(u.smoothedSpl[500 - c.n]), share, 1e-9) << c.choice;
    EXPECT_NEAR(levelOf(u.smoothedSpl[500 + c.n]), share, 1e-9) << c.choice;
    EXPECT_NEAR(levelOf(u.smoothedSpl[500 - c.n - 1]), 0, 1e-9) << c.choice;
    EXPECT_NEAR(levelOf(u.smoothedSpl[500 + c.n + 1]), 0, 1e-9) << c.choice;
  }
}

// Level and phase linear over log frequency (the phase wrapping through
// ±180° several times) come through unchanged; the ends repeat the last
// smoothed values.
TEST(SpeakerSmoothing, LinearResponseIsUnchangedAwayFromTheEnds) {
  MeasuredProject m;
  auto d = m.setup();
  TSpeaker& u = *d->speaker[0];
  setSpl(
      *u.splData, [](int i) { return 70 + 0.02 * i; }, [](int i) { return std::remainder(10 - 7.0 * i, 360.0); });
  u.splData->splSmoooth = 4;
  d->relinkUnits();
  for (int i = 49; i <= 950; ++i) {
    ASSERT_NEAR(std::abs(u.smoothedSpl[i] - u.splData->values[i]), 0, 1e-9 * std::abs(u.splData->values[i])) << i;
  }
  for (int i = 0; i < 49; ++i) ASSERT_EQ(u.smoothedSpl[i], u.smoothedSpl[49]) << i;
  for (int i = 951; i < 1000; ++i) ASSERT_EQ(u.smoothedSpl[i], u.smoothedSpl[950]) << i;
  // Without smoothing the ends are the data's own.
  u.splData->splSmoooth = 0;
  d->relinkUnits();
  for (int i : {0, 999})
    EXPECT_NEAR(std::abs(u.smoothedSpl[i] - u.splData->values[i]), 0, 1e-12 * std::abs(u.splData->values[i])) << i;
}

TEST(SpeakerSmoothing, DataWithOffAxisSectionsIsCopiedUnsmoothed) {
  MeasuredProject m;
  auto d = m.setup();
  TSpeaker& u = *d->speaker[0];
  setSpl(
      *u.splData, [](int i) { return i % 2 ? 80.0 : 90.0; }, [](int i) { return i % 3 * 50.0; });
  u.splData->hasOffAxis = 1;
  u.splData->splSmoooth = 4;
  d->relinkUnits();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(u.smoothedSpl[i], u.splData->values[i]) << i;
}

TEST(SpeakerRelink, SecondUnitBorrowsTheFirstUnitsDataAsItsSwitchesSay) {
  MeasuredProject m;
  auto d = m.setup();
  TSpeaker& a = *d->speaker[0];
  TSpeaker& b = *d->speaker[1];
  setSpl(
      *a.splData, [](int) { return 90.0; }, [](int) { return 0.0; });
  setSpl(
      *b.splData, [](int) { return 80.0; }, [](int) { return 0.0; });

  // The first unit always uses its own data, whatever its switches.
  for (auto [spl, imp] : {std::pair{1, 1}, {0, 1}, {1, 0}, {0, 0}}) {
    b.splAs1 = spl != 0;
    b.impAs1 = imp != 0;
    d->relinkUnits();
    EXPECT_EQ(a.splSource, &a);
    EXPECT_EQ(a.impSource, &a);
    EXPECT_EQ(b.splSource, spl ? &a : &b);
    EXPECT_EQ(b.impSource, imp ? &a : &b);
    EXPECT_NEAR(levelOf(b.smoothedSpl[300]), spl ? 90 : 80, 1e-9);
    EXPECT_NEAR(levelOf(a.smoothedSpl[300]), 90, 1e-9);
  }
}

TEST(SpeakerRelink, ImportedOffAxisDataOfTheSecondUnit) {
  MeasuredProject m;
  auto d = m.setup();
  TSpeaker& a = *d->speaker[0];
  TSpeaker& b = *d->speaker[1];
  auto read = [](TSpeaker& u, const char* text) {
    auto f = TextFile::memoryReader(text);
    u.offAxis->read(*f, OFFAXIS_TEXT);
  };
  const double angle = 10 * 3.14159265359 / 180;
  auto level = [&](const TSpeaker& u) { return levelOf(u.offAxisAt(1000, angle, 0)); };

  // Nothing loaded anywhere: no effect.
  EXPECT_NEAR(level(b), 0, 1e-12);
  read(a, "F:1000\nH: 10:-6\nV: 10:0\n");
  EXPECT_NEAR(level(a), -6, 1e-6);
  // Without data of its own the second unit takes the first unit's.
  b.splAs1 = 0;
  EXPECT_NEAR(level(b), -6, 1e-6);
  read(b, "F:1000\nH: 10:-2\nV: 10:0\n");
  EXPECT_NEAR(level(b), -2, 1e-6);
  // Borrowing the first unit's SPL data borrows its directivity, even over data of its own.
  b.splAs1 = 1;
  EXPECT_NEAR(level(b), -6, 1e-6);
  // The first unit never borrows.
  a.offAxis->read(*TextFile::memoryReader(""), OFFAXIS_TEXT);
  EXPECT_NEAR(level(a), 0, 1e-12);
}

}  // namespace
}  // namespace trevum
