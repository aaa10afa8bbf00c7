/*
 * The schematic component for a measured-data loudspeaker. It keeps a linked list of setups
 * (TDriver) and a current one chosen by dIndex. In the network solve, compute turns the units'
 * impedances into zValues, admittance and heatFactor; stamp then adds that admittance between pins
 * 1 and 2, and takeSolution stores the solved terminal voltage per grid point. computeOffAxis
 * splits that voltage among the units in use, and unitResponse gives each unit's sound: data
 * level, directivity or off-axis data, delay, distance and, when a baffle is named, diffraction.
 * Its grid arrays are either lent from the main form's pool or owned. The rest draws the symbol,
 * reports, and saves and loads the block.
 */
#include "acoustics/drivercomponent.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "acoustics/acoustictwopin.h"
#include "acoustics/driver.h"
#include "acoustics/speaker.h"
#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/dpozefilt.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

// Multiplying degrees by DEG gives radians.
constexpr double DEG = 1.0 / 180 * PI;
constexpr double RAD_TO_DEG = 57.29577951307855;
// 1/340: this computation's own speed of sound.
constexpr double PER_C = 0.0029411764705882353;
// The off-axis phase lag per metre of radius, hertz and radian.
constexpr double LAG = -0.7853981633975 * 20 * 0.0002 * 1.9098593171026184;

// Curve slots: data array (index into the pooled real arrays), layer, width, style, pen key.
struct CurveSlot {
  int array, layer, width;
  TPenStyle style;
  const char* key;
};
// These name the positions in SLOTS and curves_, and also the order in which the constructor binds
// the curve members.
enum { Z_MAG, G_MAG, G_PHASE, H_MAG, H_PHASE, H_GDELAY };
// The first field indexes realArrays, so for example the H_MAG curve draws realArrays[2] and the
// Z_MAG curve draws realArrays[0].
constexpr CurveSlot SLOTS[6] = {{0, 2, 1, psSolid, "zCurveMag"}, {5, 3, 2, psSolid, "gCurveMag"},
                                {6, 3, 1, psDot, "gCurvePhase"}, {2, 3, 2, psSolid, "hCurveMag"},
                                {3, 3, 1, psDot, "hCurvePhase"}, {4, 3, 1, psSolid, "hCurveGDelay"}};
// The order the block writes the pens in.
constexpr int PEN_ORDER[6] = {H_MAG, H_PHASE, H_GDELAY, G_MAG, G_PHASE, Z_MAG};

// Indexed by splSmoooth minus one in report, which only looks values 1 to 5 up here.
constexpr const char* SMOOTHING_NAMES[5] = {"1/24th octave", "1/12th octave", "1/6th octave", "1/3rd octave",
                                            "1 octave"};

// The symbol, pins above and below: magnet and cone facing right.
const QImage& driverPicture() {
  // Built once on the first call and shared by every component; each constructor copies it into
  // bitmaps[1].
  static const QImage img = [] {
    TSymbol s;
    s.half = 24;
    s.lines.push_back({{-11, -6}, {-5, -6}, {-5, 6}, {-11, 6}, {-11, -6}});
    s.lines.push_back({{-5, -4}, {9, -18}, {9, 18}, {-5, 4}});
    s.lines.push_back({{0, -24}, {0, -6}});
    s.lines.push_back({{0, 6}, {0, 24}});
    return s.paint(0);
  }();
  return img;
}

// x/y, with a zero divisor taken as the smallest magnitude a level reads.
cplx divided(cplx x, cplx y) { return complexDivide(x, y == cplx(0.0) ? cplx(1e-32) : y); }

}  // namespace

TDriverComponent::TDriverComponent(int s, TGenFilter* p) : TComponentBase(COMP_DRIVER, 2, s, p) {
  rot = 1;
  pt[1] = {-6, 0};
  pt[2] = {6, 0};
  pt[ANCHOR_INDEX] = {-4, -4};
  maxOffset = 40;
  minOffset = 6;
  bitmaps[1] = std::make_unique<QImage>(driverPicture());

  // With a main form and its pool, the arrays are borrowed. Otherwise one owned block of
  // REAL_ARRAYS × MAX_POINTS doubles is cut into slices. A non-null ownComplex_ marks the owned
  // case, and the destructor tests it.
  if (TMainFormBase* mf = mainForm(); mf && mf->dFiltList) {
    complexArray = mf->dFiltList->getComplexArray();
    for (int i = 0; i < REAL_ARRAYS; ++i) realArrays[i] = mf->dFiltList->getRealArray();
  } else {
    ownComplex_ = std::make_unique<cplx[]>(MAX_POINTS);
    ownReal_ = std::make_unique<double[]>(std::size_t(REAL_ARRAYS) * MAX_POINTS);
    complexArray = ownComplex_.get();
    for (int i = 0; i < REAL_ARRAYS; ++i) realArrays[i] = ownReal_.get() + std::size_t(i) * MAX_POINTS;
  }
  // The curves take pointers into realArrays, so this must follow the array set-up above.
  for (int k = 0; k < 6; ++k) {
    auto c = std::make_unique<TCurve>();
    c->values = realArrays[SLOTS[k].array];
    c->layer = SLOTS[k].layer;
    c->pen = TPen{randomCurveColor(), SLOTS[k].style, SLOTS[k].width};
    curves_[std::size_t(k)] = std::move(c);
  }
  zCurveMag = curves_[Z_MAG].get();
  gCurveMag = curves_[G_MAG].get();
  gCurvePhase = curves_[G_PHASE].get();
  hCurveMag = curves_[H_MAG].get();
  hCurvePhase = curves_[H_PHASE].get();
  hCurveGDelay = curves_[H_GDELAY].get();

  // From here on at least one setup always exists, and currentDriver points at it.
  firstDriver = currentDriver = new TDriver(this);
  if (TMainFormBase* mf = mainForm(); mf && mf->dFiltList) {
    // The filter is handed pointers into this component's terminalVoltage and protNetFactor
    // arrays, so it reads the values this component writes.
    dFilt = mf->dFiltList->getFilter(this);
    dFilt->response = terminalVoltage.data();
    dFilt->protFactor = protNetFactor.data();
    dFilt->setDefaults();
  }
  vcHeatEnable = false;
  dIndex = 0;
  dCount = 1;
  // dIndex is 0 here, so this selects the first setup, relinks its units and copies its name.
  selectDriver();
  useDiffraction = 0;
  // Runs after the curves exist, because it ends by renaming them through updateCurveNames.
  initArrays();
  // Unit terminal voltage, protection factor and heating factor start at 1 until the first
  // solution and compute pass.
  terminalVoltage.fill(1.0);
  protNetFactor.fill(1.0);
  heatFactor.fill(1.0);
  dType = 0;
}

TDriverComponent::~TDriverComponent() {
  // Setups go first. Arrays are handed back to the pool only when borrowed; owned ones are freed
  // with their unique_ptrs. The filter is marked free for reuse, not deleted.
  clearDrivers();
  if (TMainFormBase* mf = mainForm(); mf && mf->dFiltList && !ownComplex_) {
    mf->dFiltList->releaseComplexArray(complexArray);
    for (int i = 0; i < REAL_ARRAYS; ++i) mf->dFiltList->releaseRealArray(realArrays[i]);
  }
  complexArray = nullptr;
  for (int i = 0; i < REAL_ARRAYS; ++i) realArrays[i] = nullptr;
  if (dFilt) dFilt->isFree = true;
  dFilt = nullptr;
  zCurveMag = gCurveMag = gCurvePhase = hCurveMag = hCurvePhase = hCurveGDelay = nullptr;
}

TComponentBase* makeDriverComponent(int, TGenFilter* project) { return new TDriverComponent(COMPONENT_SCALE, project); }

void TDriverComponent::initArrays() {
  // Every point: a lent array keeps what its last borrower left.
  for (int k = 0; k < REAL_ARRAYS; ++k) std::fill_n(realArrays[k], MAX_POINTS, 0.0);
  // 1e-32 rather than zero, so any level taken from this array before the first solution stays
  // finite.
  std::fill_n(complexArray, MAX_POINTS, cplx(1e-32));
  if (zValues) std::fill_n(zValues, MAX_POINTS, cplx(1.0));
  admittance.fill(1.0);
  std::fill_n(showh, 3, true);
  std::fill_n(showg, 3, true);
  combineR = combineZ = true;
  updateCurveNames();
}

// ---- setups ----

void TDriverComponent::clearDrivers() {
  while (firstDriver) {
    // The next link is read before the node is deleted.
    TDriver* n = firstDriver->next;
    delete firstDriver;
    firstDriver = n;
  }
  currentDriver = nullptr;
}

int TDriverComponent::driverCount() const {
  int n = 0;
  for (const TDriver* d = firstDriver; d; d = d->next) ++n;
  return n;
}

TDriver* TDriverComponent::driverAt(int i) const {
  // A negative index or one past the end gives null. With 3 setups, i = 5 stops after the third
  // link and returns null.
  if (i < 0) return nullptr;
  TDriver* d = firstDriver;
  for (int k = 0; d && k < i; ++k) d = d->next;
  return d;
}

TDriver* TDriverComponent::appendDriver() {
  // Walks a pointer to the null next field, so an empty list sets firstDriver itself. dCount is
  // not changed here.
  TDriver** tail = &firstDriver;
  while (*tail) tail = &(*tail)->next;
  *tail = new TDriver(this);
  return *tail;
}

int TDriverComponent::unitsInUse() const {
  // The count is clamped to 1 or 2, and is 1 when no setup is current.
  return currentDriver ? std::clamp(int(currentDriver->nDriverUnits), 1, MAX_UNITS) : 1;
}

TSpeaker* TDriverComponent::unitAt(int k) const {
  if (!currentDriver || k < 0 || k >= MAX_UNITS) return nullptr;
  return currentDriver->speaker[std::size_t(k)].get();
}

const std::string& TDriverComponent::selectDriver() {
  // An index that names no setup leaves the previous current setup in place; only when none is
  // current does the first one take over.
  if (TDriver* d = driverAt(dIndex)) currentDriver = d;
  if (!currentDriver) currentDriver = firstDriver;
  if (currentDriver) {
    currentDriver->relinkUnits();
    nickName = currentDriver->nickName;
  }
  return nickName;
}

void TDriverComponent::setDriverIndex(int index) {
  // The bound is dCount, the number of setups counted by load, not a fresh walk of the list.
  if (index < 0 || index >= dCount) return;
  dIndex = index;
  selectDriver();
  updateCurveNames();
}

void TDriverComponent::updateCurveNames() {
  if (!currentDriver) return;
  const std::string s = currentDriver->nickName;
  for (int k = 0; k < MAX_UNITS; ++k)
    currentDriver->speaker[std::size_t(k)]->hCurveMag->name = cformat("%s, mag,unit %d", s, k + 1);
  for (int k : {Z_MAG, H_MAG, G_MAG}) curves_[std::size_t(k)]->name = s + ", mag";
  for (int k : {H_PHASE, G_PHASE}) curves_[std::size_t(k)]->name = s + ", phase";
  curves_[H_GDELAY]->name = s;
  if (dFilt) dFilt->setCurveNames(s);
  nickName = s;
}

void TDriverComponent::reloadFiles() {
  for (TDriver* d = firstDriver; d; d = d->next) d->reloadFiles();
  TComponentBase::reloadFiles();
}

bool TDriverComponent::nonLinActive() const {
  // Both heating constants at 0 (with KperW at or below 0.001) make this false even when heating
  // is enabled.
  return vcHeatEnable && currentDriver && (currentDriver->vcHeatKperW > 0.001 || currentDriver->vcHeatIncrement > 0);
}

TCurve* TDriverComponent::graphCurve(TGraphCurve graph, int k) const {
  // Only the per-unit SPL graph has curves here, and only for units in use.
  if (graph != TGraphCurve::unitSpl || k < 0 || k >= unitsInUse()) return nullptr;
  const TSpeaker* u = unitAt(k);
  return u ? u->hCurveMag.get() : nullptr;
}

// ---- the network ----

double TDriverComponent::unitPower() const {
  const TGenSettings* s = settings();
  if (!s || !s->power || !zValues) return 0;
  const double vIn = s->currentRange ? s->currentRange->vIn : 1.0;
  double P = 1e-32;
  // Sums over the visited grid points: vIn² × |V|² × weight / Re Z. For example, vIn 2.83 V, |V|
  // 1, weight 1 and Re Z 8 Ω add about 1.0 W. The total is then shared among the units, giving 0.5
  // W each for two units. The 1e-32 terms keep the sum and the divisor from being zero.
  for (int i = 0; i < getNumPoints(); i += getPointStep())
    P += vIn * vIn * std::norm(terminalVoltage[std::size_t(i)]) * s->power->weights[i] /
         std::abs(zValues[i].real() + 1e-32);
  return P / unitsInUse();
}

void TDriverComponent::compute(const cplx*) {
  TGenSettings* s = settings();
  if (!currentDriver || !s || !zValues) return;
  const TDriver& d = *currentDriver;
  const int N = getNumPoints(), step = getPointStep(), n = unitsInUse();
  const bool powerOn = s->power && s->power->enable;

  // The fixed increment is used unless it is below 0.001 and a later pass runs with power on; then
  // the rise is the power times K per W. For example, 2 W × 10 K/W = 20 K.
  double dT = d.vcHeatIncrement;
  if (vcHeatEnable && nonLinActive() && project && project->laterPass && powerOn && d.vcHeatIncrement < 0.001) {
    // From the impedance the last pass raised: the unit's own power times its rise per watt.
    power = unitPower();
    dT = power * d.vcHeatKperW;
  }

  for (int i = 0; i < N; i += step) {
    const std::size_t k = std::size_t(i);
    // Uses the impedance source, which may be the first unit's data, scaled by that source's
    // scImp.
    auto zu = [&](int u) {
      const TSpeaker& src = *d.speaker[std::size_t(u)]->impSource;
      return src.impData->values[i] * src.scImp;
    };
    // Series adds impedances and parallel adds admittances. Two 8 Ω units give 16 Ω in series and
    // 4 Ω in parallel. Any other connection, "2-2" included, sets both to 1.
    switch (d.elConn) {
      case 0: {
        cplx z = 0;
        for (int u = 0; u < n; ++u) z += zu(u);
        zValues[i] = z;
        admittance[k] = divided(1.0, z);
        break;
      }
      case 1: {
        cplx y = 0;
        for (int u = 0; u < n; ++u) y += divided(1.0, zu(u));
        admittance[k] = y;
        zValues[i] = divided(1.0, y);
        break;
      }
      default: zValues[i] = admittance[k] = 1.0; break;
    }
  }

  const bool heat = vcHeatEnable && powerOn;
  if (heat) {
    // Every point gets the same added resistance: the lowest real part times the coefficient times
    // the rise. For 0.0039 × 20 K = 0.078 and rMin = 6 Ω, 0.468 Ω is added everywhere.
    const double rise = d.vcHeatCoeff * dT;
    double rMin = 1e32;
    for (int i = 0; i < N; i += step) rMin = std::min(rMin, zValues[i].real());
    const double dR = rMin * rise;
    for (int i = 0; i < N; i += step) {
      const cplx z0 = zValues[i];
      zValues[i] = z0 + dR;
      admittance[std::size_t(i)] = divided(1.0, zValues[i]);
      // The current at a given voltage drops by the unheated impedance over the raised one.
      heatFactor[std::size_t(i)] = divided(z0, z0 + dR);
    }
  } else {
    for (int i = 0; i < N; i += step) heatFactor[std::size_t(i)] = 1.0;
  }
  for (int i = 0; i < N; i += step) zMag()[i] = std::abs(zValues[i]);
}

void TDriverComponent::stamp(TAdmittanceMatrix& m, int index, int) {
  // The admittance for this grid point goes between pins 1 and 2; an index outside the arrays adds
  // nothing.
  if (index >= 0 && index < MAX_POINTS) m.addAdmittance(*this, 1, 2, admittance[std::size_t(index)]);
}

void TDriverComponent::takeSolution(const cplx* x, int index) {
  if (!x || index < 0 || index >= MAX_POINTS) return;
  const TGenSettings* s = settings();
  const double vIn = s && s->currentRange ? s->currentRange->vIn : 1.0;
  // A pin on node 0 or below reads as 0 V.
  auto V = [&](int pin) { return nodes[pin] > 0 ? x[nodes[pin]] : cplx(); };
  cplx v = V(1) - V(2) + 1e-32;
  // Stored relative to the input voltage; computeOffAxis multiplies vIn back in.
  v /= vIn;
  if (currentDriver && currentDriver->invert) v = -v;
  terminalVoltage[std::size_t(index)] = v;
  voltageMag()[index] = 20 * std::log10(std::abs(v) + 1e-32);
  voltagePhase()[index] = std::atan2(v.imag(), v.real() + 1.23456e-12) * RAD_TO_DEG;
  // The protection factor is rebuilt once per sweep, after the last visited point has its voltage.
  if (lastVisitedIndex(index)) calcProtNetFactor();
}

void TDriverComponent::calcProtNetFactor() {
  const TGenSettings* s = settings();
  if (!s || !zValues) return;
  // protNetFactor = (R + jωL + 1/(jωC) + Z) / Z, with C below 1e-12 left out and all three zero
  // without a filter. For R = 1 Ω, L and C absent and Z = 8 Ω, this gives 9/8 = 1.125.
  const double R = dFilt ? dFilt->Rres : 0, L = dFilt ? dFilt->Lind : 0, C = dFilt ? dFilt->Ccap : 0;
  for (int i = 0; i < getNumPoints(); i += getPointStep()) {
    const cplx jw = s->jOmega[i];
    const cplx zc = C > 1e-12 ? divided(1.0, jw * C) : cplx(0.0);
    protNetFactor[std::size_t(i)] = divided(R + jw * L + zc + zValues[i], zValues[i]);
  }
}

// ---- the acoustic output ----

TComponentBase* TDriverComponent::radiateForTotals(double phiX, double phiY, int index, int s) {
  // The switch holds only for this one computation and is reset to 0 afterwards.
  setOffAxisSwitch(s);
  computeOffAxis(phiX, phiY, index);
  setOffAxisSwitch(0);
  return this;
}

TBaffleComponent* TDriverComponent::findBaffle(TDriver& d) const {
  // Cleared first, so with no baffle numbered baffleRef the setup is left with null. The first
  // match wins.
  d.baffle = nullptr;
  if (project && project->components)
    for (TComponentBase* c : project->components->baffles)
      if (c->num == d.baffleRef)
        if (auto* b = dynamic_cast<TBaffleComponent*>(c)) {
          d.baffle = b;
          break;
        }
  return d.baffle;
}

void TDriverComponent::computeOffAxis(double angleH, double angleV, int index) {
  TGenSettings* s = settings();
  if (!currentDriver || !s || index < -1 || index >= MAX_POINTS) return;
  const int N = getNumPoints(), step = getPointStep();
  // Index -1 means the whole grid; any other index computes that single point.
  const int i0 = index < 0 ? 0 : index, i1 = index < 0 ? N : index + 1;
  const int n = unitsInUse();
  cplx* out = output();
  for (int i = i0; i < i1; i += step) out[i] = 1e-32;

  // The units' shares of the terminal voltage; "2-2" gives each the terminal
  // voltage, as parallel does.
  const TDriver& d = *currentDriver;
  for (int i = i0; i < i1; i += step) {
    const cplx V = terminalVoltage[std::size_t(i)];
    // In series the voltage divides by each unit's share of the summed impedance: 4 Ω and 12 Ω
    // units get 1/4 and 3/4 of V. The 1e-9 keeps the divisor from being zero.
    if (d.elConn == 0) {
      cplx zs = 1e-9;
      for (int u = 0; u < n; ++u) zs += unitAt(u)->impSource->impData->values[i];
      for (int u = 0; u < n; ++u) unitAt(u)->unitInput[i] = V * unitAt(u)->impSource->impData->values[i] / zs;
    } else {
      for (int u = 0; u < n; ++u) unitAt(u)->unitInput[i] = V;
    }
  }
  for (int u = 0; u < n; ++u) {
    TSpeaker& U = *unitAt(u);
    unitResponse(U, U.unitInput, angleH, angleV, index);
    for (int i = i0; i < i1; i += step) out[i] += U.unitOutput[i];
  }
  const double vIn = s->currentRange ? s->currentRange->vIn : 1.0;
  // Heating and the input voltage scale the summed output once, after all units are added.
  for (int i = i0; i < i1; i += step) out[i] *= heatFactor[std::size_t(i)] * vIn;
  // Single-point and quick calls stop here, so the plotted arrays are only refreshed from a
  // whole-grid pass.
  if (index != -1 || getQuickMode()) return;

  const cplx* E = project ? project->excessDelay.data() : nullptr;
  double top = -200;
  for (int i = 0; i < N; i += step) {
    splMag()[i] = 20 * std::log10(std::abs(out[i]) + 1e-32);
    top = std::max(top, splMag()[i]);
    // The excess delay changes only the plotted phase, not the stored output.
    const cplx y = E ? out[i] * E[i] : out[i];
    splPhase()[i] = std::atan2(y.imag(), y.real() + 1e-12) * RAD_TO_DEG;
  }
  // The group delay is drawn where the level is within 20 dB of its top.
  const double o = top - 20;
  // t becomes the last point below the threshold before the level first reaches it, and h the
  // first of the points at the top end that all lie below it. If the first point already reaches
  // the threshold, t stays 0; if the last one does, h stays N.
  int t = 0;
  for (int i = 0; i < N; i += step) {
    if (splMag()[i] >= o) break;
    t = i;
  }
  int h = N;
  for (int i = lastVisitedGridIndex(); i >= 0; i -= step) {
    if (splMag()[i] >= o) break;
    h = i;
  }
  hCurveGDelay->firstIndex = t;
  hCurveGDelay->lastIndex = h;
  groupDelayFromPhase(*s, splPhase(), groupDelay());
}

void TDriverComponent::unitResponse(TSpeaker& U, const cplx* In, double angleH, double angleV, int index) {
  TGenSettings* s = settings();
  if (!s || !currentDriver || !In || index < -1 || index >= MAX_POINTS) return;
  TDriver& d = *currentDriver;
  const TSpeaker& SRC = *U.splSource;
  const int N = getNumPoints(), step = getPointStep();
  const int i0 = index < 0 ? 0 : index, i1 = index < 0 ? N : index + 1;
  const double* f = s->freq;
  cplx* out = U.unitOutput;

  const double aH = angleH * DEG, aV = angleV * DEG;
  // The unit's aiming angles are subtracted, so the off-axis angles below are taken from the
  // unit's own axis.
  const double dirH = -U.phiX * DEG, dirV = -U.phiY * DEG;
  const bool extended = SRC.splData->hasOffAxis != 0;

  // The listener at a finite distance: the unit's distance and its angles to it.
  const double D = s->mDist;
  double R = 0, thetaH = 0, thetaV = 0;
  if (!s->infDist) {
    // The listener sits on a sphere of radius D. For D = 2 m, aH = 30° and dX = 0.1 m: X = 1, Z ≈
    // 1.732, dx = 0.9, R ≈ 1.952 m and thetaH ≈ 27.5°. The 1e-9 floor keeps the root real when X²
    // + Y² exceeds D², and the clamps keep asin's argument within ±1 against rounding.
    const double X = D * std::sin(aH), Y = D * std::sin(aV);
    const double Z = std::sqrt(std::max(1e-9, D * D - X * X - Y * Y));
    double dx = X - U.dX, dy = Y - U.dY;
    const double dz = Z + U.dZ;
    R = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double rxz = std::sqrt(dx * dx + dz * dz), ryz = std::sqrt(dy * dy + dz * dz);
    dx = std::clamp(dx, -rxz, rxz);
    dy = std::clamp(dy, -ryz, ryz);
    thetaH = rxz > 0 ? std::asin(dx / rxz) : 0.0;
    thetaV = ryz > 0 ? std::asin(dy / ryz) : 0.0;
  }
  // The path difference towards a listener far away.
  const double path = std::cos(aH) * (std::sin(-aH) * U.dX + std::sin(-aV) * U.dY) + std::cos(aH) * std::cos(aV) * U.dZ;
  // The angles off the unit's own axis (the same sense at both distances).
  const double offH = s->infDist ? aH + dirH : thetaH + dirH;
  const double offV = s->infDist ? aV + dirV : thetaV + dirV;
  // With excess phase on, the whole path R delays the sound; otherwise only R − D does, so a unit
  // at the reference point gets no delay.
  const double delayOf = s->excessPhase ? R : R - D;

  if (U.offAxisModel == 0 || extended) {
    double r = SRC.radius, h = SRC.height;
    // With extended data the level already holds the direction, so the interpolated response
    // replaces smoothedSpl. The tiny radius and height are what diffraction.compute later
    // receives.
    if (extended) {
      for (int i = i0; i < i1; i += step)
        U.smoothedSpl[i] = SRC.splData->responseAt(i, offH * RAD_TO_DEG, offV * RAD_TO_DEG);
      r = h = 1e-6;
    }
    const double L = SRC.enPhaseLag ? 1 : 0;
    double tau, q = 1;
    if (s->infDist) {
      tau = path * PER_C + SRC.delay;
    } else {
      tau = delayOf * PER_C + SRC.delay;
      // The level falls as 1/R, with R floored at twice the unit radius and at 0.01 m. For R =
      // 0.05 m and a 0.1 m radius, q = 1/0.2 = 5.
      q = 1 / std::max(std::max(R, 2 * U.radius), 0.01);
    }
    // Shape 0 uses the circular piston with radius r in both planes. Shape 1 uses the line source
    // with width r horizontally and height h vertically.
    const int shape = SRC.splData->dShape;
    for (int i = i0; i < i1; i += step) {
      const double phi = -tau * f[i] * TWO_PI;
      cplx o = SRC.scSPL * U.smoothedSpl[i] * In[i] * q + 1e-32;
      if (extended) {
        o *= std::polar(1.0, phi);
      } else if (shape == 0) {
        const double lambda = L * LAG * f[i] * (r * std::abs(offV) + r * std::abs(offH));
        o *= pistonDirectivity(f[i], r, offH, 0.2) * pistonDirectivity(f[i], r, offV, 0.2) *
             std::polar(1.0, phi + lambda);
      } else if (shape == 1) {
        const double lambda = L * LAG * f[i] * (h * std::abs(offV) + r * std::abs(offH));
        o *= lineSourceDirectivity(f[i], r, offH, 0.2) * lineSourceDirectivity(f[i], h, offV, 0.2) *
             std::polar(1.0, phi + lambda);
      }
      out[i] = o;
    }
    // Diffraction applies when dType is nonzero and either a single point is computed or
    // useDiffraction is on. At infinite distance it uses 10 m. F = k(1 + term), with k = 1 for
    // near boundaries alone and k = 2 otherwise; with a zero term that is ×2 (+6 dB). dType 2
    // divides by F and dType 1 multiplies.
    if (dType != 0 && (index != -1 || useDiffraction) && project && project->components) {
      for (TComponentBase* c : project->components->baffles) {
        auto* b = dynamic_cast<TBaffleComponent*>(c);
        if (!b || c->num != d.baffleRef) continue;
        d.baffle = b;
        if (!(b->enableDiffract || b->enableNearBoundary)) continue;
        diffraction.compute(*U.diffractionState, *s, U.diffractionTerm, r, U.dX, U.dY, U.dZ, s->infDist ? 10.0 : D, aH,
                            aV, b);
        const double k = b->enableNearBoundary && !b->enableDiffract ? 1 : 2;
        for (int i = i0; i < i1; i += step) {
          const cplx F = k * (1.0 + U.diffractionTerm[i]);
          out[i] = dType == 2 ? divided(out[i], F) : out[i] * F;
        }
      }
    }
  } else {
    // At infinite distance this branch takes the unit's own scSPL; at finite distance it takes the
    // unit's own delay, and only the 0.01 m floor limits R.
    double tau, q = 1, sc = SRC.scSPL;
    if (s->infDist) {
      tau = path * PER_C + SRC.delay;
      sc = U.scSPL;
    } else {
      tau = delayOf * PER_C + U.delay;
      q = 1 / std::max(R, 0.01);
    }
    for (int i = i0; i < i1; i += step) {
      const double phi = -tau * f[i] * TWO_PI;
      out[i] = (sc * U.smoothedSpl[i] * In[i] * q + 1e-32) * U.offAxisAt(f[i], offH, offV) * std::polar(1.0, phi);
    }
    // The imported model always takes the baffle it names.
    if (dType != 0 && project && project->components) {
      for (TComponentBase* c : project->components->baffles) {
        auto* b = dynamic_cast<TBaffleComponent*>(c);
        if (!b || c->num != d.baffleRef) continue;
        d.baffle = b;
        // Here the radius is always 0.01 m, the distance 0.1 m and the factor 2, whatever the
        // baffle's switches say.
        diffraction.compute(*U.diffractionState, *s, U.diffractionTerm, 0.01, U.dX, U.dY, U.dZ, 0.1, aH, aV, b);
        for (int i = i0; i < i1; i += step) out[i] *= 2.0 * (1.0 + U.diffractionTerm[i]);
      }
    }
  }

  // The extra transfer function, scaled by its offset, multiplies the output only when enabled and
  // valid.
  if (SRC.tFuncEnable && SRC.tFuncData->valid)
    for (int i = i0; i < i1; i += step) out[i] *= SRC.tFuncOffset * SRC.tFuncData->responseAt(i, 0, 0);

  if (index != -1 || getQuickMode()) return;
  const double vIn = s->currentRange ? s->currentRange->vIn : 1.0;
  const cplx* E = project ? project->excessDelay.data() : nullptr;
  for (int i = 0; i < N; i += step) {
    // Setting 2 plots the unit's output per volt at its own input, times vIn.
    const cplx Y = s->spl.showIndividual == 2 ? divided(out[i], In[i]) * vIn : out[i];
    U.unitMag[i] = 20 * std::log10(std::abs(Y) + 1e-32);
    const cplx y = E ? Y * E[i] : Y;
    U.unitPhase[i] = std::atan2(y.imag(), y.real() + 1e-12) * RAD_TO_DEG;
  }
}

// ---- schematic ----

void TDriverComponent::layout() {
  TComponentBase::layout();
  const int x = pt[0].x, y = pt[0].y, sc = scale;
  // The hit area is 4 by 8 grid units around the first point, scaled.
  bounds = {(x - 2) * sc, (y - 4) * sc, (x + 2) * sc, (y + 4) * sc};
}

void TDriverComponent::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage() || !currentDriver) return;
  const TDriver& d = *currentDriver;
  const int sc = scale;
  const unsigned align = c.textAlign;

  // The description in a box at the first text anchor, raised by a third of its height.
  const TPoint a = pointPos(ANCHOR_INDEX);
  // The box is as wide as the widest description line and as high as one line's height times the
  // line count. It is then raised by a third: 3 lines of 15 px give 45 px, moved up 15.
  TRect box{a.x * sc, a.y * sc, (a.x + 6) * sc, (a.y + 2) * sc};
  int widest = 0;
  for (const std::string& l : splitLines(d.dText)) widest = std::max(widest, c.textWidth(l));
  box.right = box.left + widest;
  const int height = d.dText.empty() ? 0 : c.textHeight(d.dText) * int(splitLines(d.dText).size());
  box.bottom = box.top + height;
  box.top -= height / 3;
  box.bottom -= height / 3;
  TRect draw = box;
  c.drawText(draw, d.dText, DT_LEFT | DT_NOCLIP);
  c.textAlign = TA_LEFT | TA_BOTTOM;
  // The nickname sits bottom-aligned 3 px above the description box.
  c.textOut(box.left, box.top - 3, nickName);
  textRect = box;

  // Polarity: the "+" at the pin that is driven positive.
  const int px = pt[0].x * sc + 5, py = (pt[0].y + (d.invert ? 4 : -4)) * sc;
  const TPen pen = c.pen;
  c.pen = TPen{clRed, psSolid, 1};
  c.moveTo(px - 3, py);
  c.lineTo(px + 4, py);
  c.moveTo(px, py - 3);
  c.lineTo(px, py + 4);
  c.pen = pen;

  const TGenSettings* st = settings();
  // A "T" marks the symbol while heating and power are both on.
  if (vcHeatEnable && st && st->power && st->power->enable) {
    c.textAlign = TA_RIGHT;
    c.textOut((pt[0].x - 2) * sc, (pt[0].y + 3) * sc, "T");
  }
  c.textAlign = align;
}

bool TDriverComponent::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, "TDriverEdit", control, {x, y});
  return true;
}

// Right click does the same as left click.
bool TDriverComponent::rightClick(QObject* control, int x, int y) { return leftClick(control, x, y); }

void TDriverComponent::baffleMarks(const TBaffleComponent& baffle, std::vector<TBaffleMark>& marks) const {
  if (!currentDriver || currentDriver->baffleRef != baffle.num) return;
  for (int u = 0; u < unitsInUse(); ++u) {
    const TSpeaker& U = *unitAt(u);
    // The front view shows depth as a shift up and to the left by a quarter.
    // A unit turned away shows narrower: its outline an ellipse, always black.
    auto narrowing = [](double phi) { return std::cos((std::fabs(phi) - 22.5) * PI / 180); };
    marks.push_back({U.dX - U.dZ / 4, U.dY + U.dZ / 4, U.splSource->radius, narrowing(U.phiX), narrowing(U.phiY), false});
  }
}

void TDriverComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf || !currentDriver) return;
  TDriver& d = *currentDriver;
  const int n = unitsInUse();
  mf->reportLine(nickName);
  mf->reportLine(n == 1 ? " 1 driver unit" : " 2 driver units");
  // Reporting also refreshes the stored power.
  power = unitPower();
  if (power > 0.001) mf->reportLine(cformat(" Power/driver unit = %2.3fW", power));
  TBaffleComponent* baffle = findBaffle(d);
  for (int u = 0; u < n; ++u) {
    const TSpeaker& U = *unitAt(u);
    const TSpeaker& S = *U.splSource;
    const TSpeaker& I = *U.impSource;
    if (n == 2) mf->reportLine(cformat(" Driver unit %d", u + 1));
    mf->reportLine(
        cformat("  Rel. pos  : X = %2.3f, Y = %2.3f, Z = %2.3f [mm]", U.dX * 1000, U.dY * 1000, U.dZ * 1000));
    if (U.phiX != 0 || U.phiY != 0) mf->reportLine(cformat("  Direction : X = %2.1f, Y = %2.1f [deg]", U.phiX, U.phiY));
    // Data whose name contains "*.txt" is left out of the report.
    if (S.splData->fName.find("*.txt") == std::string::npos) {
      mf->reportLine("  SPL data");
      mf->reportLine(cformat("   %s", S.splData->fName));
      mf->reportLine(cformat("   scaling = %2.1fdB", 20 * std::log10(std::abs(S.scSPL) + 1e-32)));
      // Smoothing is named only for settings 1 to 5, and never for extended off-axis data.
      const int sm = S.splData->splSmoooth;
      if (sm >= 1 && sm <= 5 && !S.splData->hasOffAxis)
        mf->reportLine(cformat("   %s smoothing", SMOOTHING_NAMES[sm - 1]));
    }
    if (S.tFuncData->fName.find("*.txt") == std::string::npos && S.tFuncEnable && S.tFuncData->valid) {
      mf->reportLine("  Extra transfer function");
      mf->reportLine(cformat("   %s", S.tFuncData->fName));
      mf->reportLine(cformat("   offset = %2.1fdB", 20 * std::log10(std::abs(S.tFuncOffset) + 1e-32)));
    }
    if (I.impData->fName.find("*.txt") == std::string::npos) {
      mf->reportLine("  Impedance data");
      mf->reportLine(cformat("   %s", I.impData->fName));
      mf->reportLine(cformat("   scaling = %2.3f", I.scImp));
    }
    if (S.delay != 0) mf->reportLine(cformat("  Delay = %2.1fus", S.delay * 1e6));
    if (S.splData->hasOffAxis) {
      mf->reportLine("  Extended off axis data");
    } else if (S.offAxisModel != 0) {
      mf->reportLine("  Imported off axis data");
      mf->reportLine(cformat("   %s", S.offAxis->fName));
    } else {
      mf->reportLine("  Piston off axis model");
      if (S.splData->dShape == 1)
        mf->reportLine(
            cformat("   Rectangular shape: width = %2.1f, height = %2.1f [mm]", S.radius * 1000, S.height * 1000));
      else
        mf->reportLine(cformat("   Circular shape: radius = %2.1f mm", S.radius * 1000));
    }
    if (dType != 0 && baffle) {
      mf->reportLine(dType == 1 ? "  Additive diffraction model" : "  Subtractive diffraction model");
      mf->reportLine(cformat("   Baffle : %s", baffle->nickName));
      // The position is given relative to the baffle's origin, in millimetres.
      mf->reportLine(cformat("   Driver pos. on baffle: X = %2.1f, Y = %2.1f [mm]", (U.dX + baffle->xo) * 1000,
                             (U.dY + baffle->yo) * 1000));
    }
  }
}

// ---- the block ----

void TDriverComponent::save(TextFile& f) {
  // The base writes the header. This block closes with "  }", and the extra " }" closes the base's
  // block.
  TComponentBase::save(f);
  f.line("  {");
  f.line("   showh=%d %d %d", int(showh[0]), int(showh[1]), int(showh[2]));
  f.line("   showg=%d %d %d", int(showg[0]), int(showg[1]), int(showg[2]));
  f.line("   showz=%d", int(showz));
  f.line("   combineR=%d", int(combineR));
  f.line("   combineZ=%d", int(combineZ));
  f.line("   dIndex=%d", dIndex);
  f.line("   vcHeatEnable=%d", int(vcHeatEnable));
  for (int k : PEN_ORDER) writePen(f, std::string("   ") + SLOTS[k].key, curves_[std::size_t(k)]->pen);
  // Each setup writes its own "Driver" block, in list order; the filter's lines follow.
  for (const TDriver* d = firstDriver; d; d = d->next) d->save(f);
  if (dFilt) dFilt->save(f);
  f.line("  }");
  f.line(" }");
}

void TDriverComponent::load(TextFile& f) {
  TComponentBase::load(f);
  std::string line;
  int count = 0;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readBools(line, "showh", std::span<bool>(showh, 3)) || readBools(line, "showg", std::span<bool>(showg, 3)) ||
        readBool(line, "showz", showz) || readBool(line, "combineR", combineR) ||
        readBool(line, "combineZ", combineZ) || readInt(line, "dIndex", dIndex) ||
        readBool(line, "vcHeatEnable", vcHeatEnable))
      continue;
    bool pen = false;
    // Pens are matched by key, so their order in the file does not matter.
    for (int k = 0; k < 6 && !pen; ++k) pen = readPen(line, SLOTS[k].key, curves_[std::size_t(k)]->pen);
    if (pen) continue;
    // The first "Driver" block fills the existing first setup, and later ones are appended up to
    // MAX_SETUPS. Beyond that they are read into a discarded spare and not counted, so their lines
    // are still consumed.
    if (line.find("Driver") != std::string::npos) {
      if (count == 0) {
        firstDriver->load(f);
      } else if (count < MAX_SETUPS) {
        appendDriver()->load(f);
      } else {
        // Beyond what a component keeps: read past it.
        TDriver spare(this);
        spare.load(f);
        continue;
      }
      ++count;
      continue;
    }
    // Any line nothing else matched is offered to the filter.
    if (dFilt) dFilt->load(line, f);
  }
  // At least one setup is counted even if the file held none, and an out-of-range dIndex falls
  // back to 0.
  dCount = std::max(1, count);
  if (dIndex < 0 || dIndex >= dCount) dIndex = 0;
  // Reset to the first setup, so the selection below then moves to dIndex's setup and relinks its
  // units.
  currentDriver = firstDriver;
  selectDriver();
  updateCurveNames();
  nickName = currentDriver->nickName;
}

// ---- the kind ----

void registerDriverKind() { registerComponentKind(COMP_DRIVER, makeDriverComponent, DRIVER_KIND_TRAITS); }

}  // namespace trevum
