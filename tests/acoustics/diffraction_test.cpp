/*
 * Tests the diffraction model's per-unit cache and its output. Each test builds a frequency grid
 * on the project and calls compute through run() with the fixture's baffle and a cache state. It
 * then checks key-angle rounding, cache hits counted by model.computations, which entry is
 * replaced, clamping of the source position, held values above the top bin, finite output for
 * degenerate baffles, and the baffle step. Every test shares one TFFT plan set, and a GlobalsGuard
 * wraps each one. run() always writes into the same out buffer, so a test that compares two runs
 * copies the first result before making the second call.
 */
#include "acoustics/diffraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "acoustics/baffle.h"
#include "model/fft.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::TestProject;

// The expected angles in the rounding table use the same constant, so the tests compare multiples
// of one value of DEG.
constexpr double DEG = 3.14159265359 / 180;

// A function-local static: the plans are built on first use and then shared by every test in this
// file.
TFFT& plans() {
  static TFFT fft;
  return fft;
}

// One unit's cache on a project grid, with the main window's plans.
struct DiffractionTest : ::testing::Test {
  testing::GlobalsGuard globals;
  TestProject<> tp;
  TBaffleComponent baffle{1, nullptr};
  TDiffraction model;
  TDiffraction::TState state;
  // run() hands out.data() to compute, so each call overwrites this buffer; only the first
  // points() entries are meaningful.
  std::vector<cplx> out = std::vector<cplx>(MAX_POINTS);

  // The plans are attached to the main form before the grid is built: 200 points from 20 Hz to 20
  // kHz.
  void SetUp() override {
    tp.mf.fft = &plans();
    grid(20, 20000, 200);
  }
  // Tests call this again partway through to change the grid; the grid is part of the cache key,
  // so a changed grid forces a recompute.
  void grid(double lo, double hi, int n) {
    TGenSettings::RangeSettings& r = *tp.settings().currentRange;
    r.fStep = 0;
    r.fLowW = lo;
    r.fHighW = hi;
    r.nPoint = n;
    tp.settings().buildFrequencyGrid();
  }
  int points() const { return tp.p->settings->currentRange->nPoint; }
  // A test can pass its own state so that a second call with a different position is computed, not
  // served from the fixture's cache.
  const std::vector<cplx>& run(double aH = 0, double aV = 0, double x = 0, double y = 0, TDiffraction::TState* s = nullptr) {
    model.compute(s ? *s : state, tp.settings(), out.data(), 0.05, x, y, 0, 10, aH, aV, &baffle);
    return out;
  }
  // Both the real and the imaginary part of each grid point must be finite; entries beyond
  // points() are not looked at.
  bool allFinite() const {
    for (int i = 0; i < points(); ++i)
      if (!std::isfinite(out[std::size_t(i)].real()) || !std::isfinite(out[std::size_t(i)].imag())) return false;
    return true;
  }
};

// Worked cases from the table: 0.9° rounds to 0°, 1° to 2°, 29° to 30°, 31° and 33° both to 32°,
// 149° to 148°, 179° to 180°; the sign is kept, so -31° goes to -32°.
TEST_F(DiffractionTest, KeyAnglesRoundByTwoDegreesNearTheAxesAndByFourElsewhere) {
  const std::pair<double, double> cases[] = {{0, 0},   {0.9, 0},     {1, 2},       {29, 30},   {31, 32},
                                             {33, 32}, {-31, -32},   {149, 148},   {150, 150}, {179, 180},
                                             {-89, -88}, {91, 92}};
  for (auto [deg, want] : cases)
    EXPECT_NEAR(TDiffraction::roundKeyAngle(deg * DEG), want * DEG, 1e-12) << deg;
  // Directions that round together share one entry; 29° and 31° do not.
  run(31 * DEG);
  // 33° rounds to the same 32° key as 31°, so this call is a hit.
  run(33 * DEG);
  EXPECT_EQ(model.computations, 1);
  run(29 * DEG);
  EXPECT_EQ(model.computations, 2);
}

// Covers all four on/off pairs of diffraction and near boundary. With diffraction on, the first
// point has magnitude 0.5. The output is exactly -0.5 at every point only when both are off.
TEST_F(DiffractionTest, NormalisationAndTheNeutralTerm) {
  struct Case {
    bool diffract, near;
  };
  for (Case c : {Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.diffract) + std::to_string(c.near));
    baffle.enableDiffract = c.diffract;
    baffle.enableNearBoundary = c.near;
    run(10 * DEG, 5 * DEG);
    ASSERT_TRUE(allFinite());
    if (c.diffract) {
      EXPECT_NEAR(std::abs(out[0]), 0.5, 1e-12);
    }
    bool neutral = true;
    // The comparison is exact, so a neutral result must be exactly -0.5+0j at every grid point.
    for (int i = 0; i < points(); ++i) neutral = neutral && out[std::size_t(i)] == cplx(-0.5, 0);
    EXPECT_EQ(neutral, !c.diffract && !c.near);
  }
}

// After the first call, the value poked into the time buffer must survive the second, identical
// call, which shows that a hit does no FFT work.
TEST_F(DiffractionTest, CachedCallLeavesTheWorkBuffersAlone) {
  const std::vector<cplx> first = run(20 * DEG, -10 * DEG, 0.05, -0.1);
  EXPECT_EQ(model.computations, 1);
  model.time()[5] = 1234.5;
  run(20 * DEG, -10 * DEG, 0.05, -0.1);
  EXPECT_EQ(model.computations, 1);
  EXPECT_EQ(model.time()[5], cplx(1234.5));
  EXPECT_EQ(out, first);
}

// The changes build on one another, applied to the same baffle. After each change the first run
// must compute and the second must hit. Near boundary is switched on before the loop starts.
TEST_F(DiffractionTest, AnyBaffleValueChangeRecomputes) {
  baffle.enableNearBoundary = true;
  const std::function<void(TBaffleComponent&)> changes[] = {
      [](auto& b) { b.W += 0.01; },         [](auto& b) { b.H += 0.01; },
      [](auto& b) { b.D += 0.01; },         [](auto& b) { b.xo += 0.01; },
      [](auto& b) { b.yo += 0.01; },        [](auto& b) { b.posX += 0.01; },
      [](auto& b) { b.posY += 0.01; },      [](auto& b) { b.posZ += 0.01; },
      [](auto& b) { b.obsY += 0.01; },      [](auto& b) { b.obsPhiX += 1; },
      [](auto& b) { b.nearBoundaryFc += 1; }, [](auto& b) { b.reflCoeff -= 0.01; },
      [](auto& b) { b.enableDiffract = !b.enableDiffract; },
      [](auto& b) { b.enableNearBoundary = !b.enableNearBoundary; },
  };
  run();
  long n = model.computations;
  for (std::size_t k = 0; k < std::size(changes); ++k) {
    changes[k](baffle);
    run();
    EXPECT_EQ(model.computations, ++n) << "change " << k;
    run();
    EXPECT_EQ(model.computations, n) << "change " << k;
  }
  // The unit's geometry and the grid are part of the key too.
  run(0, 0, 0.01);
  EXPECT_EQ(model.computations, ++n);
  // The direction, geometry and range stay the same and only the point count moves from 200 to
  // 199, yet the call still recomputes.
  grid(20, 20000, 199);
  run(0, 0, 0.01);
  EXPECT_EQ(model.computations, ++n);
}

// The directions form 3 vertical steps by 29 horizontal steps, 2° apart, so there are 87
// candidates. Filling CACHE_SIZE+1 of them replaces dirs[0]. Rerunning dirs[CACHE_SIZE] and
// dirs[1] gives hits. dirs[0] then has to be computed again.
TEST_F(DiffractionTest, MoreDirectionsThanEntriesReplaceTheOneUsedLongestAgo) {
  std::vector<std::pair<double, double>> dirs;
  for (int v = 0; v < 3; ++v)
    for (int h = -14; h <= 14; ++h) dirs.push_back({2 * h * DEG, 2 * v * DEG});
  ASSERT_GT(dirs.size(), std::size_t(TDiffraction::CACHE_SIZE));
  for (std::size_t k = 0; k <= std::size_t(TDiffraction::CACHE_SIZE); ++k) run(dirs[k].first, dirs[k].second);
  EXPECT_EQ(model.computations, TDiffraction::CACHE_SIZE + 1);
  run(dirs[TDiffraction::CACHE_SIZE].first, dirs[TDiffraction::CACHE_SIZE].second);
  run(dirs[1].first, dirs[1].second);
  EXPECT_EQ(model.computations, TDiffraction::CACHE_SIZE + 1);
  run(dirs[0].first, dirs[0].second);
  EXPECT_EQ(model.computations, TDiffraction::CACHE_SIZE + 2);
}

// A 5 m offset lies outside the baffle. It must match, within 1e-12, a source 1 mm inside the edge
// at W - xo. The second result is computed in a separate state, so it cannot be a hit on the
// first.
TEST_F(DiffractionTest, SourceOutsideTheBaffleSitsJustInsideTheNearestEdge) {
  TDiffraction::TState other;
  const std::vector<cplx> outside = run(0, 0, 5.0, 0);
  const std::vector<cplx> atEdge = run(0, 0, baffle.W - baffle.xo - 0.001, 0, &other);
  for (int i = 0; i < points(); ++i) EXPECT_LT(std::abs(outside[std::size_t(i)] - atEdge[std::size_t(i)]), 1e-12) << i;
}

// On a grid from 1 kHz to 20 kHz, every point after the first one at or above 12 kHz must equal
// that point's value exactly.
TEST_F(DiffractionTest, PointsAboveTheTopBinHoldTheLastValue) {
  grid(1000, 20000, 100);
  run(15 * DEG);
  ASSERT_TRUE(allFinite());
  const double* f = tp.settings().freq;
  int first = 0;
  while (f[first] < 12000) ++first;
  for (int i = first + 1; i < points(); ++i) EXPECT_EQ(out[std::size_t(i)], out[std::size_t(first)]) << f[i];
  // A grid that starts above the top reads nothing before the spectrum and holds one value.
  TDiffraction::TState other;
  // All ten points of a grid that starts at 13 kHz must equal the first point.
  grid(13000, 20000, 10);
  run(15 * DEG, 0, 0, 0, &other);
  ASSERT_TRUE(allFinite());
  for (int i = 1; i < points(); ++i) EXPECT_EQ(out[std::size_t(i)], out[0]);
}

// Each bad value is written into every geometry field of a fresh baffle, and a fresh state is
// used. The output must stay finite for zero, negative, huge, NaN and infinite sizes.
TEST_F(DiffractionTest, DegenerateBafflesStayFiniteAndShort) {
  baffle.enableNearBoundary = true;
  const double bad[] = {0, -1, 1e9, NAN, INFINITY};
  for (double v : bad) {
    SCOPED_TRACE(v);
    TBaffleComponent b{1, nullptr};
    b.enableNearBoundary = true;
    b.W = b.H = b.D = b.xo = b.yo = v;
    b.posX = b.posY = b.posZ = b.obsY = v;
    TDiffraction::TState s;
    model.compute(s, tp.settings(), out.data(), 0.05, 0, 0, 0, 10, 0, 0, &b);
    EXPECT_TRUE(allFinite());
  }
  // The default baffle's usedW is checked separately: 0.5.
  EXPECT_EQ(TBaffleComponent(1, nullptr).usedW(), 0.5);
}

// The baffle step of a unit centred on a 30 × 50 cm front: the factor
// 2·(1 + H) of the radiation component starts at 0 dB and averages +6 dB
// well above the step (2 to 10 kHz), within the ripple of the edge sources.
TEST_F(DiffractionTest, CentredUnitShowsTheBaffleStep) {
  baffle.W = 0.3;
  baffle.H = 0.5;
  baffle.D = 0.3;
  baffle.xo = 0.15;
  baffle.yo = 0.25;
  grid(20, 10000, 200);
  run();
  // 2·(1 + H): the neutral term -0.5 gives 1, that is 0 dB, and a term of 0 gives 2, that is about
  // 6.02 dB.
  auto dB = [&](int i) { return 20 * std::log10(std::abs(2.0 * (1.0 + out[std::size_t(i)]))); };
  // At the first point (20 Hz) the step has not started: 0 dB within 0.05.
  EXPECT_NEAR(dB(0), 0, 0.05);
  double sum = 0;
  int n = 0;
  for (int i = 0; i < points(); ++i)
    if (tp.settings().freq[i] >= 2000) {
      sum += dB(i);
      ++n;
    }
  // The mean is taken over every point from 2 kHz to 10 kHz and must be 6 ± 1 dB.
  EXPECT_NEAR(sum / n, 6.0, 1.0);
}

}  // namespace
}  // namespace trevum
