/*
 * Checks the TFFT power-of-two complex transforms against a plain long-double DFT used as a
 * reference. Every test shares one TFFT from plans(), feeds it repeatable pseudo-random inputs
 * from testSignal, and measures error with maxDiff. The cases cover which lengths planIndex
 * accepts, refused calls leaving the output untouched, transform and transformDirect matching the
 * reference in both directions, the unscaled round trip giving n times the input, and in-place or
 * overlapping arrays.
 */
#include "model/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace trevum {
namespace {

using cd = std::complex<double>;

// Planning all 34 plans once per executable keeps the suite quick.
TFFT& plans() {
  // A function-local static is built on the first call, so whichever test runs first pays for the
  // planning.
  static TFFT fft;
  return fft;
}

std::vector<cd> testSignal(int n, std::uint32_t seed) {
  std::vector<cd> x(n);
  for (auto& v : x) {
    // Each sample takes two generator steps. The top 24 bits divided by 2^24 lie in [0, 1), so re
    // and im lie in [-0.5, 0.5).
    seed = seed * 1664525u + 1013904223u;
    double re = (seed >> 8) / 16777216.0 - 0.5;
    seed = seed * 1664525u + 1013904223u;
    double im = (seed >> 8) / 16777216.0 - 0.5;
    v = {re, im};
  }
  return x;
}

// Independent reference: the plain O(n²) sum, unnormalised,
// X[k] = Σ x[t]·e^(∓j2πkt/n), the minus sign forward.
std::vector<cd> directDft(const std::vector<cd>& x, bool inverse) {
  const int n = static_cast<int>(x.size());
  // Negative for forward and positive for inverse; the tests expect the same sign convention from
  // TFFT.
  const long double sign = inverse ? 1.0L : -1.0L;
  const long double twoPi = 6.283185307179586476925286766559L;
  std::vector<cd> X(n);
  for (int k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (int t = 0; t < n; ++t) {
      // (k·t) mod n keeps the angle small and exact.
      long double a = sign * twoPi * static_cast<long double>((static_cast<std::int64_t>(k) * t) % n) / n;
      long double c = std::cos(a), s = std::sin(a);
      // Multiplies x[t] by c + js and adds the real and imaginary parts separately.
      re += x[t].real() * c - x[t].imag() * s;
      im += x[t].real() * s + x[t].imag() * c;
    }
    // The sum stays in long double and is rounded to double only once, which keeps the reference's
    // own error below the test tolerances.
    X[k] = {static_cast<double>(re), static_cast<double>(im)};
  }
  return X;
}

double maxDiff(const std::vector<cd>& a, const std::vector<cd>& b) {
  double d = 0;
  // The largest complex distance between two arrays; b must be at least as long as a.
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

TEST(FFT, PlanIndexIsLog2OfPowersOfTwoInRangeOnly) {
  struct Case {
    int n, k;
  };
  // Lengths 2 through 131072 map to their log2. Anything below 2, any negative or non-power of
  // two, and 262144 all give -1.
  for (Case c : {Case{2, 1}, {4, 2}, {8, 3}, {1024, 10}, {65536, 16}, {131072, 17},  //
                 {1, -1}, {0, -1}, {-8, -1}, {3, -1}, {1000, -1}, {1023, -1}, {131071, -1}, {262144, -1},
                 {1 << 30, -1}}) {
    EXPECT_EQ(TFFT::planIndex(c.n), c.k) << "n = " << c.n;
  }
}

TEST(FFT, RefusedLengthsAndNullArraysLeaveTheOutputAlone) {
  std::vector<cd> in = testSignal(2048, 1);
  for (int n : {1000, 0, 1, -4, 3, 262144}) {
    // The 9+9j sentinel shows up any write made by a call that was refused.
    std::vector<cd> out(2048, cd(9, 9));
    EXPECT_FALSE(plans().transform(in.data(), out.data(), n, false)) << n;
    EXPECT_FALSE(plans().transformDirect(in.data(), out.data(), n, true)) << n;
    for (const cd& v : out) ASSERT_EQ(v, cd(9, 9)) << n;
  }
  std::vector<cd> out(8, cd(9, 9));
  EXPECT_FALSE(plans().transform(nullptr, out.data(), 8, false));
  EXPECT_FALSE(plans().transformDirect(in.data(), nullptr, 8, false));
  for (const cd& v : out) EXPECT_EQ(v, cd(9, 9));
}

TEST(FFT, BothDirectionsMatchTheDirectSum) {
  for (int n : {2, 4, 8, 16, 32, 128, 1024}) {
    std::vector<cd> x = testSignal(n, 7u + n);
    for (bool inverse : {false, true}) {
      std::vector<cd> ref = directDft(x, inverse);
      std::vector<cd> a(n), b(n);
      ASSERT_TRUE(plans().transform(x.data(), a.data(), n, inverse));
      ASSERT_TRUE(plans().transformDirect(x.data(), b.data(), n, inverse));
      // The tolerance grows with n; for n = 1024 it allows about 1e-9.
      EXPECT_LT(maxDiff(a, ref), 1e-12 * n) << "n = " << n << " inverse = " << inverse;
      EXPECT_LT(maxDiff(b, ref), 1e-12 * n) << "n = " << n << " inverse = " << inverse;
    }
  }
}

TEST(FFT, InputIsLeftUnchanged) {
  const std::vector<cd> x = testSignal(4096, 3);
  std::vector<cd> in = x, out(4096);
  ASSERT_TRUE(plans().transformDirect(in.data(), out.data(), 4096, false));
  EXPECT_EQ(in, x);
}

// A complex exponential of frequency m puts n at bin m forward (and at bin
// n - m backward); a single bin comes back as the exponential times 1, unscaled.
TEST(FFT, ExponentialsLandInTheirBinAtTheLargestSize) {
  const int n = FFT_MAX_SIZE;
  const int m = 12345;
  std::vector<cd> x(n), X(n);
  // Reducing m·t modulo n keeps every angle below 2π. Each forward term is then e^(+jθ)·e^(-jθ) =
  // 1, so bin m sums to exactly n.
  for (int t = 0; t < n; ++t) x[t] = std::polar(1.0, 6.283185307179586 * ((static_cast<std::int64_t>(m) * t) % n) / n);

  ASSERT_TRUE(plans().transform(x.data(), X.data(), n, false));
  EXPECT_NEAR(X[m].real(), n, 1e-6);
  EXPECT_NEAR(X[m].imag(), 0, 1e-6);
  double leak = 0;
  for (int k = 0; k < n; ++k)
    if (k != m) leak = std::max(leak, std::abs(X[k]));
  EXPECT_LT(leak, 1e-6);

  ASSERT_TRUE(plans().transformDirect(x.data(), X.data(), n, true));
  EXPECT_NEAR(std::abs(X[n - m]), n, 1e-6);

  std::vector<cd> bin(n), back(n);
  bin[m] = 1.0;
  // The inverse of a unit bin m is e^(+j2πmt/n) with no 1/n factor, which is exactly x.
  ASSERT_TRUE(plans().transform(bin.data(), back.data(), n, true));
  EXPECT_LT(maxDiff(back, x), 1e-9);
}

TEST(FFT, ForwardThenBackwardMultipliesByNAtEverySize) {
  for (int k = 1; k <= FFT_MAX_LOG2; ++k) {
    const int n = 1 << k;
    std::vector<cd> x = testSignal(n, k), X(n), y(n);
    ASSERT_TRUE(plans().transform(x.data(), X.data(), n, false));
    ASSERT_TRUE(plans().transformDirect(X.data(), y.data(), n, true));
    double err = 0;
    // Neither direction normalises, so the round trip returns n·x.
    for (int i = 0; i < n; ++i) err = std::max(err, std::abs(y[i] - static_cast<double>(n) * x[i]));
    // The bound grows with n·log2 n; for n = 1024 it is about 1e-8.
    EXPECT_LT(err, 1e-12 * n * k) << "n = " << n;
  }
}

// Same or overlapping arrays go through a copy and give the out-of-place result.
TEST(FFT, SameOrOverlappingArraysGiveTheOutOfPlaceResult) {
  const int n = 256;
  const std::vector<cd> x = testSignal(n, 11);
  for (bool inverse : {false, true}) {
    std::vector<cd> ref(n);
    ASSERT_TRUE(plans().transform(x.data(), ref.data(), n, inverse));

    std::vector<cd> same = x;
    ASSERT_TRUE(plans().transform(same.data(), same.data(), n, inverse));
    EXPECT_EQ(same, ref);
    same = x;
    ASSERT_TRUE(plans().transformDirect(same.data(), same.data(), n, inverse));
    EXPECT_EQ(same, ref);

    for (int shift : {1, -1, n - 1}) {
      // Placing the input at offset n inside a 3n buffer keeps output shifts of 1, -1 and n-1
      // inside the buffer.
      std::vector<cd> buf(3 * n, cd(-7, -7));
      cd* in = buf.data() + n;
      cd* out = in + shift;
      std::copy(x.begin(), x.end(), in);
      ASSERT_TRUE(plans().transformDirect(in, out, n, inverse));
      // Exact equality means the overlapping call must reproduce the out-of-place result bit for
      // bit.
      EXPECT_EQ(std::vector<cd>(out, out + n), ref) << "shift " << shift;
    }
  }
}

}  // namespace
}  // namespace trevum
