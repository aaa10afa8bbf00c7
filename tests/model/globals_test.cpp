#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/globals.h"
#include "platform/random.h"

namespace trevum {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Every test here may change the grid globals; they go back to their defaults.
class GlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string drop;
    takePendingMessage(drop);
  }
  void TearDown() override {
    setNumPoints(1000);
    setPointStep(1);
    setSpeedOfSound(344.0);
    std::string drop;
    takePendingMessage(drop);
  }
};

TEST_F(GlobalsTest, PendingMessageIsTakenOnceAndCutTo99Characters) {
  std::string out = "untouched";
  EXPECT_FALSE(takePendingMessage(out));
  EXPECT_EQ(out, "untouched");

  setPendingMessage("first");
  setPendingMessage("Vb reached upper limit");  // replaces the first
  ASSERT_TRUE(takePendingMessage(out));
  EXPECT_EQ(out, "Vb reached upper limit");
  out = "kept";
  EXPECT_FALSE(takePendingMessage(out));
  EXPECT_EQ(out, "kept");

  setPendingMessage(std::string(250, 'x'));
  ASSERT_TRUE(takePendingMessage(out));
  EXPECT_EQ(out, std::string(99, 'x'));
}

TEST_F(GlobalsTest, SetModifiedRaisesTheCurrentTarget) {
  bool a = false, b = false;
  setModifiedTarget(&a);
  setModified();
  EXPECT_TRUE(a);
  setModifiedTarget(&b);
  setModified();
  EXPECT_TRUE(b);
  a = false;
  setModifiedTarget(nullptr);  // back to the private flag
  setModified();
  EXPECT_FALSE(a);
}

TEST_F(GlobalsTest, MinMaxReturnTheSecondArgumentOnTiesAndTestTheFirst) {
  // +0 and -0 compare equal but are told apart by their sign, which shows
  // which argument came back.
  EXPECT_TRUE(std::signbit(minOf(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(minOf(-0.0, 0.0)));
  EXPECT_TRUE(std::signbit(maxOf(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(maxOf(-0.0, 0.0)));

  struct Row {
    double a, b, min, max;
  } rows[] = {
      {2, 2, 2, 2}, {1, 3, 1, 3}, {3, 1, 1, 3}, {-1, -5, -5, -1}, {1e300, -1e300, -1e300, 1e300},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(minOf(r.a, r.b), r.min) << r.a << " " << r.b;
    EXPECT_EQ(maxOf(r.a, r.b), r.max) << r.a << " " << r.b;
  }
  EXPECT_TRUE(std::isnan(minOf(NaN, 1)));
  EXPECT_EQ(maxOf(NaN, 1), 1);
  EXPECT_EQ(minOf(1, NaN), 1);
  EXPECT_TRUE(std::isnan(maxOf(1, NaN)));
}

// Units in the last place between a and the reference b (0 when both are NaN or equal).
double ulpsApart(double a, double b) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return 0;
  if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b)) return 1e300;
  const double ulp = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
  return std::fabs(a - b) / ulp;
}

TEST_F(GlobalsTest, QuickAtan2AndLog10StayWithinTwoUlpOfTheRuntime) {
  const double inf = std::numeric_limits<double>::infinity();
  // Every octant and its edges, the axes, signed zeros, the table's eighths,
  // tiny and huge operands, infinities and NaN.
  const double pairs[][2] = {{1, 1},      {1, -1},    {-1, -1},   {-1, 1},       {0.125, 1},    {0.0625, 1},
                             {0.0624, 1}, {0.9375, 1}, {1, 0.9375}, {3, 4},        {-4, 3},       {1e-300, 1},
                             {1e-10, -1}, {-1e-10, -1}, {1e300, 1e-300}, {0, 1},   {-0.0, 1},     {0, -1},
                             {-0.0, -1},  {1, 0},     {-1, -0.0}, {0, 0},        {-0.0, -0.0},  {inf, 1},
                             {1, -inf},   {inf, inf}, {NaN, 1},   {1, NaN},      {5e-324, 3},   {2.5, 1e-310}};
  for (const auto& p : pairs) EXPECT_LE(ulpsApart(quickAtan2(p[0], p[1]), std::atan2(p[0], p[1])), 2) << p[0] << " " << p[1];
  EXPECT_TRUE(std::signbit(quickAtan2(-0.0, 1)));
  TRandom15 r(7);
  auto unit = [&] { return (r.next() - 16383.5) / 16384.0; };
  auto draw = [&] { return unit() * std::pow(10.0, (r.next() % 41) - 20); };
  double worst = 0;
  for (int k = 0; k < 200000; ++k) {
    const double y = draw(), x = draw();
    worst = std::max(worst, ulpsApart(quickAtan2(y, x), std::atan2(y, x)));
    // Phases near 0 keep their relative accuracy.
    worst = std::max(worst, ulpsApart(quickAtan2(y * 1e-9, std::fabs(x)), std::atan2(y * 1e-9, std::fabs(x))));
  }
  EXPECT_LE(worst, 2);

  const double values[] = {1, 10, 1000, 0.1, 1 + 1e-15, 1 - 1e-16, 2, 1e-32, 1e-300, 5e-324, 1e300, 0, -0.0, -1, inf,
                           NaN};
  for (double v : values) EXPECT_LE(ulpsApart(quickLog10(v), std::log10(v)), 2) << v;
  worst = 0;
  for (int k = 0; k < 200000; ++k) {
    const double v = std::fabs(draw()) + 1e-30;
    worst = std::max(worst, ulpsApart(quickLog10(v), std::log10(v)));
    const double near1 = 1 + unit() * 1e-12;
    worst = std::max(worst, ulpsApart(quickLog10(near1), std::log10(near1)));
  }
  EXPECT_LE(worst, 2);
}

TEST_F(GlobalsTest, SquareAndComplexProduct) {
  EXPECT_EQ(sqr(-3.5), 12.25);
  // (1 + 2j)(3 + 4j) = -5 + 10j; (0 + 1j)(0 + 1j) = -1
  std::complex<double> p = complexMultiply(1, 2, 3, 4);
  EXPECT_EQ(p.real(), -5);
  EXPECT_EQ(p.imag(), 10);
  p = complexMultiply(0, 1, 0, 1);
  EXPECT_EQ(p.real(), -1);
  EXPECT_EQ(p.imag(), 0);
}

TEST_F(GlobalsTest, ValueStepsFollowTheDecadeCutTowardZero) {
  struct Row {
    double v, small, large;
  } rows[] = {
      {0, 1e-35, 1e-34},      {1e-33, 1e-35, 1e-34}, {0.5, 0.001, 0.01},  {-0.5, 0.001, 0.01},
      {0.05, 1e-4, 1e-3},     {0.1, 1e-3, 1e-2},     {1, 0.01, 0.1},      {5, 0.01, 0.1},
      {50, 0.1, 1},           {-50, 0.1, 1},         {999, 1, 10},       {1000, 10, 100},
  };
  for (const Row& r : rows) {
    double s = -1, l = -1;
    valueSteps(r.v, s, l);
    EXPECT_NEAR(s, r.small, r.small * 1e-12) << "v=" << r.v;
    EXPECT_NEAR(l, r.large, r.large * 1e-12) << "v=" << r.v;
  }
}

TEST_F(GlobalsTest, RightCharsKeepsTheTailWithinItsBuffer) {
  struct Row {
    const char* text;
    int n;
    const char* want;
  } rows[] = {
      {"abcdef", 3, "def"}, {"abc", 3, "abc"}, {"abc", 5, "abc"}, {"abc", 0, ""}, {"abc", -4, ""}, {"", 2, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(rightChars(r.text, r.n), r.want) << r.text << " " << r.n;

  std::string longText;
  for (int i = 0; i < 1000; ++i) longText += char('a' + i % 26);
  EXPECT_EQ(rightChars(longText, 10), longText.substr(990));
  EXPECT_EQ(rightChars(longText, 299), longText.substr(701));
  // More than the buffer holds: the last 299 characters.
  EXPECT_EQ(rightChars(longText, 500), longText.substr(701));
  EXPECT_EQ(rightChars(longText, 100000), longText.substr(701));
}

TEST_F(GlobalsTest, RandomCurveColorDrawsBlueThenGreenThenRed) {
  // The generator's own recurrence, independent of the platform code.
  std::uint32_t x = 12345;
  auto draw = [&x] {
    x = x * 214013u + 2531011u;
    return int((x >> 16) & 0x7fff);
  };
  seedRandom(12345);
  for (int round = 0; round < 4; ++round) {
    int b = 16 * (draw() % 16), g = 16 * (draw() % 16), r = 16 * (draw() % 16);
    TColor c = randomCurveColor();
    EXPECT_EQ(colorB(c), b);
    EXPECT_EQ(colorG(c), g);
    EXPECT_EQ(colorR(c), r);
    EXPECT_EQ(c >> 24, 0u);
  }
}

// ---- group delay ----------------------------------------------------------

double wrap180(double p) {
  p = std::fmod(p, 360.0);
  if (p > 180) p -= 360;
  if (p < -180) p += 360;
  return p;
}

TEST_F(GlobalsTest, GroupDelayUnwrapsStepsBeyond100Degrees) {
  // Three points, one inner point: d = phase[2] - phase[0], Δf = 2 Hz. The two
  // corrections run one after the other, so a step of 100..260° is taken back
  // by the second and stays as it was.
  struct Row {
    double p0, p2, d;
  } rows[] = {
      {170, -170, 20},  {-170, 170, -20}, {179, -179, 2},  {10, 30, 20},
      {0, 100, 100},    {0, 101, 101},    {0, 259, 259},   {0, 260, -100},  {-180, 180, 0},
      {0, -100, -100},  {0, -101, 259},   {0, -260, 100},  {100, -170, 90},
  };
  setNumPoints(3);
  setPointStep(1);
  const double f[3] = {100, 101, 102};
  for (const Row& r : rows) {
    const double phase[3] = {r.p0, 55.0, r.p2};
    double out[3] = {NaN, NaN, NaN};
    groupDelayFromPhase(f, phase, out);
    const double want = -1000.0 * r.d / (360.0 * 2.0);
    EXPECT_NEAR(out[1], want, 1e-12) << r.p0 << " -> " << r.p2;
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[2], out[1]);
  }
}

// A pure delay of tau seconds on a 20 Hz .. 20 kHz log grid, phase wrapped to ±180.
struct DelayGrid {
  std::vector<double> f, phase, out;
  explicit DelayGrid(double tau) : f(MAX_POINTS), phase(MAX_POINTS), out(MAX_POINTS, NaN) {
    for (int i = 0; i < MAX_POINTS; ++i) {
      f[i] = 20.0 * std::pow(10.0, 3.0 * i / (MAX_POINTS - 1));
      phase[i] = wrap180(-360.0 * f[i] * tau);
    }
  }
};

TEST_F(GlobalsTest, GroupDelayOfAPureDelayIsThatDelay) {
  // 0.5 ms turns the phase by at most about 50° between neighbours of a
  // point, so every step is tracked, across the wraps too.
  DelayGrid g(0.5e-3);
  groupDelayFromPhase(g.f.data(), g.phase.data(), g.out.data());
  for (int i = 0; i < MAX_POINTS; ++i) EXPECT_NEAR(g.out[i], 0.5, 1e-6) << "i=" << i;
}

TEST_F(GlobalsTest, GroupDelayTracksALongDelayWhileTheStepsStayBelow100Degrees) {
  // 3 ms turns the phase by more than 100° between neighbours at the top of
  // the grid; the unwrap rule cannot follow there, but below it the delay comes out.
  const double tau = 3e-3;
  DelayGrid g(tau);
  groupDelayFromPhase(g.f.data(), g.phase.data(), g.out.data());
  int checked = 0;
  for (int i = 1; i < MAX_POINTS - 1; ++i) {
    double step = 360.0 * tau * (g.f[i + 1] - g.f[i - 1]);
    if (step < 90) {
      EXPECT_NEAR(g.out[i], 3.0, 1e-6) << "i=" << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
}

TEST_F(GlobalsTest, GroupDelayWithAStrideFixesTheLastVisitedIndex) {
  struct Row {
    int n, s;
  } rows[] = {{1000, 5}, {998, 5}, {996, 5}, {11, 5}, {10, 1}, {13, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "numPoints=" << r.n << " pointStep=" << r.s);
    setNumPoints(r.n);
    setPointStep(r.s);
    DelayGrid g(0.1e-3);  // steps below 100° even across ten grid points
    groupDelayFromPhase(g.f.data(), g.phase.data(), g.out.data());
    const int last = ((r.n - 1) / r.s) * r.s;  // the last index the stride visits
    for (int i = 0; i < MAX_POINTS; ++i) {
      if (i % r.s == 0 && i <= last) EXPECT_NEAR(g.out[i], 0.1, 1e-6) << "i=" << i;
      else EXPECT_TRUE(std::isnan(g.out[i])) << "i=" << i << " is not on the stride but was written";
    }
    EXPECT_EQ(g.out[0], g.out[r.s]);
    EXPECT_EQ(g.out[last], g.out[last - r.s]);
  }
}

TEST_F(GlobalsTest, GroupDelayWithTooFewPointsLeavesTheOutputAlone) {
  setNumPoints(10);
  setPointStep(5);
  DelayGrid g(0.25e-3);
  groupDelayFromPhase(g.f.data(), g.phase.data(), g.out.data());
  for (double v : g.out) EXPECT_TRUE(std::isnan(v));
}

// ---- directivity ----------------------------------------------------------

TEST_F(GlobalsTest, PistonLawFollowsTheBesselFunction) {
  // Broadside (90°): x = 2π·f·r/c; the law is |2·J1(x)/x| within the fit's error.
  const double radius = 0.1;
  for (double c : {344.0, 331.0}) {
    setSpeedOfSound(c);
    double worst = 0;
    for (double x = 0.1001; x < 9.9999; x += 0.001) {
      const double f = x * c / (6.28318530718 * radius);
      const double ref = std::fabs(2.0 * std::cyl_bessel_j(1.0, x) / x);
      worst = std::max(worst, std::fabs(pistonDirectivity(f, radius, 1.5707963267948966, 0.2) - ref));
    }
    EXPECT_LE(worst, 0.007) << "c=" << c;
  }
}

TEST_F(GlobalsTest, PistonLawLimitsFoldingAndRearAttenuation) {
  setSpeedOfSound(344.0);
  const double halfPi = 1.5707963267948966, pi = 3.14159265358979;
  // Below x = 0.1 the factor is h; at and beyond x = 10 it is 0.0001·h.
  EXPECT_EQ(pistonDirectivity(20, 0.1, 0, 0.2), 1.0);
  EXPECT_EQ(pistonDirectivity(20000, 0.1, 0, 0.2), 1.0);
  EXPECT_EQ(pistonDirectivity(10.001 * 344 / (6.28318530718 * 0.1), 0.1, halfPi, 0.2), 1e-4);
  EXPECT_EQ(pistonDirectivity(20000, 0.1, halfPi, 0.2), 1e-4);

  // At 180° only the rear factor remains: h = 1 - (π - π/2)·f·0.2·0.001.
  const double h1k = 1.0 - (3.14159265359 - 1.570796326795) * 1000 * 0.2 * 0.001;
  EXPECT_NEAR(pistonDirectivity(1000, 0.1, pi, 0.2), h1k, 1e-9);
  EXPECT_NEAR(pistonDirectivity(1000, 0.1, -pi, 0.2), h1k, 1e-9);
  // The rear attenuation stops at 0.99.
  EXPECT_NEAR(pistonDirectivity(10000, 0.1, pi, 0.2), 0.01, 1e-9);

  // Angles beyond 180° fold back; the sign of the angle does not matter.
  for (double a : {0.3, 1.2, 2.0, 2.9}) {
    const double v = pistonDirectivity(1500, 0.08, a, 0.2);
    EXPECT_NEAR(pistonDirectivity(1500, 0.08, -a, 0.2), v, 1e-12) << a;
    EXPECT_NEAR(pistonDirectivity(1500, 0.08, 6.28318530718 - a, 0.2), v, 1e-9) << a;
  }

  // x scales with f/c, c being the current speed of sound.
  const double at344 = pistonDirectivity(1000, 0.1, halfPi, 0.2);
  setSpeedOfSound(344.0 * 2);
  EXPECT_NEAR(pistonDirectivity(2000, 0.1, halfPi, 0.2), at344, 1e-12);
}

TEST_F(GlobalsTest, LineSourceLawUsesFixed344AndDoesNotFold) {
  const double halfPi = 1.5707963267948966;
  EXPECT_EQ(lineSourceDirectivity(5000, 0.5, 0, 0.2), 1.0);
  // x = π: the first zero of sin(x)/x.
  EXPECT_NEAR(lineSourceDirectivity(1720, 0.1, halfPi, 0.2), 0.0, 1e-11);
  // x = π/2: 2/π.
  EXPECT_NEAR(lineSourceDirectivity(860, 0.1, halfPi, 0.2), 2.0 / 3.14159265359, 1e-11);
  // The global speed of sound does not enter.
  setSpeedOfSound(300);
  EXPECT_NEAR(lineSourceDirectivity(860, 0.1, halfPi, 0.2), 2.0 / 3.14159265359, 1e-11);

  // 270° is used as it is: rear attenuation of (3π/2 - π/2)·f·0.2·0.001, and
  // sin(x)/x of x = -2π·f·w/344.
  const double g = 3 * halfPi, f = 100, w = 0.01;
  const double h = 1.0 - (g - 1.570796326795) * f * 0.2 * 0.001;
  const double x = -6.28318530718 * f * w / 344.0;
  EXPECT_NEAR(lineSourceDirectivity(f, w, g, 0.2), h * std::sin(x) / x, 1e-9);
  EXPECT_LT(lineSourceDirectivity(f, w, g, 0.2), 0.95);
}

}  // namespace
}  // namespace trevum
