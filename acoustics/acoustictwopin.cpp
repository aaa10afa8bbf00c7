/*
 * Holds the behaviour shared by the two-pin acoustic kinds. Each kind's compute hands putImpedance
 * a per-point impedance; putImpedance stores its reciprocal in admittance, and stamp enters that
 * between pins 1 and 2. A link to one component of the target kind is kept as a number (refNum)
 * and resolved by resolveLinks into refComponent. drawLink, dropLinkTo and linksTo rely on that
 * pair. The curves the kinds make are owned by curves_, so the raw pointers handed out stay valid
 * for the component's lifetime.
 */
#include "acoustics/acoustictwopin.h"

#include <algorithm>
#include <cmath>

#include <QImage>

#include "acoustics/box.h"
#include "model/basiccomponents.h"
#include "model/comp.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "model/windowregistry.h"

namespace trevum {

// A step below 1 counts as 1. With 100 points and a step of 3 the last visited index is 99, and
// with a step of 4 it is 96.
int lastVisitedGridIndex() {
  const int step = std::max(1, getPointStep());
  return std::max(0, getNumPoints() - 1) / step * step;
}

// With no points there is no last index, so this is false even for i = 0.
bool lastVisitedIndex(int i) { return getNumPoints() > 0 && i == lastVisitedGridIndex(); }

double withinBounds(double v, double lo, double hi) {
  // Infinite and NaN values both take the lower bound.
  if (!std::isfinite(v)) return lo;
  return std::clamp(v, lo, hi);
}

TAcousticTwoPin::TAcousticTwoPin(int t, int s, TGenFilter* p, const char* window)
    : TBoxComponentBase(t, 2, s, p), window_(window) {
  pt[1] = {-4, 0};
  pt[2] = {4, 0};
  pt[ANCHOR_INDEX] = {-3, -3};
  pt[ANCHOR_INDEX + 1] = {-3, 3};
  maxOffset = 40;
  nAnchors = 2;
  // Until compute runs, each point stamps a unit admittance rather than zero.
  admittance.fill(1.0);
}

TAcousticTwoPin::~TAcousticTwoPin() {
  // Clears the base pointers into curves_; the curves themselves are freed when curves_ is.
  coneExCurve = airSpeedCurve = pressureCurve = nullptr;
  hCurveMag = hCurvePhase = hCurveGDelay = nullptr;
}

void TAcousticTwoPin::setPicture(std::vector<std::vector<TPointD>> strokes) {
  TSymbol sym;
  // The frame spans halfLength by 2 grid units each way, scaled and pulled in by a pixel. The
  // symbol's half size uses at least 2 units.
  const double w = halfLength * scale - 1, h = 2 * scale - 1;
  sym.half = std::max(halfLength, 2) * scale;
  sym.lines.push_back({{-w, -h}, {w, -h}, {w, h}, {-w, h}, {-w, -h}});
  for (auto& s : strokes) sym.lines.push_back(std::move(s));
  // One bitmap for each rotation, 0 and 1.
  for (int r = 0; r < 2; ++r) bitmaps[r] = std::make_unique<QImage>(sym.paint(r));
}

TCurve* TAcousticTwoPin::makeCurve(double* values, int width) {
  auto c = std::make_unique<TCurve>();
  c->values = values;
  c->layer = 3;
  c->pen = TPen{randomCurveColor(), psSolid, width};
  curves_.push_back(std::move(c));
  return curves_.back().get();
}

// Must run before nameRadiatedCurves, writeRadiatedPens or readRadiatedPens, which all dereference
// these pointers.
TCurve* TAcousticTwoPin::makeRadiatedCurves(double* own) {
  hCurveMag = makeCurve(realArrays[2], 2);
  hCurvePhase = makeCurve(realArrays[3], 1);
  hCurveGDelay = makeCurve(realArrays[4], 1);
  own_ = makeCurve(own, 2);
  return own_;
}

void TAcousticTwoPin::nameRadiatedCurves() {
  hCurveMag->name = nickName + ", mag";
  hCurvePhase->name = nickName + ", phase";
  hCurveGDelay->name = own_->name = nickName;
}

void TAcousticTwoPin::writeRadiatedPens(TextFile& f, const char* const keys[4]) {
  const TCurve* c[4] = {hCurveMag, hCurvePhase, hCurveGDelay, own_};
  for (int k = 0; k < 4; ++k) writePen(f, std::string("    ") + keys[k], c[k]->pen);
}

bool TAcousticTwoPin::readRadiatedPens(std::string& line, const char* const keys[4]) {
  TCurve* c[4] = {hCurveMag, hCurvePhase, hCurveGDelay, own_};
  // Stops at the first key that matches; keys[k] pairs with the k-th curve.
  for (int k = 0; k < 4; ++k)
    if (readPen(line, keys[k], c[k]->pen)) return true;
  return false;
}

void TAcousticTwoPin::closeBlock(TextFile& f) {
  // Closes three nested braces, from the deepest indent outwards.
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

// Null both when there is no link and when the linked component is not a box.
TBoxComponent* TBoxMounted::box() const { return dynamic_cast<TBoxComponent*>(refComponent); }

bool TBoxMounted::isLinkTarget(const TComponentBase* c) const { return dynamic_cast<const TBoxComponent*>(c); }

void TBoxMounted::writeShowKeys(TextFile& f) const {
  f.line("    showRef=%d", int(showRef));
  f.line("    combineR=%d", int(combineR));
  f.line("    showh=%d %d %d", int(showh[0]), int(showh[1]), int(showh[2]));
}

bool TBoxMounted::readMountKeys(std::string& line, int& nUnits, const char* const pens[4]) {
  // Short-circuits at the first key the line matches.
  return readInt(line, "refNum", refNum) || readInt(line, "nUnits", nUnits) || readBool(line, "showRef", showRef) ||
         readBool(line, "combineR", combineR) || readBools(line, "showh", std::span<bool>(showh, 3)) ||
         readRadiatedPens(line, pens);
}

// For example 0 becomes 1 and 7 becomes 4.
int TBoxMounted::unitsWithin(int n) { return std::clamp(n, 1, MAX_UNITS); }

void TAcousticTwoPin::putImpedance(int i, cplx z, cplx* to) {
  // Indices outside the grid are ignored; a null `to` stores only the admittance.
  if (i < 0 || i >= MAX_POINTS) return;
  if (to) to[i] = z;
  // A zero or non-finite impedance stamps as an open branch, never as NaN.
  const cplx y = complexDivide(1.0, z);
  admittance[std::size_t(i)] = std::isfinite(y.real()) && std::isfinite(y.imag()) ? y : cplx(0.0);
}

TAcousticTwoPin::cplx TAcousticTwoPin::pinValue(const cplx* s, int pin) const {
  // Pins outside 1 .. nPins and nodes at or below 0 (ground) read as zero.
  return s && pin >= 1 && pin <= nPins && nodes[pin] > 0 ? s[nodes[pin]] : cplx(0.0);
}

void TAcousticTwoPin::clampParams() {
  for (int i = 0; i < paramCount; ++i)
    if (TComp* p = params[std::size_t(i)]) p->val = withinBounds(p->val, p->hardMin, p->hardMax);
}

void TAcousticTwoPin::stamp(TAdmittanceMatrix& m, int index, int) {
  if (index >= 0 && index < MAX_POINTS) m.addAdmittance(*this, 1, 2, admittance[std::size_t(index)]);
}

// ---- links ----

void TAcousticTwoPin::resolveLinks(bool chain) {
  // A kind that does not link leaves resolution to the base.
  if (!linking) return TBoxComponentBase::resolveLinks(chain);
  TComponentBase* found = nullptr;
  // Takes the first other component of the target kind whose number matches refNum.
  if (refNum != -1 && project && project->components)
    for (TComponentBase* c : project->components->all)
      if (c != this && c->num == refNum && isLinkTarget(c)) {
        found = c;
        break;
      }
  // An unresolved number is dropped, so refNum and refComponent agree afterwards.
  if (!found) refNum = -1;
  setLink(found);
  if (rebuildOnResolve && project && project->components) project->components->rebuild();
  if (chain && next) next->resolveLinks(true);
}

void TAcousticTwoPin::collectLinks(TLinkPairs& links) {
  if (linking) collectLinkPair(links);
  TBoxComponentBase::collectLinks(links);
}

void TAcousticTwoPin::renumberLinks(TLinkPairs& links) {
  if (linking) renumberLinkPair(links, keepClearedLink);
  TBoxComponentBase::renumberLinks(links);
}

bool TAcousticTwoPin::linksTo(const TComponentBase* c) const {
  if (!c || c == this) return false;
  // A resolved link is compared by pointer; an unresolved one by number and kind.
  if (refComponent) return refComponent == c;
  return refNum != -1 && refNum == c->num && isLinkTarget(c);
}

void TAcousticTwoPin::dropLinkTo(const TComponentBase* target) {
  // The link number stays until the links are resolved again; the pointer
  // must not outlive its target.
  if (target && refComponent == target) {
    // Saved because setLink(nullptr) would otherwise change refNum.
    const int n = refNum;
    setLink(nullptr);
    refNum = n;
  }
}

void TAcousticTwoPin::drawLink(TCanvas& cv, bool editMode) {
  // The line is drawn only outside edit mode, when showRef is on, on the current page, outside a
  // wizard group and with a resolved link.
  if (editMode || !showRef || page != currentPage() || inAdvWizardGroup(this, project)) return;
  if (refNum == -1 || !refComponent) return;
  const int s = scale;
  // Both ends sit at each component's first point, scaled by that component's own scale.
  const TPoint a{pt[0].x * s, pt[0].y * s};
  const TPoint b{refComponent->pt[0].x * refComponent->scale, refComponent->pt[0].y * refComponent->scale};
  cv.pen = TPen{clSilver, psSolid, 3};
  cv.moveTo(a.x, a.y);
  cv.lineTo(b.x, b.y);
  for (const TPoint& p : {a, b}) cv.ellipse(p.x - 4, p.y - 4, p.x + 5, p.y + 5);
  // Leaves the pen for the drawing that follows: dotted for kinds that keep a cleared link, thin
  // black otherwise.
  if (keepClearedLink)
    cv.pen.style = psDot;
  else
    cv.pen = TPen{clBlack, psSolid, 1};
}

// ---- clicks and report ----

bool TAcousticTwoPin::leftClick(QObject* control, int x, int y) {
  if (inAdvWizardGroup(this, project) || !contains(x, y) || page != currentPage()) return false;
  // Opens the kind's window at the symbol's top-left corner.
  openWindowFor(*this, window_, control, {bounds.left, bounds.top});
  return true;
}

void TAcousticTwoPin::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(nickName);
  reportKindLines();
  for (int i = 0; i < paramCount; ++i)
    if (const TComp* p = params[std::size_t(i)])
      mf->reportLine(cformat(" %s\t%s %s", p->name, cformat(p->printFormat(0), p->val * p->scale), p->unit));
}

}  // namespace trevum
