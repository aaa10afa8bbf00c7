/*
 * Fits the emulator's driver-path filters to a target response on the project's frequency grid.
 * Small numeric helpers do the algebra: polynomial roots come from a balanced companion matrix
 * solved by Hessenberg QR, and Cholesky solves least-squares normal equations. TDPoZeFilt::design
 * builds the target from response × protFactor and returns early when a cache of all its inputs
 * matches. Otherwise it hands the target to designFir, which does frequency sampling through a
 * shared windowed kernel and splits the impulse into partitions, or to designIir, which runs an
 * equation-error fit, optionally refines it by Gauss–Newton and optionally fits at a sixteenth of
 * the rate. designIir writes the emulator's designOmega, designZPow and designWork, so those
 * arrays hold whatever the last IIR design left there.
 */
#include "model/filterdesign.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/componentbase.h"
#include "model/constants.h"
#include "model/dpozefilt.h"
#include "model/emulatorservices.h"
#include "model/fft.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"

namespace trevum {


namespace {

// 8π is 4·2π: EIGHT_PI·f/fs is the phase of a four-sample delay at frequency f.
constexpr double EIGHT_PI = 25.13274122872;
constexpr double RAD_TO_DEG = 57.29577951307855;
// Size of the companion matrix and the cap on the polynomial order.
constexpr int N = FILTER_MAX_ORDER;

// Returns the magnitude of a with the sign of b; a b of zero counts as positive.
double sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// Diagonal similarity by powers of two that evens out row and column norms,
// so the QR iteration works on comparable magnitudes.
void balance(double (&a)[N][N], int n) {
  // Repeats until a full pass scales no row. Scaling row i by 1/f and column i by f changes the
  // ratio c/r by f², hence c *= 4 for each doubling of f.
  bool done = false;
  while (!done) {
    done = true;
    for (int i = 0; i < n; ++i) {
      double c = 0, r = 0;
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        c += std::fabs(a[j][i]);
        r += std::fabs(a[i][j]);
      }
      // Norms that overflow would never settle.
      if (c == 0 || r == 0 || !std::isfinite(c) || !std::isfinite(r)) continue;
      // Example: c = 1 and r = 16 give f = 4 and c = 16. The test (16 + 16)/4 = 8 < 0.95·17
      // passes, so row i is divided by 4 and column i multiplied by 4.
      double g = r / 2, f = 1, s = c + r;
      while (c < g) {
        f *= 2;
        c *= 4;
      }
      g = r * 2;
      while (c > g) {
        f /= 2;
        c /= 4;
      }
      if ((c + r) / f < 0.95 * s) {
        done = false;
        g = 1 / f;
        for (int j = 0; j < n; ++j) a[i][j] *= g;
        for (int j = 0; j < n; ++j) a[j][i] *= f;
      }
    }
  }
}

// Eigenvalues of an upper Hessenberg matrix by the shifted double-step QR
// algorithm. An eigenvalue that does not converge within the iteration
// limit ends the search: it and the ones not yet found stay 0.
bool hessenbergEigenvalues(double (&a)[N][N], int n, double* wr, double* wi) {
  // its is reset after every deflation, so the limit applies to each eigenvalue or pair
  // separately.
  constexpr int MAX_ITERATIONS = 60;
  for (int i = 0; i < n; ++i) wr[i] = wi[i] = 0;
  // Sum of the Hessenberg part's magnitudes, used as the scale when both diagonal entries beside a
  // subdiagonal are 0.
  double anorm = 0;
  for (int i = 0; i < n; ++i)
    for (int j = std::max(i - 1, 0); j < n; ++j) anorm += std::fabs(a[i][j]);
  int nn = n - 1;
  // t accumulates the exceptional shifts taken off the diagonal; every eigenvalue found adds it
  // back.
  double t = 0;
  double p = 0, q = 0, r = 0, s = 0, w = 0, x = 0, y = 0, z = 0;
  while (nn >= 0) {
    int its = 0, l;
    do {
      // A subdiagonal that is negligible beside its diagonal neighbours is set to 0, which splits
      // off the block from l to nn.
      for (l = nn; l >= 1; --l) {
        s = std::fabs(a[l - 1][l - 1]) + std::fabs(a[l][l]);
        if (s == 0) s = anorm;
        if (std::fabs(a[l][l - 1]) + s == s) {
          a[l][l - 1] = 0;
          break;
        }
      }
      x = a[nn][nn];
      // A 1×1 block yields a real eigenvalue directly, and the active block shrinks by one.
      if (l == nn) {
        wr[nn] = x + t;
        wi[nn--] = 0;
      } else {
        y = a[nn - 1][nn - 1];
        w = a[nn][nn - 1] * a[nn - 1][nn];
        // In a 2×2 block, q is the discriminant. p + sign(z, p) avoids cancellation in the larger
        // real root, and the smaller one comes from the product w/z. A negative q gives a
        // conjugate pair x + p ± jz.
        if (l == nn - 1) {
          p = 0.5 * (y - x);
          q = p * p + w;
          z = std::sqrt(std::fabs(q));
          x += t;
          if (q >= 0) {
            z = p + sign(z, p);
            wr[nn - 1] = wr[nn] = x + z;
            if (z != 0) wr[nn] = x - w / z;
            wi[nn - 1] = wi[nn] = 0;
          } else {
            wr[nn - 1] = wr[nn] = x + p;
            wi[nn - 1] = -(wi[nn] = z);
          }
          nn -= 2;
        } else {
          if (its == MAX_ITERATIONS) {
            for (int i = 0; i <= nn; ++i) wr[i] = wi[i] = 0;
            return false;
          }
          // At the 10th and 20th sweeps without deflation, an ad hoc shift replaces the Wilkinson
          // one so the iteration can leave a cycle.
          if (its == 10 || its == 20) {
            // Exceptional shift out of a cycle.
            t += x;
            for (int i = 0; i <= nn; ++i) a[i][i] -= x;
            s = std::fabs(a[nn][nn - 1]) + std::fabs(a[nn - 1][nn - 2]);
            y = x = 0.75 * s;
            w = -0.4375 * s * s;
          }
          ++its;
          int m;
          // Looks for two small consecutive subdiagonals, so the double step can start at m
          // instead of l.
          for (m = nn - 2; m >= l; --m) {
            z = a[m][m];
            r = x - z;
            s = y - z;
            p = (r * s - w) / a[m + 1][m] + a[m][m + 1];
            q = a[m + 1][m + 1] - z - r - s;
            r = a[m + 2][m + 1];
            s = std::fabs(p) + std::fabs(q) + std::fabs(r);
            p /= s;
            q /= s;
            r /= s;
            if (m == l) break;
            const double u = std::fabs(a[m][m - 1]) * (std::fabs(q) + std::fabs(r));
            const double v = std::fabs(p) * (std::fabs(a[m - 1][m - 1]) + std::fabs(z) + std::fabs(a[m + 1][m + 1]));
            if (u + v == v) break;
          }
          // Clears the entries below the subdiagonal that the bulge chase will fill.
          for (int i = m + 2; i <= nn; ++i) {
            a[i][i - 2] = 0;
            if (i != m + 2) a[i][i - 3] = 0;
          }
          // Householder reflections of size 3 (2 at the last row) chase the bulge down to nn. They
          // are applied to rows k..nn and to columns l..min(nn, k+3).
          for (int k = m; k <= nn - 1; ++k) {
            if (k != m) {
              p = a[k][k - 1];
              q = a[k + 1][k - 1];
              r = 0;
              if (k != nn - 1) r = a[k + 2][k - 1];
              if ((x = std::fabs(p) + std::fabs(q) + std::fabs(r)) != 0) {
                p /= x;
                q /= x;
                r /= x;
              }
            }
            if ((s = sign(std::sqrt(p * p + q * q + r * r), p)) != 0) {
              if (k == m) {
                if (l != m) a[k][k - 1] = -a[k][k - 1];
              } else {
                a[k][k - 1] = -s * x;
              }
              p += s;
              x = p / s;
              y = q / s;
              z = r / s;
              q /= p;
              r /= p;
              for (int j = k; j <= nn; ++j) {
                p = a[k][j] + q * a[k + 1][j];
                if (k != nn - 1) {
                  p += r * a[k + 2][j];
                  a[k + 2][j] -= p * z;
                }
                a[k + 1][j] -= p * y;
                a[k][j] -= p * x;
              }
              const int mmin = nn < k + 3 ? nn : k + 3;
              for (int i = l; i <= mmin; ++i) {
                p = x * a[i][k] + y * a[i][k + 1];
                if (k != nn - 1) {
                  p += z * a[i][k + 2];
                  a[i][k + 2] -= p * r;
                }
                a[i][k + 1] -= p * q;
                a[i][k] -= p;
              }
            }
          }
        }
      }
    } while (l < nn - 1);
  }
  return true;
}

}  // namespace

// p holds the coefficients after a leading 1, so the polynomial is x^n + p[0]x^(n−1) + … + p[n−1],
// and the companion matrix's first row is −p. Example: p = {−3, 2} gives the roots 1 and 2, sorted
// by real part. If any coefficient is not finite, the function returns false with every root 0; n
// ≤ 0 writes nothing.
bool findRoots(const double* p, int n, cplx* roots) {
  n = std::min(n, N);
  if (n <= 0) return true;
  for (int i = 0; i < n; ++i) roots[i] = 0;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(p[i])) return false;

  double a[N][N] = {};
  for (int j = 0; j < n; ++j) a[0][j] = -p[j];
  for (int i = 1; i < n; ++i) a[i][i - 1] = 1;
  balance(a, n);
  double wr[N], wi[N];
  const bool ok = hessenbergEigenvalues(a, n, wr, wi);
  for (int i = 0; i < n; ++i) roots[i] = {wr[i], wi[i]};
  // Pairs come out adjacent with equal real parts; a stable sort keeps them so.
  std::stable_sort(roots, roots + n, [](const cplx& u, const cplx& v) { return u.real() < v.real(); });
  return ok;
}

// Multiplies out (x − r_k) one root at a time; c[j] is the coefficient of x^(n−j). Example: the
// roots 1 and 2 give c = {1, −1}, then {1, −3, 2}, so p = {−3, 2}, the inverse of findRoots. Only
// the real parts are kept, and these are exact when complex roots come in conjugate pairs.
void polyFromRoots(const cplx* roots, int n, double* p) {
  n = std::clamp(n, 0, N);
  cplx c[N + 1];
  c[0] = 1;
  for (int k = 1; k <= n; ++k) c[k] = 0;
  for (int k = 0; k < n; ++k)
    for (int j = k + 1; j >= 1; --j) c[j] -= roots[k] * c[j - 1];
  for (int k = 0; k < n; ++k) p[k] = c[k + 1].real();
}

// Factors q in place into L·Lᵀ, writing L into the lower triangle; the upper triangle is neither
// read nor written. A pivot that is not positive or not finite returns false, leaving q partly
// overwritten and x untouched. On success, forward substitution with L and back substitution with
// Lᵀ fill x.
bool choleskySolve(double* q, int stride, const double* r, double* x, int n) {
  if (n <= 0 || n > FILTER_MAX_VARS) return false;
  auto at = [&](int i, int j) -> double& { return q[i * stride + j]; };
  for (int j = 0; j < n; ++j) {
    double d = at(j, j);
    for (int k = 0; k < j; ++k) d -= at(j, k) * at(j, k);
    if (!(d > 0) || !std::isfinite(d)) return false;
    const double ljj = std::sqrt(d);
    at(j, j) = ljj;
    for (int i = j + 1; i < n; ++i) {
      double v = at(i, j);
      for (int k = 0; k < j; ++k) v -= at(i, k) * at(j, k);
      at(i, j) = v / ljj;
    }
  }
  double y[FILTER_MAX_VARS];
  for (int i = 0; i < n; ++i) {
    double v = r[i];
    for (int k = 0; k < i; ++k) v -= at(i, k) * y[k];
    y[i] = v / at(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    double v = y[i];
    for (int k = i + 1; k < n; ++k) v -= at(k, i) * y[k];
    y[i] = v / at(i, i);
  }
  for (int i = 0; i < n; ++i) x[i] = y[i];
  return true;
}

// On the unit circle, |z − r| = |r|·|z − 1/conj(r)|. Reflecting a root r outside the circle
// therefore divides |A| by |r|, and the returned gain (the product of 1/|r|) restores |B/A| when
// the caller multiplies the numerator by it. Example: root 2 becomes 0.5 with gain 0.5. Roots
// still above radius are multiplied by radius, not set to it.
double stabiliseDenominator(double* a, int n, double radius) {
  n = std::min(n, N);
  if (n <= 0) return 1.0;
  cplx roots[N];
  findRoots(a, n, roots);
  double gain = 1.0;
  for (int k = 0; k < n; ++k) {
    const double m = std::abs(roots[k]);
    if (m > 1) {
      roots[k] = 1.0 / std::conj(roots[k]);
      gain /= m;
    }
  }
  for (int k = 0; k < n; ++k)
    if (std::abs(roots[k]) > radius) roots[k] *= radius;
  polyFromRoots(roots, n, a);
  return gain;
}

// ---- the design ----

int partitionLength(const TEmulatorInOut& io, int firLength) {
  // The largest power of two whose hop fits the hop buffers.
  constexpr int MAX_P = 16384;
  static_assert(MAX_P / 2 <= TDPoZeFilt::LINE_SIZE && MAX_P * 2 > 2 * TDPoZeFilt::LINE_SIZE);
  // Starts from twice the selected back end's block (512 for the wave interface). It rounds up to
  // a power of two no larger than MAX_P, then halves until the result fits firLength. Example:
  // bufSize 600 gives p = 1200 and q = 2048; with firLength 1024 the result is 1024.
  int p = 512;
  if (io.waveAccess == 1) p = 2 * io.padsio.bufSize;
  if (io.waveAccess == 2) p = 2 * io.paasio.bufSize;
  if (p < 2) p = 512;
  int q = 2;
  while (q < p && q < MAX_P) q *= 2;
  while (q > firLength) q /= 2;
  return q;
}

namespace {

// FNV-1a over the bytes of an array.
std::uint64_t checksum(const void* data, std::size_t bytes) {
  // 64-bit FNV-1a offset basis and prime. The design cache compares these sums instead of whole
  // arrays.
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Down-sampled root to the full rate through the bilinear map.
cplx fromDownSampled(cplx r) {
  // Maps a root found at the reduced rate to the full rate through the bilinear map. s = (r −
  // 1)/(r + 1) is divided by 16 because the fit's frequencies were 16 times larger, then z = (1 +
  // s)/(1 − s). Example: r = 0 gives s = −1/16 and z = 15/17 ≈ 0.882. Guards send r = −1 to −1 and
  // a vanishing 1 − s to a huge real root.
  const cplx d = r + 1.0;
  if (std::abs(d) < 1e-300) return {-1.0, 0.0};
  const cplx s = (r - 1.0) / d / 16.0;
  const cplx e = 1.0 - s;
  if (std::abs(e) < 1e-300) return {1e300, 0.0};
  return (1.0 + s) / e;
}

// C points of target D and weights W, evaluated against em's designZPow tables.
struct FitData {
  int C = 0;      // fit points
  int order = 0;  // N
  const cplx* D = nullptr;
  const double* W = nullptr;
  const TEmulatorServices* em = nullptr;  // designZPow
};

// Σ W²·|B/A − D|² with a = x[0..N), b = x[N..2N]; the model response into H and A when given.
double outputError(const FitData& f, const double* x, cplx* H = nullptr, cplx* A = nullptr) {
  // A = 1 + Σ x[k]·e^(−j(k+1)ω) and B = Σ x[n+k]·e^(−jkω), using designZPow[k] = e^(−jkω).
  const int n = f.order;
  double e = 0;
  for (int i = 0; i < f.C; ++i) {
    cplx a = 1.0, b = 0.0;
    for (int k = 0; k < n; ++k) a += x[k] * f.em->designZPow[k + 1][i];
    for (int k = 0; k <= n; ++k) b += x[n + k] * f.em->designZPow[k][i];
    const cplx h = b / a;
    if (H) H[i] = h;
    if (A) A[i] = a;
    e += f.W[i] * f.W[i] * std::norm(h - f.D[i]);
  }
  return e;
}

// Re(Σ_i conj(row_k)·row_l) over C rows of V complex values, diagonal slightly raised.
void normalMatrix(const cplx* rows, int C, int V, double (&q)[FILTER_MAX_VARS][FILTER_MAX_VARS]) {
  // The real part is taken because the unknowns are real. Each symmetric pair is computed once,
  // and the diagonal is raised by 1e-12 of itself so a nearly singular system can still factor.
  for (int k = 0; k < V; ++k)
    for (int l = k; l < V; ++l) {
      double s = 0;
      for (int i = 0; i < C; ++i) {
        const cplx gk = rows[i * V + k], gl = rows[i * V + l];
        s += gk.real() * gl.real() + gk.imag() * gl.imag();
      }
      q[k][l] = q[l][k] = s;
    }
  for (int k = 0; k < V; ++k) q[k][k] *= 1.000000000001;
}

// Stabilises the denominator of x and carries the gain into the numerator.
void stabiliseTrial(double* x, int n) {
  // The numerator x[n..2n] absorbs the gain, so reflecting poles leaves the magnitude of B/A
  // unchanged.
  const double g = stabiliseDenominator(x, n, 0.9999);
  for (int k = 0; k <= n; ++k) x[n + k] *= g;
}

}  // namespace

void TDPoZeFilt::design(int fs) {
  // Uses the filter's own work buffers for the FIR path.
  fetchWorkBuffers(form());
  design(fs, TFirWork{targetSpectrum, kernelSpectrum, impulse, accu, staging});
}

void TDPoZeFilt::design(int fs, const TFirWork& work) {
  TMainFormBase* mf = form();
  // Without a form, settings, emulator, I/O or a positive rate, nothing is designed and nothing
  // changes.
  TGenSettings* st = owner ? owner->settings() : nullptr;
  if (!mf || !st || !mf->emulator || !mf->emulator->io || fs <= 0) return;
  fetchWorkBuffers(mf);
  const int nPoints = getNumPoints();

  // A missing response or protFactor counts as 1 at every point.
  std::vector<cplx> T(nPoints);
  for (int i = 0; i < nPoints; ++i) {
    const cplx r = response ? response[i] : cplx(1.0, 0.0);
    const cplx p = protFactor ? protFactor[i] : cplx(1.0, 0.0);
    T[i] = r * p;
    // A broken simulation point must not turn the whole filter into NaN.
    if (!std::isfinite(T[i].real()) || !std::isfinite(T[i].imag())) T[i] = 0;
  }

  // A FIR reuses N_IIR as its partition length, derived from 2·N_CIRC taps and the back end's
  // block. An IIR order outside 1..MAX_ORDER falls back to 4.
  if (filterType != 0) {
    N_CIRC = snapCirc(N_CIRC);
    N_IIR = partitionLength(*mf->emulator->io, 2 * N_CIRC);
  } else if (N_IIR > MAX_ORDER || N_IIR < 1) {
    N_IIR = 4;
  }
  // A value read from a file that no delay can mean is taken as none.
  if (!std::isfinite(exDelComp)) exDelComp = 0;

  // Flags occupy bits: useIter 1, useAmpW 2, useDS 4, so useIter with useDS gives 5. The target
  // and the frequency grid enter as checksums.
  const TDesignCache inputs{fs,
                            nPoints,
                            filterType != 0 ? 1 : 0,
                            N_IIR,
                            N_CIRC,
                            int(useIter) | int(useAmpW) << 1 | int(useDS) << 2,
                            mf->emulator->io->fftCausalMargin,
                            exDelComp,
                            checksum(T.data(), sizeof(cplx) * nPoints),
                            checksum(st->freq, sizeof(double) * nPoints)};
  // Unchanged inputs design nothing (a FIR only while its design stands).
  if (inputs == designCache && (filterType == 0 || firPartition >= 2)) return;

  // The target is shown in dB and degrees. delayFactors stay 1 unless an excess delay is set.
  for (int i = 0; i < nPoints; ++i) {
    targetMag[i] = levelDb(std::abs(T[i]));
    targetPhase[i] = phaseDeg(T[i].real(), T[i].imag());
    delayFactors[i] = {1.0, 0.0};
  }
  // e^(+j2πfτ) takes the excess delay τ out of the target. Example: τ = 1 ms at 250 Hz gives a =
  // π/2, a factor of j. fmod keeps the angle within one turn before cos and sin.
  if (exDelComp > 0) {
    for (int i = 0; i < nPoints; ++i) {
      const double a = std::fmod(TWO_PI * exDelComp * st->freq[i], TWO_PI);
      delayFactors[i] = {std::cos(a), std::sin(a)};
    }
  }

  // designCache and designSerial are updated after either branch returns.
  if (filterType != 0)
    designFir(fs, T.data(), nPoints, work);
  else
    designIir(fs, T.data(), nPoints);
  designCache = inputs;
  ++designSerial;
}

void TDPoZeFilt::designFir(int fs, const cplx* T, int nPoints, const TFirWork& w) {
  TMainFormBase* mf = form();
  TFFT* fft = mf->fft;
  // Missing transforms or work buffers leave the previous design in place.
  if (!fft || !w.target || !w.spectrum || !w.impulse || !w.achieved || !w.staging) return;
  const double* freq = owner->settings()->freq;
  const TEmulatorInOut& io = *mf->emulator->io;
  // L is the transform length and P the partition length chosen in design.
  const int Nc = N_CIRC, L = 2 * Nc;
  const int P = N_IIR;

  // The sample the impulse is centred on; the window needs 1 <= M < L.
  const double mRaw = std::trunc(fs * exDelComp + io.fftCausalMargin);
  const int M = mRaw >= 1 ? (mRaw <= L - 1 ? static_cast<int>(mRaw) : L - 1) : 1;
  // The windowed kernel's spectrum: the same for every design with this L and M.
  const auto kernel = mf->emulator->firKernel(L, M, *fft);
  if (!kernel) return;

  // The target on the transform's bins, without the excess delay.
  cplx* F = w.target;
  // Zero at DC and Nyquist keeps the spectrum Hermitian with real end bins.
  F[0] = 0;
  F[Nc] = 0;
  const int half = fs / 2;
  int j = 0;
  // Bin m lies at m·fs/L (bin 10 at 468.75 Hz for fs 48000, L 1024). Below the first grid point,
  // bin m takes that point's value; between points it is interpolated linearly. Past the grid or
  // at fs/2 and above, it repeats the bin before.
  for (int m = 1; m < Nc; ++m) {
    const double g = static_cast<double>(m) * fs / L;
    while (j < nPoints && freq[j] < g) ++j;
    if (j == 0) {
      F[m] = T[0] * delayFactors[0];
    } else if (j < nPoints && g < half) {
      const double den = freq[j] - freq[j - 1];
      const double wj = den > 0 ? (g - freq[j - 1]) / den : 1.0;
      F[m] = (1 - wj) * T[j - 1] * delayFactors[j - 1] + wj * T[j] * delayFactors[j];
    } else {
      F[m] = F[m - 1];
    }
  }

  const cplx* windowed = kernel->data();
  cplx* H = w.spectrum;
  // The target is multiplied by the shifted windowed kernel's spectrum. Mirroring conjugates makes
  // the inverse real, and the imaginary rounding is dropped.
  for (int k = 0; k <= Nc; ++k) H[k] = windowed[k] * F[k];
  for (int k = 1; k < Nc; ++k) H[L - k] = std::conj(H[k]);
  cplx* h = w.impulse;
  fft->transformDirect(H, h, L, true);
  for (int n = 0; n < L; ++n) h[n] = {h[n].real(), 0.0};

  // Achieved response on the grid: nearest bin, causal margin taken out,
  // excess delay kept.
  cplx* A = w.achieved;
  // The unnormalised inverse-then-forward round trip scales by L; norm takes 20·log10 L off the
  // level.
  fft->transformDirect(h, A, L, false);
  const double norm = 20 * std::log10(L + 1e-32);
  int k = 0;
  for (int i = 0; i < nPoints; ++i) {
    while (k < Nc && (k + 0.5) * fs / L < freq[i]) ++k;
    const double phi = std::fmod(TWO_PI * freq[i] / fs * (M - fs * exDelComp), TWO_PI);
    const cplx V = A[k] * cplx(std::cos(phi), std::sin(phi));
    achievedMag[i] = 10 * std::log10(std::norm(V) + 1e-32) - norm;
    achievedPhase[i] = phaseDeg(V.real(), V.imag());
  }

  // A new partition length changes the delay line's layout: start it afresh.
  if (P != firPartition) clearFirState();
  // The partitions only for a filter that runs itself (useFirRunner).
  const int B = P / 2, K = partitions ? L / P : 0;
  // Each of the K = L/P partitions takes B = P/2 taps, zero-padded to P, so together they cover
  // h[0..L/2). The 1/P removes the factor P that an unnormalised forward and inverse pair of
  // length P adds.
  cplx* part = w.staging;
  for (int p = 0; p < K; ++p) {
    for (int i = 0; i < B; ++i) part[i] = {h[p * B + i].real() / P, 0.0};
    for (int i = B; i < P; ++i) part[i] = 0;
    fft->transformDirect(part, partitions + static_cast<std::size_t>(p) * P, P, true);
  }
  // design treats a FIR as standing only while firPartition is at least 2.
  firPartition = P;
  firLength = L;
}

cplx TDPoZeFilt::chainResponse(const TEmulatorServices& em, int i) const {
  auto section = [&](const TFiltSection& s) {
    // Second-order sections are c1 + c0·z⁻¹ + z⁻², first-order ones c0 + z⁻¹. The response is
    // scale·Π(zero sections)/Π(pole sections) on the full-rate zPow tables.
    if (s.order == 2) return s.c1 + s.c0 * em.zPow[1][i] + em.zPow[2][i];
    return s.c0 + em.zPow[1][i];
  };
  cplx num = scale, den = 1.0;
  for (int k = 0; k < std::min(zeroChain.count, TSectionChain::MAX_SECTIONS); ++k)
    num *= section(zeroChain.sections[k]);
  for (int k = 0; k < std::min(poleChain.count, TSectionChain::MAX_SECTIONS); ++k)
    den *= section(poleChain.sections[k]);
  return num / den;
}

void TDPoZeFilt::designIir(int fs, const cplx* T, int nPoints) {
  // Equation-error least squares, then optional Gauss–Newton, then roots moved to the full rate
  // and poles kept inside the circle before building the section chains.
  TEmulatorServices& em = *form()->emulator;
  const double* freq = owner->settings()->freq;
  const int n = N_IIR;
  const int V = 2 * n + 1;
  // Only points that both the grid and the emulator's tables cover.
  const int nTab = std::clamp(std::min(em.nPoints, nPoints), 0, MAX_POINTS);

  // Starting at 1e-32 leaves index 0 for an all-zero target.
  maxTargetMag = 1e-32;
  maxTargetIndex = 0;
  for (int i = 0; i < nPoints; ++i) {
    if (std::abs(T[i]) > maxTargetMag) {
      maxTargetMag = std::abs(T[i]);
      maxTargetIndex = i;
    }
  }

  // The working tables: full rate, or a sixteenth of it for the low points.
  int C = nTab;
  // With useDS, only the points below a thirty-second of the rate are fitted, on the
  // sixteenth-rate tables.
  if (useDS) {
    C = std::clamp(std::min(em.nPointsDS, nTab), 0, MAX_POINTS);
    std::copy(em.omegaDS, em.omegaDS + MAX_POINTS, em.designOmega);
    for (int k = 0; k <= TEmulatorServices::MAX_POWER; ++k)
      std::copy(em.zPowDS[k], em.zPowDS[k] + MAX_POINTS, em.designZPow[k]);
  } else {
    std::copy(em.omega, em.omega + MAX_POINTS, em.designOmega);
    for (int k = 0; k <= TEmulatorServices::MAX_POWER; ++k)
      std::copy(em.zPow[k], em.zPow[k] + MAX_POINTS, em.designZPow[k]);
  }
  // Keeps C rows of V values within designWork. Example: order 10 gives V = 21 and at most 2904
  // points.
  C = std::min(C, TEmulatorServices::DESIGN_WORK / V);

  // The target four samples late, so that a causal fit can follow it.
  // Amplitude weights stop at 120 dB below the peak: deeper points (a zero
  // at DC or Nyquist) hold only rounding, and their weights would swamp the fit.
  const double floorMag = std::max(maxTargetMag * 1e-6, 1e-20);
  std::vector<cplx> D(C);
  std::vector<double> W(C);
  for (int i = 0; i < C; ++i) {
    const double a = EIGHT_PI * freq[i] / fs;
    D[i] = T[i] * cplx(std::cos(a), -std::sin(a));
    W[i] = useAmpW ? 1.0 / std::sqrt(std::max(std::abs(T[i]), floorMag)) : 1.0;
  }

  // Equation error: min Σ W²·|D·A − B|² over real a1..aN, b0..bN.
  cplx* G = em.designWork;
  // Row i holds W·D·z^(−(k+1)) for a_k and −W·z^(−k) for b_k. The residual is then W·D + G·x, and
  // the normal equations are Q·x = −Re(Gᴴ·W·D), which r builds.
  for (int i = 0; i < C; ++i) {
    cplx* row = G + static_cast<std::size_t>(i) * V;
    for (int k = 0; k < n; ++k) row[k] = W[i] * D[i] * em.designZPow[k + 1][i];
    for (int k = 0; k <= n; ++k) row[n + k] = -W[i] * em.designZPow[k][i];
  }
  double q[FILTER_MAX_VARS][FILTER_MAX_VARS];
  double r[FILTER_MAX_VARS] = {}, x[FILTER_MAX_VARS] = {};
  normalMatrix(G, C, V, q);
  for (int k = 0; k < V; ++k) {
    double s = 0;
    for (int i = 0; i < C; ++i) {
      const cplx g = G[static_cast<std::size_t>(i) * V + k];
      s += W[i] * (g.real() * D[i].real() + g.imag() * D[i].imag());
    }
    r[k] = -s;
  }
  // Without a solution (too few points, a broken target) the previous coefficients stay.
  if (choleskySolve(&q[0][0], FILTER_MAX_VARS, r, x, V)) {
    std::fill(aCoeff, aCoeff + MAX_ORDER, 0.0);
    std::fill(bCoeff, bCoeff + MAX_ORDER, 0.0);
    for (int k = 0; k < n; ++k) aCoeff[k] = x[k];
    scale = x[n] != 0 ? x[n] : 1.0;
    for (int k = 0; k < n; ++k) bCoeff[k] = x[n + 1 + k] / scale;

    // The coefficients are rebuilt unnormalised and stabilised before the error is measured.
    if (useIter && C > 0) {
      // Gauss–Newton on the output error Σ W²·|B/A − D|².
      FitData fit{C, n, D.data(), W.data(), &em};
      double xs[FILTER_MAX_VARS];
      for (int k = 0; k < n; ++k) xs[k] = aCoeff[k];
      xs[n] = scale;
      for (int k = 0; k < n; ++k) xs[n + 1 + k] = scale * bCoeff[k];
      stabiliseTrial(xs, n);
      std::vector<cplx> Hm(C), Am(C);
      double e = outputError(fit, xs, Hm.data(), Am.data());
      double last[FILTER_MAX_VARS];
      std::copy(xs, xs + V, last);
      double stepNorm = 1.0;
      int steps = 0;
      bool failed = false;
      cplx* J = em.designWork;
      // Stops when the step norm falls to 0.01 or below, after 100 steps, or when the line search
      // fails.
      while (stepNorm > 0.01 && steps < 100 && !failed) {
        double rho[FILTER_MAX_VARS] = {}, delta[FILTER_MAX_VARS];
        for (int i = 0; i < C; ++i) {
          cplx* row = J + static_cast<std::size_t>(i) * V;
          // ∂H/∂a_k = −z^(−(k+1))·H/A and ∂H/∂b_k = z^(−k)/A; rho = Re(Jᴴ·residual), the gradient
          // direction.
          const cplx ha = Hm[i] / Am[i], ia = 1.0 / Am[i];
          for (int k = 0; k < n; ++k) row[k] = -W[i] * em.designZPow[k + 1][i] * ha;
          for (int k = 0; k <= n; ++k) row[n + k] = W[i] * em.designZPow[k][i] * ia;
          const cplx res = W[i] * (Hm[i] - D[i]);
          for (int k = 0; k < V; ++k) rho[k] += row[k].real() * res.real() + row[k].imag() * res.imag();
        }
        normalMatrix(J, C, V, q);
        // A Jacobian system that does not factor ends the loop; last keeps the latest trial.
        if (!choleskySolve(&q[0][0], FILTER_MAX_VARS, rho, delta, V)) break;
        double ss = 0;
        for (int k = 0; k < V; ++k) ss += delta[k] * delta[k];
        stepNorm = std::sqrt(ss);

        // mu halves on each try. After the tenth try the search switches to the gradient rho with
        // mu = 1, and the 20th try evaluates xs itself and marks the search failed. last always
        // holds the latest trial.
        double mu = 1.0, trialError = e;
        double trial[FILTER_MAX_VARS];
        int t = 0;
        for (; t < 20; ++t) {
          for (int k = 0; k < V; ++k) trial[k] = t == 19 ? xs[k] : xs[k] - mu * delta[k];
          stabiliseTrial(trial, n);
          trialError = outputError(fit, trial);
          std::copy(trial, trial + V, last);
          if (trialError <= e) break;
          mu /= 2;
          if (t == 9) {
            std::copy(rho, rho + V, delta);
            mu = 1.0;
          }
        }
        if (t >= 19) failed = true;
        if (!failed) {
          std::copy(trial, trial + V, xs);
          e = outputError(fit, xs, Hm.data(), Am.data());
        }
        ++steps;
      }
      // The final coefficients come from last: the accepted trial, or after a failure the
      // re-stabilised xs.
      for (int k = 0; k < n; ++k) aCoeff[k] = last[k];
      scale = last[n] != 0 ? last[n] : 1.0;
      for (int k = 0; k < n; ++k) bCoeff[k] = last[n + 1 + k] / scale;
    }
  }

  // Poles and zeros, moved to the full rate, poles kept inside the unit circle.
  cplx poles[MAX_ORDER], zeros[MAX_ORDER];
  // aCoeff and bCoeff are taken as polynomials after a leading 1.
  findRoots(aCoeff, n, poles);
  findRoots(bCoeff, n, zeros);
  if (useDS) {
    for (int k = 0; k < n; ++k) {
      poles[k] = fromDownSampled(poles[k]);
      zeros[k] = fromDownSampled(zeros[k]);
    }
  }
  // Reflection as in stabiliseDenominator, but the 1/|r| goes straight into scale. Poles left
  // beyond 0.9999999 are then multiplied by it.
  for (int k = 0; k < n; ++k) {
    const double m = std::abs(poles[k]);
    if (m > 1) {
      poles[k] = 1.0 / std::conj(poles[k]);
      scale /= m;
    }
  }
  for (int k = 0; k < n; ++k)
    if (std::abs(poles[k]) > 0.9999999) poles[k] *= 0.9999999;
  // The coefficients are rebuilt from the moved roots, so they match the chains.
  polyFromRoots(poles, n, aCoeff);
  polyFromRoots(zeros, n, bCoeff);
  buildChain(poleChain, poles, n);
  buildChain(zeroChain, zeros, n);

  // The rate mapping changes the level, so the chain is rescaled to the target's peak. Example: a
  // peak of 2 against a chain response of 0.5 multiplies scale by 4.
  if (useDS && maxTargetIndex < nTab) {
    const double h = std::abs(chainResponse(em, maxTargetIndex));
    if (h > 0 && std::isfinite(h)) scale *= maxTargetMag / h;
  }
  // The chains and partitions of earlier designs are gone.
  firPartition = -1;
  firLength = 0;
  resetState();

  // The same e^(−j4ω) factor as the fitted target is applied. The phase is the negated angle in
  // degrees, and 1e-12 keeps atan2 away from (0, 0).
  for (int i = 0; i < nTab; ++i) {
    const double a = EIGHT_PI * freq[i] / fs;
    const cplx v = chainResponse(em, i) * cplx(std::cos(a), -std::sin(a));
    achievedMag[i] = 20 * std::log10(std::abs(v) + 1e-32);
    achievedPhase[i] = -std::atan2(v.imag(), v.real() + 1e-12) * RAD_TO_DEG;
  }
}

}  // namespace trevum
