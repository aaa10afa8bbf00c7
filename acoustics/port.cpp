/*
 * A vent port mounted in a box, modelled as the acoustic mass of its air plug with end corrections
 * and a viscous loss, less its opening's radiation impedance. Its length, area, radius and tuning
 * are parameters, kept consistent through the Helmholtz relation Fb = 1/(2π√(M·C)) with the box's
 * compliance: stepping Fb solves for the length, stepping any other row recomputes Fb. compute
 * fills the impedance per frequency point, with an optional drop of mass and rise of loss driven
 * by the air speed that takeSolution stores. Save and load add the port's own keys after the base
 * block.
 */
#include "acoustics/port.h"

#include <algorithm>
#include <cmath>

#include "acoustics/box.h"
#include "acoustics/radiation.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"

namespace trevum {

namespace {

// The grid row of the tuning.
constexpr int FB_ROW = 3;
// The shortest port lengthFromTuning accepts, m.
constexpr double SHORTEST = 0.01;
// One array serves writeRadiatedPens and readMountKeys, so saved pen keys are the ones read back.
constexpr const char* PEN_KEYS[4] = {"hCurveMag", "hCurvePhase", "hCurveGDelay", "aSpCurveMag"};

// Values are held in SI units and multiplied by scale for display; a 0.1 m length with scale 100
// shows as 10.00 cm.
TComp param(TComponentBase* o, const char* name, double val, double lo, double hi, const char* unit, double scale,
            bool opt, bool inGroups) {
  TComp c(o, 5, name, val, lo, hi, "%1.2f", "%1.2f", unit, scale);
  c.opt = opt;
  c.showOnSchematic = true;
  c.showInGrid = inGroups;
  return c;
}

// The compliance of a box's air as the tuning sees it, m³/Pa.
double tuningCompliance(const TBoxComponent& b) { return b.data.V.val * (1 + 0.2 * b.data.fill.val) / 140000; }

}  // namespace

// Only length and radius show in the grid; area and Fb do not.
TPortComponent::TCData::TCData(TComponentBase* o)
    : length(param(o, "length", 0.1, 1e-6, 100, "cm", 100, true, true)),
      area(param(o, "area", 0.002, 1e-6, 100, "cm^2", 10000, false, false)),
      radius(param(o, "radius", 0.025, 1e-6, 100, "mm", 1000, false, true)),
      Fb(param(o, "Fb", 50, 0.1, 10000, "Hz", 1, false, false)) {}

TPortComponent::TPortComponent(int s, TGenFilter* p) : TBoxMounted(COMP_PORT, s, p, "TPortConfig"), data(this) {
  rebuildOnResolve = true;
  for (TComp* c : {&data.length, &data.radius, &data.area, &data.Fb}) addParam(c);
  // Snapshots the defaults so restoreValues(1) has values to return to.
  storeValues(1);
  nickName = cformat("Port %d", num);
  airSpeedCurve = makeRadiatedCurves(airSpeed.data());
  airSpeedCurve->validMax = SPEED_LIMIT;
  setPicture({{{-14, -5}, {14, -5}}, {{-14, 5}, {14, 5}}});
  updateCurveNames();
}

TComponentBase* makePortComponent(int, TGenFilter* project) { return new TPortComponent(COMPONENT_SCALE, project); }

// Only slot 1 is kept; any other index is ignored here and in restoreValues.
void TPortComponent::storeValues(int i) {
  if (i == 1)
    stored = {data.length.val, data.area.val, data.radius.val, data.Fb.val,
              data.nUnits, data.enableNonLin, data.loss, data.ecm};
}

void TPortComponent::restoreValues(int i) {
  if (i != 1) return;
  data.length.val = stored.length;
  data.area.val = stored.area;
  data.radius.val = stored.radius;
  data.Fb.val = stored.Fb;
  data.nUnits = stored.nUnits;
  data.enableNonLin = stored.enableNonLin;
  data.loss = stored.loss;
  data.ecm = stored.ecm;
}

void TPortComponent::updateCurveNames() { nameRadiatedCurves(); }



// ---- geometry and tuning ----

double TPortComponent::effectiveArea() const {
  const double r = data.radius.val;
  // The boundary layer is 1.5 mm from an 8 cm diameter up, else 0.0375·r; area 0.002 m² with r
  // 0.025 gives d 0.94 mm, open radius 0.02429 m and 0.001854 m².
  const double d = 2 * r >= 0.08 ? 0.0015 : 0.003 * 12.5 * r;
  // An area too small for the boundary layer (or one that disagrees with
  // the radius) keeps a sliver of the radius' lower bound, never a
  // positive square of a negative width.
  const double open = std::max(std::sqrt(data.area.val * ONE_OVER_PI) - d, data.radius.hardMin);
  return PI * open * open;
}

// One port at r 0.025 with ecm 1 adds 0.025·1.46 = 0.0365 m; two or more use 1.7.
static double endCorrection(const TPortComponent& p) {
  const double k = p.units() == 1 ? 1.46 : 1.7;
  return 2 * p.data.radius.val * p.data.ecm * k * 0.5;
}

double TPortComponent::acousticMass() const {
  // With the example above, (0.1 + 0.0365)·1.18/0.001854 ≈ 86.9 kg/m⁴ for one port.
  return (data.length.val + endCorrection(*this)) * RHO / effectiveArea() / units();
}

// The inverse of acousticMass; it can come out negative when the end correction alone exceeds the
// mass, which sizeForMass answers by widening.
double TPortComponent::lengthForMass(double mass) const {
  return mass * effectiveArea() * units() / RHO - endCorrection(*this);
}

void TPortComponent::updateTuning() {
  // Links are resolved first so box() is current.
  resolveLinks(false);
  const TBoxComponent* b = box();
  if (!b) return;
  // Row 2 is the area, so the radius follows; row 1 is the radius, so the area follows.
  if (editedRow == 2) data.radius.val = std::sqrt(data.area.val * ONE_OVER_PI);
  if (editedRow == 1) data.area.val = PI * data.radius.val * data.radius.val;
  const double fb = (1 / TWO_PI) / std::sqrt(acousticMass() * tuningCompliance(*b));
  // A box of zero volume gives zero compliance and an infinite Fb, so the previous Fb stays.
  if (std::isfinite(fb)) data.Fb.val = fb;
}

void TPortComponent::lengthFromTuning() {
  const TBoxComponent* b = box();
  if (!b) return;
  const double w = TWO_PI * data.Fb.val;
  // The mass that resonates with the box's compliance at Fb: mass = 1/(ω²·C).
  sizeForMass(1 / (w * w) / tuningCompliance(*b));
}

void TPortComponent::sizeForMass(double mass) {
  double l = lengthForMass(mass);
  // Each doubling of the radius gains more in area than in end correction;
  // the radius' upper bound ends it for a tuning no port can reach. A radius
  // of 0 never grows, so the count ends that one: more doublings than take
  // the radius from its lower bound to its upper one.
  constexpr int MOST_DOUBLINGS = 64;
  // Written as !(l >= SHORTEST) so a NaN length also counts as too short.
  for (int n = 0; n < MOST_DOUBLINGS && !(l >= SHORTEST) && 2 * data.radius.val <= data.radius.hardMax; ++n) {
    data.radius.val *= 2;
    data.area.val *= 4;
    l = lengthForMass(mass);
  }
  // Whatever the loop ends with is clamped into the length's bounds.
  data.length.val = withinBounds(l, data.length.hardMin, data.length.hardMax);
}

bool TPortComponent::stepped(bool handled, const TComp* p) {
  // Only a step the base handled retunes and recomputes; an Fb step sets the length, any other
  // sets Fb.
  if (handled) {
    if (p == &data.Fb)
      lengthFromTuning();
    else
      updateTuning();
    if (TGenSettings* st = settings()) compute(st->jOmega);
  }
  // Restores the flag the key handlers cleared before delegating.
  recomputeOnStep = true;
  return handled;
}

bool TPortComponent::gridKeyDown(int row, int key, bool listMode) {
  recomputeOnStep = false;
  // The parameter is looked up before the step, which may change the grid.
  const TComp* p = groupParam(row);
  return stepped(TBoxComponentBase::gridKeyDown(row, key, listMode), p);
}

bool TPortComponent::configKeyDown(int row, int key) {
  recomputeOnStep = false;
  const TComp* p = configParam(row);
  return stepped(TBoxComponentBase::configKeyDown(row, key), p);
}

// ---- computation ----

void TPortComponent::compute(const cplx* jOmega) {
  // The same area and radius sync as updateTuning, so a compute without a retune still sees them
  // agree.
  if (editedRow == 1) data.area.val = PI * data.radius.val * data.radius.val;
  if (editedRow == 2) data.radius.val = std::sqrt(data.area.val * ONE_OVER_PI);
  const double n = units();
  const double ma = acousticMass();
  const double L = data.length.val, D = 2 * data.radius.val, r = data.radius.val;
  // The loss grows with 2L/D + 2, is shared among the ports and is scaled by the loss factor.
  const double w = std::sqrt(2 * 1.56e-5) * (RHO / effectiveArea()) * (2 * L / D + 2) / n * data.loss;

  const TGenSettings* st = settings();
  const int N = getNumPoints(), step = getPointStep();
  const int mode = st ? st->nonLinMod : 0;
  // Below SPEED_LIMIT neither changes; at 25.3 m/s the mass drops by 0.2·ma (capped at 0.9·ma) and
  // the loss grows by 15·(25.3/15.3)² ≈ 41.
  auto massDrop = [&](double u) { return std::min(0.9 * ma, std::max(0.0, (u - SPEED_LIMIT) * ma * 0.02)); };
  auto lossBoost = [](double u) { return 15 * (u / SPEED_LIMIT) * (u / SPEED_LIMIT); };
  double dM = 0, g = 0;
  // Mode 1 uses one peak speed from the previous solution, each point weighted by √(N·weight);
  // mode 2 works per point on later passes.
  if (mode == 1 && data.enableNonLin && st) {
    double u = 0;
    for (int i = 0; i < N; i += step)
      u = std::max(u, std::sqrt(N * (st->power ? st->power->weights[i] : 0.0)) * airSpeed[std::size_t(i)]);
    dM = massDrop(u);
    g = lossBoost(u);
  }
  if (!jOmega) return;
  const bool perPoint = project && project->laterPass && data.enableNonLin && mode == 2;
  const double c = getSpeedOfSound();
  for (int i = 0; i < N; i += step) {
    const cplx s = jOmega[i];
    const double om = s.imag(), f = om / TWO_PI;
    if (perPoint) {
      dM = massDrop(airSpeed[std::size_t(i)]);
      g = lossBoost(airSpeed[std::size_t(i)]);
    }
    const double m = ma - dM;
    // Real part: loss growing with √ω plus m·σ; imaginary part: m·ω.
    const cplx z(std::sqrt(om) * w * (1 + g) + m * s.real(), m * om);
    const double kr = TWO_PI * r * f / c;
    const cplx zr(0.04304 * f * f / (kr * kr + 4), 1.45 * f / r);
    // Kept for radiationImpedance() and taken out of the port's own impedance.
    radiation[std::size_t(i)] = zr;
    putImpedance(i, z - zr, zValues);
  }
}

void TPortComponent::takeSolution(const cplx* s, int i) {
  if (!s || i < 0 || i >= MAX_POINTS) return;
  // Volume velocity is the pin difference times the admittance; |u| 0.004 m³/s through two ports
  // of 0.002 m² gives 1 m/s each.
  const cplx u = (pinValue(s, 1) - pinValue(s, 2)) * admittance[std::size_t(i)];
  airSpeed[std::size_t(i)] = magnitude(u) / data.area.val / units();
  // Once per sweep the curve's limit is set: SPEED_LIMIT with compression on, 10000 otherwise.
  if (lastVisitedIndex(i)) {
    const TGenSettings* st = settings();
    airSpeedCurve->validMax = st && st->nonLinMod != 0 && data.enableNonLin ? SPEED_LIMIT : 10000;
  }
}

// ---- report and block ----

void TPortComponent::reportKindLines() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(units() == 1 ? std::string(" 1 port") : cformat(" %d ports", units()));
  if (const TRadiationComponent* r = TRadiationComponent::firstLinkedTo(this)) r->reportUnits(*mf, units(), "  ");
}

void TPortComponent::save(TextFile& f) {
  TBoxComponentBase::save(f);
  f.line("    refNum=%d", refNum);
  f.line("    nUnits=%d", data.nUnits);
  f.line("    enableNonLin=%d", int(data.enableNonLin));
  f.line("    loss=%1.9e", data.loss);
  f.line("    ecm=%1.9e", data.ecm);
  writeShowKeys(f);
  writeRadiatedPens(f, PEN_KEYS);
  closeBlock(f);
}

void TPortComponent::load(TextFile& f) {
  TBoxComponentBase::load(f);
  // The parameters read by the base are clamped before the port's own keys.
  clampParams();
  std::string line;
  // Each line is tried as a mount key, then enableNonLin, loss and ecm; unknown lines are skipped
  // up to the closing " }".
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readMountKeys(line, data.nUnits, PEN_KEYS)) continue;
    if (readBool(line, "enableNonLin", data.enableNonLin)) continue;
    if (readDouble(line, "loss", data.loss)) continue;
    readDouble(line, "ecm", data.ecm);
  }
  // Normalised through unitsWithin, so the stored count matches the one computed with.
  data.nUnits = units();
  // Factors the file may hold as anything; a loss or end correction below
  // zero has no meaning.
  data.loss = withinBounds(data.loss, 0, 1e6);
  data.ecm = withinBounds(data.ecm, 0, 1e6);
  updateCurveNames();
}

void registerPortKind() { registerComponentKind(COMP_PORT, makePortComponent, PORT_KIND_TRAITS); }

}  // namespace trevum
