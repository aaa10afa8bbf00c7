// The cookbook stages at the points where their closed forms are known.
#include "model/cookbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "model/globals.h"

using namespace trevum;
using cplx = std::complex<double>;

namespace {

const cplx DC(1, 0), NYQUIST(-1, 0);  // z⁻¹ at 0 Hz and at half the rate

TEST(Cookbook, StagesAtTheirKnownPoints) {
  const double w0 = 0.3, A = std::pow(10.0, 6.0 / 40);
  const TStageTrig t = stageTrig(w0, false);
  const double alpha = t.s / (2 * 0.8);
  const cplx zw = std::polar(1.0, -w0);
  struct Case {
    TBiquad b;
    cplx zInv;
    double magnitude;
  } cases[] = {
      {cookbookLowPass(t.c, alpha), DC, 1},
      {cookbookLowPass(t.c, alpha), NYQUIST, 0},
      {cookbookLowPass(t.c, alpha), zw, 0.8},  // |H(w0)| = Q
      {cookbookHighPass(t.c, alpha), NYQUIST, 1},
      {cookbookHighPass(t.c, alpha), DC, 0},
      {cookbookHighPass(t.c, alpha), zw, 0.8},
      {cookbookPeaking(t.c, alpha, A), zw, A * A},
      {cookbookPeaking(t.c, alpha, A), DC, 1},
      {cookbookLowShelf(t.s, t.c, A, shelfBeta(A, 1)), DC, A * A},
      {cookbookLowShelf(t.s, t.c, A, shelfBeta(A, 1)), NYQUIST, 1},
      {cookbookHighShelf(t.s, t.c, A, shelfBeta(A, 0.5)), NYQUIST, A * A},
      {cookbookHighShelf(t.s, t.c, A, shelfBeta(A, 0.5)), DC, 1},
      {firstOrderLowPass(1 / std::tan(w0 / 2)), DC, 1},
      {firstOrderLowPass(1 / std::tan(w0 / 2)), zw, std::sqrt(0.5)},
      {firstOrderHighPass(1 / std::tan(w0 / 2)), NYQUIST, 1},
      {firstOrderHighPass(1 / std::tan(w0 / 2)), zw, std::sqrt(0.5)},
      {cookbookAllpass(t.c, alpha), zw, 1},
      {cookbookAllpass(t.c, alpha), NYQUIST, 1},
      {firstOrderAllpass(1 / std::tan(w0 / 2)), zw, 1},
      {TBiquad{}, zw, 1},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_NEAR(std::abs(cases[k].b.at(cases[k].zInv)), cases[k].magnitude, 1e-12) << k;
  // The allpasses turn half a cycle at w0 and a quarter there.
  EXPECT_NEAR(std::abs(std::arg(cookbookAllpass(t.c, alpha).at(zw))), M_PI, 1e-12);
  EXPECT_NEAR(std::arg(firstOrderAllpass(1 / std::tan(w0 / 2)).at(zw)), -M_PI / 2, 1e-12);
  // A steep slope at a large gain floors the root at 0 instead of NaN.
  EXPECT_EQ(shelfBeta(std::pow(10.0, 24.0 / 40), 2), 0);
  // Single precision where a device rounds.
  EXPECT_EQ(stageTrig(w0, true).c, double(float(std::cos(w0))));
}

TEST(Cookbook, StagesEvaluatedOnTheVisitedGridPoints) {
  const int points = getNumPoints(), step = getPointStep();
  std::vector<cplx> jw(MAX_POINTS), h(MAX_POINTS, cplx(7, 0));
  for (int i = 0; i < 6; ++i) jw[i] = {0, 2 * M_PI * 1000 * i};
  setNumPoints(6);
  setPointStep(2);
  const double fs = 8000;
  const TStageTrig t = stageTrig(2 * M_PI * 1000 / fs, false);
  const TBiquad stages[] = {cookbookLowPass(t.c, t.s / 1.4), firstOrderHighPass(1 / std::tan(M_PI * 500 / fs))};
  evaluateStages(h.data(), jw.data(), fs, stages);
  for (int i = 0; i < 6; ++i) {
    const cplx zInv = std::polar(1.0, -2 * M_PI * 1000 * i / fs);
    if (i % 2 == 0) {
      EXPECT_LE(std::abs(h[i] - stages[0].at(zInv) * stages[1].at(zInv)), 1e-15) << i;
    } else {
      EXPECT_EQ(h[i], cplx(7, 0)) << i;
    }
  }
  // Unit delays made once give the same values at the same points.
  std::vector<cplx> z(MAX_POINTS, cplx(5, 0)), g(MAX_POINTS, cplx(7, 0));
  unitDelays(z.data(), jw.data(), fs);
  evaluateStagesAt(g.data(), z.data(), stages);
  EXPECT_EQ(z[1], cplx(5, 0));
  EXPECT_EQ(g, h);
  evaluateStages(h.data(), jw.data(), fs, {});
  EXPECT_EQ(h[4], cplx(1, 0));
  setNumPoints(points);
  setPointStep(step);
}

}  // namespace
