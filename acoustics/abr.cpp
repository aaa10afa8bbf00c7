/*
 * Models a box's passive radiator (or several identical ones) as one acoustic two-pin element. The
 * entered suspension values Rmp, Mmp and Cmp, the area Sd and the linked box's volume feed
 * updateParams, which keeps the derived Qmp, Vap, fp and fb in step with whichever row was edited.
 * compute turns these into a per-point impedance and a radiation impedance, optionally softening
 * the compliance with the excursion. takeSolution then rebuilds that excursion from the solved pin
 * values, so a later compute pass can use it. save and load write and read the kind's block, and
 * storeValues/restoreValues keep one snapshot of all eight rows.
 */
#include "acoustics/abr.h"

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

// Pen keys in the same order as the curves makeRadiatedCurves creates: magnitude, phase, group
// delay and then the cone excursion curve.
constexpr const char* PEN_KEYS[4] = {"hCurveMag", "hCurvePhase", "hCurveGDelay", "cExCurveMag"};

// Builds one parameter row; `edited` marks a value the user enters (Rmp, Mmp, Cmp), which is then
// also shown in the grid, while the derived rows leave both flags off.
TComp param(TComponentBase* o, const char* name, double val, double lo, double hi, const char* fmt, const char* unit,
            double scale, bool edited) {
  TComp c(o, 5, name, val, lo, hi, fmt, fmt, unit, scale);
  c.opt = edited;
  c.showOnSchematic = true;
  c.showInGrid = edited;
  return c;
}

// Resonance 1/(2π√(mc)); for example m = 0.025 kg and c = 0.004 m/N give √1e-4 = 0.01, so about
// 15.9 Hz.
double resonance(double m, double c) { return 1 / (TWO_PI * std::sqrt(m * c)); }

}  // namespace

TABRComponent::TCData::TCData(TComponentBase* o)
    : Qmp(param(o, "Qmp", 1.68, 0.01, 100, "%1.3f", "", 1, false)),
      Rmp(param(o, "Rmp", 0.5, 0.001, 100, "%1.3f", "Ns/m", 1, true)),
      Mmp(param(o, "Mmp", 0.0221, 1e-5, 10, "%1.3f", "g", 1000, true)),
      Cmp(param(o, "Cmp", 0.004226, 1e-6, 1, "%1.3e", "m/N", 1, true)),
      Vap(param(o, "Vap", 0.1, 1e-6, 100, "%1.3f", "l", 1000, false)),
      Sd(param(o, "Sd", 0.013, 1e-6, 10, "%1.3f", "cm^2", 10000, false)),
      fp(param(o, "fp", 34, 1, 100000, "%1.2f", "Hz", 1, false)),
      fb(param(o, "fb", 34, 1, 100000, "%1.2f", "Hz", 1, false)) {}

// Parameters are added in rows() order, which is the order the Row enum and Stored::vals use.
// updateParams(-1) fills every derived value before storeValues(1), so the snapshot starts out
// consistent.
TABRComponent::TABRComponent(int s, TGenFilter* p) : TBoxMounted(COMP_ABR, s, p, "TAbrConfig"), data(this) {
  rebuildOnResolve = true;
  for (TComp* c : rows()) addParam(c);
  nickName = cformat("ABR %d", num);
  coneExCurve = makeRadiatedCurves(excursion.data());
  setPicture({{{-6, -8}, {6, -4}, {6, 4}, {-6, 8}}});
  updateCurveNames();
  updateParams(-1);
  storeValues(1);
}

TComponentBase* makeABRComponent(int, TGenFilter* project) { return new TABRComponent(COMPONENT_SCALE, project); }

// Only snapshot slot 1 exists; any other index is ignored. vals[k] follows rows() order, so
// vals[0] is Rmp and vals[7] is fb.
void TABRComponent::storeValues(int i) {
  if (i != 1) return;
  const auto r = rows();
  for (std::size_t k = 0; k < r.size(); ++k) stored.vals[k] = r[k]->val;
  stored.nUnits = data.nUnits;
  stored.xmax = data.xmax;
  stored.enableNonLin = data.enableNonLin;
}

void TABRComponent::restoreValues(int i) {
  if (i != 1) return;
  const auto r = rows();
  for (std::size_t k = 0; k < r.size(); ++k) r[k]->val = stored.vals[k];
  data.nUnits = stored.nUnits;
  data.xmax = stored.xmax;
  data.enableNonLin = stored.enableNonLin;
}

void TABRComponent::updateCurveNames() { nameRadiatedCurves(); }



// ---- derived values ----

static double airLoadMass(double sd) {
  // Radius of a circular piston of area sd; the returned mass grows with its cube.
  const double a = std::sqrt(sd * ONE_OVER_PI);
  return 3.15 * a * a * a;
}

double TABRComponent::movingMass() const { return data.Mmp.val + airLoadMass(data.Sd.val); }

// Without a linked box this returns 1000, which in seriesCompliance leaves practically only Cmp. A
// larger fill value raises the compliance, and more units each see a smaller share of it.
double TABRComponent::boxCompliance() const {
  const TBoxComponent* b = box();
  if (!b) return 1000;
  const double sd = data.Sd.val;
  return b->data.V.val * (1 + 0.2 * b->data.fill.val) / (140000 * units() * sd * sd);
}

double TABRComponent::seriesCompliance() const { return 1 / (1 / boxCompliance() + 1 / data.Cmp.val); }

// The row constants say which value was edited, and only the values that depend on it are
// recomputed from it. Any other row returns without clamping.
void TABRComponent::updateParams(int row) {
  TCData& d = data;
  const double air = airLoadMass(d.Sd.val), sd2 = d.Sd.val * d.Sd.val;
  const double M = movingMass(), Cs = seriesCompliance();
  // Calls seriesCompliance() afresh rather than using Cs, because the CMP and VAP cases have just
  // changed Cmp.
  auto resonances = [&] {
    d.fp.val = resonance(M, d.Cmp.val);
    d.fb.val = resonance(M, seriesCompliance());
  };
  switch (row) {
    case RMP: d.Qmp.val = TWO_PI * d.fp.val * M / d.Rmp.val; break;
    case MMP:
    case CMP:
      resonances();
      d.Qmp.val = TWO_PI * d.fp.val * M / d.Rmp.val;
      d.Vap.val = 140000 * sd2 * d.Cmp.val;
      break;
    case SD: d.Vap.val = 140000 * sd2 * d.Cmp.val; break;
    case VAP:
      d.Cmp.val = d.Vap.val / (140000 * sd2);
      resonances();
      break;
    case QMP: d.Rmp.val = M * TWO_PI * d.fp.val / d.Qmp.val; break;
    case FP: {
      // The mass is solved from fp and the suspension alone; the box plays no part in fp. fb then
      // uses Cs, which does not depend on the mass.
      const double w = TWO_PI * d.fp.val, m = 1 / (w * w * d.Cmp.val);
      d.Qmp.val = w * m / d.Rmp.val;
      d.Mmp.val = m - air;
      d.fb.val = resonance(m, Cs);
      break;
    }
    case FB: {
      // The mass comes from the system tuning fb and the series compliance, and fp follows from
      // that mass.
      const double w = TWO_PI * d.fb.val, m = 1 / (w * w * Cs);
      d.fp.val = resonance(m, d.Cmp.val);
      d.Qmp.val = TWO_PI * d.fp.val * m / d.Rmp.val;
      d.Mmp.val = m - air;
      break;
    }
    case -1:
      d.fp.val = resonance(M, d.Cmp.val);
      d.Qmp.val = TWO_PI * d.fp.val * M / d.Rmp.val;
      d.Vap.val = 140000 * sd2 * d.Cmp.val;
      d.fb.val = resonance(M, Cs);
      break;
    default: return;
  }
  // A tuning below the air load's own would leave a negative mass.
  clampParams();
}

// ---- computation ----

double TABRComponent::softening(double x) {
  // Small relative excursions, and NaN, leave the suspension unchanged. For example x = 1 gives
  // 0.9167 and x = 2 gives 0.625; above 2, c stays 2 and the factor falls as 1/x, so x = 4 gives
  // 0.3125.
  if (!(x >= 0.5)) return 1;
  const double c = std::min(2.0, x);
  return (1.3333 * c - 0.3333 * c * c + 0.5 - 0.583325) / x;
}

void TABRComponent::compute(const cplx* jOmega) {
  const TGenSettings* st = settings();
  const int N = getNumPoints(), step = getPointStep();
  const int mode = st ? st->nonLinMod : 0;
  // A limit of zero or below leaves the suspension linear.
  const bool soft = data.enableNonLin && data.xmax > 0 && std::isfinite(data.xmax);
  double k = 1;
  // Mode 1 applies one factor to the whole sweep, taken from the largest excursion weighted by the
  // power spectrum over the visited points.
  if (mode == 1 && soft && st) {
    double u = 0;
    for (int i = 0; i < N; i += step)
      u = std::max(u, std::sqrt(N * (st->power ? st->power->weights[i] : 0.0)) * excursion[std::size_t(i)]);
    k = softening(u / data.xmax);
  }
  if (!jOmega) return;
  // Mode 2 softens each point by its own excursion, but only on a later pass, once takeSolution
  // has filled excursion.
  const bool perPoint = project && project->laterPass && soft && mode == 2;
  const double n = units(), sd = data.Sd.val, M = movingMass(), rmp = data.Rmp.val;
  const double a = std::sqrt(sd * ONE_OVER_PI), c0 = getSpeedOfSound();
  for (int i = 0; i < N; i += step) {
    const cplx s = jOmega[i];
    const double f = s.imag() / TWO_PI;
    double C = data.Cmp.val * k;
    if (perPoint) C *= softening(excursion[std::size_t(i)] / data.xmax);
    // Mechanical impedance divided by Sd², which turns it into an acoustic impedance, and by the
    // unit count, since the units act in parallel.
    putImpedance(i, (1.0 / (s * C) + rmp + s * M) / (n * sd * sd), zValues);
    const double kr = TWO_PI * a * f / c0;
    // Radiation impedance per point, also divided among the units.
    radiation[std::size_t(i)] = cplx(0.04304 * f * f / (kr * kr + 4), 1.45 * f / a) / n;
  }
}

void TABRComponent::takeSolution(const cplx* s, int i) {
  const TGenSettings* st = settings();
  if (!s || !st || i < 0 || i >= MAX_POINTS) return;
  // The volume velocity through the element, divided by the area, gives the cone velocity;
  // dividing that by jω gives the displacement. The stored value is in mm per unit, and zero at ω
  // = 0.
  const cplx u = (pinValue(s, 1) - pinValue(s, 2)) * admittance[std::size_t(i)] / data.Sd.val;
  const cplx jw = st->jOmega[i];
  excursion[std::size_t(i)] = std::abs(jw) > 0 ? std::abs(u / jw) * 1000 * 2.828 / units() : 0.0;
  // Sets the curve's valid range once per sweep, at its last visited point: 1.5 × xmax when the
  // nonlinear model is on, otherwise 10000.
  if (lastVisitedIndex(i))
    coneExCurve->validMax = st->nonLinMod != 0 && data.enableNonLin ? 1.5 * data.xmax : 10000;
}

// ---- report and block ----

void TABRComponent::reportKindLines() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  // Chooses between the singular and plural wording for the unit count.
  mf->reportLine(units() == 1 ? std::string(" 1 ABR unit") : cformat(" %d ABR units", units()));
  if (const TRadiationComponent* r = TRadiationComponent::firstLinkedTo(this)) r->reportUnits(*mf, units(), "  ");
}

void TABRComponent::save(TextFile& f) {
  TBoxComponentBase::save(f);
  f.line("    refNum=%d", refNum);
  f.line("    nUnits=%d", data.nUnits);
  writeShowKeys(f);
  f.line("    enableNonLin=%d", int(data.enableNonLin));
  f.line("    xmax=%1.9e", data.xmax);
  writeRadiatedPens(f, PEN_KEYS);
  closeBlock(f);
}

void TABRComponent::load(TextFile& f) {
  TBoxComponentBase::load(f);
  // Clamps the parameter rows the base block just read, before this kind's own keys follow.
  clampParams();
  std::string line;
  // Reads key lines until the block end; lines matching no key are skipped.
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readMountKeys(line, data.nUnits, PEN_KEYS)) continue;
    if (readBool(line, "enableNonLin", data.enableNonLin)) continue;
    readDouble(line, "xmax", data.xmax);
  }
  // A unit count read from the file is held within 1 .. MAX_UNITS.
  data.nUnits = units();
  updateCurveNames();
}

void registerABRKind() { registerComponentKind(COMP_ABR, makeABRComponent, ABR_KIND_TRAITS); }

}  // namespace trevum
