#pragma once
// The FFT plans of every power of two from 2 to 131072 points in both
// directions, made once at start and shared by every transform of the program.
#include <complex>

#include <fftw3.h>

namespace trevum {

constexpr int FFT_MAX_LOG2 = 17;
constexpr int FFT_MAX_SIZE = 1 << FFT_MAX_LOG2;

class TFFT {
 public:
  // Plans on the calling thread (the FFTW planner is not thread-safe).
  TFFT();
  TFFT(const TFFT&) = delete;
  TFFT& operator=(const TFFT&) = delete;
  ~TFFT();

  // k for n = 2^k with 1 <= k <= FFT_MAX_LOG2; -1 for any other length.
  static int planIndex(int n);

  // n points from in to out, unnormalised: forward e^(-j2πkt/n), inverse
  // e^(+j2πkt/n), so forward then inverse multiplies by n. in and out may be
  // the same array. A length planIndex refuses (or a null array) does nothing
  // and returns false. Safe to call from several threads at once.
  bool transform(const std::complex<double>* in, std::complex<double>* out, int n, bool inverse);
  // The same transform; kept apart because callers name the two.
  bool transformDirect(const std::complex<double>* in, std::complex<double>* out, int n, bool inverse);

 private:
  fftw_plan forward[FFT_MAX_LOG2] = {};   // plan k at k - 1
  fftw_plan backward[FFT_MAX_LOG2] = {};
};

}  // namespace trevum
