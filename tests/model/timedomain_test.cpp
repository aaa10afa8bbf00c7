// The time-domain view, checked against references that use no FFT and no
// grid: the band-limiting kernel in closed form, and plain DFT sums of the
// kernel times the exact response at the bin frequencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "model/fft.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"

namespace trevum {
namespace {

using cd = std::complex<double>;
constexpr double PI = 3.14159265358979323846;

TFFT& plans() {
  static TFFT fft;
  return fft;
}

// The band-limiting kernel of a 2N-point transform: a sinc at 0.9 of the
// Nyquist frequency centred at 256.5, rising under a half raised cosine over
// the first 256 samples and falling under one over the rest.
std::vector<double> kernel(int N) {
  std::vector<double> k(2 * N);
  for (int i = 0; i < 2 * N; ++i) {
    const double x = (i - 256.5) * 0.9 * PI;
    const double w = i <= 256 ? (1 - std::cos(i * PI / 256)) / 2 : (1 + std::cos((i - 256) * PI / (2 * N - 256))) / 2;
    k[i] = std::sin(x) / x * w;
  }
  return k;
}

// Response of a flat spectrum, before normalisation: the kernel less its DC
// and Nyquist terms, which the view leaves out of the spectrum. Index taken
// circularly.
struct FlatReference {
  explicit FlatReference(int N) : N(N), k(kernel(N)) {
    for (int i = 0; i < 2 * N; ++i) {
      dc += k[i];
      nyq += (i % 2 ? -1 : 1) * k[i];
    }
  }
  double operator()(int n) const {
    n = ((n % (2 * N)) + 2 * N) % (2 * N);
    return k[n] - dc / (2 * N) - (n % 2 ? -1 : 1) * nyq / (2 * N);
  }
  int N;
  std::vector<double> k;
  double dc = 0, nyq = 0;
};

// The kernel's spectrum by a direct sum: K[k] = Σ kw[i]·e^(−jπki/N), k < N.
std::vector<cd> kernelSpectrum(int N) {
  const std::vector<double> kw = kernel(N);
  std::vector<cd> K(N);
  for (int k = 0; k < N; ++k) {
    cd sum = 0;
    for (int i = 0; i < 2 * N; ++i) sum += kw[i] * std::polar(1.0, -PI * double((long long)k * i % (2 * N)) / N);
    K[k] = sum;
  }
  return K;
}

// Σ over k = 1 … N−1 of 2·Re(S[k]·e^(jπkn/N)) for n < N: the real inverse
// transform of a one-sided spectrum, unnormalised.
std::vector<double> inverseOneSided(const std::vector<cd>& S, int N) {
  std::vector<double> y(N, 0.0);
  for (int n = 0; n < N; ++n) {
    double sum = 0;
    for (int k = 1; k < N; ++k) sum += 2 * (S[k] * std::polar(1.0, PI * double((long long)k * n % (2 * N)) / N)).real();
    y[n] = sum;
  }
  return y;
}

// Divides by the largest of 0 and all values (1e-15 when that is 0).
std::vector<double> normalised(std::vector<double> v) {
  double m = 0;
  for (double x : v) m = std::max(m, x);
  if (m == 0) m = 1e-15;
  for (double& x : v) x /= m;
  return v;
}

class TimedomainTest : public ::testing::Test {
 protected:
  void SetUp() override { form.fft = &plans(); }
  void TearDown() override {
    setNumPoints(1000);
    setPointStep(1);
  }
  // A linear grid whose points sit on the bins of a 2N-point transform at fs:
  // point i at i·fs/(2N), for i < nPoint.
  void binGrid(TGenSettings& s, int N, int fs, int nPoint) {
    auto& r = *s.currentRange;
    r.fStep = 1;
    r.fLowW = 0;
    r.fHighW = double(nPoint - 1) * fs / (2 * N);
    r.nPoint = nPoint;
    s.buildFrequencyGrid();
  }
  TMainFormBase form;
  std::vector<cd> H = std::vector<cd>(MAX_POINTS);
};

TEST_F(TimedomainTest, FlatResponseGivesTheBandLimitedKernel) {
  for (int N : {4, 128, 1024, 65536}) {
    TGenSettings s(&form);
    auto& t = s.timeDomain;
    t.N_ = N;
    std::fill(H.begin(), H.end(), cd(1, 0));
    t.compute(s, H.data());
    FlatReference ref(N);
    std::vector<double> want(N);
    for (int n = 0; n < N; ++n) want[n] = ref(n);
    want = normalised(want);
    double low = 0;
    for (int n = 0; n < N; ++n) {
      ASSERT_NEAR(t.values[n], want[n], 1e-9) << "N " << N << " sample " << n;
      low = std::min(low, want[n]);
    }
    EXPECT_EQ(t.curve->name, "Impulse response");
    EXPECT_NEAR(t.curves->yMin, low, 1e-9) << N;
    EXPECT_EQ(t.curves->yMax, 1.0);
    if (N >= 1024) {
      // Peak on the kernel's centre, normalised to 1.
      const int peak = int(std::max_element(t.values.begin(), t.values.begin() + N) - t.values.begin());
      EXPECT_TRUE(peak == 256 || peak == 257) << peak;
      EXPECT_DOUBLE_EQ(t.values[peak], 1.0);
    }
  }
}

// The kernel is made once per length: a view that changes its length in
// turn gives each time what a fresh one of that length gives.
TEST_F(TimedomainTest, AChangedLengthTakesItsOwnKernel) {
  TGenSettings s(&form);
  for (int k = 0; k < static_cast<int>(H.size()); ++k) H[std::size_t(k)] = cd(1.0 / (1 + k % 7), 0.01 * k);
  for (int N : {128, 1024, 128, 4096}) {
    SCOPED_TRACE(N);
    s.timeDomain.N_ = N;
    s.timeDomain.compute(s, H.data());
    TGenSettings fresh(&form);
    fresh.timeDomain.N_ = N;
    fresh.timeDomain.compute(fresh, H.data());
    for (int n = 0; n < N; ++n) ASSERT_EQ(s.timeDomain.values[n], fresh.timeDomain.values[n]) << n;
  }
}

// On a grid that lies on the bins, a delay of D samples shifts the flat
// response by exactly D samples, and the delay compensation takes it back out.
TEST_F(TimedomainTest, WholeSampleDelayOnBinGridShiftsTheKernel) {
  const int N = 512, fs = 44100, D = 100;
  TGenSettings s(&form);
  binGrid(s, N, fs, N);
  auto& t = s.timeDomain;
  t.N_ = N;
  t.fs = fs;
  for (int i = 0; i < N; ++i) H[i] = std::polar(1.0, -2 * PI * s.freq[i] * D / fs);
  t.compute(s, H.data());
  FlatReference ref(N);
  std::vector<double> want(N);
  for (int n = 0; n < N; ++n) want[n] = ref(n - D);
  want = normalised(want);
  for (int n = 0; n < N; ++n) ASSERT_NEAR(t.values[n], want[n], 1e-9) << n;
  EXPECT_EQ(std::max_element(t.values.begin(), t.values.begin() + N) - t.values.begin(), 256 + D);

  t.exDelCompTD = double(D) / fs;
  t.compute(s, H.data());
  for (int n = 0; n < N; ++n) want[n] = ref(n);
  want = normalised(want);
  for (int n = 0; n < N; ++n) ASSERT_NEAR(t.values[n], want[n], 1e-9) << n;
}

// Bound on the linear interpolation of the response between grid points
// below fs/2: |error| ≤ Δf²/8 · max|H''| on each interval.
template <class SecondDerivative>
double interpolationBound(const TGenSettings& s, double fs, SecondDerivative d2) {
  double e = 0;
  for (int i = 1; i < getNumPoints() && s.freq[i - 1] < fs / 2; ++i) {
    const double df = s.freq[i] - s.freq[i - 1];
    e = std::max(e, df * df / 8 * std::max(d2(s.freq[i - 1]), d2(s.freq[i])));
  }
  return e;
}

// The gap between the view and an exact reference A when every bin is off by
// at most e: the unnormalised values differ by at most 2·Σ|K|·e, and the
// normalisation by the peak at most doubles that.
double normalisedBound(const std::vector<cd>& K, double e, double peakA) {
  double sumK = 0;
  for (std::size_t k = 1; k < K.size(); ++k) sumK += std::abs(K[k]);
  return 2 * (2 * sumK * e) / peakA;
}

TEST_F(TimedomainTest, DelayOnTheDefaultGridWithinTheInterpolationBound) {
  // Three samples at 44.1 kHz; the logarithmic grid interpolates the phase.
  const int N = 1024, fs = 44100, D = 3;
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  for (int i = 0; i < getNumPoints(); ++i) H[i] = std::polar(1.0, -2 * PI * s.freq[i] * D / fs);
  t.compute(s, H.data());

  FlatReference ref(N);
  std::vector<double> exact(N);
  for (int n = 0; n < N; ++n) exact[n] = ref(n - D) * 2 * N;  // unnormalised, as the transform gives it
  const double peak = *std::max_element(exact.begin(), exact.end());
  // e^(−j2πfτ): |H''| = (2πτ)².
  const double tau = double(D) / fs;
  const double e = interpolationBound(s, fs, [&](double) { return std::pow(2 * PI * tau, 2); });
  const double tol = normalisedBound(kernelSpectrum(N), e, peak);
  ASSERT_LT(tol, 0.05);  // a bound that still says something
  exact = normalised(exact);
  double worst = 0;
  for (int n = 0; n < N; ++n) worst = std::max(worst, std::fabs(t.values[n] - exact[n]));
  EXPECT_LE(worst, tol);
  EXPECT_GT(worst, 1e-6);  // the interpolation does show
  EXPECT_EQ(std::max_element(t.values.begin(), t.values.begin() + N) - t.values.begin(),
            std::max_element(exact.begin(), exact.end()) - exact.begin());
}

TEST_F(TimedomainTest, FirstOrderLowPassAgainstTheExactSpectrum) {
  const int N = 1024, fs = 44100;
  const double fc = 1000;
  auto lowPass = [&](double f) { return 1.0 / cd(1, f / fc); };
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  for (int i = 0; i < getNumPoints(); ++i) H[i] = lowPass(s.freq[i]);
  t.compute(s, H.data());

  const std::vector<cd> K = kernelSpectrum(N);
  std::vector<cd> S(N);
  for (int k = 1; k < N; ++k) S[k] = K[k] * lowPass(double(k) * fs / (2 * N));
  std::vector<double> exact = inverseOneSided(S, N);
  const double peak = *std::max_element(exact.begin(), exact.end());
  // |H''| = 2/fc² / |1 + jf/fc|³.
  const double e = interpolationBound(s, fs, [&](double f) { return 2 / (fc * fc) / std::pow(std::abs(cd(1, f / fc)), 3); });
  const double tol = normalisedBound(K, e, peak);
  exact = normalised(exact);
  for (int n = 0; n < N; ++n) ASSERT_NEAR(t.values[n], exact[n], tol + 1e-12) << n;

}

// The physics behind it: a first-order low-pass rings down as e^(−t/τ)/τ
// from the kernel's centre, less the mean the view drops with the DC bin.
// What remains is the ripple of the band limit (about 2 % of the value 43
// samples after the onset, falling off with time).
TEST_F(TimedomainTest, FirstOrderLowPassDecaysWithItsTimeConstant) {
  const int N = 1024, fs = 44100;
  const double fc = 100;
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  for (int i = 0; i < getNumPoints(); ++i) H[i] = 1.0 / cd(1, s.freq[i] / fc);
  t.compute(s, H.data());
  const double T = fs / (2 * PI * fc);  // τ in samples, about 70
  auto g = [&](int n) { return (n > 256.5 ? std::exp(-(n - 256.5) / T) / T : 0.0) - 1.0 / (2 * N); };
  // Before the onset (causal: only the dropped mean) and well after it.
  for (int n = 0; n < N; n = n == 230 ? 300 : n + 1)
    ASSERT_NEAR(t.values[n] / t.values[300], g(n) / g(300), 0.03) << n;
}

TEST_F(TimedomainTest, BinsAboveTheSimulatedRangeRepeatTheLastOneBelow) {
  const int N = 512, fs = 44100, last = 232;  // the grid ends at bin 232, about 10 kHz
  const double fc = 2000;
  auto lowPass = [&](double f) { return 1.0 / cd(1, f / fc); };
  TGenSettings s(&form);
  binGrid(s, N, fs, last + 1);
  auto& t = s.timeDomain;
  t.N_ = N;
  for (int i = 0; i <= last; ++i) H[i] = lowPass(s.freq[i]);
  t.compute(s, H.data());

  const std::vector<cd> K = kernelSpectrum(N);
  std::vector<cd> S(N);
  for (int k = 1; k < N; ++k) S[k] = K[k] * lowPass(double(std::min(k, last)) * fs / (2 * N));
  const std::vector<double> want = normalised(inverseOneSided(S, N));
  for (int n = 0; n < N; ++n) ASSERT_NEAR(t.values[n], want[n], 1e-9) << n;
}

TEST_F(TimedomainTest, StepResponseIsTheRunningSum) {
  const int N = 1024;
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  t.type = 1;
  std::fill(H.begin(), H.end(), cd(1, 0));
  t.compute(s, H.data());
  FlatReference ref(N);
  std::vector<double> want(N);
  double sum = 0;
  for (int n = 0; n < N; ++n) want[n] = sum += ref(n);
  want = normalised(want);
  for (int n = 0; n < N; ++n) ASSERT_NEAR(t.values[n], want[n], 1e-9) << n;
  EXPECT_EQ(t.curve->name, "Step response");
  EXPECT_NEAR(t.values[N - 1], want[N - 1], 1e-9);
}

TEST_F(TimedomainTest, EnergyTimeCurveInDecibelsBelowItsPeak) {
  for (int N : {4, 1024}) {
    TGenSettings s(&form);
    auto& t = s.timeDomain;
    t.N_ = N;
    t.type = 2;
    std::fill(H.begin(), H.end(), cd(1, 0));
    t.compute(s, H.data());
    FlatReference ref(N);
    // The unnormalised inverse transform gives 2N times the reference; the
    // scale shows where the energy is 0 (−1000 dB before the peak is taken off).
    auto v2 = [&](int l) { return std::pow(2 * N * ref(l), 2); };
    std::vector<double> e(N, 0.0);
    e[0] = (v2(0) + v2(1) / 2 + v2(2) / 3) / 1.833;
    if (N > 4) e[1] = (v2(0) / 2 + v2(1) + v2(2) / 2 + v2(3) / 3) / 2.333;
    for (int l = 2; l <= N - 4; ++l) e[l] = (v2(l - 2) / 3 + v2(l - 1) / 2 + v2(l) + v2(l + 1) / 2 + v2(l + 2) / 3) / 2.666;
    std::vector<double> db(N);
    for (int l = 0; l < N; ++l) db[l] = e[l] > 0 ? 10 * std::log10(e[l]) : -1000;
    const double top = *std::max_element(db.begin(), db.end());
    for (int l = 0; l < N; ++l) ASSERT_NEAR(t.values[l], db[l] - top, 1e-7) << "N " << N << " sample " << l;
    EXPECT_EQ(*std::max_element(t.values.begin(), t.values.begin() + N), 0.0);
    for (int l = N - 3; l < N; ++l) EXPECT_LT(t.values[l], -800) << l;
    EXPECT_EQ(t.curves->yMin, -30);
    EXPECT_EQ(t.curves->yMax, 0);
    EXPECT_EQ(t.curve->name, "Energy-time");
  }
}

TEST_F(TimedomainTest, SquareWaveOfOddHarmonics) {
  struct Case {
    int N, fs, f;
    int E;
    const char* caption;
  };
  const Case cases[] = {
      {1024, 44100, 1000, 46, "Square wave 990.5Hz"},  // 46·44100/2048 = 990.527…
      {128, 96000, 1, 1, "Square wave 375.0Hz"},       // 1·256/96000 + 0.5 < 1
      {256, 8000, 0, 1, "Square wave 15.6Hz"},
      {256, 8000, -4000, 1, "Square wave 15.6Hz"},
  };
  for (const Case& c : cases) {
    TGenSettings s(&form);
    auto& t = s.timeDomain;
    t.N_ = c.N;
    t.fs = c.fs;
    t.f_ = c.f;
    t.type = 3;
    std::fill(H.begin(), H.end(), cd(1, 0));
    t.compute(s, H.data());
    EXPECT_EQ(t.curve->name, c.caption);

    const std::vector<cd> K = kernelSpectrum(c.N);
    std::vector<cd> S(c.N);
    double sign = 1;
    for (int k = c.E, n = 1; k < c.N; k += 2 * c.E, n += 2, sign = -sign) S[k] = K[k] / (n * sign);
    const std::vector<double> want = normalised(inverseOneSided(S, c.N));
    for (int n = 0; n < c.N; ++n) ASSERT_NEAR(t.values[n], want[n], 1e-9) << c.caption << " sample " << n;
  }

  // A square-wave frequency far beyond the band leaves no harmonic at all.
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  t.type = 3;
  t.f_ = std::numeric_limits<int>::max();
  t.fs = 8000;
  std::fill(H.begin(), H.end(), cd(1, 0));
  t.compute(s, H.data());
  for (int n = 0; n < t.N_; ++n) ASSERT_EQ(t.values[n], 0.0) << n;
  EXPECT_EQ(t.curves->yMax, 1.0);
  EXPECT_EQ(t.curve->name, "Square wave 4000.0Hz");
}

TEST_F(TimedomainTest, SwitchedOffOrSkipped) {
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  std::fill(H.begin(), H.end(), cd(1, 0));
  std::fill(t.values.begin(), t.values.end(), 7.0);
  t.N_ = 2048;
  t.enable = false;
  t.compute(s, H.data());
  for (int n = 0; n < 2048; ++n) ASSERT_EQ(t.values[n], 0.0) << n;
  EXPECT_EQ(t.values[2048], 7.0);
  EXPECT_EQ(t.curves->yMin, 0);
  EXPECT_EQ(t.curves->yMax, 0.1);

  // The optimizer's fast mode, sizes the buffers cannot take, a sample rate
  // of 0 and missing plans all leave the last result as it was.
  t.enable = true;
  std::fill(t.values.begin(), t.values.end(), 7.0);
  struct Case {
    int step, N, fs;
    bool plans;
  };
  for (Case c : {Case{2, 1024, 44100, true}, Case{1, 1000, 44100, true}, Case{1, 131072, 44100, true},
                 Case{1, 2, 44100, true}, Case{1, 1024, 0, true}, Case{1, 1024, 44100, false}}) {
    setPointStep(c.step);
    t.N_ = c.N;
    t.fs = c.fs;
    form.fft = c.plans ? &plans() : nullptr;
    t.compute(s, H.data());
    EXPECT_EQ(t.values[0], 7.0) << c.step << " " << c.N << " " << c.fs;
    EXPECT_EQ(t.values[300], 7.0) << c.step << " " << c.N << " " << c.fs;
  }
}

TEST_F(TimedomainTest, TimeAxisAndCurveHandOver) {
  TGenSettings s(&form);
  auto& t = s.timeDomain;
  t.fs = 48000;
  t.N_ = 2048;
  t.ND = 600;
  std::fill(H.begin(), H.end(), cd(1, 0));
  t.compute(s, H.data());
  EXPECT_DOUBLE_EQ(t.timeAxis[480], 10.0);
  EXPECT_DOUBLE_EQ(t.timeAxis[2047], 2047 * 1000.0 / 48000);

  TCurves* plotCurves = nullptr;
  double xMin = -1, xMax = -1;
  const double* xValues = nullptr;
  t.curves->curves[1] = s.ref.curve.get();
  t.assignCurves(plotCurves, xMin, xMax, xValues);
  EXPECT_EQ(plotCurves, t.curves.get());
  EXPECT_EQ(xMin, 0);
  EXPECT_DOUBLE_EQ(xMax, 12.5);
  EXPECT_EQ(xValues, t.timeAxis.data());
  EXPECT_EQ(t.curves->curves[0], t.curve.get());
  EXPECT_EQ(t.curve->nPoints, 600);
  EXPECT_EQ(t.curve->lastIndex, 600);
  EXPECT_EQ(t.curve->values, t.values.data());
}

}  // namespace
}  // namespace trevum
