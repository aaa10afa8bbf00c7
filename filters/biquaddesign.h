#pragma once
// The digital biquad designs that the transfer-function block's biquad
// section and the separate biquad block share: raw coefficients from the
// sub-type's values, normalised to g·B(z)/A(z) with b0 = a0 = 1, and the
// response on the grid.
#include <complex>
#include <string>
#include <vector>

#include "model/comp.h"
#include "model/cookbook.h"
#include "platform/canvas.h"

namespace trevum {

enum EBiquadType { BQ_LOWPASS, BQ_HIGHPASS, BQ_PEQ, BQ_LOW_SHELF, BQ_HIGH_SHELF, BQ_POLE_SHIFT, BQ_ALLPASS };

struct TBiquadValues {
  int type = BQ_LOWPASS;
  int order = 1;  // low-pass, high-pass and allpass
  double fo = 1000, Q = 0.707, K = 2, S = 0.5;
  double fp1 = 100, Qp1 = 0.707, fp2 = 100, Qp2 = 0.707;  // pole shifter
  double fs = 44100;
  // The block's variant: the peaking equaliser's α is sin ω0 / Q, and every
  // second-order design takes sin ω0 and cos ω0 in single precision.
  bool block = false;
};

TBiquad designBiquad(const TBiquadValues& v);

// g·(b0 + b1·z⁻¹ + b2·z⁻²) / (a0 + a1·z⁻¹ + a2·z⁻²).
struct TBiquadCoeffs {
  double g = 1;
  double b[3] = {1, 0, 0};
  double a[3] = {1, 0, 0};
  // b0 = a0 = 1: the design was normalised.
  bool normalised() const { return b[0] == 1 && a[0] == 1; }
};

// g = gain·b0/a0 with b and a divided by their first coefficient; a design
// whose b0 or a0 is 0 cannot be divided so and keeps its raw coefficients
// with g = gain.
TBiquadCoeffs normaliseBiquad(const TBiquad& raw, double gain);

// A rate a design can use: finite and above 0.
bool usableRate(double fs);

// response[i] = g·B/A at z⁻¹ = e^(−j·Im(jOmega[i])/fs), at the grid indexes
// of the stride.
void evaluateBiquad(std::complex<double>* response, const std::complex<double>* jOmega, double fs,
                    const TBiquadCoeffs& c);

// Coefficients after the first that a design shows: 1 for the first-order
// low-pass, high-pass and allpass, else 2.
int shownCoefficients(int type, int order);

// The parameters of a design as the section and the block hold them (the
// block has no pole shifter).
struct TBiquadParams {
  int type = BQ_LOWPASS;
  int order = 1;
  TComp* fo = nullptr;
  TComp* Q = nullptr;
  TComp* K = nullptr;
  TComp* S = nullptr;
  TComp* fp1 = nullptr;
  TComp* Qp1 = nullptr;
  TComp* fp2 = nullptr;
  TComp* Qp2 = nullptr;

  TBiquadValues values(double fs, bool block) const;
  // The parameters shown after the gain row, in row order; answers their count.
  int rows(TComp* out[4]) const;
  // The value popup's large and small steps for one of them.
  void popupSteps(const TComp* p, double& large, double& small) const;
  // The report's parameter line (fo, fp1 and fp2 in fo's first print format),
  // then the g, b and a lines of the design.
  std::vector<std::string> reportLines(const TBiquadCoeffs& c) const;
  // The symbol's parameter lines (bold for a marked parameter while its block
  // is optimised), then the g, b and a lines.
  void drawLines(TCanvas& canvas, TPoint& pos, const TBiquadCoeffs& c) const;
};

}  // namespace trevum
