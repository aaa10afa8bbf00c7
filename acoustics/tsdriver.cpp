/*
 * Models a loudspeaker driver as a box component of a circuit solver, built from the parameters of
 * one selected unit in a linked list of driver units. compute turns that unit's values into
 * per-frequency arrays (electrical impedance ze, mechanical impedance zm, creep-scaled compliance,
 * air load, radiation source) and keeps them until its values or the frequency grid change. stamp
 * and stampTerms use ze and zm, so compute must run before them; takeSolution then reads the
 * solved node voltages and cone velocity back into coil current, input impedance, gain and
 * excursion curves. updateNonLinear reads the excursion of the previous solution, and
 * correctRadiated adjusts the output of a linked radiation component. save and load write and read
 * the component's block together with the paths of its units.
 */
#include "acoustics/tsdriver.h"

#include "acoustics/radiation.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "model/active.h"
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

using S = TTSSpeaker;

constexpr double ONE_OVER_TWO_PI = 0.15915494309188485;

// Pins (grid units from the origin): coil 1 +/-, four acoustic pins, coil 2 +/-.
constexpr TPoint PINS[MAX_PINS] = {{-7, -6}, {-7, -2}, {6, -5}, {6, -1}, {6, 1}, {6, 5}, {-7, 2}, {-7, 6}};

// Curve slots: data array, layer, width, pen key.
enum { Z_MAG, Z_PHASE, G_MAG, G_PHASE, H_GDELAY, CEX };
// Indexed by the same slot numbers as curves_, so save and load pair each pen key with its curve
// by position.
constexpr const char* CURVE_KEYS[6] = {"zCurveMag", "zCurvePhase", "gCurveMag", "gCurvePhase", "hCurveGDelay",
                                       "cExCurveMag"};

// The symbol: magnet, voice coil and cone; a second coil is drawn beside the first.
const QImage& driverPicture(bool dual) {
  // Both pictures are built once, on first use; picture 1 adds a short line for the second coil.
  static const std::array<QImage, 2> imgs = [] {
    std::array<QImage, 2> r;
    for (int k = 0; k < 2; ++k) {
      TSymbol s;
      s.half = 24;
      s.lines.push_back({{-12, -10}, {-4, -10}, {-4, 10}, {-12, 10}, {-12, -10}});
      s.lines.push_back({{-4, -6}, {10, -20}, {10, 20}, {-4, 6}});
      if (k == 1) s.lines.push_back({{-16, -4}, {-16, 4}});
      r[std::size_t(k)] = s.paint(0);
    }
    return r;
  }();
  return imgs[dual ? 1 : 0];
}

// Keeps c away from zero with its sign; exactly 0 stays 0.
double awayFromZero(double c) {
  // Example: 1e-15 becomes 1e-12 and -3e-14 becomes -1e-12, while larger magnitudes pass through
  // unchanged.
  if (c > 0) return std::max(1e-12, c);
  if (c < 0) return std::min(-1e-12, c);
  return c;
}

// The factor a tolerance run applies to a parameter (1 outside a run).
double toleranceFactor(const TComp& p, bool run) {
  // Example: a run with tolUp 0.1 on the up side gives 1.1; on the down side the factor is 1 plus
  // tolDown.
  if (!run || !p.tolEnable) return 1.0;
  return 1.0 + (p.tolSideUp ? p.tolUp : p.tolDown);
}

}  // namespace

// Pin positions go in pt[1] to pt[MAX_PINS] and the three anchors follow ANCHOR_INDEX, while pt[0]
// stays the origin that the pins are relative to.
TTSDriverComponent::TTSDriverComponent(int s, TGenFilter* p) : TBoxComponentBase(COMP_TS_DRIVER, 6, s, p) {
  saveParams = false;
  showParam = false;
  combineR = true;
  combineZ = true;
  nAnchors = 3;
  pt[ANCHOR_INDEX] = {-5, -8};
  pt[ANCHOR_INDEX + 1] = {-5, 10};
  pt[ANCHOR_INDEX + 2] = {-5, 8};
  for (int i = 0; i < MAX_PINS; ++i) pt[i + 1] = PINS[i];
  nickName = cformat("Loudspeaker unit %d", num);
  // Both arrays are filled with 1 because they are lent to dFilt below as its response and
  // protection factor.
  filterIn.fill(1.0);
  filterRef.fill(1.0);
  for (double* a : {zMag(), zPhase(), gDelay(), gMag(), gPhase()}) std::fill_n(a, MAX_POINTS, 0.0);

  // The order matches the slot enum, so curves_[k] shows the same array as the named pointer set
  // just after it.
  double* data[6] = {zMag(), zPhase(), gMag(), gPhase(), gDelay(), excursion.data()};
  for (int k = 0; k < 6; ++k) {
    auto c = std::make_unique<TCurve>();
    c->values = data[k];
    // Impedance curves go on layer 2 and the rest on layer 3; gain magnitude and excursion get a
    // pen of width 2.
    c->layer = k < G_MAG ? 2 : 3;
    c->pen = TPen{randomCurveColor(), psSolid, k == G_MAG || k == CEX ? 2 : 1};
    curves_[std::size_t(k)] = std::move(c);
  }
  zCurveMag = curves_[Z_MAG].get();
  zCurvePhase = curves_[Z_PHASE].get();
  gCurveMag = curves_[G_MAG].get();
  gCurvePhase = curves_[G_PHASE].get();
  hCurveGDelay = curves_[H_GDELAY].get();
  coneExCurve = curves_[CEX].get();

  // dFilt exists only when the main form has a filter list; every later use checks it for null.
  if (TMainFormBase* mf = mainForm(); mf && mf->dFiltList) {
    dFilt = mf->dFiltList->getFilter(this);
    dFilt->response = filterIn.data();
    dFilt->protFactor = filterRef.data();
    dFilt->setDefaults();
  }
  // A default unit is made so that selectSpeaker finds a current unit from the start.
  units = new TTSSpeaker(this, unitCounter++);
  dIndex = 0;
  dCount = 1;
  updateCurveNames();
  selectSpeaker();
}

TTSDriverComponent::~TTSDriverComponent() {
  clearUnits();
  // The filter goes back to its pool by being marked free rather than deleted.
  if (dFilt) dFilt->isFree = true;
  dFilt = nullptr;
  zCurveMag = zCurvePhase = gCurveMag = gCurvePhase = hCurveGDelay = nullptr;
  coneExCurve = nullptr;
  bitmaps[0].reset();
}

TComponentBase* makeTSDriverComponent(int, TGenFilter* project) {
  return new TTSDriverComponent(COMPONENT_SCALE, project);
}

// ---- units ----

void TTSDriverComponent::clearUnits() {
  // Deletes the whole chain; current pointed into it, so it is cleared, and paramCount 0 drops the
  // parameters registered from the old unit.
  while (units) {
    TTSSpeaker* n = units->next;
    delete units;
    units = n;
  }
  current = nullptr;
  paramCount = 0;
}

int TTSDriverComponent::unitCountInList() const {
  int n = 0;
  for (const TTSSpeaker* u = units; u; u = u->next) ++n;
  return n;
}

void TTSDriverComponent::addSpeaker(const std::string* path) {
  // A path loads the unit from that file; otherwise a new unit takes the next counter number.
  // Either way it is appended and becomes the selected last unit.
  auto* u = path ? new TTSSpeaker(this, *path) : new TTSSpeaker(this, unitCounter++);
  TTSSpeaker** tail = &units;
  while (*tail) tail = &(*tail)->next;
  *tail = u;
  dCount = unitCountInList();
  dIndex = dCount - 1;
  selectSpeaker();
}

void TTSDriverComponent::replaceUnits(TTSSpeaker* list) {
  // A null list leaves the present units untouched; otherwise the list is taken over and every
  // unit is pointed back at this component.
  if (!list) return;
  clearUnits();
  units = list;
  for (TTSSpeaker* u = units; u; u = u->next) u->owner = this;
  selectSpeaker();
  updateCurveNames();
}

void TTSDriverComponent::deleteSpeaker() {
  // Refuses to remove the only unit, so this path never empties the list.
  if (!units || !units->next || !current) return;
  TTSSpeaker** at = &units;
  while (*at && *at != current) at = &(*at)->next;
  if (!*at) return;
  *at = current->next;
  // Listeners are told before the unit is deleted. Since current sat at dIndex, stepping back
  // selects its predecessor: deleting the third of three (dIndex 2) selects the second.
  unitGoing();
  delete current;
  current = nullptr;
  if (dIndex > 0) --dIndex;
  dCount = unitCountInList();
  selectSpeaker();
}

void TTSDriverComponent::selectSpeaker() {
  // A hand-edited index past the list selects its last unit.
  dCount = unitCountInList();
  // Example: three units with dIndex 7 gives 2; an empty list gives 0 and leaves current null.
  dIndex = std::clamp(dIndex, 0, std::max(0, dCount - 1));
  TTSSpeaker* u = units;
  for (int i = 0; u && i < dIndex; ++i) u = u->next;
  // The event fires only when the selection really changes.
  if (u != current) unitGoing();
  current = u;
  paramCount = 0;
  if (!current) return;
  // The parameter list is rebuilt from the new unit, and the pin count follows its coil count: 8
  // with two coils, otherwise 6.
  for (auto& p : current->params) addParam(p.get());
  nPins = current->dualVc ? 8 : 6;
}

void TTSDriverComponent::unitGoing() {
  // No event without a project.
  if (TMainFormBase* mf = project ? mainForm() : nullptr)
    mf->projectEvent(project, TMainFormBase::TProjectEvent::componentGone);
}

void TTSDriverComponent::setDriverIndex(int index) {
  // Out-of-range indices are ignored, leaving the selection as it was.
  if (index < 0 || index >= dCount) return;
  dIndex = index;
  selectSpeaker();
  updateCurveNames();
}

void TTSDriverComponent::paramChanged(int row) {
  // Rows outside the unit's parameter table are ignored.
  if (current && row >= 0 && row < S::N_PARAMS) current->updateParams(row);
}

void TTSDriverComponent::reloadFiles() {
  // Each unit's mid/high frequency data is reloaded before the base reload.
  for (TTSSpeaker* u = units; u; u = u->next)
    if (u->hf.data) u->hf.data->load(std::string());
  TComponentBase::reloadFiles();
}

void TTSDriverComponent::updateCurveNames() {
  // The impedance and gain curves share their magnitude and phase names.
  curves_[Z_MAG]->name = curves_[G_MAG]->name = nickName + ", mag";
  curves_[Z_PHASE]->name = curves_[G_PHASE]->name = nickName + ", phase";
  curves_[H_GDELAY]->name = curves_[CEX]->name = nickName;
  if (dFilt) dFilt->setCurveNames(nickName);
}

bool TTSDriverComponent::nonLinActive() const {
  if (!current) return false;
  // True when the unit's nonlinear model is enabled, or when heating is on and the unit has either
  // a per-watt rise above 0.001 or a fixed increment.
  return (current->nonLin && current->nonLin->enable) ||
         (vcHeatEnable && (current->vcHeatKperW > 0.001 || current->vcHeatIncrement > 0));
}


// ---- computation ----

double TTSDriverComponent::dissipatedPower() const {
  // Without power settings the result is 0.
  const TGenSettings* s = settings();
  if (!s || !s->power) return 0;
  double p = 0;
  for (int i = 0; i < getNumPoints(); i += getPointStep())
    p += s->power->weights[i] * std::norm(coilVoltage[0][std::size_t(i)]) / (zValues[i].real() + 1e-32);
  const double n = unitCount();
  // Example: with two units, config 0 divides the sum by 4 and config 2 divides it by 4 whatever
  // the count.
  if (config == 0) p /= n * n;
  if (config == 2) p *= 0.25;
  return p;
}

int TTSDriverComponent::toleranceSides(bool* sides[MAX_TOLERANCE_SIDES]) {
  // Returns pointers to the side flags of RE, MMD, CMS and BL, in that order, for those with
  // tolerance enabled, capped at MAX_TOLERANCE_SIDES so the caller can flip sides.
  if (!current) return 0;
  int n = 0;
  for (int i : {S::RE, S::MMD, S::CMS, S::BL})
    if (TComp& p = current->param(i); p.tolEnable && n < MAX_TOLERANCE_SIDES) sides[n++] = &p.tolSideUp;
  return n;
}

void TTSDriverComponent::compute(const cplx* jOmega) {
  TGenSettings* s = settings();
  if (!current || !jOmega || !s) return;
  const TTSSpeaker& u = *current;
  const int N = getNumPoints(), step = getPointStep();
  const bool later = project && project->laterPass;
  const bool tolerance = project && project->toleranceRun;
  const bool powerOn = s->power && s->power->enable;

  // The fixed increment is used unless it is below 0.001 on a later pass with power enabled; then
  // the rise is power times per-watt rise. Example: 2 W at 5 per watt gives dT 10.
  double dT = u.vcHeatIncrement;
  if (vcHeatEnable && nonLinActive() && later && powerOn && u.vcHeatIncrement < 0.001) {
    heatPower = dissipatedPower();
    dT = heatPower * u.vcHeatKperW;
  }

  // Nonlinear values need the excursion of an earlier solution, so they apply only on later
  // passes.
  const bool nonlinear = u.nonLin && u.nonLin->enable && later;
  const double n = unitCount();
  // Radius of a circle with area Sd: Sd 0.0133 gives a of about 0.065.
  const double a = std::sqrt(u.value(S::SD) * ONE_OVER_PI) + 1e-12;
  const double Ma = B_ * 1.18 / (a * 3.14159265359) / n;
  // The 1e-12 terms keep these values nonzero where they are divided by.
  const double re = u.param(S::RE).value(tolerance) + 1e-12;
  const double ke = u.value(S::KE);
  const double le = u.value(S::LE) + 1e-12;
  const double rms = u.value(S::RMS) + 1e-12;
  const double mmd = u.param(S::MMD).value(tolerance) + 1e-12;
  const double reb = u.value(S::REB) + 1e-12;
  const double leb = u.value(S::LEB) + 1e-12;
  const double heat = vcHeatEnable && powerOn ? 1 + u.vcHeatCoeff * dT : 1.0;
  const double cmsTol = toleranceFactor(u.param(S::CMS), tolerance);

  const double lambda = u.value(S::LAMBDAS), kappa = u.value(S::KAPPA);
  const double t1 = u.value(S::TMIN), t2 = u.value(S::TMAX);
  const double ws = TWO_PI * u.value(S::FS);
  const double c0 = getSpeedOfSound();
  const double cms = awayFromZero(u.value(S::CMS)), bl = u.value(S::BL);

  // Everything the arrays below are made of; with the same values on the
  // same grid points they would come out the same, and are kept. The Bl(x)
  // and Cms(x) update reads the last solution, so it always runs.
  Formed now;
  now.unit = current;
  now.counts = {N, step, u.creepModel, indSim, config, u.dualVc};
  now.values = {bl, cms, n, a, Ma, re, ke, le, rms, mmd, reb, leb, heat, cmsTol, lambda, kappa, t1, t2, ws, c0,
                blFactor()};
  // Bit patterns are compared, so equality is exact, and only the strided points that formedGrid_
  // was filled from are visited.
  auto sameGrid = [&] {
    std::uint64_t d = 0;
    for (int i = 0, k = 0; i < N; i += step, ++k)
      d |= (std::bit_cast<std::uint64_t>(jOmega[i].real()) ^ std::bit_cast<std::uint64_t>(formedGrid_[std::size_t(k)].real())) |
           (std::bit_cast<std::uint64_t>(jOmega[i].imag()) ^ std::bit_cast<std::uint64_t>(formedGrid_[std::size_t(k)].imag()));
    return d == 0;
  };
  // The cached arrays are kept only when the values and the grid match exactly and the pass is not
  // nonlinear.
  if (!nonlinear && now == formed_ && sameGrid()) return;
  formed_ = now;
  // A null unit can never equal the next call's snapshot, so the pass after a nonlinear one always
  // recomputes.
  if (nonlinear) formed_.unit = nullptr;
  for (int i = 0, k = 0; i < N; i += step, ++k) formedGrid_[std::size_t(k)] = jOmega[i];

  if (nonlinear) {
    updateNonLinear();
  } else {
    // Without the nonlinear model, Bl and Cms are the same at every frequency.
    for (int i = 0; i < N; i += step) {
      blFreq[std::size_t(i)] = bl + 1e-12;
      cmsFreq[std::size_t(i)] = cms;
    }
  }
  // Creep models 1 to 4 scale the compliance by frequency; any other model gives 1. Example: model
  // 1 with lambda 0.1 at w = ws/10 gives 1 + 0.1 = 1.1, and model 1 leaves w at or above ws
  // unscaled.
  auto creep = [&](double w) {
    switch (u.creepModel) {
      case 1: return w < ws ? 1 - lambda * std::log10(w / ws + 1e-32) : 1.0;
      case 2: return 1 - lambda * std::log10(w + 1e-32);
      case 3: return 1 - kappa * std::log10(w * t1 / std::sqrt(1 + w * w * t1 * t1) + 1e-32);
      case 4: {
        const double m = std::sqrt((t1 * t1 + t1 * t1 * t2 * t2 * w * w) / (t2 * t2 + t1 * t1 * t2 * t2 * w * w));
        return 1 - kappa * std::log10(m + 1e-32);
      }
      default: return 1.0;
    }
  };

  for (int i = 0; i < N; i += step) {
    const std::size_t k = std::size_t(i);
    const cplx jw = jOmega[i];
    const double w = magnitude(jw);
    cmsComplex[k] = cmsFreq[k] * cmsTol * creep(w);
    ze[k] = re * heat;
    // With indSim 0, ze is the heated resistance alone; otherwise an inductive term and a parallel
    // REB/LEB branch are added.
    if (indSim != 0) {
      cplx zl;
      // KE at or below 0 gives a plain inductance; LE near zero gives KE·√jω alone; otherwise both
      // act in parallel.
      if (ke <= 0)
        zl = jw * le;
      else if (le < 1e-9)
        zl = ke * std::sqrt(jw);
      else
        zl = complexDivide(1.0, complexDivide(1.0, jw * le) + complexDivide(1.0, ke * std::sqrt(jw)));
      ze[k] = re * heat + zl + complexDivide(1.0, 1.0 / reb + complexDivide(1.0, jw * leb));
      // loadRatio is the share of ze taken by the heated resistance, which correctRadiated divides
      // by when indSim is 1.
      loadRatio[k] = complexDivide(re * heat, ze[k] + 1e-32);
    }
    zm[k] = rms + jw * mmd + complexDivide(1.0, jw * cmsComplex[k]);
    airLoad[k] = jw * Ma;
    // jω is purely imaginary here, so its imaginary part over 2π is the frequency in Hz.
    const double f = jw.imag() * ONE_OVER_TWO_PI;
    const double kr = TWO_PI * a * f / c0;
    // The source term is divided by the unit count.
    radiationSource[k] = cplx(0.04304 * f * f / (kr * kr + 4), 1.45 * f / a) / n;
  }

  // The grouped stamp's values, as stamp would enter them.
  stampKey_ = stampKey();
  // Configs above 2 have no coil entries, matching stamp.
  if (config <= 2) {
    const double bl = blFactor();
    for (int i = 0; i < N; i += step) {
      const std::size_t k = std::size_t(i);
      const CoilStamp c = coilStamp(k, blFreq[k] * bl);
      stampCoil_[k] = c.coil;
      stampCoupling_[k] = c.coupling;
      stampMotion_[k] = c.motion;
    }
  }
}

void TTSDriverComponent::updateNonLinear() {
  if (!current || !current->nonLin) return;
  const TTSSpeaker& u = *current;
  TTSSpeaker::NonLinModel& m = *u.nonLin;
  const int N = getNumPoints(), step = getPointStep();
  // Until both Bl and Cms curves are valid, the nominal values are used at every point.
  if (!m.blValid || !m.cmsValid) {
    const double c = awayFromZero(u.value(S::CMS));
    for (int i = 0; i < N; i += step) {
      blFreq[std::size_t(i)] = u.value(S::BL);
      cmsFreq[std::size_t(i)] = c;
    }
    return;
  }
  const TGenSettings* s = settings();
  if (!s) return;
  const double b = nonlinearBlend;
  m.blNominal = u.value(S::BL);
  m.cmsNominal = u.value(S::CMS);
  // Mode 1 picks one average index from the largest power-weighted excursion and uses it for every
  // point. Mode 2 picks an index per point from that point's excursion, so excursion 2 with blend
  // 1 asks averageIndex for 5. Any other mode leaves the arrays unchanged.
  if (s->nonLinMod == 1) {
    double x = 0;
    for (int i = 0; i < N; i += step)
      x = std::max(x, std::sqrt(N * (s->power ? s->power->weights[i] : 0.0)) * excursion[std::size_t(i)]);
    const int k = TTSSpeaker::NonLinModel::averageIndex(5 * x * b / (2 * std::sqrt(2.0)));
    for (int i = 0; i < N; i += step) {
      blFreq[std::size_t(i)] = m.blAvg[std::size_t(k)];
      cmsFreq[std::size_t(i)] = m.cmsAvg[std::size_t(k)];
    }
  } else if (s->nonLinMod == 2) {
    for (int i = 0; i < N; i += step) {
      const int k = TTSSpeaker::NonLinModel::averageIndex(5 * excursion[std::size_t(i)] * b * 0.5);
      blFreq[std::size_t(i)] = m.blAvg[std::size_t(k)];
      cmsFreq[std::size_t(i)] = m.cmsAvg[std::size_t(k)];
    }
  }
}

double TTSDriverComponent::blFactor() const {
  // Applies the Bl tolerance only during a tolerance run.
  return current ? toleranceFactor(current->param(S::BL), project && project->toleranceRun) : 1.0;
}

TTSDriverComponent::CoilStamp TTSDriverComponent::coilStamp(std::size_t i, double bl) const {
  const double n = unitCount();
  // The motion term uses Bl·√2 when the unit has two coils.
  const double b2 = current->dualVc ? bl * 1.4142135 : bl;
  const cplx z = ze[i];
  // conj(z)/|z|² is 1/z: z = 3+4j gives 0.12-0.16j.
  const cplx ye = cplx(z.real(), -z.imag()) / std::norm(z);
  // Config 0 divides the coil admittance and coupling by n, config 1 multiplies the admittance by
  // n, and config 2 halves the coupling; the motion term is divided by n, or by 4 in config 2.
  const cplx e = config == 0 ? ye / n : config == 1 ? n * ye : ye;
  const cplx f = config == 0 ? bl * ye / n : config == 1 ? bl * ye : bl * ye / 2.0;
  const double d = config == 2 ? 4 : n;
  return {e, f, -(zm[i] + b2 * b2 * ye) / d};
}

TTSDriverComponent::StampKey TTSDriverComponent::stampKey() const {
  return {current, getNumPoints(), getPointStep(), unitCount(), blFactor(), config, current && current->dualVc};
}

void TTSDriverComponent::stamp(TAdmittanceMatrix& m, int index, int row) {
  if (row <= 0 || !current || index < 0 || index >= MAX_POINTS) return;
  // The row holds the cone velocity; its result index is kept for takeSolution.
  coneIndex = m.resultIndex(row);
  const TTSSpeaker& u = *current;
  const double sd = u.value(S::SD);

  // rowOf's answer without its call: a pin this driver does not have has row 0.
  auto rowOf = [&](int pin) { return pin <= std::min(nPins, MAX_PINS) ? m.rowAtNode(nodes[pin]) : 0; };
  const int r1 = rowOf(1), r2 = rowOf(2), r3 = rowOf(3), r4 = rowOf(4);
  const int r5 = rowOf(5), r6 = rowOf(6), r7 = rowOf(7), r8 = rowOf(8);

  // The acoustic side: the cone velocity moves Sd of air at each pin.
  for (auto [r, sign] : {std::pair{r3, 1.0}, {r4, -1.0}, {r5, -1.0}, {r6, 1.0}}) {
    m.add(r, row, sign * sd);
    m.add(row, r, sign * sd);
  }
  if (config > 2) return;

  // The same Bl tolerance factor as compute is applied to the per-point Bl.
  const CoilStamp s = coilStamp(std::size_t(index), getBl(index) * blFactor());
  const cplx e = s.coil, f = s.coupling;
  // Each coil adds admittance e between its two pins and an antisymmetric coupling f to the
  // velocity row.
  auto coil = [&](int a, int b) {
    m.add(a, a, e);
    m.add(a, b, -e);
    m.add(b, a, -e);
    m.add(b, b, e);
    m.add(a, row, -f);
    m.add(b, row, f);
    m.add(row, a, f);
    m.add(row, b, -f);
  };
  coil(r1, r2);
  if (u.dualVc) coil(r7, r8);
  m.add(row, row, s.motion);
}

int TTSDriverComponent::stampTerms(TStampTerm* t, int room) const {
  // Returns -1 when the stored arrays are stale or room is too small; counting goes on past room
  // so the second case can be detected.
  if (!current || !(stampKey_ == stampKey())) return -1;
  constexpr int X = TStampTerm::STAMP_EXTRA;
  const double sd = current->value(S::SD);
  int count = 0;
  auto put = [&](int r, int c, const cplx* v, double f) {
    if (count < room) t[count] = {r, c, v, f};
    ++count;
  };
  // In stamp's order, entry by entry.
  for (auto [pin, sign] : {std::pair{3, 1.0}, {4, -1.0}, {5, -1.0}, {6, 1.0}}) {
    // X stands for the extra velocity row and pins are given by number; a null array means the
    // factor is the whole value.
    put(pin, X, nullptr, sign * sd);
    put(X, pin, nullptr, sign * sd);
  }
  if (config <= 2) {
    const cplx *e = stampCoil_.data(), *f = stampCoupling_.data();
    auto coil = [&](int a, int b) {
      put(a, a, e, 1);
      put(a, b, e, -1);
      put(b, a, e, -1);
      put(b, b, e, 1);
      put(a, X, f, -1);
      put(b, X, f, 1);
      put(X, a, f, 1);
      put(X, b, f, -1);
    };
    // Example: config 0 with one coil gives 8 + 8 + 1 = 17 terms, two coils give 25, and configs
    // above 2 give only the 8 acoustic terms.
    coil(1, 2);
    if (current->dualVc) coil(7, 8);
    put(X, X, stampMotion_.data(), 1);
  }
  return count <= room ? count : -1;
}

void TTSDriverComponent::takeSolution(const cplx* s, int i) {
  if (!s || !current || i < 0 || i >= MAX_POINTS) return;
  const std::size_t k = std::size_t(i);
  // A pin the driver lacks, or one on node 0, reads as zero volts.
  auto V = [&](int pin) { return pin <= nPins && nodes[pin] > 0 ? s[nodes[pin]] : cplx(); };
  const cplx v = V(1) - V(2);
  coilVoltage[0][k] = v;
  filterIn[k] = v + 1e-32;
  const TGenSettings* st = settings();
  const double vIn = st && st->currentRange ? st->currentRange->vIn : 1.0;
  // Gain in dB relative to the input voltage, or to 1 V without a current range.
  gMag()[k] = 20 * quickLog10(magnitude(filterIn[k]) / vIn + 1e-32);
  gPhase()[k] = phaseDeg(filterIn[k].real(), filterIn[k].imag());
  coneVelocity[k] = s[coneIndex];
  // The share of back EMF seen by one coil depends on config: 1/n in config 1 and half in config
  // 2.
  const double g = config == 1 ? 1.0 / unitCount() : config == 2 ? 0.5 : 1.0;
  // Keeps the division below finite when ze is near zero.
  const cplx z = magnitude(ze[k]) < 1e-9 ? cplx(1e-9, 0) : ze[k];
  // The back EMF with the force factor the solve used.
  const double bl = blFreq[k] * toleranceFactor(current->param(S::BL), project && project->toleranceRun);
  // Coil current is the coil voltage less back EMF, divided by ze.
  coilCurrent[0][k] = complexDivide(v - bl * g * coneVelocity[k], z);
  const cplx zin = complexDivide(filterIn[k], coilCurrent[0][k] + 1e-32);
  zValues[i] = zin;
  zMag()[k] = magnitude(zin);
  zPhase()[k] = quickAtan2(zin.imag(), zin.real()) * 57.29577951307855;
  if (current->dualVc) {
    const cplx v2 = V(7) - V(8);
    coilVoltage[1][k] = v2;
    // The second coil's back EMF takes no config share.
    coilCurrent[1][k] = complexDivide(v2 - bl * coneVelocity[k], z);
  }
  // Excursion is velocity over jω, scaled and divided by the unit count.
  excursion[k] = magnitude(complexDivide(coneVelocity[k], st ? st->jOmega[i] : cplx(1.0))) * 1000 * 2.828 / unitCount();

  // At the last index the stride visits.
  const int step = getPointStep(), N = getNumPoints();
  // Example: N 100 with step 3 gives 99, and N 101 with step 3 also gives 99.
  if (i == (N - 1) / step * step) {
    double top = 10000;
    if (st && st->nonLinMod != 0 && nonLinActive() && current->nonLin) {
      const auto& avg = current->nonLin->blAvg;
      int j = 0;
      while (j < TTSSpeaker::NonLinModel::AVERAGES && !(avg[std::size_t(j)] <= 0.3 * avg[0])) ++j;
      top = 0.2 * j;
    }
    coneExCurve->validMax = top;
  }
}

// ---- what a linked radiation component reads ----

double TTSDriverComponent::radiatingRadius() const {
  // The radius compute uses, without its 1e-12.
  return current ? std::sqrt(current->value(S::SD) * ONE_OVER_PI) : 0.0;
}

void TTSDriverComponent::correctRadiated(cplx* out) const {
  const TGenSettings* s = settings();
  if (!out || !s || !current) return;
  const int N = getNumPoints(), step = getPointStep();
  const double* f = s->freq;
  TTSSpeaker::HFModel& hf = current->hf;
  if (hf.enable && hf.data && hf.data->valid) {
    // The imported response is given the mid/high delay as a phase turn.
    for (int k = 0; k < N; k += step)
      hf.response[std::size_t(k)] = hf.data->values[k] * std::polar(1.0, -TWO_PI * f[k] * hf.delay);
    int c = 0, m = -1;
    for (int k = 0; k < N; k += step) {
      // c ends as the last strided point below hf.freq and m as the first at or above it. Example:
      // 900 Hz at k 4 and 1100 Hz at k 5 with hf.freq 1000 give c 4 and m 5.
      if (f[k] < hf.freq) c = k;
      if (f[k] >= hf.freq) {
        m = k;
        break;
      }
    }
    // The response is scaled to magnitude 1 at m and applied from c upward; without such a point
    // the scale is 1.
    const double sc = m >= 0 ? 1 / std::abs(hf.response[std::size_t(m)] + 1e-32) : 1.0;
    for (int k = c; k < N; k += step) out[k] *= sc * hf.response[std::size_t(k)];
  }
  // No delay turns nothing.
  if (current->acDelay != 0)
    for (int k = 0; k < N; k += step) out[k] *= std::polar(1.0, -TWO_PI * f[k] * current->acDelay);
  // Only indSim 1 undoes the load ratio.
  if (indSim == 1)
    for (int k = 0; k < N; k += step) out[k] = complexDivide(out[k], loadRatio[std::size_t(k)]);
}

// ---- schematic ----

void TTSDriverComponent::layout() {
  const bool dual = current && current->dualVc;
  nPins = dual ? 8 : 6;
  const QImage& picture = driverPicture(dual);
  // The copy is replaced only when the cached picture differs, as after a change of coil count.
  if (!bitmaps[0] || bitmaps[0]->cacheKey() != picture.cacheKey()) bitmaps[0] = std::make_unique<QImage>(picture);
  rot = 0;
  levelLeads();
  const int x = pt[0].x, y = pt[0].y, sc = scale;
  // Bounds span ±4 by ±7 grid units around the origin, times the scale.
  bounds = {(x - 4) * sc, (y - 7) * sc, (x + 4) * sc, (y + 7) * sc};
}

void TTSDriverComponent::draw(TCanvas& c, bool editMode) {
  TBoxComponentBase::draw(c, editMode);
  if (page != currentPage()) return;
  const int sc = scale;
  const unsigned align = c.textAlign;
  // Make and model are drawn at the third anchor, rotated with the symbol.
  if (showMakeModel && current) {
    const TPoint a = rotatePoint(pt[ANCHOR_INDEX + 2].x, pt[ANCHOR_INDEX + 2].y);
    const int x = (pt[0].x + a.x) * sc, y = (pt[0].y + a.y) * sc;
    c.textAlign = TA_LEFT | TA_TOP;
    c.textOut(x, y, current->manufacturer);
    c.textOut(x, y + 14, current->model);
    textRect.right = std::max(textRect.right, x);
    textRect.bottom = std::max(textRect.bottom, y);
  }
  const TGenSettings* st = settings();
  // The T mark appears only while heating and power are both enabled.
  if (vcHeatEnable && st && st->power && st->power->enable) {
    c.textAlign = TA_CENTER | TA_BOTTOM;
    c.textOut(pt[0].x * sc, (pt[0].y + 7) * sc + 1, "T");
  }
  c.textAlign = align;
  // Coil pins 1 and 7 get a ground warning when they are unconnected, node 0; pin 7 only exists
  // with two coils.
  for (int pin : {1, 7}) {
    if (pin > nPins || nodes[pin] != 0) continue;
    const TPoint p = pointPos(pin);
    drawGroundWarning(c, {p.x * sc, p.y * sc});
  }
  c.textAlign = TA_LEFT;
}

bool TTSDriverComponent::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  // Opens the editor window at the component's top-left corner.
  openWindowFor(*this, "TTSDriverEdit", control, {bounds.left, bounds.top});
  return true;
}

// A right click behaves like a left click.
bool TTSDriverComponent::rightClick(QObject* control, int x, int y) { return leftClick(control, x, y); }

void TTSDriverComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf || !current) return;
  const TTSSpeaker& u = *current;
  mf->reportLine(nickName);
  if (!u.manufacturer.empty()) mf->reportLine(cformat(" %s", u.manufacturer));
  if (!u.model.empty()) mf->reportLine(cformat(" %s", u.model));
  // File names containing '*' are left out of the report.
  if (u.fileName.find('*') == std::string::npos) mf->reportLine(cformat(" %s", rightChars(u.fileName, 100)));
  mf->reportLine(nUnits == 1 ? std::string(" 1 driver unit") : cformat(" %d driver units", nUnits));
  // Refreshes heatPower as a side effect of reporting.
  heatPower = dissipatedPower();
  if (heatPower > 0.001) mf->reportLine(cformat(" Power/driver unit = %2.3fW", heatPower));
  if (u.dualVc) mf->reportLine(" Dual voice coil");
  if (const TRadiationComponent* r = TRadiationComponent::firstLinkedTo(this)) r->reportUnits(*mf, nUnits, "   ");
  // Every radiation component that references this driver reports its baffle.
  if (project && project->components)
    for (TComponentBase* c : project->components->all)
      if (auto* r = dynamic_cast<TRadiationComponent*>(c); r && r->refComponent == this) r->reportBaffle(*mf, nUnits);
  for (const auto& p : u.params)
    if (p->showOnSchematic) mf->reportLine(cformat(" %s\t%s %s", p->name, cformat(p->fmt, p->val * p->scale), p->unit));
  if (u.hf.enable && u.hf.fName.find("*.txt") == std::string::npos) {
    mf->reportLine(" Mid/High frequency modeling");
    mf->reportLine(cformat("  %s", rightChars(u.hf.fName, 100)));
    mf->reportLine(cformat("  freq = %2.0fHz, offset = %2.1fdB, delay = %2.1fus", u.hf.freq, u.hf.offset,
                           u.hf.delay * 1e6));
  }
}

// ---- the block ----

void TTSDriverComponent::save(TextFile& f) {
  const int pins = nPins;
  // The base block is written with all eight pins whatever the coil count, and the real count is
  // restored after.
  nPins = 8;
  TBoxComponentBase::save(f);
  nPins = pins;
  f.line("    dIndex=%d", dIndex);
  f.line("    nUnits=%d", nUnits);
  f.line("    config=%d", int(config));
  f.line("    showMakeModel=%d", int(showMakeModel));
  f.line("    showz=%d", int(showz));
  f.line("    showh=%d %d %d", int(showh[0]), int(showh[1]), int(showh[2]));
  f.line("    showg=%d %d %d", int(showg[0]), int(showg[1]), int(showg[2]));
  f.line("    combineR=%d", int(combineR));
  f.line("    combineZ=%d", int(combineZ));
  f.line("    indSim=%d", int(indSim));
  f.line("    vcHeatEnable=%d", int(vcHeatEnable));
  f.line("    B_=%1.9e", B_);
  for (int k = 0; k < 6; ++k) writePen(f, std::string("    ") + CURVE_KEYS[k], curves_[std::size_t(k)]->pen);
  // One entry per unit, each path made relative to the project.
  for (const TTSSpeaker* u = units; u; u = u->next) {
    std::string path = u->fileName;
    if (project) project->makeRelativePath(path);
    f.line("    driver unit=");
    writeText(f, path);
    f.line("   %s ", END_OF_STRING);
  }
  if (dFilt) dFilt->save(f);
  // Closes the nested blocks the base save opened.
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TTSDriverComponent::load(TextFile& f) {
  // Eight pins are read to match save.
  const int pins = nPins;
  nPins = 8;
  TBoxComponentBase::load(f);
  nPins = pins;
  clearUnits();
  std::string line;
  // config and indSim are read into ints and clamped into bytes after the loop.
  int config8 = config, ind = indSim;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readInt(line, "dIndex", dIndex)) continue;
    if (readInt(line, "nUnits", nUnits)) {
      nUnits = std::clamp(nUnits, 1, MAX_UNITS);
      continue;
    }
    if (readInt(line, "config", config8)) continue;
    if (readBool(line, "showMakeModel", showMakeModel)) continue;
    if (readBool(line, "showz", showz)) continue;
    if (readBools(line, "showh", std::span<bool>(showh, 3))) continue;
    if (readBools(line, "showg", std::span<bool>(showg, 3))) continue;
    if (readBool(line, "combineR", combineR)) continue;
    if (readBool(line, "combineZ", combineZ)) continue;
    if (readBool(line, "zeroLe", zeroLe)) {
      // A zeroLe line sets indSim to 0 when true, else 2; a later indSim line overrides it.
      ind = zeroLe ? 0 : 2;
      continue;
    }
    if (readInt(line, "indSim", ind)) continue;
    if (readBool(line, "vcHeatEnable", vcHeatEnable)) continue;
    if (readDouble(line, "B_", B_)) continue;
    bool pen = false;
    for (int k = 0; k < 6 && !pen; ++k) pen = readPen(line, CURVE_KEYS[k], curves_[std::size_t(k)]->pen);
    if (pen) continue;
    std::string path;
    if (trevum::readText(line, f, "driver unit", path, TTSSpeaker::PATH_CHARS)) {
      if (project) project->makeAbsolutePath(path);
      // The placeholder name is reduced to "*.unt".
      if (path.find("*untitled 1*.unt") != std::string::npos) path = "*.unt";
      // The file carries at most the units a component can show one after another.
      if (!path.empty() && unitCountInList() < MAX_LOADED_UNITS) {
        // addSpeaker selects the last unit, so the saved index is put back after each add.
        const int keep = dIndex;
        addSpeaker(&path);
        dIndex = keep;
      }
      continue;
    }
    // Lines matched by no key go to the filter.
    if (dFilt) dFilt->load(line, f);
  }
  config = static_cast<unsigned char>(std::clamp(config8, 0, 255));
  indSim = static_cast<unsigned char>(std::clamp(ind, 0, 255));
  // At least one unit always exists after a load.
  if (!units) units = new TTSSpeaker(this, unitCounter++);
  dCount = unitCountInList();
  updateCurveNames();
  // selectSpeaker clamps the loaded dIndex to the list.
  selectSpeaker();
}

bool TTSDriverComponent::unitsModified() const {
  for (const TTSSpeaker* u = units; u; u = u->next)
    if (u->modified) return true;
  return false;
}

// ---- the kind ----

void registerTSDriverKind() { registerComponentKind(COMP_TS_DRIVER, makeTSDriverComponent, TS_DRIVER_KIND_TRAITS); }

// Only the selected unit's own setting counts; with no unit the answer is false.
bool TTSDriverComponent::followsMovedParam() const { return current && current->autoCompute; }

}  // namespace trevum
