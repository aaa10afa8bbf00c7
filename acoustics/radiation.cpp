/*
 * Represents a linked source's radiation impedance in the network and turns each solution into
 * sound pressure at a listening point. setLink and resolveLinks pick the TRadiationSource and
 * point radiationZ either at the source's impedance or at ownImpedance. beforeSolutions must run
 * before stamp so that admittance_ holds 1/radiationZ. takeSolution fills pressure from the node
 * voltages, and computeOffAxis then reads it to sum up to MAX_UNITS unit responses towards a
 * direction. Whether the results land in this component's arrays or the linked component's depends
 * on responseInRadiation. save and load round-trip unit positions, angles, baffle choice and the
 * transfer-function file.
 */
#include "acoustics/radiation.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "acoustics/radiationsource.h"
#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

constexpr double C_FIXED = 340;  // this computation's own speed of sound
constexpr double RHO = 1.18;
constexpr double P_REF = 0.00002;
// The off-axis phase lag per metre of radius, hertz and radian.
constexpr double LAG = -0.7853981633975 * 20 * 0.0002 * 1.9098593171026184;
constexpr int PATH_CHARS = 299;

// Both images are built once, on the first call, and shared by every component. A rot of 1 selects
// the image painted with 1; any other value gets the one painted with 0.
const QImage& radiationPicture(int rot) {
  static const std::array<QImage, 2> imgs = [] {
    TSymbol s;
    s.half = 24;
    s.lines.push_back({{-17, -6}, {-7, -6}, {-7, 6}, {-17, 6}, {-17, -6}});
    for (double r : {4.0, 8.0, 12.0}) s.lines.push_back({{-3 + r * 0.3, -r}, {-3 + r * 0.6, 0}, {-3 + r * 0.3, r}});
    s.lines.push_back({{-24, 0}, {-17, 0}});
    s.lines.push_back({{17, 0}, {24, 0}});
    return std::array<QImage, 2>{s.paint(0), s.paint(1)};
  }();
  return imgs[std::size_t(rot == 1 ? 1 : 0)];
}

}  // namespace

TRadiationComponent::TRadiationComponent(int s, TGenFilter* p)
    : TBoxComponentBase(COMP_RADIATION, 2, s, p) {
  // Until a source is linked, radiationZ points at ownImpedance, which is filled with 1.0 below,
  // so stamp and takeSolution always have an impedance to divide by.
  radiationZ = ownImpedance.data();
  pt[1] = {-4, 0};
  pt[2] = {4, 0};
  pt[ANCHOR_INDEX] = {-3, -3};
  nAnchors = 1;
  minOffset = 4;
  maxOffset = 40;
  nickName = cformat("Radiation Z %d", num);
  ownImpedance.fill(1.0);
  // This matches 1/ownImpedance, so a stamp before the first beforeSolutions still adds a
  // consistent admittance.
  admittance_.fill(1.0);
  for (int r = 0; r < 2; ++r) bitmaps[r] = std::make_unique<QImage>(radiationPicture(r));
  tFuncData = std::make_unique<TData>(mainForm(), 0);
  // The two curves read level() and phase(), which are realArrays[2] and [3], in place. The
  // magnitude curve gets pen width 2 and the phase curve width 1.
  double* values[2] = {level(), phase()};
  for (int k = 0; k < 2; ++k) {
    auto c = std::make_unique<TCurve>();
    c->values = values[k];
    c->layer = 3;
    c->pen = TPen{randomCurveColor(), psSolid, k == 0 ? 2 : 1};
    curves_[std::size_t(k)] = std::move(c);
  }
  // These are non-owning views; curves_ owns the curves, and the destructor clears the raw
  // pointers before curves_ is destroyed.
  hCurveMag = curves_[0].get();
  hCurvePhase = curves_[1].get();
  updateCurveNames();
}

TRadiationComponent::~TRadiationComponent() { hCurveMag = hCurvePhase = nullptr; }

TComponentBase* makeRadiationComponent(int, TGenFilter* project) {
  return new TRadiationComponent(COMPONENT_SCALE, project);
}

int TRadiationComponent::unitCount(const TRadiationSource& s) const {
  // The count is forced into 1..MAX_UNITS because dX, dY, dZ, phiX, phiY and caches hold only
  // MAX_UNITS entries. A source reporting 0 units counts as 1, and one reporting 6 counts as 4.
  return std::clamp(s.radiatingUnits(), 1, MAX_UNITS);
}

void TRadiationComponent::updateCurveNames() {
  const TRadiationSource* s = source();
  // A driver-like source (responseInRadiation true) has its curves named after the linked
  // component; otherwise this component's own nickName is used.
  const std::string& name = s && s->responseInRadiation() ? refComponent->nickName : nickName;
  // Called before every sweep: assign only what changed, so a sweep allocates nothing.
  auto put = [&name](std::string& to, std::string_view suffix) {
    // Equal total size plus the matching prefix and suffix means `to` already equals name+suffix.
    // For example, "Radiation Z 3, mag" is left untouched when name is "Radiation Z 3".
    if (to.size() == name.size() + suffix.size() && to.starts_with(name) && to.ends_with(suffix)) return;
    to.assign(name).append(suffix);
  };
  put(curves_[0]->name, ", mag");
  put(curves_[1]->name, ", phase");
}

// ---- links ----

void TRadiationComponent::setLink(TComponentBase* target) {
  // Only a TRadiationSource can be linked. Any other target unlinks, which leaves source_ null and
  // puts radiationZ back on ownImpedance.
  auto* s = dynamic_cast<TRadiationSource*>(target);
  TBoxComponentBase::setLink(s ? target : nullptr);
  source_ = s;
  radiationZ = s ? s->radiationImpedance() : ownImpedance.data();
  updateCurveNames();
}

void TRadiationComponent::resolveLinks(bool chain) {
  TComponentBase* found = nullptr;
  // The first other component in list order whose num equals refNum and which is a
  // TRadiationSource wins; the component itself is never chosen.
  if (refNum != -1 && project && project->components)
    for (TComponentBase* c : project->components->all)
      if (c != this && c->num == refNum && dynamic_cast<TRadiationSource*>(c)) {
        found = c;
        break;
      }
  setLink(found);
  // An unresolvable number is cleared, so linksTo stops matching it and save writes -1.
  if (!found) refNum = -1;
  if (TMainFormBase* mf = mainForm()) mf->bindGenSettingsControls();
  // With chain true, the same resolution walks the rest of the `next` list.
  if (chain && next) next->resolveLinks(true);
}

void TRadiationComponent::collectLinks(TLinkPairs& links) {
  collectLinkPair(links);
  TBoxComponentBase::collectLinks(links);
}

void TRadiationComponent::renumberLinks(TLinkPairs& links) {
  renumberLinkPair(links, true);
  TBoxComponentBase::renumberLinks(links);
}

bool TRadiationComponent::linksTo(const TComponentBase* c) const {
  if (!c || c == this) return false;
  // Once linked, the pointer decides. Before resolution, the stored refNum is compared, and the
  // candidate must also be a source.
  if (refComponent) return refComponent == c;
  return refNum != -1 && refNum == c->num && dynamic_cast<const TRadiationSource*>(c);
}

void TRadiationComponent::dropLinkTo(const TComponentBase* target) {
  // Only the current link target is dropped; resolveLinks(false) then unlinks this component
  // alone, without walking the chain.
  if (!target || refComponent != target) return;
  refNum = -1;
  resolveLinks(false);
}

void TRadiationComponent::registerIn(TComponentArray& store) {
  store.registerComponent(this);
  // A port, passive radiator or horn keeps the response itself and stands
  // in the radiator columns; a driver's response is kept here.
  if (store.all.indexOf(this) >= 0) {
    const TRadiationSource* s = source();
    store.radiators.add(!s || s->responseInRadiation() ? static_cast<TComponentBase*>(this) : refComponent);
  }
  if (next) next->registerIn(store);
}

void TRadiationComponent::reloadFiles() {
  tFuncData->load(std::string());
  TComponentBase::reloadFiles();
}

// ---- schematic ----

void TRadiationComponent::drawLink(TCanvas& cv, bool editMode) {
  // Nothing is drawn in edit mode, with showRef off, on another page, or inside an advanced wizard
  // group.
  if (editMode || !showRef || page != currentPage() || inAdvWizardGroup(this, project)) return;
  cv.pen = TPen{clSilver, psSolid, 3};
  if (refComponent) {
    // Each end uses pt[0] scaled by its own component's scale. A small circle marks both ends.
    const TPoint a{pt[0].x * scale, pt[0].y * scale};
    const TPoint b{refComponent->pt[0].x * refComponent->scale, refComponent->pt[0].y * refComponent->scale};
    cv.moveTo(a.x, a.y);
    cv.lineTo(b.x, b.y);
    for (const TPoint& p : {a, b}) cv.ellipse(p.x - 4, p.y - 4, p.x + 5, p.y + 5);
  }
  cv.pen.style = psDot;
}

bool TRadiationComponent::leftClick(QObject* control, int x, int y) {
  // Ignored clicks return false and stay unhandled by this component.
  if (inAdvWizardGroup(this, project) || !contains(x, y) || page != currentPage()) return false;
  openWindowFor(*this, "TRadConfig", control, {bounds.left, bounds.top});
  return true;
}

void TRadiationComponent::baffleMarks(const TBaffleComponent& b, std::vector<TBaffleMark>& marks) const {
  const TRadiationSource* s = source();
  // Marks are produced only when a source is linked and `b` is both the remembered baffle and the
  // one numbered baffleRef. Each unit gets one mark at its dX, dY with the source's radius.
  if (!s || baffle != &b || baffleRef != b.num) return;
  for (int u = 0; u < unitCount(*s); ++u)
    marks.push_back({dX[std::size_t(u)], dY[std::size_t(u)], s->radiatingRadius()});
}

// ---- report lines of the sources ----

TRadiationComponent* TRadiationComponent::firstLinkedTo(const TComponentBase* src) {
  if (!src || !src->project || !src->project->components) return nullptr;
  for (TComponentBase* c : src->project->components->all)
    if (auto* r = dynamic_cast<TRadiationComponent*>(c); r && r->refComponent == src) return r;
  return nullptr;
}

void TRadiationComponent::reportUnits(TMainFormBase& mf, int units, const char* fileIndent) const {
  // Positions are stored in metres and printed in mm. For example, dX 0.025 prints as 25.000.
  const int n = std::clamp(units, 1, MAX_UNITS);
  auto pos = [&](int u) {
    const std::size_t k = std::size_t(u);
    return cformat("X = %2.3f, Y = %2.3f, Z = %2.3f [mm]", dX[k] * 1000, dY[k] * 1000, dZ[k] * 1000);
  };
  if (n == 1) {
    mf.reportLine(" Rel. pos  : " + pos(0));
  } else {
    mf.reportLine(" Rel. pos  :");
    for (int u = 0; u < n; ++u) mf.reportLine(cformat("   unit %d : ", u + 1) + pos(u));
  }
  // The transfer function is reported only if its name lacks "*.txt" and it is enabled and valid.
  // The 1e-32 keeps the log finite: an offset of 1 prints 0.0dB, and an offset of 0 prints about
  // -640dB.
  if (tFuncData->fName.find("*.txt") == std::string::npos && tFuncEnable && tFuncData->valid) {
    mf.reportLine(" Extra transfer function");
    mf.reportLine(fileIndent + rightChars(tFuncData->fName, 100));
    mf.reportLine(cformat("  offset = %2.1fdB", 20 * std::log10(std::abs(tFuncOffset) + 1e-32)));
  }
}

void TRadiationComponent::reportBaffle(TMainFormBase& mf, int units) {
  // findBaffle refreshes `baffle` first, so a deleted or renumbered baffle suppresses the lines.
  findBaffle();
  if (dType == 0 || !baffle) return;
  const int n = std::clamp(units, 1, MAX_UNITS);
  const char* mode = dType == 1 ? "additive" : "subtractive";
  for (int u = 0; u < n; ++u) {
    if (n != 1)
      mf.reportLine(cformat("  Unit %d %s diffraction model", u + 1, mode));
    else
      mf.reportLine(dType == 1 ? "  Additive diffraction model" : "  Subtractive diffraction model");
    mf.reportLine(cformat("   Baffle : %s", baffle->nickName));
    const std::size_t k = std::size_t(u);
    // The baffle origin xo, yo is added to each unit offset. For example, dX 0.05 with xo 0.1
    // reports X = 150.0.
    mf.reportLine(cformat("   Driver pos. on baffle: X = %2.1f, Y = %2.1f [mm]", (dX[k] + baffle->xo) * 1000,
                          (dY[k] + baffle->yo) * 1000));
  }
}

// ---- computation ----

void TRadiationComponent::stamp(TAdmittanceMatrix& m, int index, int) {
  // stamp reads admittance_ at this index, so beforeSolutions must have filled that grid point for
  // the current sweep.
  if (index < 0 || index >= MAX_POINTS) return;
  m.addAdmittance(*this, 1, 2, admittance_[std::size_t(index)]);
}

void TRadiationComponent::takeSolution(const cplx* s, int i) {
  // Without a solution or a link, pressure keeps its previous value for this point.
  if (!s || !refComponent || i < 0 || i >= MAX_POINTS) return;
  // The solution is indexed by node number; node 0 or an unconnected pin reads as zero voltage.
  auto V = [&](int pin) { return nodes[pin] > 0 ? s[nodes[pin]] : cplx(); };
  const TGenSettings* st = settings();
  const double f = st ? st->freq[i] : 0.0;
  // The voltage difference over radiationZ gives the flow through the radiation impedance. That
  // flow is scaled by f, RHO and -j/2 and referred to P_REF. Without settings, f is 0, so P is 0
  // and is then replaced by the 1e-32 floor.
  cplx P = f * RHO * cplx(0, -0.5) * complexDivide(V(1) - V(2), radiationZ[i]) / P_REF;
  if (invert) P = -P;
  // |P| is at least its larger part: the magnitude is needed only when both are tiny.
  if (std::fabs(P.real()) < 1e-32 && std::fabs(P.imag()) < 1e-32 && std::abs(P) < 1e-32) P = 1e-32;
  pressure[std::size_t(i)] = P;
}

// The names follow the driver's, which cannot change during a sweep; the
// source's impedance is computed by now, whatever the order of the list.
void TRadiationComponent::beforeSolutions() {
  if (source_ && source_->responseInRadiation()) updateCurveNames();
  const int N = getNumPoints(), step = getPointStep();
  // Only every step-th point is recomputed, the same points the sweep and computeOffAxis visit.
  for (int i = 0; i < N; i += step) admittance_[std::size_t(i)] = complexDivide(1.0, radiationZ[i]);
}

// The baffle is cleared first, so it stays null unless some entry in `baffles` has num equal to
// baffleRef and really is a TBaffleComponent.
TBaffleComponent* TRadiationComponent::findBaffle() {
  baffle = nullptr;
  if (project && project->components)
    for (TComponentBase* c : project->components->baffles)
      if (c->num == baffleRef)
        if (auto* b = dynamic_cast<TBaffleComponent*>(c)) {
          baffle = b;
          break;
        }
  return baffle;
}

void TRadiationComponent::computeOffAxis(double angleH, double angleV, int index) {
  TRadiationSource* src = source();
  TGenSettings* st = settings();
  if (!src || !st || index >= MAX_POINTS) return;
  const int N = getNumPoints(), step = getPointStep();
  // A negative index means the whole grid; otherwise only that point is computed. For example,
  // index 5 gives i0 = 5 and i1 = 6.
  const int i0 = index < 0 ? 0 : index, i1 = index < 0 ? N : index + 1;
  const int n = unitCount(*src);
  const double r = src->radiatingRadius();
  const bool own = src->responseInRadiation();
  // For a driver the result goes into this component's arrays; otherwise it goes into the linked
  // component's complexArray and realArrays[2] and [3]. Group delay always goes to the linked
  // component's realArrays[4], and any null array aborts the computation.
  cplx* out = own ? complexArray : refComponent->complexArray;
  double* lvl = own ? level() : refComponent->realArrays[2];
  double* ph = own ? phase() : refComponent->realArrays[3];
  double* gd = refComponent->realArrays[4];
  if (!out || !lvl || !ph || !gd) return;
  const double* f = st->freq;

  const double aH = angleH * PI / 180, aV = angleV * PI / 180;
  // The output starts at 1e-32 rather than zero and then accumulates each unit.
  for (int i = i0; i < i1; i += step) out[i] = 1e-32;
  // Each unit is weighted 1/n, so n identical units give the response of one. For example, with 4
  // units each contributes 0.25.
  const double w = 1.0 / n;
  for (int u = 0; u < n; ++u) {
    const std::size_t k = std::size_t(u);
    const double ox = phiX[k] * PI / 180, oy = phiY[k] * PI / 180;
    const double x = dX[k], y = dY[k], z = dZ[k];
    cplx* t = unit_.data();
    if (st->infDist) {
      // s projects the unit's offset using both listening angles; dividing by C_FIXED turns it
      // into the delay tau.
      const double s = -std::cos(aH) * std::sin(aH) * x - std::cos(aH) * std::sin(aV) * y +
                       std::cos(aH) * std::cos(aV) * z;
      const double tau = s / C_FIXED;
      // The on-axis shortcut needs an exact equality between the listening angles and the unit's
      // own aim.
      if (aH - ox == 0 && aV - oy == 0) {
        // On the unit's own axis there is no lag and the directivity is 1
        // exactly; without a delay the phase factor is 1 as well.
        if (tau == 0)
          for (int i = i0; i < i1; i += step) t[i] = pressure[std::size_t(i)];
        else
          for (int i = i0; i < i1; i += step) t[i] = pressure[std::size_t(i)] * std::polar(1.0, -TWO_PI * f[i] * tau);
      } else {
        for (int i = i0; i < i1; i += step) {
          // The lag grows with radius, frequency and the summed absolute angle differences. At
          // zero difference it vanishes.
          const double lag = LAG * r * f[i] * (std::abs(aH - ox) + std::abs(aV - oy));
          t[i] = pressure[std::size_t(i)] * std::polar(1.0, -TWO_PI * f[i] * tau + lag);
          // diffractOnly drops piston directivity here only; the near-field branch below applies
          // it unconditionally.
          if (!diffractOnly)
            t[i] *= pistonDirectivity(f[i], r, aV - oy, 0.2) * pistonDirectivity(f[i], r, aH - ox, 0.2);
        }
      }
    } else {
      const double d = st->mDist;
      const double lx = d * std::sin(aH), ly = d * std::sin(aV);
      // The abs keeps the root real when lx² + ly² exceeds d². For example, d = 1 with both angles
      // at 60° gives 1.5, and zs becomes sqrt(0.5) ≈ 0.707.
      const double zs = std::sqrt(std::abs(d * d - lx * lx - ly * ly));
      double ddx = x - lx, ddy = y - ly;
      const double ddz = z + zs;
      double dist = std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz);
      const double rx = std::sqrt(ddx * ddx + ddz * ddz), ry = std::sqrt(ddy * ddy + ddz * ddz);
      // Clamping keeps the asin arguments within [-1, 1] despite rounding.
      ddx = std::clamp(ddx, -rx, rx);
      ddy = std::clamp(ddy, -ry, ry);
      const double ax = rx > 0 ? std::asin(ddx / rx) : 0.0, ay = ry > 0 ? std::asin(ddy / ry) : 0.0;
      // With excessPhase the delay covers the whole distance; otherwise only the part beyond d is
      // kept. For example, dist 1.02 with d 1 gives tau = 0.02/340 ≈ 58.8 µs.
      const double tau = (st->excessPhase ? dist : dist - d) / C_FIXED;
      // The 1/r law stops at twice the radius and at a centimetre; the delay keeps the true distance.
      dist = std::max(dist, 2 * r);
      dist = std::max(dist, 0.01);
      const double g = 1 / dist;
      for (int i = i0; i < i1; i += step) {
        const double lag = LAG * r * f[i] * (std::abs(ax + ox) + std::abs(ay + oy));
        t[i] = g * pressure[std::size_t(i)] * std::polar(1.0, -TWO_PI * f[i] * tau + lag);
        t[i] *= pistonDirectivity(f[i], r, ay + oy, 0.2) * pistonDirectivity(f[i], r, ax + ox, 0.2);
      }
    }
    if (dType != 0 && applyBaffle && project && project->components) {
      // baffle is reset only for the first unit. Later units overwrite it on each match, so after
      // the loop it holds the last matching baffle.
      if (u == 0) baffle = nullptr;
      for (TComponentBase* c : project->components->baffles) {
        auto* b = dynamic_cast<TBaffleComponent*>(c);
        if (!b || c->num != baffleRef) continue;
        baffle = b;
        // A matching baffle with neither option enabled is still remembered but changes nothing.
        if (!(b->enableNearBoundary || b->enableDiffract)) continue;
        // Each unit keeps its own diffraction state in caches[k]. The far-field case passes a
        // fixed 10.0 where the near-field case passes mDist.
        diffraction.compute(caches[k], *st, diffractionResult.data(), r, x, y, z, st->infDist ? 10.0 : st->mDist, aH,
                            aV, b);
        // kk is 1 when only the near boundary is enabled and 2 otherwise. For example, with H = 0
        // and kk = 2, F is 2, so additive mode doubles the unit and subtractive mode halves it.
        const double kk = b->enableNearBoundary && !b->enableDiffract ? 1 : 2;
        for (int i = i0; i < i1; i += step) {
          const cplx H = diffractionResult[std::size_t(i)];
          const cplx F = diffractOnly ? -kk * H : kk * (1.0 + H);
          t[i] = dType == 1 ? t[i] * F : complexDivide(t[i], F);
        }
      }
    }
    for (int i = i0; i < i1; i += step) out[i] += w * t[i];
  }

  // With a valid, enabled transfer function, each point is scaled by tFuncOffset times the file
  // value; otherwise it is scaled by tFuncOffset alone.
  const bool transfer = tFuncEnable && tFuncData->valid;
  // A gain of exactly 1 changes nothing.
  if (transfer || tFuncOffset != 1)
    for (int i = i0; i < i1; i += step) out[i] *= transfer ? tFuncOffset * tFuncData->values[i] : cplx(tFuncOffset);
  // Source corrections apply only to whole-grid runs, since correctRadiated receives the full
  // array.
  if (index < 0) src->correctRadiated(out);
  // With radiatedSumsOnly, only `out` is refreshed; level, phase and group delay keep their old
  // values.
  if (project && project->radiatedSumsOnly) return;

  // Quick mode (the optimizer's trials) and a tolerance run do no phase or
  // group-delay work: they wait for the next full computation.
  const bool quick = getQuickMode() || (project && project->toleranceRun);
  // Level is always refreshed, even in quick mode.
  for (int i = i0; i < i1; i += step) lvl[i] = levelDb(magnitude(out[i]));
  if (quick) return;
  for (int i = i0; i < i1; i += step) ph[i] = phaseDeg(out[i].real(), out[i].imag());
  // Group delay is derived from the phase array just written, so it must follow the phase loop.
  groupDelayFromPhase(*st, ph, gd);
}

TComponentBase* TRadiationComponent::radiateForTotals(double a, double b, int index, int s) {
  const TRadiationSource* src = source();
  if (!src) return nullptr;
  // The baffle switch is on only for this one computation and is turned off again before
  // returning.
  setOffAxisSwitch(s);
  computeOffAxis(a, b, index);
  setOffAxisSwitch(0);
  // The returned component is the one holding the response, by the same rule registerIn uses for
  // the radiator list.
  return src->responseInRadiation() ? static_cast<TComponentBase*>(this) : refComponent;
}

// A driver's row names the driver and this component and shows this
// component's flags; a port, passive radiator or horn stands for itself.
TComponentBase* TRadiationComponent::splListRow(std::string& text) {
  const TRadiationSource* src = source();
  if (!src) return nullptr;
  if (!src->responseInRadiation()) {
    text = refComponent->nickName;
    return refComponent;
  }
  text = refComponent->nickName + ":" + nickName;
  return this;
}

TCurve* TRadiationComponent::shownGroupDelay() const {
  const TRadiationSource* src = source();
  if (!src) return nullptr;
  // The visibility flag comes from whichever component holds the response, but the curve is always
  // the linked component's, matching where computeOffAxis writes group delay.
  const bool show = src->responseInRadiation() ? showh[2] : refComponent->showh[2];
  return show ? refComponent->hCurveGDelay : nullptr;
}

// ---- the block ----

void TRadiationComponent::save(TextFile& f) {
  TBoxComponentBase::save(f);
  // Exactly four values are written per key, one for each of the MAX_UNITS units.
  auto four = [&](const char* key, const std::array<double, MAX_UNITS>& v) {
    f.line("    %s=%1.9e %1.9e %1.9e %1.9e", key, v[0], v[1], v[2], v[3]);
  };
  f.line("    invert=%d", int(invert));
  f.line("    refNum=%d", refNum);
  f.line("    showRef=%d", int(showRef));
  f.line("    baffleRef=%d", baffleRef);
  f.line("    diffractOnly=%d", int(diffractOnly));
  four("dX", dX);
  four("dY", dY);
  four("dZ", dZ);
  f.line("    tFuncData->flat=%d", int(tFuncData->flat));
  f.line("    tFuncData->valid=%d", int(tFuncData->valid));
  // The file name is stored relative to the project when there is one. load makes it absolute
  // again.
  std::string path = tFuncData->fName;
  if (project) project->makeRelativePath(path);
  f.line("    tFuncData->fName=");
  writeText(f, path);
  f.line("    %s ", END_OF_STRING);
  f.line("    tFuncEnable=%d", int(tFuncEnable));
  f.line("    tFuncOffset=%1.9e", tFuncOffset);
  f.line("    df->dType=%d", int(dType));
  four("phiX", phiX);
  four("phiY", phiY);
  writePen(f, "    hCurveMag", curves_[0]->pen);
  writePen(f, "    hCurvePhase", curves_[1]->pen);
  f.line("    showh=%d %d %d", int(showh[0]), int(showh[1]), int(showh[2]));
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TRadiationComponent::load(TextFile& f) {
  TBoxComponentBase::load(f);
  std::string line;
  // flat, valid and the diffraction type are collected in locals and applied after the loop. The
  // data file is therefore loaded once, with its final name and flags.
  bool flat = tFuncData->flat, valid = tFuncData->valid;
  int type = dType;
  const std::pair<const char*, std::array<double, MAX_UNITS>*> fours[] = {
      {"dX", &dX}, {"dY", &dY}, {"dZ", &dZ}, {"phiX", &phiX}, {"phiY", &phiY}};
  while (f.readLine(line)) {
    // Reading stops at the " }" line or at the end of the file. Lines that match no key are
    // skipped.
    if (isBlockEnd(line, " }")) break;
    if (readBool(line, "invert", invert) || readBool(line, "showRef", showRef) ||
        readBool(line, "diffractOnly", diffractOnly) || readBool(line, "tFuncEnable", tFuncEnable) ||
        readBool(line, "tFuncData->flat", flat) || readBool(line, "tFuncData->valid", valid) ||
        readBools(line, "showh", std::span<bool>(showh, 3)) || readInt(line, "refNum", refNum) ||
        readInt(line, "baffleRef", baffleRef) || readInt(line, "df->dType", type) ||
        readDouble(line, "tFuncOffset", tFuncOffset) || readPen(line, "hCurveMag", curves_[0]->pen) ||
        readPen(line, "hCurvePhase", curves_[1]->pen))
      continue;
    bool done = false;
    for (const auto& [key, v] : fours)
      if (!done && readDoubles(line, key, std::span<double>(v->data(), MAX_UNITS))) done = true;
    if (done) continue;
    std::string path;
    if (readText(line, f, "tFuncData->fName", path, PATH_CHARS)) {
      if (project) project->makeAbsolutePath(path);
      tFuncData->fName = path;
    }
  }
  tFuncData->flat = flat;
  tFuncData->valid = valid;
  // Out-of-range types are clamped into a byte; for example, 300 becomes 255 and -1 becomes 0.
  dType = static_cast<unsigned char>(std::clamp(type, 0, 255));
  // The transfer data is reloaded only when the block marked it valid, and curve names are then
  // refreshed for the current link.
  if (tFuncData->valid) tFuncData->load(std::string());
  updateCurveNames();
}

// ---- the kind ----

void registerRadiationKind() { registerComponentKind(COMP_RADIATION, makeRadiationComponent, RADIATION_KIND_TRAITS); }

}  // namespace trevum
