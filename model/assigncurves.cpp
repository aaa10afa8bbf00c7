// Hands a project's total curves and its components' curves to the plots of
// the graph window and sets their ranges. Every set is rebuilt from scratch,
// so a deleted component's curves never stay in one.
#include <cmath>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"

namespace trevum {

namespace {

enum Plot : int {
  SPL = 0,
  SPL_PHASE = 1,
  IMPEDANCE = 2,
  VOLTAGE = 3,
  CURRENT = 4,
  TRANSFER = 5,
  GROUP_DELAY = 6,
  CONE_EXCURSION = 7,
  AIR_SPEED = 8,
  TIME_DOMAIN = 9,
  OFF_AXIS_OVERLAY = 11,
  POLAR = 13,
  THROAT_IMPEDANCE = 14,
  BOX_PRESSURE = 15,
};

// A full set keeps its 100 curves; the rest are not shown.
void put(TCurves* set, TCurve* c) {
  if (set && c) set->add(c);
}

void setRange(TCurves* set, double yMin, double yMax) {
  if (!set) return;
  set->yMin = yMin;
  set->yMax = yMax;
}

// Auto range with a margin of 2 % of the top above it.
void autoRangeWithMargin(TCurves* set, int lo, int hi) {
  if (!set) return;
  set->autoRange(lo, hi);
  set->yMax += std::fabs(0.02 * set->yMax);
}

// Auto range with head room, spanning `range` below the top.
void autoRangeLevels(TCurves* set, int lo, int hi, double headRoom, double range) {
  if (!set) return;
  set->autoRange(lo, hi);
  set->yMax += headRoom;
  set->yMin = set->yMax - range;
}

}  // namespace

void TGenFilter::assignCurves() {
  if (!mainForm || !settings || !settings->currentRange) return;
  TGenSettings& s = *settings;
  auto& P = mainForm->plots;
  mainForm->curvesProject = this;
  TComponentArray& store = *components;

  const double fLow = s.currentRange->fLow, fHigh = s.currentRange->fHigh;
  const int N = getNumPoints(), step = getPointStep();
  int lo = 0, hi = -1;
  for (int i = 0; i < N; i += step) {
    if (s.freq[i] < fLow) lo = i;
    if (s.freq[i] < fHigh) hi = i;
  }
  if (hi < 0) hi = N;

  for (int k : {SPL, SPL_PHASE, IMPEDANCE, TRANSFER, GROUP_DELAY, CONE_EXCURSION, AIR_SPEED, OFF_AXIS_OVERLAY,
                THROAT_IMPEDANCE, BOX_PRESSURE, VOLTAGE, CURRENT}) {
    P[k].xMin = fLow;
    P[k].xMax = fHigh;
  }
  for (int k : {SPL, IMPEDANCE, TRANSFER})
    if (P[k].right) P[k].right->clear();
  for (int k : {SPL, IMPEDANCE, TRANSFER, SPL_PHASE, GROUP_DELAY, CONE_EXCURSION, AIR_SPEED, OFF_AXIS_OVERLAY,
                THROAT_IMPEDANCE, BOX_PRESSURE, VOLTAGE, CURRENT})
    if (P[k].left) P[k].left->clear();

  s.polar.assignCurves(P[POLAR].left, P[POLAR].xValues);

  // Sound pressure.
  {
    TCurves* L = P[SPL].left;
    if (s.spl.showTotal) put(L, hMagCurve.get());
    if (s.spl.showReference) put(L, s.ref.curve.get());
    for (TComponentBase* c : store.radiators) {
      if (!c->showh[0]) continue;
      put(L, c->hCurveMag);
      if (s.spl.showIndividual != 0 && c->type == COMP_DRIVER)
        for (int u = 0; u < TCurves::MAX_CURVES; ++u) {
          TCurve* unit = c->graphCurve(TGraphCurve::unitSpl, u);
          if (!unit) break;
          put(L, unit);
        }
    }
    if (L) {
      if (s.spl._lock) {
        L->yMax = s.spl.lockValue;
      } else {
        L->autoRange(lo, hi);
        L->yMax += s.spl.headRoom;
      }
      L->yMin = L->yMax - s.spl.range;
    }
    if (s.spl.showPhase) put(P[SPL].right, hPhaseCurve.get());
    setRange(P[SPL].right, -180, 180);
  }

  // Phase of each radiator.
  for (TComponentBase* c : store.radiators)
    if (c->showh[1]) put(P[SPL_PHASE].left, c->hCurvePhase);
  setRange(P[SPL_PHASE].left, -180, 180);

  // Impedance.
  {
    TCurves* L = P[IMPEDANCE].left;
    if (s.impedance.showTotal) put(L, zMagCurve.get());
    for (TComponentBase* c : store.curveOwners)
      if (c->showz) put(L, c->zCurveMag);
    P[IMPEDANCE].logarithmic = s.impedance.useLogScale;
    setRange(L, s.impedance.minZ, s.impedance.maxZ);
    if (s.impedance.showPhase) put(P[IMPEDANCE].right, zPhaseCurve.get());
    setRange(P[IMPEDANCE].right, -90, 90);
  }

  // Transfer function.
  {
    TCurves* L = P[TRANSFER].left;
    TCurves* R = P[TRANSFER].right;
    const bool phase = s.xfer.showPhase;
    if (tfShow) {
      put(L, tfMagCurve.get());
      if (phase) put(R, tfPhaseCurve.get());
    }
    if (s.xfer.showRef) put(L, s.ref.curve.get());
    for (TComponentBase* c : store.drivers) {
      if (!c->showg[0]) continue;
      put(L, c->gCurveMag);
      if (phase) put(R, c->gCurvePhase);
    }
    autoRangeLevels(L, lo, hi, s.spl.headRoom, s.spl.range);
    if (phase) setRange(R, -180, 180);
  }

  // Group delay: a radiation component shows its source's curve.
  {
    TCurves* L = P[GROUP_DELAY].left;
    put(L, hGDelayCurve.get());
    for (TComponentBase* c : store.radiators) {
      if (c->type == COMP_RADIATION) {
        TComponentBase* source = c->linkedComponent();
        if (!source) continue;
        const bool show = source->type == COMP_TS_DRIVER ? c->showh[2] : source->showh[2];
        if (show) put(L, source->hCurveGDelay);
      } else if (c->showh[2]) {
        put(L, c->hCurveGDelay);
      }
    }
    setRange(L, s.groupDelay.minGd, s.groupDelay.maxGd);
  }

  // Cone excursion.
  for (TComponentBase* c : store.all)
    if (c->type == COMP_TS_DRIVER || c->type == COMP_ABR || c->type == COMP_KLIPPEL)
      put(P[CONE_EXCURSION].left, c->graphCurve(TGraphCurve::coneExcursion, 0));
  autoRangeWithMargin(P[CONE_EXCURSION].left, lo, hi);

  // Air speed in the ports.
  for (TComponentBase* c : store.all)
    if (c->type == COMP_PORT) put(P[AIR_SPEED].left, c->graphCurve(TGraphCurve::airSpeed, 0));
  autoRangeWithMargin(P[AIR_SPEED].left, lo, hi);
  if (P[AIR_SPEED].left) P[AIR_SPEED].left->yMin = 0;

  // Pressure in the boxes.
  for (TComponentBase* c : store.boxes) put(P[BOX_PRESSURE].left, c->graphCurve(TGraphCurve::boxPressure, 0));
  autoRangeLevels(P[BOX_PRESSURE].left, lo, hi, s.spl.headRoom, s.spl.range);

  // Off-axis overlays with their weighted sum.
  {
    TCurves* L = P[OFF_AXIS_OVERLAY].left;
    if (s.showPowerResponse) put(L, s.powerResponseCurve.get());
    if (s.showOffAxisOverlay)
      for (auto& o : s.overlays)
        if (o->show) put(L, o->curve.get());
    autoRangeLevels(L, lo, hi, s.spl.headRoom, s.spl.range);
  }

  // Throat impedance of the horns.
  for (TComponentBase* c : store.all)
    if (c->type == COMP_HORN)
      for (int k = 0; k < 2; ++k) put(P[THROAT_IMPEDANCE].left, c->graphCurve(TGraphCurve::throatImpedance, k));
  autoRangeWithMargin(P[THROAT_IMPEDANCE].left, lo, hi);

  // Voltage probes whose nodes exist.
  if (TCurves* L = P[VOLTAGE].left) {
    for (auto& p : s.voltageProbes)
      if (p->show && p->valid) put(L, p->curve.get());
    L->autoRange(lo, hi);
    L->yMax = maxOf(0.1, 1.05 * L->yMax);
    L->yMin = 0;
  }

  // Source currents, named after their sources.
  if (TCurves* L = P[CURRENT].left) {
    for (TComponentBase* c : store.sources) {
      if (!c->showi || !c->cCurve) continue;
      c->cCurve->name = c->nickName;
      put(L, c->cCurve);
    }
    L->autoRange(lo, hi);
    L->yMax = maxOf(0.001, 1.05 * L->yMax);
    L->yMin = 0;
  }

  s.timeDomain.assignCurves(P[TIME_DOMAIN].left, P[TIME_DOMAIN].xMin, P[TIME_DOMAIN].xMax, P[TIME_DOMAIN].xValues);
}

void TGenFilter::releasePlots() {
  if (!mainForm) return;
  auto& P = mainForm->plots;
  if (ownsSettings_ && settings) {
    const TCurves* own[] = {settings->polar.curves.get(), settings->timeDomain.curves.get()};
    const double* angles = settings->polar.angles;
    const double* time = settings->timeDomain.timeAxis.data();
    for (auto& p : P) {
      for (const TCurves* c : own) {
        if (p.left == c) p.left = nullptr;
        if (p.right == c) p.right = nullptr;
      }
      if (p.xValues == angles || p.xValues == time) p.xValues = nullptr;
    }
  }
  if (mainForm->curvesProject == this) {
    for (auto& p : P) {
      if (p.left) p.left->clear();
      if (p.right) p.right->clear();
    }
    mainForm->curvesProject = nullptr;
  }
}

}  // namespace trevum
