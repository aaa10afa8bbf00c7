#include "audio/mls.h"

#include <algorithm>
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
  for (int h = 1; h < n; h *= 2)
    for (int s = 0; s < n; s += 2 * h)
      for (int i = 0; i < h; ++i) {
        const double a = data[s + i], c = data[s + i + h];
        data[s + i] = a + c;
        data[s + i + h] = a - c;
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
  // Indexes here stay within -(m - 1)..m - 1, so one wrap suffices.
  auto at = [&](int j) { return bit(j < 0 ? j + m : j); };

  // Input permutation: the n bits ending at j read as a number, newest bit highest.
  for (int j = 0; j < m; ++j) {
    std::int32_t v = 0;
    for (int i = 0; i < n; ++i)
      if (at(j - i)) v |= 1 << (n - 1 - i);
    p1[j] = v;
  }

  // Output permutation: from each window holding a single one, the column it names.
  const std::uint32_t full = (1u << n) - 1;
  std::uint32_t found = 0;
  for (int i = 0; i < m && found != full; ++i) {
    int count = 0, k1 = 0;
    for (int k = 0; k < n; ++k)
      if (at(i - k)) {
        ++count;
        k1 = k;
      }
    if (count != 1 || (found >> k1) & 1u) continue;
    for (int l = 0; l < m; ++l)
      if (at(i - l)) p2[l] |= 1 << (n - 1 - k1);
    found |= 1u << k1;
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
