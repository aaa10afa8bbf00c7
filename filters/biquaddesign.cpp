/*
 * Turns a biquad's sub-type and values into coefficients and shows them. designBiquad chooses a
 * design, normaliseBiquad divides it to b0 = a0 = 1 with the leading ratio folded into g, and
 * evaluateBiquad writes g·B/A over the grid. TBiquadParams binds the shown parameters by pointer,
 * so values, rows, popup steps, report lines and symbol lines all read the live parameters that
 * the section or the block owns. shownCoefficients sets how many b and a terms the report and
 * symbol list.
 */
#include "filters/biquaddesign.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "filters/gsbase.h"
#include "model/componentbase.h"
#include "model/constants.h"
#include "model/globals.h"
#include "platform/numtext.h"

namespace trevum {

TBiquad designBiquad(const TBiquadValues& v) {
  // ω0 = 2π·fo/fs; fo 1000 Hz at 44100 Hz gives about 0.1425 rad.
  const double w0 = v.fo * TWO_PI / v.fs;
  // The first-order designs take k = fs/(π·fo), about 14.04 for the same numbers.
  const double k = v.fs / (PI * v.fo);
  // A = √K, used by the peaking and shelf designs; K 2 gives about 1.414.
  const double A = std::sqrt(v.K);
  const bool second = v.order == 2;
  switch (v.type) {
    case BQ_LOWPASS:
    case BQ_HIGHPASS: {
      if (!second) return v.type == BQ_LOWPASS ? firstOrderLowPass(k) : firstOrderHighPass(k);
      // Second-order low- and high-pass always take single-precision sin and cos and a
      // single-precision α, whatever block says.
      const TStageTrig t = stageTrig(w0, true);
      const double alpha = toSingle(t.s / (2 * v.Q));
      return v.type == BQ_LOWPASS ? cookbookLowPass(t.c, alpha) : cookbookHighPass(t.c, alpha);
    }
    case BQ_PEQ: {
      const TStageTrig t = stageTrig(w0, v.block);
      // The block variant's α = sin ω0 / Q is twice the section's sin ω0 / (2Q).
      const double alpha = v.block ? toSingle(t.s / v.Q) : t.s / (2 * v.Q);
      return cookbookPeaking(t.c, alpha, A);
    }
    case BQ_LOW_SHELF:
    case BQ_HIGH_SHELF: {
      const TStageTrig t = stageTrig(w0, v.block);
      const double beta = shelfBeta(A, v.S);
      return v.type == BQ_LOW_SHELF ? cookbookLowShelf(t.s, t.c, A, beta) : cookbookHighShelf(t.s, t.c, A, beta);
    }
    case BQ_POLE_SHIFT: {
      const double w1 = v.fp1 * TWO_PI / v.fs, w2 = v.fp2 * TWO_PI / v.fs;
      const double a1 = std::sin(w1) / (2 * v.Qp1), a2 = std::sin(w2) / (2 * v.Qp2);
      // The numerator comes from fp2 and Qp2 and the denominator from fp1 and Qp1, all in double
      // precision.
      return {1 + a2, -2 * std::cos(w2), 1 - a2, 1 + a1, -2 * std::cos(w1), 1 - a1};
    }
    case BQ_ALLPASS: {
      if (!second) return firstOrderAllpass(k);
      // The second-order allpass always uses double-precision trig.
      const TStageTrig t = stageTrig(w0, false);
      return cookbookAllpass(t.c, t.s / (2 * v.Q));
    }
    default:
      return {};
  }
}

TBiquadCoeffs normaliseBiquad(const TBiquad& raw, double gain) {
  TBiquadCoeffs c;
  // A zero leading coefficient cannot be divided out, so the raw design is kept and g is only the
  // gain.
  if (raw.b0 == 0 || raw.a0 == 0) {
    c.g = gain;
    c.b[0] = raw.b0, c.b[1] = raw.b1, c.b[2] = raw.b2;
    c.a[0] = raw.a0, c.a[1] = raw.a1, c.a[2] = raw.a2;
    return c;
  }
  // Example: b0 0.5, a0 2 and gain 1 give g 0.25; b[0] and a[0] keep their default 1.
  c.g = gain * raw.b0 / raw.a0;
  c.b[1] = raw.b1 / raw.b0, c.b[2] = raw.b2 / raw.b0;
  c.a[1] = raw.a1 / raw.a0, c.a[2] = raw.a2 / raw.a0;
  return c;
}

// NaN, infinities, zero and negative rates are all rejected.
bool usableRate(double fs) { return std::isfinite(fs) && fs > 0; }

void evaluateBiquad(std::complex<double>* response, const std::complex<double>* jOmega, double fs,
                    const TBiquadCoeffs& c) {
  const TBiquad stage{c.b[0], c.b[1], c.b[2], c.a[0], c.a[1], c.a[2]};
  evaluateStages(response, jOmega, fs, std::span<const TBiquad>(&stage, 1));
  const int n = std::min(getNumPoints(), MAX_POINTS), h = std::max(1, getPointStep());
  // The gain is applied after evaluateStages, on the same stride of grid indexes.
  for (int i = 0; i < n; i += h) response[i] *= c.g;
}

int shownCoefficients(int type, int order) {
  // First-order designs have only b1 and a1 beyond the leading terms.
  const bool firstOrder = type == BQ_LOWPASS || type == BQ_HIGHPASS || type == BQ_ALLPASS;
  return firstOrder && order != 2 ? 1 : 2;
}

// ---- what the section and the block show of a design ----

TBiquadValues TBiquadParams::values(double fs, bool block) const {
  TBiquadValues v;
  v.type = type;
  v.order = order;
  v.fo = fo->val, v.Q = Q->val, v.K = K->val, v.S = S->val;
  // The pole-shifter values are copied only when fp1 is bound; otherwise they keep TBiquadValues'
  // defaults.
  if (fp1) v.fp1 = fp1->val, v.Qp1 = Qp1->val, v.fp2 = fp2->val, v.Qp2 = Qp2->val;
  v.fs = fs;
  v.block = block;
  return v;
}

int TBiquadParams::rows(TComp* out[4]) const {
  int n = 0;
  // out has four slots; the pole shifter is the only case that fills all four.
  auto put = [&](TComp* p) { out[n++] = p; };
  switch (type) {
    case BQ_PEQ:
      put(fo), put(Q), put(K);
      break;
    case BQ_LOW_SHELF:
    case BQ_HIGH_SHELF:
      put(fo), put(K), put(S);
      break;
    case BQ_POLE_SHIFT:
      if (fp1) {
        put(fp1), put(Qp1), put(fp2), put(Qp2);
        break;
      }
      // A pole shifter with no bound fp1 shows fo, and Q at order 2, like the default case.
      [[fallthrough]];
    default:
      put(fo);
      if (order == 2) put(Q);
  }
  return n;
}

void TBiquadParams::popupSteps(const TComp* p, double& large, double& small) const {
  if (p == fo || p == fp1 || p == fp2) {
    // Frequencies step by 1000 and 10, S by 0.1 and 0.01, and every other parameter by 1 and 0.1.
    large = 1000, small = 10;
  } else if (p == S) {
    large = 0.1, small = 0.01;
  } else {
    large = 1, small = 0.1;
  }
}

namespace {

std::string valueOf(const TComp& p) { return cformat(p.printFormat(0), p.val); }

// A parameter is marked only while its owner is optimising.
bool marked(const TComp& p) { return p.opt && p.owner && p.owner->isOptimizing(); }

}  // namespace

std::vector<std::string> TBiquadParams::reportLines(const TBiquadCoeffs& c) const {
  std::vector<std::string> lines;
  // f is used to print fp1 and fp2, since the pole-shifter line formats them with fo's format.
  const std::string& f = fo->printFormat(0);
  switch (type) {
    case BQ_PEQ:
      lines.push_back(cformat(" fo = %sHz, Q = %2.4f, K = %2.1fdB", valueOf(*fo), Q->val, levelDb(K->val)));
      break;
    case BQ_LOW_SHELF:
    case BQ_HIGH_SHELF:
      lines.push_back(cformat(" fo = %sHz, K = %2.1fdB, S = %1.2f", valueOf(*fo), levelDb(K->val), S->val));
      break;
    case BQ_POLE_SHIFT:
      lines.push_back(cformat(" fp1 = %sHz, Qp1 = %2.4f, fp2 = %sHz, Qp2 = %2.4f, ", cformat(f, fp1->val), Qp1->val,
                              cformat(f, fp2->val), Qp2->val));
      break;
    default:
      lines.push_back(order == 2 ? cformat(" fo = %sHz, Q = %2.4f", valueOf(*fo), Q->val)
                                 : cformat(" fo = %sHz", valueOf(*fo)));
  }
  // Below 0.001 in magnitude, g switches to exponent form so small gains keep their significant
  // digits.
  lines.push_back(std::fabs(c.g) >= 0.001 ? cformat(" g  = %2.10f", c.g) : cformat(" g  = %1.7e", c.g));
  const int n = shownCoefficients(type, order);
  // Listing starts at index 1; b0 and a0 are 1 once the design is normalised.
  for (int d = 1; d <= n; ++d) lines.push_back(cformat(" b%d = %2.10f", d, c.b[d]));
  for (int d = 1; d <= n; ++d) lines.push_back(cformat(" a%d = %2.10f", d, c.a[d]));
  return lines;
}

void TBiquadParams::drawLines(TCanvas& canvas, TPoint& pos, const TBiquadCoeffs& c) const {
  auto line = [&](const TComp& p, const std::string& unit) {
    const bool level = p.stepMode == 4;
    drawValueLine(canvas, pos, " " + p.name, level ? cformat(p.printFormat(0), levelDb(p.val)) : valueOf(p),
                  level ? "dB" : unit, marked(p));
  };
  // The pole-shifter lines replace fo only when fp1 is bound.
  const bool shifter = type == BQ_POLE_SHIFT && fp1;
  if (!shifter) line(*fo, "Hz");
  if (type == BQ_PEQ || ((type == BQ_LOWPASS || type == BQ_HIGHPASS || type == BQ_ALLPASS) && order == 2))
    line(*Q, "");
  if (type == BQ_PEQ || type == BQ_LOW_SHELF || type == BQ_HIGH_SHELF) line(*K, "dB");
  if (type == BQ_LOW_SHELF || type == BQ_HIGH_SHELF) line(*S, "");
  if (shifter) {
    line(*fp1, "Hz");
    line(*Qp1, "");
    line(*fp2, "Hz");
    line(*Qp2, "");
  }
  // The symbol shows g, b and a with a fixed six decimals, unlike the report's ten.
  drawValueLine(canvas, pos, " g", cformat("%2.6f", c.g), "", false);
  const int n = shownCoefficients(type, order);
  for (int d = 1; d <= n; ++d) drawValueLine(canvas, pos, cformat(" b%d", d), cformat("%2.6f", c.b[d]), "", false);
  for (int d = 1; d <= n; ++d) drawValueLine(canvas, pos, cformat(" a%d", d), cformat("%2.6f", c.a[d]), "", false);
}

}  // namespace trevum
