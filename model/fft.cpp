#include "model/fft.h"

#include <functional>
#include <vector>

namespace trevum {

static_assert(sizeof(std::complex<double>) == sizeof(fftw_complex), "std::complex<double> must match fftw_complex");

TFFT::TFFT() {
  // Out-of-place plans that run on any pair of distinct arrays: FFTW_UNALIGNED
  // frees the callers from FFTW's alignment, and estimate mode leaves the
  // planning arrays untouched, so they are only needed while planning.
  fftw_complex* a = fftw_alloc_complex(FFT_MAX_SIZE);
  fftw_complex* b = fftw_alloc_complex(FFT_MAX_SIZE);
  if (a && b) {
    for (int k = 1; k <= FFT_MAX_LOG2; ++k) {
      forward[k - 1] = fftw_plan_dft_1d(1 << k, a, b, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
      backward[k - 1] = fftw_plan_dft_1d(1 << k, a, b, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
    }
  }
  fftw_free(a);
  fftw_free(b);
}

TFFT::~TFFT() {
  for (int k = 0; k < FFT_MAX_LOG2; ++k) {
    if (forward[k]) fftw_destroy_plan(forward[k]);
    if (backward[k]) fftw_destroy_plan(backward[k]);
  }
}

int TFFT::planIndex(int n) {
  if (n < 2 || n > FFT_MAX_SIZE || (n & (n - 1)) != 0) return -1;
  int k = 0;
  while ((1 << k) < n) ++k;
  return k;
}

bool TFFT::transformDirect(const std::complex<double>* in, std::complex<double>* out, int n, bool inverse) {
  int k = planIndex(n);
  if (k < 0 || !in || !out) return false;
  fftw_plan p = inverse ? backward[k - 1] : forward[k - 1];
  if (!p) return false;
  // The plans are out of place: overlapping arrays go through a copy of the input.
  std::less<const std::complex<double>*> before;
  if (before(in, out + n) && before(out, in + n)) {
    thread_local std::vector<std::complex<double>> copy;
    copy.assign(in, in + n);
    in = copy.data();
  }
  fftw_execute_dft(p, reinterpret_cast<fftw_complex*>(const_cast<std::complex<double>*>(in)),
                   reinterpret_cast<fftw_complex*>(out));
  return true;
}

bool TFFT::transform(const std::complex<double>* in, std::complex<double>* out, int n, bool inverse) {
  return transformDirect(in, out, n, inverse);
}

}  // namespace trevum
