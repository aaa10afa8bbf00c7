/*
 * A two-pin box component that loads the network with a unit admittance between pins 1 and 2 and,
 * after each solved frequency point, turns the pin voltage difference into its response, its
 * driver filter's input and the magnitude and phase data of its curves. The constructor builds
 * eight owned curves from the slot table over the base's pooled arrays, and claims a driver filter
 * from the main form's list that reads filterIn and filterRef. The destructor hands that filter
 * back by marking it free. Save and load write and read the base block as if it had eight pins,
 * then return to two.
 */
#include "acoustics/klippel.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/dpozefilt.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"

namespace trevum {

namespace {

// Curve slots: data array (index into the base's real arrays, -1 the excursion), layer, width.
struct CurveSlot {
  int array, layer, width;
};
// Entry k backs the curve of the k-th enumerator below, so both lists must keep one order; e.g.
// G_MAG is entry 2, reads realArrays[5] on layer 3 with pen width 2, the same array gMag()
// returns.
constexpr CurveSlot SLOTS[8] = {{0, 2, 1}, {1, 2, 1}, {5, 3, 2}, {6, 3, 1},
                                {2, 3, 2}, {3, 3, 1}, {4, 3, 1}, {-1, 3, 2}};
enum { Z_MAG, Z_PHASE, G_MAG, G_PHASE, H_MAG, H_PHASE, H_GDELAY, CEX };

// Draws an outer rectangle of half-size (4·scale−1, 7·scale−1) and an inner one of half its width
// and a third of its height; at scale 2 that is 7 by 13 and 3.5 by 4.33, within the bounds layout
// sets.
const QImage& picture(int scale) {
  static const QImage img = [scale] {
    TSymbol s;
    s.half = 7 * scale;
    const double w = 4 * scale - 1, h = 7 * scale - 1;
    s.lines.push_back({{-w, -h}, {w, -h}, {w, h}, {-w, h}, {-w, -h}});
    s.lines.push_back({{-w / 2, -h / 3}, {w / 2, -h / 3}, {w / 2, h / 3}, {-w / 2, h / 3}, {-w / 2, -h / 3}});
    return s.paint(0);
  }();
  return img;
}

}  // namespace

TKlippelComponent::TKlippelComponent(int s, TGenFilter* p) : TBoxComponentBase(COMP_KLIPPEL, 2, s, p) {
  pt[1] = {-7, -6};
  pt[2] = {-7, 6};
  nAnchors = 3;
  pt[ANCHOR_INDEX] = {-5, -8};
  pt[ANCHOR_INDEX + 1] = {-5, 10};
  pt[ANCHOR_INDEX + 2] = {-5, 8};
  nickName = cformat("KLIPPEL transducer model %d", num);
  // Unity arrays give the driver filter and plainAdmittance a flat response until the first
  // solution arrives.
  filterIn.fill(1.0);
  filterRef.fill(1.0);
  ones_.fill(1.0);
  for (int i = 0; i < MAX_POINTS; ++i)
    if (zValues) zValues[i] = 1.0;
  // curves_ owns the curves; the named pointers set below are plain aliases into it.
  for (int k = 0; k < 8; ++k) {
    auto c = std::make_unique<TCurve>();
    c->values = SLOTS[k].array < 0 ? excursion.data() : realArrays[SLOTS[k].array];
    c->layer = SLOTS[k].layer;
    c->pen = TPen{randomCurveColor(), psSolid, SLOTS[k].width};
    curves_[std::size_t(k)] = std::move(c);
  }
  zCurveMag = curves_[Z_MAG].get();
  zCurvePhase = curves_[Z_PHASE].get();
  gCurveMag = curves_[G_MAG].get();
  gCurvePhase = curves_[G_PHASE].get();
  hCurveMag = curves_[H_MAG].get();
  hCurvePhase = curves_[H_PHASE].get();
  hCurveGDelay = curves_[H_GDELAY].get();
  coneExCurve = curves_[CEX].get();
  bitmaps[0] = std::make_unique<QImage>(picture(s));
  if (TMainFormBase* mf = mainForm(); mf && mf->dFiltList) {
    dFilt = mf->dFiltList->getFilter(this);
    dFilt->response = filterIn.data();
    dFilt->protFactor = filterRef.data();
    dFilt->setDefaults();
  }
  // Needs nickName and dFilt set first, since it names both the curves and the filter's curves.
  updateCurveNames();
}

TKlippelComponent::~TKlippelComponent() {
  if (dFilt) dFilt->isFree = true;
  dFilt = nullptr;
  // The aliases are cleared here, before curves_ destroys the curves they point at.
  zCurveMag = zCurvePhase = gCurveMag = gCurvePhase = hCurveMag = hCurvePhase = hCurveGDelay = nullptr;
  coneExCurve = nullptr;
}

TComponentBase* makeKlippelComponent(int, TGenFilter* project) {
  return new TKlippelComponent(COMPONENT_SCALE, project);
}

void TKlippelComponent::updateCurveNames() {
  // With nickName "KLIPPEL transducer model 3", the impedance magnitude curve is named "KLIPPEL
  // transducer model 3, mag".
  for (int k : {Z_MAG, G_MAG, H_MAG}) curves_[std::size_t(k)]->name = nickName + ", mag";
  for (int k : {Z_PHASE, G_PHASE, H_PHASE}) curves_[std::size_t(k)]->name = nickName + ", phase";
  curves_[H_GDELAY]->name = curves_[CEX]->name = nickName;
  if (dFilt) dFilt->setCurveNames(nickName);
}

void TKlippelComponent::layout() {
  // Rotation is held at 0; rotate() does nothing for this kind.
  rot = 0;
  levelLeads();
  const int x = pt[0].x, y = pt[0].y, s = scale;
  // An 8 by 14 grid-unit box centred on pt[0], scaled to pixels.
  bounds = {(x - 4) * s, (y - 7) * s, (x + 4) * s, (y + 7) * s};
}

bool TKlippelComponent::leftClick(QObject*, int x, int y) { return contains(x, y) && page == currentPage(); }

// ---- computation ----

void TKlippelComponent::compute(const cplx*) {
  // An impedance of 1 at every point, matching the 1.0 that stamp adds.
  if (zValues) std::fill_n(zValues, MAX_POINTS, cplx(1.0));
}

void TKlippelComponent::stamp(TAdmittanceMatrix& m, int index, int) {
  if (index >= 0 && index < MAX_POINTS) m.addAdmittance(*this, 1, 2, 1.0);
}

void TKlippelComponent::takeSolution(const cplx* s, int i) {
  if (!s || i < 0 || i >= MAX_POINTS) return;
  const std::size_t k = std::size_t(i);
  // A pin on node 0 or below reads as ground.
  auto V = [&](int pin) { return nodes[pin] > 0 ? s[nodes[pin]] : cplx(0.0); };
  voltage[k] = V(1) - V(2);
  // The 1e-32 keeps log10 and atan2 finite at zero voltage, where the magnitude reads −640 dB;
  // pins at 2 V and 0.5 V give 1.5 V, 3.52 dB and 0°.
  filterIn[k] = voltage[k] + 1e-32;
  response()[k] = filterIn[k];
  gMag()[k] = 20 * std::log10(std::abs(filterIn[k]) + 1e-32);
  gPhase()[k] = std::atan2(filterIn[k].imag(), filterIn[k].real()) * 57.29577951307855;
  const cplx z = zValues ? zValues[i] : cplx(1.0);
  zMag()[k] = std::abs(z);
  zPhase()[k] = std::atan2(z.imag(), z.real()) * 57.29577951307855;
  excursion[k] = 2828;
}

TComponentBase* TKlippelComponent::radiateForTotals(double phiX, double phiY, int index, int) {
  // The terminal voltage is the response in every direction.
  computeOffAxis(phiX, phiY, index);
  return this;
}

// ---- the block: the base's part with the points of 8 pins ----

void TKlippelComponent::save(TextFile& f) {
  const int pins = nPins;
  // The base writes eight pin points; nPins then goes back to its own value so the live component
  // keeps its pins.
  nPins = 8;
  TBoxComponentBase::save(f);
  nPins = pins;
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TKlippelComponent::load(TextFile& f) {
  nPins = 8;
  TBoxComponentBase::load(f);
  nPins = 2;
  // The closing lines belong to this block.
  std::string line;
  // Skips through the first " }" line, the last line save writes.
  while (f.readLine(line))
    if (isBlockEnd(line, " }")) break;
  // Loading may change nickName, so the names are set again.
  updateCurveNames();
}

void registerKlippelKind() { registerComponentKind(COMP_KLIPPEL, makeKlippelComponent, KLIPPEL_KIND_TRAITS); }

}  // namespace trevum
