#include "model/filterdesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "tests/common/filterfixture.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::db;
using testing::deg;
using testing::FilterFixture;
using testing::phaseDiff;

// ---- roots, polynomials, Cholesky, stabilisation ----

TEST(FilterRoots, FindsTheRootsOfKnownPolynomials) {
  // numpy.poly of the nine roots below (coefficients after the leading 1).
  const double p9[] = {-1.3196056804260909, -2.677842272170436,   3.7088959051930548,
                       2.3069361230093106,  -4.563353659213564,   0.70961985784772497,
                       1.3231209041608469,  -0.65582637750071837, 0.078926399999999994};
  const cplx r9[] = {{-1.2, 0.4},
                     {-1.2, -0.4},
                     {-0.7, 0},
                     {0.2, 0},
                     {0.5, 0.2},
                     {0.5, -0.2},
                     {0.9 * std::cos(0.3), 0.9 * std::sin(0.3)},
                     {0.9 * std::cos(0.3), -0.9 * std::sin(0.3)},
                     {1.5, 0}};
  // scipy.signal.butter(10, 0.1): its denominator, and numpy.roots of it sorted by real part.
  const double pb[] = {-7.9922966623991298, 28.912194584176579, -62.315352281547241, 88.587663251263848,
                       -86.767068040561369, 59.280951574099163, -27.890299172493279, 8.6456821375264585,
                       -1.5942397676902051, 0.13276808419292055};
  const cplx rb[] = {{0.72866026188709565, 0.037036846290938223}, {0.72866026188709565, -0.037036846290938223},
                     {0.74573009669791346, 0.11000301101359082},  {0.74573009669791346, -0.11000301101359082},
                     {0.7805090531653176, 0.17932420774025315},   {0.7805090531653176, -0.17932420774025315},
                     {0.83404735080620251, 0.24146135275802352},  {0.83404735080620251, -0.24146135275802352},
                     {0.90720156864303503, 0.29113858124355008},  {0.90720156864303503, -0.29113858124355008}};
  struct Case {
    const double* p;
    const cplx* roots;
    int n;
    double tol;
  } cases[] = {{p9, r9, 9, 1e-9}, {pb, rb, 10, 1e-7}};
  for (const Case& c : cases) {
    cplx roots[FILTER_MAX_ORDER];
    ASSERT_TRUE(findRoots(c.p, c.n, roots)) << c.n;
    for (int i = 0; i < c.n; ++i) {
      // Sorted by real part; within a pair the sign of the imaginary part is free.
      EXPECT_NEAR(roots[i].real(), c.roots[i].real(), c.tol) << c.n << " root " << i;
      EXPECT_NEAR(std::fabs(roots[i].imag()), std::fabs(c.roots[i].imag()), c.tol) << c.n << " root " << i;
      if (i > 0) {
        EXPECT_LE(roots[i - 1].real(), roots[i].real());
      }
      if (c.roots[i].imag() > 0) {
        EXPECT_EQ(roots[i + 1], std::conj(roots[i])) << "pair stays adjacent";
      }
    }
    double back[FILTER_MAX_ORDER];
    polyFromRoots(roots, c.n, back);
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(back[i], c.p[i], 1e-9 * (1 + std::fabs(c.p[i]))) << i;
  }
}

TEST(FilterRoots, Order30RoundTripsAndBadCoefficientsGiveNoRoots) {
  // Fifteen pairs on radius 0.95: the highest order a chain takes.
  cplx roots[FILTER_MAX_ORDER];
  for (int k = 0; k < 15; ++k) {
    const double a = 0.1 + 0.2 * k;
    roots[2 * k] = std::polar(0.95, a);
    roots[2 * k + 1] = std::polar(0.95, -a);
  }
  double p[FILTER_MAX_ORDER];
  polyFromRoots(roots, 30, p);
  cplx found[FILTER_MAX_ORDER];
  ASSERT_TRUE(findRoots(p, 30, found));
  for (const cplx& r : roots) {
    double best = 1e9;
    for (const cplx& f : found) best = std::min(best, std::abs(f - r));
    EXPECT_LT(best, 1e-6) << r;
  }

  double bad[3] = {1.0, std::nan(""), 0.5};
  cplx none[3] = {{7, 7}, {7, 7}, {7, 7}};
  EXPECT_FALSE(findRoots(bad, 3, none));
  for (const cplx& r : none) EXPECT_EQ(r, cplx(0, 0));
  bad[1] = HUGE_VAL;
  EXPECT_FALSE(findRoots(bad, 3, none));
  // Coefficients at the end of the double range: an answer, not a hang.
  const double huge[3] = {1e308, -1e308, 1e308};
  findRoots(huge, 3, none);
}

TEST(FilterCholesky, SolvesAKnownSystemAndRefusesAnIndefiniteOne) {
  // numpy.linalg.solve of a random symmetric positive definite system.
  double q[5][5] = {
      {11.89883496524196, 3.6125091903643129, 2.1013220221038988, -2.5823691405556577, -3.3035650408539485},
      {3.6125091903643129, 16.471538181458609, -2.1993923177331891, -2.3265468446273125, -3.4246379065977361},
      {2.1013220221038988, -2.1993923177331891, 2.3140792896991629, -0.62009016154043528, -0.16251901912801378},
      {-2.5823691405556577, -2.3265468446273125, -0.62009016154043528, 1.8991272083943864, 0.15812807844149737},
      {-3.3035650408539485, -3.4246379065977361, -0.16251901912801378, 0.15812807844149737, 3.4759768273286724}};
  const double r[5] = {0.5405251317548021, 1.9350880340988528, -0.26962032734191349, -0.24355867907910456,
                       1.0023136012756912};
  const double want[5] = {0.31697830474310007, 0.38463638877079837, 0.23438435661358989, 0.77186637546477732,
                          0.94441094886937416};
  double x[5] = {};
  ASSERT_TRUE(choleskySolve(&q[0][0], 5, r, x, 5));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], want[i], 1e-12) << i;

  double s[2][2] = {{1, 2}, {2, 1}};
  double y[2] = {42, 42};
  EXPECT_FALSE(choleskySolve(&s[0][0], 2, r, y, 2));
  EXPECT_EQ(y[0], 42);
  EXPECT_EQ(y[1], 42);
}

TEST(FilterStabilise, ReflectsOutsideRootsAndKeepsTheMagnitudeWithTheGain) {
  const cplx roots[] = {{2.0, 0}, {0.5, 0.5}, {0.5, -0.5}, {0.99995, 0}};
  double a[4], before[4];
  polyFromRoots(roots, 4, a);
  std::copy(a, a + 4, before);
  const double g = stabiliseDenominator(a, 4, 0.9999);
  EXPECT_NEAR(g, 0.5, 1e-12);
  cplx found[4];
  ASSERT_TRUE(findRoots(a, 4, found));
  const cplx want[] = {{0.5, 0.5}, {0.5, -0.5}, {0.5, 0}, {0.99995 * 0.9999, 0}};
  for (const cplx& w : want) {
    double best = 1e9;
    for (const cplx& f : found) best = std::min(best, std::abs(f - w));
    EXPECT_LT(best, 1e-7) << w;
  }
  // Away from the pulled-in root the response of g/A equals the old 1/A.
  for (double w : {0.3, 1.0, 2.0, 3.0}) {
    const cplx zi = std::polar(1.0, -w);
    cplx aOld = 1, aNew = 1, p = 1;
    for (int k = 0; k < 4; ++k) {
      p *= zi;
      aOld += before[k] * p;
      aNew += a[k] * p;
    }
    EXPECT_NEAR(g / std::abs(aNew), 1 / std::abs(aOld), 1e-3 / std::abs(aOld)) << w;
  }
}

// ---- IIR design ----

struct Biquad {
  double b0, b1, b2, a1, a2;
  cplx at(cplx z) const {
    const cplx zi = 1.0 / z;
    return (b0 + b1 * zi + b2 * zi * zi) / (1.0 + a1 * zi + a2 * zi * zi);
  }
};

// Cookbook biquads at 44.1 kHz.
Biquad lowPass(double f0, double q) {
  const double w = 6.28318530718 * f0 / 44100, c = std::cos(w), al = std::sin(w) / (2 * q), a0 = 1 + al;
  return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - al) / a0};
}
Biquad highPass(double f0, double q) {
  const double w = 6.28318530718 * f0 / 44100, c = std::cos(w), al = std::sin(w) / (2 * q), a0 = 1 + al;
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - al) / a0};
}
Biquad peak(double f0, double q, double gainDb) {
  const double w = 6.28318530718 * f0 / 44100, c = std::cos(w), al = std::sin(w) / (2 * q);
  const double A = std::pow(10, gainDb / 40), a0 = 1 + al / A;
  return {(1 + al * A) / a0, -2 * c / a0, (1 - al * A) / a0, -2 * c / a0, (1 - al / A) / a0};
}

class FilterDesign : public FilterFixture {
 protected:
  // A filter set up for an IIR design of the given order.
  TDPoZeFilt& iir(int order) {
    TDPoZeFilt& f = makeFilter();
    f.filterType = 0;
    f.N_IIR = order;
    return f;
  }
  // The response of the fixture's path: the biquad four samples early, so
  // that the design's four-sample delay makes it exactly the biquad again.
  void setBiquadTarget(const Biquad& b) {
    for (int i = 0; i < getNumPoints(); ++i) response[i] = b.at(z(i)) * std::pow(z(i), 4);
  }
  // An analog response on the grid.
  template <class F>
  void setAnalogTarget(F h) {
    for (int i = 0; i < getNumPoints(); ++i) response[i] = h(cplx(0, 6.28318530718 * freq()[i]));
  }
  static double maxMagError(const TDPoZeFilt& f, int from, int to) {
    double e = 0;
    for (int i = from; i < to; ++i) e = std::max(e, std::fabs(f.achievedMag[i] - f.targetMag[i]));
    return e;
  }
  int indexOf(double hz) const {
    int i = 0;
    while (i < getNumPoints() - 1 && freq()[i] < hz) ++i;
    return i;
  }
};

TEST_F(FilterDesign, ABiquadTargetIsFittedExactly) {
  struct Case {
    const char* what;
    Biquad b;
    bool ampW, iter;
  } cases[] = {
      {"low-pass 1 kHz", lowPass(1000, 0.707), false, false},
      {"peak 3 kHz +6 dB", peak(3000, 2, 6), false, false},
      {"high-pass 200 Hz, amplitude weights", highPass(200, 0.9), true, false},
      {"peak 500 Hz -9 dB, refined", peak(500, 4, -9), false, true},
      {"low-pass 5 kHz, weighted and refined", lowPass(5000, 1.2), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setBiquadTarget(c.b);
    TDPoZeFilt& f = iir(2);
    f.useAmpW = c.ampW;
    f.useIter = c.iter;
    f.design(FS);
    EXPECT_NEAR(f.aCoeff[0], c.b.a1, 1e-6);
    EXPECT_NEAR(f.aCoeff[1], c.b.a2, 1e-6);
    EXPECT_NEAR(f.scale, c.b.b0, 1e-6 * std::fabs(c.b.b0));
    EXPECT_NEAR(f.bCoeff[0], c.b.b1 / c.b.b0, 1e-5);
    EXPECT_NEAR(f.bCoeff[1], c.b.b2 / c.b.b0, 1e-5);
    for (int i = 0; i < getNumPoints(); ++i) {
      ASSERT_NEAR(f.targetMag[i], db(response[i]), 1e-9) << freq()[i];
      // Away from the zeros at DC or Nyquist, where the level is only rounding.
      if (f.targetMag[i] < -120) continue;
      ASSERT_NEAR(f.achievedMag[i], db(response[i]), 0.01) << freq()[i];
      ASSERT_NEAR(phaseDiff(f.achievedPhase[i], deg(response[i])), 0, 0.1) << freq()[i];
    }
    EXPECT_EQ(f.poleChain.count, 1);
  }
}

TEST_F(FilterDesign, ImpulseThroughTheDesignedChainsMatchesTheAchievedResponse) {
  // A band-pass path: second-order low-pass at 2 kHz behind a first-order high-pass at 80 Hz.
  setAnalogTarget([](cplx s) {
    const double w1 = 6.28318530718 * 2000, w0 = 6.28318530718 * 80;
    return w1 * w1 / (s * s + 1.2 * w1 * s + w1 * w1) * s / (s + w0);
  });
  TDPoZeFilt& f = iir(8);
  f.mapL = f.mapR = 1;
  f.design(FS);

  // n = 512 with the default causal margin 512: no output delay.
  const int n = 512, blocks = 32;
  std::vector<double> yl, yr;
  std::vector<double> inL(n, 0.0), inR(n, 0.0), outL(n), outR(n);
  inL[0] = 1.0;
  inR[0] = -2.0;
  for (int b = 0; b < blocks; ++b) {
    f.process(inL.data(), outL.data(), inR.data(), outR.data(), n, 0.5);
    yl.insert(yl.end(), outL.begin(), outL.end());
    yr.insert(yr.end(), outR.begin(), outR.end());
    inL[0] = inR[0] = 0;
  }
  for (int i = 0; i < getNumPoints(); i += 7) {
    const cplx hl = dtft(yl, i) / 0.5, hr = dtft(yr, i) / -1.0;
    // The achieved curve is the chain's response with the design's four samples taken out.
    const cplx undelayed = hl * std::pow(z(i), 4);
    EXPECT_NEAR(db(hl), f.achievedMag[i], 1e-6) << freq()[i];
    EXPECT_NEAR(phaseDiff(deg(undelayed), f.achievedPhase[i]), 0, 1e-5) << freq()[i];
    EXPECT_NEAR(std::abs(hr - hl), 0, 1e-9 * (std::abs(hl) + 1e-12)) << "both channels run the same filter";
  }
  // And the fit follows the path closely where it has level.
  EXPECT_LT(maxMagError(f, indexOf(20), indexOf(16000)), 0.5);
}

TEST_F(FilterDesign, RefinementLowersTheOutputError) {
  setAnalogTarget([](cplx s) {
    const double w1 = 6.28318530718 * 3000;
    return w1 * w1 * w1 / ((s + w1) * (s * s + w1 * s + w1 * w1));
  });
  auto outputError = [&](const TDPoZeFilt& f) {
    double e = 0;
    for (int i = 0; i < getNumPoints(); ++i) {
      const cplx a = std::polar(std::pow(10, f.achievedMag[i] / 20), f.achievedPhase[i] / 57.29577951307855);
      e += std::norm(a - response[i]);
    }
    return e;
  };
  TDPoZeFilt& direct = iir(4);
  direct.design(FS);
  TDPoZeFilt& refined = iir(4);
  refined.useIter = true;
  refined.design(FS);
  EXPECT_LT(outputError(refined), outputError(direct));
}

TEST_F(FilterDesign, UnstablePolesAreReflectedWithTheirGain) {
  // 1/(1 − 1.25·z^−1), four samples early: the fit finds the pole at 1.25.
  for (int i = 0; i < getNumPoints(); ++i) response[i] = std::pow(z(i), 4) / (1.0 - 1.25 / z(i));
  TDPoZeFilt& f = iir(1);
  f.mapL = f.mapR = 1;
  f.design(FS);
  ASSERT_EQ(f.poleChain.count, 1);
  EXPECT_NEAR(f.poleChain.sections[0].c0, -0.8, 1e-9);
  EXPECT_NEAR(f.aCoeff[0], -0.8, 1e-9);
  EXPECT_NEAR(f.scale, 0.8, 1e-9);
  for (int i = 0; i < getNumPoints(); ++i) ASSERT_NEAR(f.achievedMag[i], f.targetMag[i], 1e-6) << freq()[i];

  // The filter that plays is stable.
  std::vector<double> x(512, 0.0), y(512);
  x[0] = 1;
  for (int b = 0; b < 8; ++b) {
    f.process(x.data(), y.data(), x.data(), y.data(), 512, 1.0);
    x[0] = 0;
  }
  EXPECT_LT(std::fabs(y[511]), 1e-12);
}

TEST_F(FilterDesign, OrderLimitsAndAFitWithoutSolution) {
  setBiquadTarget(lowPass(1000, 0.707));
  TDPoZeFilt& f = iir(40);
  f.design(FS);
  EXPECT_EQ(f.N_IIR, 4);
  int order = 0;
  for (int k = 0; k < f.poleChain.count; ++k) order += f.poleChain.sections[k].order;
  EXPECT_EQ(order, 4);

  TDPoZeFilt& g = iir(0);
  g.design(FS);
  EXPECT_EQ(g.N_IIR, 4);

  // A silent path leaves nothing to fit: the previous coefficients stay.
  TDPoZeFilt& h = iir(2);
  h.aCoeff[0] = -0.5;
  h.bCoeff[0] = 0.25;
  h.scale = 2;
  std::fill(response.begin(), response.end(), cplx(0, 0));
  h.design(FS);
  EXPECT_EQ(h.aCoeff[0], -0.5);
  EXPECT_EQ(h.bCoeff[0], 0.25);
  EXPECT_EQ(h.scale, 2);
  ASSERT_EQ(h.poleChain.count, 2);
  for (int i = 0; i < getNumPoints(); ++i) ASSERT_TRUE(std::isfinite(h.achievedMag[i]));
}

TEST_F(FilterDesign, DownSampledDesignFollowsALowFrequencyTarget) {
  // A second-order low-pass at 150 Hz: its detail lies below fs/32.
  auto lowPass150 = [](cplx s) {
    const double w = 6.28318530718 * 150;
    return w * w / (s * s + 1.4 * w * s + w * w);
  };
  setAnalogTarget(lowPass150);
  for (bool iter : {false, true}) {
    SCOPED_TRACE(iter ? "refined" : "direct");
    TDPoZeFilt& f = iir(4);
    f.useDS = true;
    f.useIter = iter;
    f.design(FS);
    ASSERT_GE(f.maxTargetIndex, 0);
    EXPECT_NEAR(f.achievedMag[f.maxTargetIndex], f.targetMag[f.maxTargetIndex], 1e-9);
    ASSERT_GT(emulator->nPointsDS, 100);
    for (int i = 0; i < emulator->nPointsDS; ++i) {
      if (f.targetMag[i] < -40) continue;
      // Moving the roots by s' = s/16 maps the fit's angle 16w to w' with
      // tan(w'/2) = tan(8w)/16: the achieved curve at f is the target at the
      // frequency that lands there.
      const double fw = FS / (16 * 3.14159265359) * std::atan(16 * std::tan(3.14159265359 * freq()[i] / FS));
      EXPECT_NEAR(f.achievedMag[i], db(lowPass150(cplx(0, 6.28318530718 * fw))), 0.1) << freq()[i];
      if (freq()[i] < 250) {
        EXPECT_NEAR(f.achievedMag[i], f.targetMag[i], 1.0) << freq()[i];
      }
    }
    for (int k = 0; k < f.poleChain.count; ++k) {
      const TFiltSection& s = f.poleChain.sections[k];
      EXPECT_LT(s.order == 2 ? s.c1 : std::fabs(s.c0), 1.0) << "poles inside the unit circle";
    }
  }
}

// ---- FIR design ----

class FirDesign : public FilterDesign {
 protected:
  TDPoZeFilt& fir(int nCirc) {
    TDPoZeFilt& f = makeFilter();
    f.filterType = 1;
    f.N_CIRC = nCirc;
    return f;
  }
  // The band-limited pulse at M + 0.5 that a flat target gives: L·h with
  // its DC and Nyquist bins removed (the target spectrum is 0 there).
  static std::vector<double> flatImpulse(int L, int M) {
    std::vector<double> h(L);
    double dc = 0, ny = 0;
    for (int n = 0; n < L; ++n) {
      const double x = (n - M - 0.5) * 0.9 * 3.14159265359;
      double v = 0.9 * std::sin(x) / x;
      v *= n <= M ? (1 - std::cos(n * 3.14159265359 / M)) / 2 : (1 + std::cos((n - M) * 3.14159265359 / (L - M))) / 2;
      h[n] = v;
      dc += v;
      ny += n % 2 ? -v : v;
    }
    for (int n = 0; n < L; ++n) h[n] = L * h[n] - dc - (n % 2 ? -ny : ny);
    return h;
  }
};

TEST_F(FirDesign, APureDelayIsReproducedAroundTheKernelCentre) {
  struct Case {
    double exDel;
    int margin;
    int M;
  } cases[] = {{0.0, 512, 512}, {0.01, 512, 953}, {0.002, 100, 188}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.M);
    // The path is a pure delay of exDelComp: it is removed before the design.
    for (int i = 0; i < getNumPoints(); ++i) response[i] = std::polar(1.0, -6.28318530718 * freq()[i] * c.exDel);
    emulator->io->fftCausalMargin = c.margin;
    TDPoZeFilt& f = fir(8192);
    f.exDelComp = c.exDel;
    f.design(FS);
    const int L = 16384;
    const std::vector<double> want = flatImpulse(L, c.M);
    const cplx* imp = form.fftx[3];
    for (int n = 0; n < L; ++n) {
      ASSERT_NEAR(imp[n].real(), want[n], 1e-7 * L) << n;
      ASSERT_EQ(imp[n].imag(), 0.0);
    }
    EXPECT_NEAR(imp[c.M].real(), imp[c.M + 1].real(), 1e-6 * L);
    // Flat within 0.05 dB up to 18 kHz.
    for (int i = indexOf(20); i < indexOf(18000); ++i) ASSERT_NEAR(f.achievedMag[i], 0.0, 0.05) << freq()[i];
  }
}

TEST_F(FirDesign, AchievedCurvesFollowAKnownResponseWithItsExcessDelay) {
  // A first-order low-pass at 1 kHz behind 3 ms of excess delay.
  const double tau = 0.003;
  for (int i = 0; i < getNumPoints(); ++i) {
    const double f = freq()[i];
    response[i] = std::polar(1.0, -6.28318530718 * f * tau) / cplx(1.0, f / 1000);
  }
  TDPoZeFilt& f = fir(65536);
  f.exDelComp = tau;
  f.design(FS);
  for (int i = indexOf(20); i < indexOf(18000); ++i) {
    ASSERT_NEAR(f.achievedMag[i], f.targetMag[i], 0.05) << freq()[i];
    // The curve keeps the excess delay; what is left is the kernel's half
    // sample and the bin spacing of the transform.
    ASSERT_NEAR(phaseDiff(f.achievedPhase[i], f.targetPhase[i] - 180 * freq()[i] / FS), 0, 1.5) << freq()[i];
  }
}

TEST_F(FirDesign, PartitionsHoldTheFirstTapsInHops) {
  setAnalogTarget([](cplx s) { return 1.0 / (1.0 + s / (6.28318530718 * 2000)); });
  emulator->io->waveAccess = 1;
  emulator->io->padsio.bufSize = 512;
  TDPoZeFilt& f = fir(8192);
  f.design(FS);
  EXPECT_EQ(f.N_IIR, 1024);
  EXPECT_EQ(f.firPartition, 1024);
  const int P = 1024, B = 512, K = 16;
  EXPECT_EQ(f.firLength / P, K);
  std::vector<cplx> taps(P);
  for (int k = 0; k < K; ++k) {
    fft->transformDirect(f.partitions + k * P, taps.data(), P, false);
    for (int i = 0; i < P; ++i) {
      const double want = i < B ? form.fftx[3][k * B + i].real() : 0.0;
      ASSERT_NEAR(taps[i].real(), want, 1e-9 * 16384) << k << " " << i;
      ASSERT_NEAR(taps[i].imag(), 0.0, 1e-9 * 16384) << k << " " << i;
    }
  }

  // Other back ends: twice their block, as a power of two the hop buffers hold.
  struct Case {
    int access, dsBuf, asioBuf, P;
  } cases[] = {{0, 100, 100, 512}, {2, 512, 256, 512}, {1, 480, 512, 1024}, {1, 20000, 0, 16384}, {2, 0, -5, 512}};
  for (const Case& c : cases) {
    emulator->io->waveAccess = c.access;
    emulator->io->padsio.bufSize = c.dsBuf;
    emulator->io->paasio.bufSize = c.asioBuf;
    f.design(FS);
    EXPECT_EQ(f.N_IIR, c.P) << c.access << " " << c.dsBuf << " " << c.asioBuf;
  }
}

TEST_F(FirDesign, BinsAboveTheGridRepeatTheLastOneBelow) {
  setGrid(10, 10000, 150);
  setAnalogTarget([](cplx s) { return 1.0 / (1.0 + s / (6.28318530718 * 1000)); });
  TDPoZeFilt& f = fir(8192);
  f.design(FS);
  const int L = 16384;
  const cplx* F = form.fftx[2];
  const int last = static_cast<int>(10000.0 * L / FS);  // the last bin at or below 10 kHz
  ASSERT_LT(last * double(FS) / L, 10000.0);
  // Below the grid's end the spectrum interpolates the path, above it holds.
  const double gLast = last * double(FS) / L;
  EXPECT_NEAR(std::abs(F[last] - 1.0 / cplx(1.0, gLast / 1000)), 0, 2e-3);
  for (int m = last + 1; m < L / 2; ++m) ASSERT_EQ(F[m], F[last]) << m;
  EXPECT_EQ(F[0], cplx(0, 0));
  EXPECT_EQ(F[L / 2], cplx(0, 0));
}

}  // namespace
}  // namespace trevum
