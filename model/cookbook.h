#pragma once
// Second-order digital stages in the Audio EQ Cookbook forms and first-order
// bilinear stages, evaluated on the unit circle at every grid frequency. The
// devices and the digital filter blocks differ only in how they reach s, c,
// α, A and β (rounding, α's divisor, a shifted w0, the slope), so those are
// the callers' and the forms here take them as given.
#include <complex>
#include <span>

#include "model/solver.h"

namespace trevum {

// (b0 + b1·z⁻¹ + b2·z⁻²) / (a0 + a1·z⁻¹ + a2·z⁻²); a first-order stage has
// b2 = a2 = 0. The default stage passes unchanged.
struct TBiquad {
  double b0 = 1, b1 = 0, b2 = 0;
  double a0 = 1, a1 = 0, a2 = 0;

  // The stage's value at z⁻¹ = zInv.
  std::complex<double> at(std::complex<double> zInv) const {
    const std::complex<double> z2 = zInv * zInv;
    return complexDivide(b0 + b1 * zInv + b2 * z2, a0 + a1 * zInv + a2 * z2);
  }
};

// x rounded to single precision, as the devices hold their sines, cosines and
// α. Written through an empty asm that takes the float as it is: GCC 12's
// vectoriser drops a plain double(float(x)) when two of them sit side by side
// (-O2 and up), so the program would compute other coefficients than the
// tests; the asm makes the float a value the optimiser cannot see through.
inline double toSingle(double x) {
  float f = static_cast<float>(x);
  asm("" : "+m"(f));
  return f;
}

// sin and cos of a stage's angle w0; with `single` both are rounded to single
// precision (toSingle), as fixed-point devices hold them.
struct TStageTrig {
  double s = 0, c = 1;
};
TStageTrig stageTrig(double w0, bool single);

// Low- and high-pass from c = cos w0 and α.
TBiquad cookbookLowPass(double c, double alpha);
TBiquad cookbookHighPass(double c, double alpha);
// Peaking equaliser with A = 10^(G/40).
TBiquad cookbookPeaking(double c, double alpha, double A);
// Shelves with s = sin w0, c = cos w0, A and β = shelfBeta(A, S).
TBiquad cookbookLowShelf(double s, double c, double A, double beta);
TBiquad cookbookHighShelf(double s, double c, double A, double beta);
// Second-order allpass from c and α.
TBiquad cookbookAllpass(double c, double alpha);
// √A·√((A + 1/A)·(1/S − 1) + 2); the root's argument is floored at 0, so a
// steep slope at a large gain gives 0 instead of NaN.
double shelfBeta(double A, double S);

// First-order low- and high-pass by the bilinear transform with the corner
// prewarped: g = cot(w0/2).
TBiquad firstOrderLowPass(double g);
TBiquad firstOrderHighPass(double g);
// First-order allpass (g − s')/(g + s') by the same transform.
TBiquad firstOrderAllpass(double g);

// response[i] = the product of the stages at z⁻¹ = e^(−j·Im(jOmega[i])/fs),
// for i from 0 below numPoints in steps of pointStep (1 + 0j with no stage).
// Other indexes are left alone.
void evaluateStages(std::complex<double>* response, const std::complex<double>* jOmega, double fs,
                    std::span<const TBiquad> stages);
// The unit delays evaluateStages uses, once for many stage lists of one
// sample rate: zInv[i] = e^(−j·Im(jOmega[i])/fs) at the same indexes.
void unitDelays(std::complex<double>* zInv, const std::complex<double>* jOmega, double fs);
// evaluateStages on unit delays made by unitDelays.
void evaluateStagesAt(std::complex<double>* response, const std::complex<double>* zInv,
                      std::span<const TBiquad> stages);

}  // namespace trevum
