// The sections' closed forms: levels and phases the formulas give exactly.
#include <cmath>

#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using ClosedForms = GsFixture;

// Level in decibels from the magnitude; a zero value would give minus infinity, so the callers
// pass only non-zero responses.
double db(cplx h) { return 20 * std::log10(std::abs(h)); }
// Phase in degrees from std::arg, so it lies between -180 and 180.
double deg(cplx h) { return std::arg(h) * 180 / 3.141592653589793; }

TEST_F(ClosedForms, PeakAndNotchAreExactlyKAtFoAndMirrorImages) {
  setType(2);
  block->current().gain.val = 1.5;
  PeakNotch::TCData& d = block->peakNotch().current();
  d.fo.val = 1000;
  d.Q.val = 2.3;
  setGrid({1000, 20, 300, 950, 1200, 8000});
  struct Row {
    double K;
    std::vector<cplx> h;
  } rows[] = {{4.0, {}}, {0.25, {}}, {1.0, {}}};
  // Each row checks that grid point 0, at fo = 1000 Hz, is exactly gain times K, then keeps the
  // whole response divided by the gain 1.5 so the rows compare without it.
  for (Row& r : rows) {
    d.K.val = r.K;
    block->computeResponse();
    EXPECT_NEAR(std::abs(at(0) - 1.5 * r.K), 0, 1e-12) << r.K;
    for (int i = 0; i < 6; ++i) r.h.push_back(at(i) / 1.5);
  }
  for (int i = 0; i < 6; ++i) {
    // K = 4 and K = 0.25 are reciprocals, so their responses mirror each other: level and phase
    // are negated at each point, e.g. +12.04 dB against -12.04 dB at fo.
    EXPECT_NEAR(db(rows[0].h[i]), -db(rows[1].h[i]), 1e-9) << i;
    EXPECT_NEAR(deg(rows[0].h[i]), -deg(rows[1].h[i]), 1e-9) << i;
    EXPECT_NEAR(std::abs(rows[2].h[i] - 1.0), 0, 1e-15) << "K = 1 is flat";
  }
}

TEST_F(ClosedForms, BoostsTendToTheirShelvesAndTakeTheirLimitAtZeroHertz) {
  block->current().gain.val = 2;
  Boost& b = block->boost();
  b.current().f.val = 1000;
  b.current().K.val = 4;
  // A linear grid may start at 0 Hz.
  setGrid({0, 0.01, 1e7});
  struct {
    int type;
    double low, high;
  } cases[] = {{3, 2, 8}, {4, 8, 2}};
  // Type 3 goes from the gain 2 at 0 Hz to gain times K = 8 far above f; type 4 goes the other
  // way.
  for (auto c : cases) {
    setType(c.type);
    block->computeResponse();
    // At exactly 0 Hz the value must equal the limit with zero imaginary part, and the derived
    // level and phase must stay finite.
    EXPECT_EQ(at(0), cplx(c.low, 0)) << c.type;
    EXPECT_NEAR(std::abs(at(1) - c.low), 0, 1e-3) << c.type;
    EXPECT_NEAR(std::abs(at(2) - c.high), 0, 1e-3) << c.type;
    EXPECT_TRUE(std::isfinite(block->magDb[0]) && std::isfinite(block->phaseDeg[0]));
  }
  // K = 1 makes both shelves flat at the gain 2.
  b.current().K.val = 1;
  for (int t : {3, 4}) {
    setType(t);
    block->computeResponse();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(at(i) - 2.0), 0, 1e-15) << "K = 1 is flat";
  }
}

TEST_F(ClosedForms, EqualiserAndAllpassLevels) {
  setGrid({1, 30, 1000, 1e6});
  block->current().gain.val = 0.5;
  setType(5);
  HpLpEQ::TCData& e = block->hpLpEQ().current();
  e.fo.val = 40;
  e.fp.val = 20;
  block->computeResponse();
  // 12.0412 dB is 20 log10 4, the factor the level tends to below both corners once the gain 0.5
  // is divided out.
  EXPECT_NEAR(db(at(0) / 0.5), 12.0412, 1e-3) << "gain times 4 far below";
  EXPECT_NEAR(std::abs(at(3) - 0.5), 0, 1e-4);
  // Equal corners and equal Qs make the numerator and denominator cancel.
  e.fp.val = 40;
  e.Qp.val = e.Qo.val = 1.3;
  block->computeResponse();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(at(i) - 0.5), 0, 1e-15) << "the same corner is flat";

  setType(6);
  block->allpass1().current().f.val = 1000;
  block->computeResponse();
  // The allpass keeps the gain 0.5 as its level everywhere, and its phase at f = 1000 Hz (grid
  // point 2) is -90 degrees.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(at(i)), 0.5, 1e-15);
  EXPECT_NEAR(deg(at(2)), -90, 1e-12);
}

TEST_F(ClosedForms, LowAndHighPassCorners) {
  setGrid({1000, 1e-3, 1e8});
  setType(0);
  LpHp::TCData& d = block->lpHp().current();
  d.N = 2;
  block->computeResponse();
  // The first grid point, 1000 Hz, is the corner: an order-2 low pass is about 3 dB down there.
  EXPECT_NEAR(db(at(0)), -3.01, 0.01);
  d.N = 1;
  for (int t : {0, 1}) {
    setType(t);
    block->computeResponse();
    // -3.0103 dB is 20 log10(1/sqrt 2); the low pass lags 45 degrees and the high pass leads 45,
    // and each is flat in its own pass band (1e-3 Hz for type 0, 1e8 Hz for type 1).
    EXPECT_NEAR(db(at(0)), -3.0103, 1e-3);
    EXPECT_NEAR(deg(at(0)), t == 0 ? -45 : 45, 1e-9);
    EXPECT_NEAR(std::abs(at(t == 0 ? 1 : 2) - 1.0), 0, 1e-5);
  }
}

}  // namespace
}  // namespace trevum::testing
