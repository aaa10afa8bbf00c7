#include "audio/mls.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace trevum {

const int MLS_TAPS[25][4] = {
    {-1, -1, -1, -1},  {-1, -1, -1, -1},   {0, 1, -1, -1},    {1, 2, -1, -1},   {2, 3, -1, -1},
    {2, 4, -1, -1},    {4, 5, -1, -1},     {5, 6, -1, -1},    {1, 2, 4, 7},     {4, 8, -1, -1},
    {6, 9, -1, -1},    {8, 10, -1, -1},    {5, 7, 10, 11},    {8, 9, 11, 12},   {3, 7, 12, 13},
    {13, 14, -1, -1},  {3, 12, 14, 15},    {13, 16, -1, -1},  {10, 17, -1, -1}, {13, 16, 17, 18},
    {16, 19, -1, -1},  {18, 20, -1, -1},   {20, 21, -1, -1},  {17, 22, -1, -1}, {16, 21, 22, 23},
};

int generateMls(int order, std::uint32_t* bits, std::int16_t* levels) {
  if (order < 2 || order > MLS_MAX_ORDER) return 0;
  std::fill(bits, bits + MLS_MAX_LENGTH, 0u);
  const int period = (1 << order) - 1;
  int taps[4];
  int nTaps = 0;
  while (nTaps < 4 && MLS_TAPS[order][nTaps] >= 0) {
    taps[nTaps] = MLS_TAPS[order][nTaps];
    ++nTaps;
  }
  std::uint32_t r = 1;
  for (int j = 0; j < period; ++j) {
    std::uint32_t b = 0;
    for (int t = 0; t < nTaps; ++t) b ^= (r >> taps[t]) & 1u;
    r = 2 * r + b;
    bits[j >> 5] |= b << (j & 31);
    levels[j] = b ? -MLS_LEVEL : MLS_LEVEL;
  }
  return period;
}

void fastHadamardTransform(double* data, int n) {
  // Two butterfly stages per pass over the data (the stages commute), then
  // one more when the number of stages is odd.
  int h = 1;
  for (; 4 * h <= n; h *= 4)
    for (int s = 0; s < n; s += 4 * h)
      for (int i = s; i < s + h; ++i) {
        const double a = data[i], b = data[i + h], c = data[i + 2 * h], d = data[i + 3 * h];
        const double ab = a + b, amb = a - b, cd = c + d, cmd = c - d;
        data[i] = ab + cd;
        data[i + h] = amb + cmd;
        data[i + 2 * h] = ab - cd;
        data[i + 3 * h] = amb - cmd;
      }
  if (2 * h <= n)
    for (int i = 0; i < h; ++i) {
      const double a = data[i], c = data[i + h];
      data[i] = a + c;
      data[i + h] = a - c;
    }
}

TMlsSequence::TMlsSequence()
    : bits(MLS_MAX_LENGTH),
      levels(MLS_MAX_LENGTH),
      p1(MLS_MAX_LENGTH),
      p2(MLS_MAX_LENGTH),
      work(MLS_MAX_LENGTH),
      excitation(EXCITATION_LENGTH) {}

bool TMlsSequence::prepare(int n) {
  if (n < MLS_MIN_ORDER || n > MLS_MAX_ORDER) return false;
  order = n;
  const int m = generateMls(n, bits.data(), levels.data());
  std::fill(p1.begin(), p1.end(), 0);
  std::fill(p2.begin(), p2.end(), 0);
  // Input permutation: the n bits ending at j read as a number, newest bit
  // highest; each entry shifts the one before by one bit.
  std::int32_t v = 0;
  for (int i = 0; i < n; ++i)
    if (bit(i == 0 ? 0 : m - i)) v |= 1 << (n - 1 - i);
  p1[0] = v;
  for (int j = 1; j < m; ++j) p1[j] = (p1[j - 1] >> 1) | (std::int32_t(bit(j)) << (n - 1));

  // Output permutation: a window holding a single one (P1 a power of two)
  // names a column; every l with a one at i - l gets that column's bit.
  const std::uint32_t full = (1u << n) - 1;
  std::uint32_t found = 0;
  for (int i = 0; i < m && found != full; ++i) {
    const std::uint32_t w = std::uint32_t(p1[i]);
    if (w == 0 || (w & (w - 1)) != 0) continue;
    const int k = n - 1 - std::countr_zero(w);
    if ((found >> k) & 1u) continue;
    const std::int32_t mask = 1 << (n - 1 - k);
    for (int l = 0; l <= i; ++l)
      if (bit(i - l)) p2[l] |= mask;
    for (int l = i + 1; l < m; ++l)
      if (bit(i - l + m)) p2[l] |= mask;
    found |= 1u << k;
  }

  std::fill(excitation.begin(), excitation.end(), std::int16_t(0));
  std::copy(levels.begin(), levels.begin() + m, excitation.begin());
  return true;
}

void TMlsSequence::deconvolve(double& peak, double* data, bool noScale) {
  peak = 0;
  if (order < MLS_MIN_ORDER) return;
  const int nn = 1 << order, m = nn - 1;
  double sum = 0;
  for (int i = 0; i < m; ++i) {
    work[p1[i]] = data[i];
    sum += data[i];
  }
  work[0] = 0;
  fastHadamardTransform(work.data(), nn);
  const double scale = noScale ? 1.0 : 1.0 / nn;
  for (int j = 0; j < m; ++j) {
    data[j] = (work[p2[j]] - sum) * scale;
    peak = std::max(peak, std::fabs(data[j]));
  }
}

}  // namespace trevum
