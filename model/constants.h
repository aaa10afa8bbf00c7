#pragma once
// The numbers the computations share, with the precision their results were
// made with (pi to eleven decimals, not std::numbers::pi).
#include <complex>

namespace trevum {

using cplx = std::complex<double>;

inline constexpr double PI = 3.14159265359;
inline constexpr double TWO_PI = 6.28318530718;
inline constexpr double ONE_OVER_PI = 0.3183098861837697;

}  // namespace trevum
