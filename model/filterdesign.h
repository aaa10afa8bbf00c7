#pragma once
// Numeric pieces of the driver-path filter design: polynomial roots,
// polynomials from roots, a small Cholesky solver and the stabilisation of a
// denominator. The design itself is TDPoZeFilt::design.
#include <complex>

namespace trevum {

// Largest polynomial order and normal-equation size of the IIR fit.
constexpr int FILTER_MAX_ORDER = 30;
constexpr int FILTER_MAX_VARS = 2 * FILTER_MAX_ORDER + 1;

// The n roots (n <= FILTER_MAX_ORDER) of the monic z^n + p[0]·z^(n−1) + … +
// p[n−1], by shifted QR on the balanced companion matrix, sorted by ascending
// real part with conjugate pairs adjacent. False when a coefficient is not
// finite or the iteration did not converge; the roots it did not find are 0.
bool findRoots(const double* p, int n, std::complex<double>* roots);

// The real p[0] … p[n−1] of Π(z − r_k), so that z^n + p[0]·z^(n−1) + … is the product.
void polyFromRoots(const std::complex<double>* roots, int n, double* p);

// Solves q·x = r for a symmetric positive definite q of n <= FILTER_MAX_VARS
// rows (row stride `stride`); q is overwritten by its factor. False, with x
// untouched, when a pivot is not positive.
bool choleskySolve(double* q, int stride, const double* r, double* x, int n);

// 1 + a[0]·z^−1 + … + a[n−1]·z^−n with every root outside the unit circle
// reflected to 1/conj(r), then every root beyond `radius` multiplied by it.
// The result is the gain that keeps the magnitude response: the product of
// 1/|r| over the reflected roots.
double stabiliseDenominator(double* a, int n, double radius);

}  // namespace trevum
