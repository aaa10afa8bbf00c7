/*
 * Tests TMlsSequence, which builds a maximum-length sequence and deconvolves responses to it,
 * together with fastHadamardTransform. For each order from MLS_MIN_ORDER to MLS_MAX_ORDER, the
 * bits are checked for balance, zero padding past one period and agreement with a reference file
 * up to a cyclic shift. p1 is checked as a permutation and the excitation levels are checked too.
 * The transform is compared with Sylvester's matrix, and deconvolving circular responses built by
 * through() must return their taps. prepare is called before the sequence's data are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/mls.h"

namespace trevum {
namespace {

// Scipy's sequences of the same feedback polynomials (mls_reference.py).
std::map<int, std::string> referenceSequences() {
  // Reads pairs of order and bit string from a path relative to the working directory; a missing
  // file gives an empty map, which the size check then catches.
  std::map<int, std::string> out;
  std::ifstream in("data/mls_reference.txt");
  int order;
  std::string bits;
  while (in >> order >> bits) out[order] = bits;
  return out;
}

TEST(Mls, FullPeriodBalanceAndScipyReference) {
  const auto reference = referenceSequences();
  ASSERT_EQ(reference.size(), 5u);
  TMlsSequence s;
  for (int n = MLS_MIN_ORDER; n <= MLS_MAX_ORDER; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(s.prepare(n));
    const int m = (1 << n) - 1;
    int ones = 0;
    for (int j = 0; j < m; ++j) ones += s.bit(j);
    // A period of 2^n - 1 bits holds 2^(n-1) ones; for n = 12 that is 2048 ones in 4095 bits.
    EXPECT_EQ(ones, 1 << (n - 1));
    for (int j = m; j < MLS_MAX_LENGTH; ++j) ASSERT_FALSE(s.bit(j));

    // A cyclic shift of scipy's sequence: find the shift from the first 64 bits, then compare all.
    const std::string& ref = reference.at(n);
    ASSERT_EQ(int(ref.size()), m);
    int shift = -1;
    // The shift is found from the first 64 bits only; the full comparison that follows confirms it
    // over the whole period.
    for (int d = 0; d < m && shift < 0; ++d) {
      bool same = true;
      for (int j = 0; j < 64 && same; ++j) same = (ref[(j + d) % m] == '1') == s.bit(j);
      if (same) shift = d;
    }
    ASSERT_GE(shift, 0);
    for (int j = 0; j < m; ++j) ASSERT_EQ(ref[(j + shift) % m] == '1', s.bit(j)) << j;

    // P1 takes every value 1..m once; the excitation is one period, then silence.
    std::vector<int> seen(m + 1, 0);
    for (int j = 0; j < m; ++j) ++seen[s.p1[j]];
    EXPECT_EQ(seen[0], 0);
    for (int v = 1; v <= m; ++v) ASSERT_EQ(seen[v], 1) << v;
    // A 1 bit drives -30000 and a 0 bit +30000.
    for (int j = 0; j < m; ++j) ASSERT_EQ(s.excitation[j], s.bit(j) ? -30000 : 30000);
    for (int j = m; j < EXCITATION_LENGTH; ++j) ASSERT_EQ(s.excitation[j], 0);
  }
}

TEST(Mls, KnownWordsAndInputPermutation) {
  TMlsSequence s;
  s.prepare(12);
  EXPECT_EQ(s.bits[0], 0xa44a84a0u);
  EXPECT_EQ(s.p1[0], 1024);
  EXPECT_EQ(s.p1[1], 512);
  EXPECT_EQ(s.p1[2], 256);
  EXPECT_EQ(s.p1[3], 128);
  s.prepare(13);
  EXPECT_EQ(s.bits[0], 0xde8a1b00u);
  // prepare reports false for orders 11 and 17.
  EXPECT_FALSE(s.prepare(11));
  EXPECT_FALSE(s.prepare(17));
}

TEST(Mls, HadamardTransformMatchesTheMatrix) {
  for (int n = 1; n <= 64; n *= 2) {
    std::vector<double> x(n), y(n, 0.0);
    for (int i = 0; i < n; ++i) x[i] = std::sin(1.7 * i + 0.3) * (i + 1);
    // Sylvester's matrix: entry (i, j) is (-1)^popcount(i & j).
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) y[i] += (__builtin_popcount(i & j) % 2 ? -1 : 1) * x[j];
    fastHadamardTransform(x.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(x[i], y[i], 1e-9) << n << " " << i;
  }
}

// The captured period of a circular system h (taps at delays) driven by the levels.
std::vector<double> through(const TMlsSequence& s, const std::vector<std::pair<int, double>>& taps) {
  // The index ((j - d) % m + m) % m wraps negative offsets: with j = 0 and d = 37 it reads
  // levels[m - 37].
  const int m = (1 << s.order) - 1;
  std::vector<double> y(MLS_MAX_LENGTH, 0.0);
  for (int j = 0; j < m; ++j)
    for (auto [d, w] : taps) y[j] += w * s.levels[((j - d) % m + m) % m];
  return y;
}

TEST(Mls, DeconvolutionRecoversImpulses) {
  TMlsSequence s;
  for (int n = MLS_MIN_ORDER; n <= MLS_MAX_ORDER; ++n) {
    SCOPED_TRACE(n);
    s.prepare(n);
    const int nn = 1 << n, m = nn - 1;
    struct Case {
      std::vector<std::pair<int, double>> taps;
    };
    const Case cases[] = {{{{0, 1.0}}}, {{{37, 1.0}}}, {{{5, 1.0}, {300, -0.25}}}};
    for (const Case& c : cases) {
      std::vector<double> y = through(s, c.taps);
      double peak = 0;
      s.deconvolve(peak, y.data(), true);
      std::vector<double> want(m, 0.0);
      // Unscaled output carries 30000 * 2^n per unit tap; for n = 12 a unit tap reads 122880000.
      for (auto [d, w] : c.taps) want[d] = 30000.0 * nn * w;
      for (int j = 0; j < m; ++j) ASSERT_NEAR(y[j], want[j], 1e-6 * nn) << j;
      EXPECT_NEAR(peak, 30000.0 * nn * std::fabs(c.taps[0].second), 1e-6 * nn);
      // Scaled, the same system reads 30000·h.
      y = through(s, c.taps);
      s.deconvolve(peak, y.data(), false);
      EXPECT_NEAR(y[c.taps[0].first], 30000.0 * c.taps[0].second, 1e-6);
    }
    std::vector<double> zeros(MLS_MAX_LENGTH, 0.0);
    double peak = -1;
    // Zero input must give zero output and a peak of 0 starting from -1, so deconvolve sets the
    // peak rather than only raising it.
    s.deconvolve(peak, zeros.data(), true);
    EXPECT_EQ(peak, 0.0);
    for (int j = 0; j < m; ++j) ASSERT_EQ(zeros[j], 0.0);
  }
}

}  // namespace
}  // namespace trevum
