/*
 * Gives every output-channel block its transfer, its solver row, drawing, report and file keys.
 * compute sets the total from gain and delay, multiplies in the kind's parts, cuts points above
 * the top frequency, applies polarity, and then, unless in quick mode, derives levels and phases.
 * stamp reads only the total's H at one grid index. save writes the common keys around the kind's
 * saveKind and saveParts. load hands any line it does not recognise to loadKind, and then to
 * loadParts. Every method reads channel(), so the derived constructor must call bindChannel first.
 */
#include "devices/dspchannel.h"

#include <algorithm>
#include <cmath>

#include "devices/dspsection.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"
#include "plot/symbolplot.h"

namespace trevum {

namespace {

// Above the device's band the block passes this.
const cplx CUT_VALUE(1e-6, 0);

// Curve over one of the block's own arrays.
TCurve* blockCurve(double* values, const char* name, int width) {
  // The curve points at a block array, so it shows whatever compute last wrote there. The
  // destructor deletes the curve.
  auto* c = new TCurve();
  c->values = values;
  c->name = name;
  c->pen = TPen{clBlue, psSolid, width};
  c->layer = 4;
  return c;
}

}  // namespace

void multiplyInto(cplx* H, const cplx* r, int n) {
  // A step of at least 1 keeps the loop moving when getPointStep returns zero or less. Points
  // between steps are left untouched.
  const int h = std::max(1, getPointStep());
  for (int i = 0; i < n; i += h) {
    // All four parts are read before H[i] is written, so the product is right even when r is H.
    // For example, (1+2i)(3+4i) gives -5+10i.
    const double a = H[i].real(), b = H[i].imag(), c = r[i].real(), d = r[i].imag();
    H[i] = {a * c - b * d, a * d + b * c};
  }
}

TDspChannelBlock::TDspChannelBlock(int t, int s, TGenFilter* p, const TDspChannelKind& kind,
                                   std::vector<TDspResponse*> parts)
    : TActiveComponent(t, 2, s, p), kind_(kind), parts_(std::move(parts)) {
  // The input and output pins sit at x = -10 and +10. The two anchors place the name above the
  // box's left edge and the value lines below it.
  pt[1] = {-10, 0};
  pt[2] = {10, 0};
  nAnchors = 2;
  pt[ANCHOR_INDEX] = {-8, -6};
  pt[ANCHOR_INDEX + 1] = {-8, 6};
  rot = 0;
  minOffset = 10;
  maxOffset = 40;
  gCurveMag = blockCurve(total.mag, "Mag", 2);
  gCurvePhase = blockCurve(total.phase, "Phase", 1);
  plot = std::make_unique<TSymbolPlot>(s);
  plot->magnitude.add(gCurveMag);
}

TDspChannelBlock::~TDspChannelBlock() {
  // The pointer is cleared before blockGone, so this destructor calls the window only once.
  if (TChannelWindow* w = openWindow) {
    openWindow = nullptr;
    w->blockGone();
  }
  // The plot is released before its curve is deleted, because magnitude holds gCurveMag.
  plot.reset();
  delete gCurveMag;
  delete gCurvePhase;
  gCurveMag = gCurvePhase = nullptr;
}

void TDspChannelBlock::layout() {
  TComponentBase::layout();
  const TPoint o = pt[0];
  // The box spans ±8 by ±6 units around pt[0], multiplied by scale.
  bounds = {(o.x - 8) * scale, (o.y - 6) * scale, (o.x + 8) * scale, (o.y + 6) * scale};
}

void TDspChannelBlock::compute(const cplx* jOmega) {
  // Without a grid, every response keeps its previous values.
  if (!jOmega) return;
  const TDspChannel& d = channel();
  const int n = std::min(getNumPoints(), MAX_POINTS);
  // Only the points of the stride are computed; the optimizer's probe reads no other.
  const int h = std::max(1, getPointStep());
  auto fill = [&](cplx* H, cplx v) {
    for (int i = 0; i < n; i += h) H[i] = v;
  };
  // Parts start at unity at every step point, so a section that contributes nothing leaves them at
  // 1.
  for (TDspResponse* r : parts_) fill(r->H, 1.0);
  if (d.bypass) {
    // A bypassed block skips computeParts, so its parts stay at 1.
    fill(total.H, 1.0);
  } else {
    // Converts dB to a linear factor: 6 dB gives about 1.995 and -20 dB gives 0.1.
    const double A = std::pow(10.0, d.gain / 20);
    if (d.delay == 0) {
      // e^0 is exactly 1: no sine and cosine per point.
      fill(total.H, A);
    } else {
      for (int i = 0; i < n; i += h) {
        const double wt = jOmega[i].imag() * d.delay;
        // This is A·e^(-jωτ). For example, a 1 ms delay at 1 kHz gives ωτ = 2π, a full turn.
        total.H[i] = {A * std::cos(wt), -A * std::sin(wt)};
      }
    }
    computeParts(jOmega);
    for (TDspResponse* r : parts_) multiplyInto(total.H, r->H, n);
  }
  // The cut also applies when bypassed. It overwrites both the total and every part.
  for (int i = 0; i < n; i += h)
    if (jOmega[i].imag() / TWO_PI > kind_.topFrequency) {
      total.H[i] = CUT_VALUE;
      for (TDspResponse* r : parts_) r->H[i] = CUT_VALUE;
    }
  if (d.invert)
    for (int i = 0; i < n; i += h) total.H[i] = -total.H[i];
  // Quick mode leaves mag and phase stale. stamp needs only H.
  if (getQuickMode()) return;
  auto levels = [&](TDspResponse& r) {
    for (int i = 0; i < n; i += h) {
      r.mag[i] = levelDb(std::abs(r.H[i]));
      r.phase[i] = phaseDeg(r.H[i].real(), r.H[i].imag());
    }
  };
  levels(total);
  for (TDspResponse* r : parts_) levels(*r);
}

void TDspChannelBlock::stamp(TAdmittanceMatrix& m, int index, int) {
  // An index outside the arrays stamps nothing.
  if (index < 0 || index >= MAX_POINTS) return;
  m.addInputConductance(*this, 1);
  const int in = m.rowOf(*this, 1), out = m.rowOf(*this, 2);
  // The output row reads V(out) - H·V(in) = 0.
  m.set(out, in, -total.H[index]);
  m.set(out, out, 1.0);
}

std::vector<TDspChannelBlock::TValueLine> TDspChannelBlock::valueLines() const {
  const TDspChannel& d = channel();
  const bool optimizing = isOptimizing();
  std::vector<TValueLine> lines;
  if (d.bypass && kind_.bypassShown) lines.push_back({"Bypassed"});
  lines.push_back({cformat("Gain=%2.1fdB", d.gain), optimizing && optGain});
  lines.push_back({cformat("Delay=%2.2fms", d.delay * 1000), optimizing && optDelay});
  // The report lines that partLines fills here are thrown away; only the symbol lines are kept.
  std::vector<std::string> report;
  partLines(report, lines);
  return lines;
}

void TDspChannelBlock::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  const TDspChannel& d = channel();
  std::vector<std::string> lines{nickName};
  if (d.bypass && kind_.bypassShown) lines.push_back(" Bypassed");
  lines.push_back(cformat(" gain  = %2.1fdB", d.gain));
  lines.push_back(cformat(" delay = %2.2fms", d.delay * 1000));
  std::vector<TValueLine> symbol;
  partLines(lines, symbol);
  for (const std::string& l : lines) mf->reportLine(l);
}

void TDspChannelBlock::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  // On any other page, only the base draws.
  if (page != currentPage()) return;
  const TPen pen = c.pen;
  c.pen = TPen{editMode ? clBlack : clSilver, psSolid, 1};
  c.rectangle(bounds.left, bounds.top, bounds.right, bounds.bottom);
  c.pen = pen;
  if (!editMode)
    if (const TGenSettings* s = settings()) plot->drawInFrame(c, bounds, *s);

  saveFont = c.font;
  const unsigned align = c.textAlign;
  c.font = labelFont;
  const TPoint name = pointPos(ANCHOR_INDEX), values = pointPos(ANCHOR_INDEX + 1);
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.textOut(name.x * scale, name.y * scale, nickName);
  c.textAlign = TA_LEFT | TA_TOP;
  int y = values.y * scale;
  for (const TValueLine& l : valueLines()) {
    // Bold lines use weight 700. Lines are spaced 14 pixels apart.
    c.font.weight = l.bold ? 700 : 400;
    c.textOut(values.x * scale, y, l.text);
    y += 14;
  }
  // The rectangle spans from the name anchor to the bottom of the last value line.
  textRect = {name.x * scale, name.y * scale, values.x * scale, y};
  c.textAlign = align;
  c.font = saveFont;
}

bool TDspChannelBlock::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, kind_.window, control, {x, y});
  return true;
}

bool TDspChannelBlock::rightClick(QObject* control, int x, int y) { return leftClick(control, x, y); }

void TDspChannelBlock::save(TextFile& f) {
  TActiveComponent::save(f);
  const TDspChannel& d = channel();
  f.line("   {");
  // %1.9e keeps ten significant digits, enough for the value to survive a reload.
  f.line("    gain_=%1.9e", d.gain);
  f.line("    optGain=%d", int(optGain));
  f.line("    delay_=%1.9e", d.delay);
  f.line("    optDelay=%d", int(optDelay));
  saveKind(f);
  f.line("    invert=%d", int(d.invert));
  // Kinds that do not save bypass have it cleared by load.
  if (kind_.bypassSaved) f.line("    bypass=%d", int(d.bypass));
  saveParts(f);
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TDspChannelBlock::load(TextFile& f) {
  TActiveComponent::load(f);
  TDspChannel& d = channel();
  if (!kind_.bypassSaved) d.bypass = false;
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
    // Each reader returns true only for its own key. The first match ends the chain and the loop
    // moves to the next line.
    if (readFinite(line, "gain_", d.gain) || readFinite(line, "delay_", d.delay) ||
        readBool(line, "optGain", optGain) || readBool(line, "optDelay", optDelay) ||
        readBool(line, "invert", d.invert) || (kind_.bypassSaved && readBool(line, "bypass", d.bypass)) ||
        loadKind(line))
      continue;
    // loadParts may read further lines from f; it leaves the last line it read in line.
    loadParts(line, f);
    // A sub-block cut short leaves the component's closing line here.
    if (isBlockEnd(line, " }")) break;
  }
}

}  // namespace trevum
