// The time-domain view: the total response, known only on the frequency
// grid, resampled onto FFT bins, band-limited and turned into an impulse,
// step, energy-time or square-wave response.
#include <algorithm>
#include <cmath>

#include "model/fft.h"
#include "model/constants.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"

namespace trevum {

namespace {
// Samples of the kernel before its centre: the rising half of its window.
constexpr int KERNEL_LEAD = 256;
}  // namespace

void TGenSettings::TimedomainSettings::compute(const TGenSettings& owner, const std::complex<double>* H) {
  const int N = N_;
  if (!enable) {
    curves->yMin = 0;
    curves->yMax = 0.1;
    std::fill(values.begin(), values.begin() + std::clamp(N, 0, MAX_SAMPLES / 2), 0.0);
    return;
  }
  if (getPointStep() != 1) return;
  TFFT* fft = owner.mainForm ? owner.mainForm->fft : nullptr;
  // Sizes the buffers and plans cannot take give no result at all.
  if (!fft || !H || !validSampleCount(N) || fs <= 0) return;
  const int N2 = 2 * N;
  const int nPoints = getNumPoints();
  const double* freq = owner.freq;

  // Band-limiting kernel: a sinc at 0.9 of the Nyquist frequency centred
  // half a sample after KERNEL_LEAD, under a raised-cosine window. Made once
  // per length.
  if (kernelSamples != N2) {
    for (int i = 0; i < N2; ++i) {
      const double x = (i - KERNEL_LEAD - 0.5) * 0.9 * PI;
      double k = std::sin(x) / x;
      if (i <= KERNEL_LEAD) k *= (1 - std::cos(i * PI / KERNEL_LEAD)) / 2;
      else k *= (1 + std::cos((i - KERNEL_LEAD) * PI / (N2 - KERNEL_LEAD))) / 2;
      fftIn[i] = {k, 0.0};
    }
    fft->transformDirect(fftIn.data(), fftOut.data(), N2, false);
    kernel.assign(fftOut.data(), fftOut.data() + N);
    kernelSamples = N2;
  }
  const std::complex<double>* K = kernel.data();

  for (int i = 0; i < nPoints; ++i) {
    if (exDelCompTD > 0) {
      double a = TWO_PI * exDelCompTD * freq[i];
      a -= std::floor(a / TWO_PI) * TWO_PI;
      delayFactors[i] = {std::cos(a), std::sin(a)};
    } else {
      delayFactors[i] = {1.0, 0.0};
    }
  }

  // Resampling onto the bins, linear in frequency between grid points.
  std::complex<double>* X = fftIn.data();
  const double fHighW = owner.currentRange->fHighW;
  int j = 0;
  for (int k = 0; k < N; ++k) {
    const double f = double(k) * fs / N2;
    while (j < nPoints && freq[j] < f) ++j;
    if (j == 0) {
      X[k] = H[0] * delayFactors[0];
    } else if (f > fHighW || j == nPoints) {
      // Bin 0 has nothing before it (a grid that starts above 0 Hz never gets here).
      X[k] = k > 0 ? X[k - 1] : std::complex<double>();
    } else {
      const double w = (f - freq[j - 1]) / (freq[j] - freq[j - 1]);
      X[k] = w * H[j] * delayFactors[j] + (1 - w) * H[j - 1] * delayFactors[j - 1];
    }
  }
  X[0] = 0;
  X[N] = 0;
  for (int k = 1; k < N; ++k) X[k] = complexMultiply(X[k].real(), X[k].imag(), K[k].real(), K[k].imag());
  std::complex<double>* S = fftOut.data();
  std::fill(S, S + N2, std::complex<double>());

  std::string caption;
  if (type <= 2) {
    for (int k = 1; k < N; ++k) {
      S[k] = X[k];
      S[N2 - k] = std::conj(X[k]);
    }
    caption = type == 0 ? "Impulse response" : type == 1 ? "Step response" : "Energy-time";
  } else if (type == 3) {
    // Odd harmonics of the nearest bin to f_, at 1/n with alternating sign.
    const double e = std::trunc(double(f_) * N2 / fs + 0.5);
    const int E = e < 1 ? 1 : e > N ? N : int(e);
    double n = 1, sign = 1;
    for (int k = E; k < N; k += 2 * E) {
      S[k] = X[k] / (n * sign);
      S[N2 - k] = std::conj(S[k]);
      n += 2;
      sign = -sign;
    }
    caption = cformat("Square wave %2.1fHz", double(E) * fs / N2);
  }

  fft->transformDirect(S, fftIn.data(), N2, true);
  for (int k = 0; k < N; ++k) values[k] = fftIn[k].real();

  if (type == 1) {
    for (int k = 1; k < N; ++k) values[k] += values[k - 1];
  }
  if (type == 2) {
    // Energy smoothed over five samples, in dB below its peak.
    double* v = values.data();
    auto sq = [&](int l) { return v[l] * v[l]; };
    energy[0] = (sq(0) + sq(1) / 2 + sq(2) / 3) / 1.833;
    energy[1] = (sq(0) / 2 + sq(1) + sq(2) / 2 + sq(3) / 3) / 2.333;
    for (int l = 2; l <= N - 4; ++l)
      energy[l] = (sq(l - 2) / 3 + sq(l - 1) / 2 + sq(l) + sq(l + 1) / 2 + sq(l + 2) / 3) / 2.666;
    energy[N - 3] = energy[N - 2] = energy[N - 1] = 0;
    double peak = -1000;
    for (int l = 0; l < N; ++l) {
      v[l] = energy[l] > 0 ? 10 * std::log10(std::fabs(energy[l]) + 1e-32) : -1000;
      if (v[l] > peak) peak = v[l];
    }
    for (int l = 0; l < N; ++l) v[l] -= peak;
    curves->yMin = -30;
    curves->yMax = 0;
  } else {
    double m = 0, low = 0;
    for (int k = 0; k < N; ++k) {
      m = std::max(m, values[k]);
      low = std::min(low, values[k]);
    }
    if (m == 0) m = 1e-15;
    for (int k = 0; k < N; ++k) values[k] /= m;
    curves->yMin = low / m;
    curves->yMax = 1.0;
  }

  for (int k = 0; k < N; ++k) timeAxis[k] = k * 1000.0 / fs;
  curve->name = caption;
}

void TGenSettings::TimedomainSettings::assignCurves(TCurves*& plotCurves, double& xMin, double& xMax,
                                                    const double*& xValues) {
  // Never more points than the buffers hold.
  const int n = std::clamp(ND, 0, MAX_SAMPLES);
  plotCurves = curves.get();
  xMin = 0;
  xMax = fs > 0 ? n * 1000.0 / fs : 0;
  xValues = timeAxis.data();
  curves->curves[0] = curve.get();
  curve->nPoints = n;
  curve->lastIndex = n;
}

}  // namespace trevum
