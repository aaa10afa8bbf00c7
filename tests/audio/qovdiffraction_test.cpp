#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "audio/qovadd.h"
#include "model/fft.h"
#include "tests/audio/qovfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {
using cplx = std::complex<double>;

TFFT& plans() {
  static TFFT fft;
  return fft;
}

struct QovDiffraction : QovTool {
  TAdd add{&settings, nullptr};
  QovDiffraction() { form.fft = &plans(); }

  TAddData& item(bool side) {
    for (int i = 0; i < MAX_POINTS; ++i) settings.clipData[i] = 1;
    add.addItem("");
    TAddData& d = *add.items.back();
    d.baffleModel = 2;
    d.sideMount = side;
    return d;
  }
};
}  // namespace

TEST_F(QovDiffraction, FrontMountedFollowsTheBaffleStep) {
  // The textbook step of a baffle W metres wide lies at 115/W Hz: a radiator
  // on the front tends to half its level well below and ripples about its
  // full level well above (up to the model's top frequency).
  item(false);
  add.computeSum();
  const double step = 115 / add.baffleWidth;
  double sumDb = 0;
  int count = 0;
  for (int i = 0; i < n(); ++i) {
    const double level = 20 * std::log10(std::abs(add.diffFactor[i]));
    if (g(i) <= step / 10) {
      EXPECT_NEAR(std::abs(add.diffFactor[i]), 0.5, 0.005) << g(i);
    }
    if (g(i) >= 4 * step && g(i) <= 12000) {
      EXPECT_NEAR(level, 0, 6) << g(i);  // the edges' ripple
      sumDb += level;
      ++count;
    }
  }
  ASSERT_GT(count, 50);
  EXPECT_NEAR(sumDb / count, 0, 1);
  // The item's response (1 everywhere) carries the factor.
  for (int i = 0; i < n(); ++i) ASSERT_LT(std::abs(add.sum[i] - 1e-32 - add.diffFactor[i]), 1e-12);
}

TEST_F(QovDiffraction, GeometryOfFrontAndSideMounting) {
  // The baffle the model sees: front mounted the front panel, side mounted the
  // left side (width and depth swapped, origin at z) seen from 90°.
  struct Case {
    bool side;
    double W, D, xo, angle;
  };
  for (const Case& c : {Case{false, 0.4, 0.3, 0.2, 0.0}, Case{true, 0.3, 0.4, 0.15, 1.570796326795}}) {
    SCOPED_TRACE(c.side ? "side" : "front");
    while (add.count()) add.removeItem(0);
    TAddData& d = item(c.side);
    d.radius = 0.05;
    add.computeSum();

    TBaffleComponent b(1, nullptr);
    b.W = c.W, b.H = 0.64, b.D = c.D, b.xo = c.xo, b.yo = 0.44;
    TDiffraction model;
    TDiffraction::TState state;
    std::vector<cplx> edge(n());
    model.compute(state, *settings.genSettings, edge.data(), 0.05, 0, 0, 0, 10.0, c.angle, 0, &b);
    for (int i = 0; i < n(); ++i) {
      ASSERT_EQ(add.edge[i], edge[i]) << g(i);
      const double direct = c.side ? pistonSideFactor(g(i), 0.05) : 1.0;
      ASSERT_EQ(add.diffFactor[i], direct + edge[i]) << g(i);
    }
  }
  // Side mounted, the direct part falls off with the piston's radiation at
  // 90°: at 20 kHz a 5 cm piston (ka ≈ 18) leaves only the edge sum.
  int top = n() - 1;
  EXPECT_EQ(pistonSideFactor(g(top), 0.05), 1e-7);
}

TEST_F(QovDiffraction, TheSumComputesOncePerGeometry) {
  TAddData& a = item(false);
  add.computeSum();
  const long cold = settings.diffraction->computations;
  EXPECT_EQ(cold, 1);
  add.computeSum();
  EXPECT_EQ(settings.diffraction->computations, cold);  // cached
  a.x = 0.1;
  add.computeSum();
  EXPECT_EQ(settings.diffraction->computations, cold + 1);
  // Without an owner (a new item) there is no model to apply.
  a.compute(nullptr, 0.1);
  EXPECT_EQ(a.work[0], cplx(1, 0));
}
