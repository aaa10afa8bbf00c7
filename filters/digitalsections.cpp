/*
 * Two digital sections whose parameters live in records chosen through current(); each writes
 * owner->response at the grid stride. PoleZeroD builds the response from frequency-and-radius
 * pairs: it divides the gain by the first four pairs (poles) and multiplies by the rest (zeros).
 * BiQuadD shares designBiquad with the separate biquad block, and after normalising it can round
 * the coefficients to a word length before evaluating. Both keep their sample-rate settings in
 * record 0. BiQuadD caches its visible parameter list, which restoreValues and load rebuild.
 */
#include "filters/digitalsections.h"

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

constexpr const char* INDENT = "    ";

// Sets the block's response to 1 + 0j at the grid indexes of the stride.
void flat(cplx* response) {
  const int n = std::min(getNumPoints(), MAX_POINTS), step = std::max(1, getPointStep());
  for (int i = 0; i < n; i += step) response[i] = 1.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pole-zero

PoleZeroDData::PoleZeroDData(TComponentBase* owner) {
  // Four pole pairs and four zero pairs; compute turns each F into the angle F·2π, so F is in
  // cycles per sample.
  for (int k = 0; k < 4; ++k) {
    pF[k] = std::make_unique<TComp>(owner, 1, cformat("P[%d] F", k + 1), 0, 0, 0.5, "%1.8f", "", "", 1);
    zF[k] = std::make_unique<TComp>(owner, 1, cformat("Z[%d] F", k + 1), 0, 0, 0.5, "%1.8f", "", "", 1);
    pR[k] = std::make_unique<TComp>(owner, 3, cformat("P[%d] r", k + 1), 0, 0, 0.99999999999, "%1.8f", "", "", 1);
    zR[k] = std::make_unique<TComp>(owner, 3, cformat("Z[%d] r", k + 1), 0, 0, 10, "%1.8f", "", "", 1);
  }
}

void PoleZeroDData::copyFrom(const PoleZeroDData& d) {
  // Only the values are copied; each record keeps its own TComp objects.
  for (int k = 0; k < 4; ++k) {
    pF[k]->val = d.pF[k]->val;
    zF[k]->val = d.zF[k]->val;
    pR[k]->val = d.pR[k]->val;
    zR[k]->val = d.zR[k]->val;
  }
}

TComp* PoleZeroD::paramAt(int j) {
  if (j < 0 || j >= 16) return nullptr;
  TCData& d = current();
  // Even j are frequencies and odd j radii; pairs 0 to 3 are poles and the rest zeros, so j 11
  // gives pair 5, which is zR[1], "Z[2] r".
  const int pair = j / 2;
  if (pair < 4) return j % 2 == 0 ? d.pF[pair].get() : d.pR[pair].get();
  return j % 2 == 0 ? d.zF[pair - 4].get() : d.zR[pair - 4].get();
}

double PoleZeroD::rate() const {
  const TGenSettings* s = owner->settings();
  // The rate always comes from record 0, whichever record is current.
  return data[0].useGlobalFs && s ? s->_fs : data[0].fs;
}

std::vector<GsBase::TParamRow> PoleZeroD::rows(bool) {
  std::vector<TParamRow> r;
  // Every row steps by 0.1, with fine steps of 1e-5 for frequencies and 1e-6 for radii.
  for (int j = 0; j < 16; ++j) r.push_back({paramAt(j), 0.1, j % 2 == 0 ? 1e-5 : 1e-6, {}, {}});
  return r;
}

TComp* PoleZeroD::getOptParam(int i, bool all) {
  // Index 0 is the gain, so the parameters are shifted by one.
  if (i == 0) return optGain();
  TComp* p = paramAt(i - 1);
  if (!p) return nullptr;
  const bool frequency = (i - 1) % 2 == 0;
  // With all set, frequencies are returned even when unmarked; radii are returned only when
  // marked.
  return p->opt || (all && frequency) ? p : nullptr;
}

void PoleZeroD::compute() {
  const TGenSettings* s = grid();
  if (!s) return;
  const double fs = rate();
  // With an unusable rate the response is left flat and no pairs are applied.
  if (!usableRate(fs)) return flat(owner->response);
  // Per pair: the radius (0: no part in the response) and cos of its angle.
  double r[PAIRS], c[PAIRS];
  for (int m = 0; m < PAIRS; ++m) {
    const double f = paramAt(2 * m)->val;
    r[m] = paramAt(2 * m + 1)->val;
    // F 0 and 0.5 take exactly 1 and -1, without rounding in cos.
    c[m] = f == 0 ? 1.0 : f == 0.5 ? -1.0 : std::cos(f * TWO_PI);
  }
  const double gain = owner->current().gain.val;
  const int n = std::min(getNumPoints(), MAX_POINTS), step = std::max(1, getPointStep());
  for (int i = 0; i < n; i += step) {
    const double w = s->freq[i] * TWO_PI / fs, cw = std::cos(w), sw = std::sin(w);
    // z = e^(jω), and z2 = z² from the double-angle forms.
    const cplx z(cw, sw), z2(cw * cw - sw * sw, 2 * sw * cw);
    cplx h = gain;
    for (int m = 0; m < PAIRS; ++m) {
      // A radius of zero, a negative one or a NaN leaves that pair out.
      if (!(r[m] > 0)) continue;
      // (z − r·e^(jθ))·(z − r·e^(−jθ)) in positive powers of z.
      const cplx phi = z2 - 2 * r[m] * c[m] * z + r[m] * r[m];
      // Example: a single pole pair with r 0.5 and F 0, at ω 0: φ = 1 − 1 + 0.25 = 0.25, so h =
      // 4·gain.
      h = m < 4 ? complexDivide(h, phi) : h * phi;
    }
    owner->response[i] = h;
  }
}

void PoleZeroD::report() {
  GsBase::report();
  reportLine(cformat(" fs = %2.0fHz", rate()));
  for (int m = 0; m < PAIRS; ++m) {
    // The headers go before the first pole pair and the first zero pair.
    if (m == 0) reportLine(" Poles");
    if (m == 4) reportLine(" Zeros");
    const TComp& f = *paramAt(2 * m);
    const TComp& r = *paramAt(2 * m + 1);
    reportLine(cformat(" %s = %sHz", f.displayName(true, ""), valueText(f)));
    reportLine(cformat(" %s = %s", r.displayName(true, ""), valueText(r)));
  }
}

// The section's own rate follows the sixteen records, so a reader that does
// not know it passes over it, and a file without it loads 44100 and off.
void PoleZeroD::save(TextFile& f) {
  // Writes F then r for each pole pair, then for each zero pair, in paramAt order.
  for (int j = 0; j < 16; ++j) paramAt(j)->save(f, INDENT);
  f.line("    fs=%1.9e", data[0].fs);
  f.line("    useGlobalFs=%d", int(data[0].useGlobalFs));
}

void PoleZeroD::load(std::string& line, TextFile& f) {
  // Consuming fs and useGlobalFs first keeps them from reaching the parameter loaders.
  if (readDouble(line, "fs", data[0].fs) || readBool(line, "useGlobalFs", data[0].useGlobalFs)) return;
  for (int j = 0; j < 16; ++j) paramAt(j)->load(line, f);
}

// ---------------------------------------------------------------------------
// Biquad

BiQuadDData::BiQuadDData(TComponentBase* owner)
    : fo(owner, 0, "fo", 1000, 1, 100000, "%1.2f", "", "Hz", 1),
      fp1(owner, 0, "fp1", 100, 1, 100000, "%1.2f", "", "Hz", 1),
      fp2(owner, 0, "fp2", 100, 1, 100000, "%1.2f", "", "Hz", 1),
      Q(owner, 2, "Q", 0.707, 0.01, 100, "%1.4f", "", "", 1),
      Qp1(owner, 2, "Qp1", 0.707, 0.01, 100, "%1.4f", "", "", 1),
      Qp2(owner, 2, "Qp2", 0.707, 0.01, 100, "%1.4f", "", "", 1),
      K(owner, 4, "K", 2.0, 1e-5, 100000, "%1.2f", "", "dB", 1),
      S(owner, 2, "S", 0.5, 0.1, 10, "%1.2f", "", "", 1) {}

void BiQuadDData::copyFrom(const BiQuadDData& d) {
  TComp* to[] = {&fo, &fp1, &fp2, &Q, &Qp1, &Qp2, &K, &S};
  const TComp* from[] = {&d.fo, &d.fp1, &d.fp2, &d.Q, &d.Qp1, &d.Qp2, &d.K, &d.S};
  for (int k = 0; k < 8; ++k) to[k]->val = from[k]->val;
  Nf = d.Nf;
  _fs = d._fs;
  useGlobalFs = d.useGlobalFs;
  Qval = d.Qval;
  nBits = d.nBits;
}

// The parameter list is built at once so the first grid fill has rows.
BiQuadD::BiQuadD(TGsComponent* owner) : GsRecords(owner) { updateParamList(); }

TBiquadParams BiQuadD::params() {
  TCData& d = current();
  TBiquadParams p;
  // All seven sub-types are accepted here, the pole shifter and allpass included.
  p.type = d.biQuadType >= BQ_LOWPASS && d.biQuadType <= BQ_ALLPASS ? int(d.biQuadType) : int(BQ_LOWPASS);
  p.order = d.Nf == 2 ? 2 : 1;
  p.fo = &d.fo, p.Q = &d.Q, p.K = &d.K, p.S = &d.S;
  // The pole-shifter parameters are bound so rows() and drawLines can show them.
  p.fp1 = &d.fp1, p.Qp1 = &d.Qp1, p.fp2 = &d.fp2, p.Qp2 = &d.Qp2;
  return p;
}

double BiQuadD::rate() const {
  const TGenSettings* s = owner->settings();
  return data[0].useGlobalFs && s ? s->_fs : data[0]._fs;
}

void BiQuadD::updateParamList() {
  std::fill(std::begin(paramRows), std::end(paramRows), nullptr);
  rowCount_ = params().rows(paramRows);
}

void BiQuadD::restoreValues(int i) {
  GsRecords::restoreValues(i);
  // A restored record may hold another sub-type or order, so the cached list is rebuilt.
  updateParamList();
}

std::vector<GsBase::TParamRow> BiQuadD::rows(bool) {
  const TBiquadParams p = params();
  std::vector<TParamRow> r;
  for (int k = 0; k < rowCount_; ++k) {
    TParamRow row{paramRows[k], 0, 0, {}, {}};
    // Each row's steps come from popupSteps; the zeros set above are overwritten.
    p.popupSteps(row.param, row.largeStep, row.smallStep);
    r.push_back(row);
  }
  return r;
}

std::string BiQuadD::gridCaption() {
  const int n = current().Nf;
  switch (params().type) {
    case BQ_LOWPASS: return cformat("BQ LP %d", n);
    case BQ_HIGHPASS: return cformat("BQ HP %d", n);
    case BQ_PEQ: return "BQ PEQ";
    case BQ_LOW_SHELF: return "BQ LoSEQ";
    case BQ_HIGH_SHELF: return "BQ HiSEQ";
    case BQ_POLE_SHIFT: return "BQ Poleshift";
    default: return "BQ Allpass";
  }
}

std::string BiQuadD::subTitle() const {
  static constexpr const char* TITLES[] = {" Lowpass",      " Highpass",      " Parametric EQ", " Low shelf EQ",
                                           " High shelf EQ", " Pole shifter", " Allpass"};
  const int t = data[0].biQuadType;
  // The title follows record 0's sub-type; one out of range shows the low-pass title.
  return TITLES[t >= 0 && t <= BQ_ALLPASS ? t : 0];
}

void BiQuadD::quantize(double* values, int n, int count) {
  // n -1 means no rounding.
  if (n == -1 || count <= 0) return;
  // The floor of 1e-6 keeps the logarithm finite when every value is zero.
  double m = 1e-6;
  for (int i = 0; i < count; ++i) m = std::max(m, std::fabs(values[i]));
  // In doubles throughout: 2^31 and an infinite group fit no integer.
  double scale = std::pow(2.0, std::trunc(std::log(m) / std::log(2.0) + 1));
  // Doubling keeps every scaled value below 1 when scale comes out equal to m.
  if (scale == m) scale *= 2;
  const double q = std::pow(2.0, n - 1);
  for (int i = 0; i < count; ++i) {
    const double x = values[i] / scale;
    // Rounds halves away from zero on both signs; 0.3 with scale 2 and n 16 gives q·x = 4915.2,
    // then 4915, and so 0.299988.
    const double r = x > 0 ? std::trunc(q * x + 0.5) : -std::trunc(-q * x + 0.5);
    values[i] = r / q * scale;
  }
}

void BiQuadD::compute() {
  const TGenSettings* s = grid();
  if (!s) return;
  // Starting flat leaves unity when the rate is unusable.
  flat(owner->response);
  TBiquadCoeffs c;
  const double fs = rate();
  if (usableRate(fs)) {
    // Uses the section variant of the designs (block false).
    c = normaliseBiquad(designBiquad(params().values(fs, false)), owner->current().gain.val);
    // A design left raw is no fixed-point form to round.
    const int bits = current().nBits;
    if (c.normalised()) {
      quantize(c.a + 1, bits, 2);
      quantize(c.b + 1, bits, 2);
      // g is rounded alone, on its own power-of-two scale.
      quantize(&c.g, bits, 1);
    }
    evaluateBiquad(owner->response, s->jOmega, fs, c);
  }
  // With an unusable rate the stored design is c's defaults, a unity pass-through.
  std::copy(c.a, c.a + 3, a);
  std::copy(c.b, c.b + 3, b);
  g = c.g;
}

namespace {

TBiquadCoeffs coeffsOf(const double* a, const double* b, double g) {
  TBiquadCoeffs c;
  std::copy(a, a + 3, c.a);
  std::copy(b, b + 3, c.b);
  c.g = g;
  return c;
}

}  // namespace

void BiQuadD::report() {
  GsBase::report();
  const TCData& d = current();
  // fs is printed in fo's print format.
  reportLine(cformat(" fs = %sHz", cformat(d.fo.printFormat(0), rate())));
  for (const std::string& l : params().reportLines(coeffsOf(a, b, g))) reportLine(l);
  // The word length is reported only when rounding is on.
  if (d.nBits != -1) reportLine(cformat(" nBits = %d", d.nBits));
}

void BiQuadD::draw(TCanvas& c, TPoint& pos) {
  const TCData& d = current();
  // The caller's text alignment is restored after the title is drawn.
  const unsigned align = c.textAlign;
  c.textAlign = TA_LEFT | TA_TOP;
  c.textOut(pos.x, pos.y, subTitle());
  c.textAlign = align;
  pos.y += 14;
  drawValueLine(c, pos, " fs", cformat(d.fo.printFormat(0), rate()), "Hz", false);
  params().drawLines(c, pos, coeffsOf(a, b, g));
  if (d.nBits != -1) drawValueLine(c, pos, " nBits", cformat("%d", d.nBits), "", false);
}

void BiQuadD::save(TextFile& f) {
  const TCData& d = current();
  f.line("    useGlobalFs=%d", int(d.useGlobalFs));
  f.line("    _fs=%1.9e", d._fs);
  f.line("    biQuadType=%d", int(d.biQuadType));
  f.line("    Nf=%d", d.Nf);
  f.line("    nBits=%d", d.nBits);
  f.line("    Qval=%d", d.Qval);
  for (const TComp* p : {&d.fo, &d.Q, &d.fp1, &d.Qp1, &d.fp2, &d.Qp2, &d.K, &d.S}) p->save(f, INDENT);
}

void BiQuadD::load(std::string& line, TextFile& f) {
  TCData& d = current();
  int v = 0;
  // The sub-type and the order index the tables; a word length other than
  // the window's choices could overflow the rounding.
  if (readInt(line, "biQuadType", v)) {
    const signed char t = static_cast<signed char>(v & 0xff);
    d.biQuadType = t >= BQ_LOWPASS && t <= BQ_ALLPASS ? t : static_cast<signed char>(BQ_LOWPASS);
  } else if (readInt(line, "Nf", v)) {
    d.Nf = v == 2 ? 2 : 1;
  } else if (readInt(line, "nBits", v)) {
    // Any other value loads as -1, which quantize treats as no rounding.
    d.nBits = v == 16 || v == 20 || v == 24 || v == 32 ? v : -1;
  } else if (!readBool(line, "useGlobalFs", d.useGlobalFs) && !readDouble(line, "_fs", d._fs) &&
             !readInt(line, "Qval", d.Qval)) {
    for (TComp* p : {&d.fo, &d.Q, &d.fp1, &d.Qp1, &d.fp2, &d.Qp2, &d.K, &d.S}) p->load(line, f);
  }
  // Runs after every line, since any line may change the sub-type or the order.
  updateParamList();
}

}  // namespace trevum
