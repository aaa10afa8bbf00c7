#pragma once
// atan2 and log10 for the curves' phases and levels, formed at every grid
// point of every curve. The runtime's atan2 is correctly rounded at about
// a hundred instructions a call and its log10 goes through log with a
// wrapper around it; these stay within two units in the last place of the
// exact value (relative, near zero too) at less than half the cost. Zeros,
// infinities, NaN and magnitudes near under- or overflow go to the runtime.
#include <bit>
#include <cmath>
#include <cstdint>

namespace trevum {

namespace quickmath_detail {

// Zero excluded: a magnitude within 2^-500 .. 2^500, read from the bits.
inline bool moderate(double v) {
  const std::uint64_t m = std::bit_cast<std::uint64_t>(v) << 1;
  constexpr std::uint64_t lo = std::uint64_t(1023 - 500) << 53, hi = std::uint64_t(1023 + 500) << 53;
  return m - lo <= hi - lo;
}

// atan(k/8), k = 0..8, as the nearest double and the remainder.
inline constexpr double ATAN_HI[9] = {0.0,
                                      0.12435499454676144,
                                      0.24497866312686414,
                                      0.35877067027057225,
                                      0.4636476090008061,
                                      0.5585993153435624,
                                      0.6435011087932844,
                                      0.7188299996216245,
                                      0.7853981633974483};
inline constexpr double ATAN_LO[9] = {0.0,
                                      -3.1253241424539383e-18,
                                      1.0698755618734451e-17,
                                      -2.4623815582638635e-17,
                                      2.2698777452961687e-17,
                                      -5.4556305485916264e-18,
                                      1.5834785051444286e-17,
                                      -2.1478388444456983e-17,
                                      3.061616997868383e-17};
inline constexpr double HALF_PI_HI = 1.5707963267948966, HALF_PI_LO = 6.123233995736766e-17;
inline constexpr double PI_HI = 3.141592653589793, PI_LO = 1.2246467991473532e-16;

}  // namespace quickmath_detail

// atan2(y, x) in radians.
inline double quickAtan2(double y, double x) {
  using namespace quickmath_detail;
  // A real number's phase (the imaginary part exactly 0) is common: 0 or ±π.
  if (y == 0 && moderate(x)) return x > 0 ? y : std::copysign(PI_HI, y);
  if (!(moderate(x) && moderate(y))) return std::atan2(y, x);
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  // t = tan of the angle to the nearer axis, 0 < t <= 1; c = k/8 the
  // nearest eighth, and atan t = atan c + atan u with |u| <= 1/16, where the
  // series to u^13 leaves less than 1e-18 of u out.
  const double t = steep ? ax / ay : ay / ax;
  const int k = int(t * 8 + 0.5);
  const double c = k * 0.125;
  const double u = k ? (t - c) / (1 + t * c) : t;
  const double p = u * u;
  const double series =
      u + u * p *
              (-1.0 / 3 + p * (1.0 / 5 + p * (-1.0 / 7 + p * (1.0 / 9 + p * (-1.0 / 11 + p * (1.0 / 13))))));
  const double r = ATAN_HI[k] + (ATAN_LO[k] + series);
  double a;
  if (!steep)
    a = x > 0 ? r : (PI_HI - r) + PI_LO;
  else
    a = x > 0 ? (HALF_PI_HI - r) + HALF_PI_LO : (HALF_PI_HI + r) + HALF_PI_LO;
  return y < 0 ? -a : a;
}

// log10(x): the runtime's log, which is quick, times 1/ln 10.
inline double quickLog10(double x) {
  if (!(x > 0x1p-1000 && x < 0x1p1000)) return std::log10(x);
  return std::log(x) * 0.4342944819032518;
}

}  // namespace trevum
