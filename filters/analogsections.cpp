/*
 * Evaluates, shows and stores the analog sections of the transfer-function block. Each section
 * reads its parameters from the record returned by current(). Its compute() builds its transfer
 * function and hands it to fill(), which multiplies in the owner block's gain and writes the
 * owner's response. fillGrid or rows, report, draw, save and load all work over that same record.
 * save and load use the same keys with INDENT.
 */
#include "filters/analogsections.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "filters/gscomponent.h"
#include "model/componentbase.h"
#include "model/constants.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/solver.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// Runs h(i, s) over the grid indexes of the stride: the block gain times h.
template <class F>
void fill(TGsComponent& b, const TGenSettings* s, F&& h) {
  // Without settings there is no frequency grid, so the response is left as it was.
  if (!s) return;
  const double g = b.current().gain.val;
  // Only every step-th index up to the capped count is written; the others keep old values. For
  // example, n = 100 and step = 4 write 0, 4, ..., 96.
  const int n = std::min(getNumPoints(), MAX_POINTS), step = getPointStep();
  for (int i = 0; i < n; i += step) b.response[i] = g * h(i, s->jOmega[i]);
}

// The records of a section as they stand in the block: "    " before each key.
constexpr const char* INDENT = "    ";

}  // namespace

// ---------------------------------------------------------------------------
// LP/HP

LpHpData::LpHpData(TComponentBase* owner) {
  // All four pairs are built whatever N is, so raising N later finds them ready. fc defaults to
  // 1000 Hz within 1..100000, and Q to 0.707 within 0.01..100.
  for (int k = 0; k < 4; ++k) {
    fc[k] = std::make_unique<TComp>(owner, 0, cformat("fc[%d]", k + 1), 1000, 1, 100000, "%1.1f", "%1.4f", "Hz", 1);
    Q[k] = std::make_unique<TComp>(owner, 2, cformat("Q[%d]", k + 1), 0.707, 0.01, 100, "%1.4f", "", "", 1);
  }
}

// Only each TComp's val is copied; every other TComp field stays with this record.
void LpHpData::copyFrom(const LpHpData& d) {
  N = d.N;
  fcMult = d.fcMult;
  useFcMult = d.useFcMult;
  for (int k = 0; k < 4; ++k) {
    fc[k]->val = d.fc[k]->val;
    Q[k]->val = d.Q[k]->val;
  }
}


// For example, N = 0 gives 1 and N = 9 gives 8, so paramOf never indexes past the four pairs.
int LpHp::order() const { return std::clamp(data[0].N, 1, MAX_ORDER); }

// For N = 3, p = 0, 1, 2 give fc[0], Q[0], fc[1]; the last fc of an odd order has no Q.
TComp* LpHp::paramOf(int p) {
  if (p < 0 || p >= order()) return nullptr;
  return p % 2 == 0 ? current().fc[p / 2].get() : current().Q[p / 2].get();
}

void LpHp::compute() {
  const TCData& d = current();
  const int n = order(), pairs = n / 2;
  // Reciprocals once, so the loop over the grid multiplies.
  double iw[4], iq[4];
  for (int k = 0; k < 4; ++k) {
    iw[k] = 1.0 / (d.fc[k]->val * TWO_PI);
    iq[k] = 1.0 / d.Q[k]->val;
  }
  // With x = s/(2π·fc[k]), each pair contributes 1/(x² + x/Q + 1) for LP, or x² times that for HP.
  fill(*owner, grid(), [&](int, cplx s) {
    cplx h = 1.0;
    for (int k = 0; k < pairs; ++k) {
      const cplx x = s * iw[k], x2 = x * x;
      h = complexDivide(highPass ? h * x2 : h, x * iq[k] + x2 + 1.0);
    }
    // For N = 5, pairs = 2, so fc[2] adds 1/(x+1) for LP or x/(x+1) for HP.
    if (n % 2) {
      const cplx x = s * iw[pairs];
      h = complexDivide(highPass ? h * x : h, x + 1.0);
    }
    return h;
  });
}

void LpHp::fillGrid(TStringGrid& g, int& gridRow, bool listMode, TGridBox* boxes) {
  const int n = order();
  TCData& d = current();
  // The caption shows the stored N, which may lie outside the range order() clamps to.
  caption = cformat(highPass ? "HP N=%d" : "LP N=%d", d.N);
  GsBase::fillGrid(g, gridRow, listMode, boxes);
  // In list mode fc is always shown in Hz. Otherwise, with useFcMult, fc rows show val/fcMult;
  // 2000 Hz with fcMult 1000 shows 2.
  const bool ratios = !listMode && d.useFcMult;
  for (int p = 0; p < n; ++p) {
    TComp& c = *paramOf(p);
    if (p % 2 == 1) {
      putRow(g, boxes, c, rowName(c, listMode), valueText(c), "");
    } else if (ratios) {
      putRow(g, boxes, c, rowName(c, listMode), cformat(c.printFormat(1), c.val / d.fcMult), "", !optFcMult);
    } else {
      putRow(g, boxes, c, rowName(c, listMode), valueText(c), "Hz", !(d.useFcMult && optFcMult));
    }
  }
  endRows(gridRow, listMode, boxes);
}

bool LpHp::gridKeyDown(int gridRow, int key, bool listMode) {
  if (GsBase::gridKeyDown(gridRow, key, listMode)) return true;
  // Reached only when the base did not take the key; rows past the order have no parameter and
  // return false.
  TComp* p = paramOf(row);
  return p && stepParam(*p, key);
}

bool LpHp::valuePopup(int gridRow, bool listMode, TParamPopup& r) {
  if (GsBase::valuePopup(gridRow, listMode, r)) return true;
  TComp* p = paramOf(row);
  if (!p) return false;
  // Odd rows are Q. fc rows with useFcMult pass 1/fcMult, the factor the grid display divides by.
  if (row % 2 == 1)
    describeValuePopup(r, *p, 1.0, 0.1);
  else if (current().useFcMult)
    describeValuePopup(r, *p, 1000, 10, "%1.4f", 1.0 / current().fcMult);
  else
    describeValuePopup(r, *p, 1000, 10);
  return true;
}

bool LpHp::boundsPopup(int gridRow, HWND notify, TParamPopup& r) {
  if (GsBase::boundsPopup(gridRow, notify, r)) return true;
  TComp* p = paramOf(row);
  if (!p) return false;
  describeBoundsPopup(r, *p, notify);
  return true;
}

// Index 0 is the block gain, so getNumParams is order()+1. With `all`, every fc is returned even
// when not flagged opt; a Q is returned only if opt. For N = 3, i = 3 gives fc[1].
TComp* LpHp::getOptParam(int i, bool all) {
  if (i == 0) return optGain();
  TComp* p = paramOf(i - 1);
  if (!p) return nullptr;
  const bool frequency = (i - 1) % 2 == 0;
  return p->opt || (all && frequency) ? p : nullptr;
}

void LpHp::report() {
  GsBase::report();
  for (int p = 0; p < order(); ++p) {
    const TComp& c = *paramOf(p);
    // Even p are fc values and get the Hz suffix.
    reportLine(cformat(p % 2 == 0 ? " %s = %sHz" : " %s = %s", c.displayName(true, ""), valueText(c)));
  }
}

void LpHp::draw(TCanvas& c, TPoint& pos) {
  for (int p = 0; p < order(); ++p) {
    const TComp& k = *paramOf(p);
    drawLine(c, pos, k, valueText(k), p % 2 == 0 ? "Hz" : "");
  }
}

void LpHp::save(TextFile& f) {
  const TCData& d = current();
  // All four pairs are written even when N is lower, so a later raise of N keeps them.
  f.line("    lpHp.N=%d", d.N);
  for (int k = 0; k < 4; ++k) {
    d.fc[k]->save(f, INDENT);
    d.Q[k]->save(f, INDENT);
  }
  f.line("    fcMult=%1.9e", d.fcMult);
  f.line("    useFcMult=%d", int(d.useFcMult));
  f.line("    optFcMult=%d", int(optFcMult));
}

// Every reader is tried on the same line.
void LpHp::load(std::string& line, TextFile& f) {
  TCData& d = current();
  // Beyond 1 .. 8 the order would read past the four pairs.
  if (readInt(line, "lpHp.N", d.N)) d.N = std::clamp(d.N, 1, MAX_ORDER);
  for (int k = 0; k < 4; ++k) {
    d.fc[k]->load(line, f);
    d.Q[k]->load(line, f);
  }
  // The ratios to fcMult divide by it.
  if (readDouble(line, "fcMult", d.fcMult) && !(d.fcMult > 0 && std::isfinite(d.fcMult))) d.fcMult = 1000;
  readBool(line, "useFcMult", d.useFcMult);
  readBool(line, "optFcMult", optFcMult);
}

// ---------------------------------------------------------------------------
// Peak/notch

PeakNotchData::PeakNotchData(TComponentBase* owner)
    : fo(owner, 0, "fo", 1000, 1, 100000, "%1.2f", "", "Hz", 1),
      K(owner, 4, "K", 2.0, 1e-5, 100000, "%1.2f", "", "dB", 1),
      Q(owner, 2, "Q", 0.707, 0.01, 100, "%1.4f", "", "", 1) {}

void PeakNotchData::copyFrom(const PeakNotchData& d) {
  fo.val = d.fo.val;
  K.val = d.K.val;
  Q.val = d.Q.val;
}


std::string PeakNotch::gridCaption() { return current().K.val >= 1 ? "Peak" : "Notch"; }

std::vector<GsBase::TParamRow> PeakNotch::rows(bool listMode) {
  TCData& d = current();
  // The star appears only in list mode while K is an optimizer parameter and the owner is
  // optimizing.
  const bool mark = listMode && d.K.opt && owner->isOptimizing();
  return {{&d.fo, 1000, 10, {}, {}}, {&d.Q, 1.0, 0.1, {}, {}}, {&d.K, 1.0, 0.1, mark ? "  *gain" : "  gain", {}}};
}

void PeakNotch::compute() {
  const TCData& d = current();
  // a = 1/(Q·w0) and p = s²/w0² + 1. At s = j·w0, p = 0, so both branches give exactly k there. K
  // is thus a linear gain at fo, and report shows it through levelDb.
  const double w0 = d.fo.val * TWO_PI, a = (1.0 / d.Q.val) / w0, k = d.K.val;
  fill(*owner, grid(), [&](int, cplx s) {
    const cplx p = s * s / (w0 * w0) + 1.0;
    // For a peak, a·k·s in the numerator lifts the response; for a notch, the denominator's a·s/k
    // cuts it.
    return k >= 1 ? complexDivide(p + a * k * s, p + a * s) : complexDivide(p + a * s, p + a * s / k);
  });
}

void PeakNotch::report() {
  GsBase::report();
  const TCData& d = current();
  reportLine(cformat(" fo = %sHz, Q = %2.4f, K = %2.1fdB", valueText(d.fo), d.Q.val, levelDb(d.K.val)));
}

void PeakNotch::save(TextFile& f) {
  const TCData& d = current();
  d.fo.save(f, INDENT);
  d.Q.save(f, INDENT);
  d.K.save(f, INDENT);
}

void PeakNotch::load(std::string& line, TextFile& f) {
  TCData& d = current();
  d.fo.load(line, f);
  d.Q.load(line, f);
  d.K.load(line, f);
}

// ---------------------------------------------------------------------------
// Shelving boosts

BoostData::BoostData(TComponentBase* owner)
    : f(owner, 0, "f", 1000, 1, 100000, "%1.1f", "", "Hz", 1), K(owner, 4, "K", 2.0, 1, 100000, "%1.2f", "", "dB", 1) {}

void BoostData::copyFrom(const BoostData& d) {
  f.val = d.f.val;
  K.val = d.K.val;
}


std::string Boost::gridCaption() { return treble ? "Hi boost" : "Lo boost"; }

std::vector<GsBase::TParamRow> Boost::rows(bool listMode) {
  TCData& d = current();
  const bool mark = listMode && d.K.opt && owner->isOptimizing();
  // K's row carries its own "%2.1f" format.
  return {{&d.f, 1000, 10, {}, {}}, {&d.K, 1.0, 0.1, mark ? " *gain" : "  gain", "%2.1f"}};
}

void Boost::compute() {
  const TCData& d = current();
  const double w = d.f.val * TWO_PI, k = d.K.val;
  fill(*owner, grid(), [&](int, cplx s) -> cplx {
    // x = w/s grows without bound towards 0 Hz: there the limits.
    if (s == 0.0) return treble ? 1.0 : k;
    // Treble: (k + x)/(1 + x) tends to k at high frequency and to 1 at low. Bass: k(1 + x)/(k + x)
    // tends to k at low frequency and to 1 at high.
    const cplx x = w / s;
    return treble ? complexDivide(k + x, 1.0 + x) : k * complexDivide(1.0 + x, k + x);
  });
}

void Boost::report() {
  GsBase::report();
  const TCData& d = current();
  reportLine(cformat(" fo = %sHz, K = %2.1fdB", valueText(d.f), levelDb(d.K.val)));
}

void Boost::save(TextFile& f) {
  current().f.save(f, INDENT);
  current().K.save(f, INDENT);
}

void Boost::load(std::string& line, TextFile& f) {
  current().f.load(line, f);
  current().K.load(line, f);
}

// ---------------------------------------------------------------------------
// Second-order HP/LP equaliser

HpLpEQData::HpLpEQData(TComponentBase* owner)
    : fo(owner, 0, "fo", 20, 1, 100000, "%1.2f", "", "Hz", 1),
      Qo(owner, 2, "Qo", 0.707, 0.01, 100, "%1.4f", "", "", 1),
      fp(owner, 0, "fp", 20, 1, 100000, "%1.2f", "", "Hz", 1),
      Qp(owner, 2, "Qp", 0.707, 0.01, 100, "%1.4f", "", "", 1) {}

void HpLpEQData::copyFrom(const HpLpEQData& d) {
  fo.val = d.fo.val;
  Qo.val = d.Qo.val;
  fp.val = d.fp.val;
  Qp.val = d.Qp.val;
}


std::vector<GsBase::TParamRow> HpLpEQ::rows(bool) {
  TCData& d = current();
  return {{&d.fo, 1000, 10, {}, {}}, {&d.Qo, 1.0, 0.1, {}, {}}, {&d.fp, 1000, 10, {}, {}}, {&d.Qp, 1.0, 0.1, {}, {}}};
}

void HpLpEQ::compute() {
  const TCData& d = current();
  // g makes the ratio tend to g·wp²/wo² = 1 at high frequency, and to g at 0 Hz. For example, fo =
  // 20 and fp = 40 give g = 0.25 there.
  const double wo = d.fo.val * TWO_PI, wp = d.fp.val * TWO_PI, g = sqr(d.fo.val / d.fp.val);
  const double qo = d.Qo.val, qp = d.Qp.val;
  fill(*owner, grid(), [&](int, cplx s) {
    const cplx no = g * ((s / wo) / qo + s * s / (wo * wo) + 1.0);
    const cplx dp = (s / wp) / qp + s * s / (wp * wp) + 1.0;
    return complexDivide(no, dp);
  });
}

void HpLpEQ::report() {
  GsBase::report();
  const TCData& d = current();
  reportLine(cformat(" fo = %2.2fHz, Qo = %2.1fdB, fp = %2.2fHz, Qp = %2.1fdB", d.fo.val, d.Qo.val, d.fp.val, d.Qp.val));
}

void HpLpEQ::save(TextFile& f) {
  // The fixed key order is fo, Qo, fp, Qp.
  for (TComp* p : {&current().fo, &current().Qo, &current().fp, &current().Qp}) p->save(f, INDENT);
}

void HpLpEQ::load(std::string& line, TextFile& f) {
  for (TComp* p : {&current().fo, &current().Qo, &current().fp, &current().Qp}) p->load(line, f);
}

// ---------------------------------------------------------------------------
// First-order allpass

Allpass1Data::Allpass1Data(TComponentBase* owner) : f(owner, 0, "f", 1000, 1, 100000, "%1.2f", "", "Hz", 1) {}

void Allpass1Data::copyFrom(const Allpass1Data& d) { f.val = d.f.val; }


std::vector<GsBase::TParamRow> Allpass1::rows(bool) { return {{&current().f, 1000, 10, {}, {}}}; }

// Every i above 0 gives f when it is flagged opt; `all` is ignored.
TComp* Allpass1::getOptParam(int i, bool) {
  if (i == 0) return optGain();
  return current().f.opt ? &current().f : nullptr;
}

void Allpass1::compute() {
  const double fc = current().f.val;
  // The grid is read here as well, because the phase uses the real frequencies s->freq rather than
  // jOmega.
  const TGenSettings* s = grid();
  if (!s) return;
  // The magnitude is 1 and the phase is -2·atan(f/fc); at f = fc the phase is -90°.
  fill(*owner, s, [&](int i, cplx) { return std::polar(1.0, -2.0 * std::atan2(s->freq[i], fc)); });
}

void Allpass1::report() {
  GsBase::report();
  reportLine(cformat(" fc = %sHz", valueText(current().f)));
}

void Allpass1::save(TextFile& f) { current().f.save(f, INDENT); }

void Allpass1::load(std::string& line, TextFile& f) { current().f.load(line, f); }

}  // namespace trevum
