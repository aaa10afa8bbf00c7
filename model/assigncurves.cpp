// Hands a project's total curves and its components' curves to the plots of
// the graph window and sets their ranges. Every set is rebuilt from scratch,
// so a deleted component's curves never stay in one.
#include <algorithm>
#include <cmath>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"

namespace trevum {

namespace {

// A full set keeps its 100 curves; the rest are not shown.
void put(TCurves* set, TCurve* c) {
  if (set && c) set->add(c);
}

void setRange(TCurves* set, double yMin, double yMax) {
  if (!set) return;
  set->yMin = yMin;
  set->yMax = yMax;
}

// Curves of levels that hold only silence (a zero magnitude is some -640 dB)
// say nothing about where the axis belongs: the top goes to `silentTop`.
constexpr double SILENCE_DB = -600;
void autoRangeOfLevels(TCurves& set, int lo, int hi, double silentTop) {
  set.autoRange(lo, hi);
  if (set.yMax <= SILENCE_DB) set.yMax = silentTop;
}

// Auto range with a margin of 2 % of the top above it.
void autoRangeWithMargin(TCurves* set, int lo, int hi) {
  if (!set) return;
  set->autoRange(lo, hi);
  set->yMax += std::fabs(0.02 * set->yMax);
}

// Auto range with head room, spanning `range` below the top.
void autoRangeLevels(TCurves* set, int lo, int hi, double headRoom, double range, double silentTop) {
  if (!set) return;
  autoRangeOfLevels(*set, lo, hi, silentTop);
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
  int lo = 0, hi = -1, beyond = -1;
  for (int i = 0; i < N; i += step) {
    if (s.freq[i] < fLow) lo = i;
    if (s.freq[i] < fHigh) hi = i;
    else if (beyond < 0) beyond = i;
  }
  if (hi < 0) hi = N;
  // The line to the first point at or above fHigh is drawn up to the plot's
  // right edge, as the one from the last point below fLow is from its left
  // edge: a range that is its curves' own extent takes that point in too, or
  // the line leaves the plot.
  const int hiDrawn = std::max(hi, beyond);

  for (int k : {PLOT_SPL, PLOT_SPL_PHASE, PLOT_IMPEDANCE, PLOT_TRANSFER, PLOT_GROUP_DELAY, PLOT_CONE_EXCURSION, PLOT_AIR_SPEED, PLOT_OFF_AXIS_OVERLAY,
                PLOT_THROAT_IMPEDANCE, PLOT_BOX_PRESSURE, PLOT_VOLTAGE, PLOT_CURRENT}) {
    P[k].xMin = fLow;
    P[k].xMax = fHigh;
  }
  for (int k : {PLOT_SPL, PLOT_IMPEDANCE, PLOT_TRANSFER})
    if (P[k].right) P[k].right->clear();
  for (int k : {PLOT_SPL, PLOT_IMPEDANCE, PLOT_TRANSFER, PLOT_SPL_PHASE, PLOT_GROUP_DELAY, PLOT_CONE_EXCURSION, PLOT_AIR_SPEED, PLOT_OFF_AXIS_OVERLAY,
                PLOT_THROAT_IMPEDANCE, PLOT_BOX_PRESSURE, PLOT_VOLTAGE, PLOT_CURRENT})
    if (P[k].left) P[k].left->clear();

  s.polar.assignCurves(P[PLOT_POLAR].left, P[PLOT_POLAR].xValues);

  // Sound pressure.
  {
    TCurves* L = P[PLOT_SPL].left;
    if (s.spl.showTotal) put(L, hMagCurve.get());
    if (s.spl.showReference) put(L, s.ref.curve.get());
    for (TComponentBase* c : store.radiators) {
      if (!c->showh[0]) continue;
      put(L, c->hCurveMag);
      if (s.spl.showIndividual != 0)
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
        autoRangeOfLevels(*L, lo, hi, s.spl.lockValue);
        L->yMax += s.spl.headRoom;
      }
      L->yMin = L->yMax - s.spl.range;
    }
    if (s.spl.showPhase) put(P[PLOT_SPL].right, hPhaseCurve.get());
    setRange(P[PLOT_SPL].right, -180, 180);
  }

  // Phase of each radiator.
  for (TComponentBase* c : store.radiators)
    if (c->showh[1]) put(P[PLOT_SPL_PHASE].left, c->hCurvePhase);
  setRange(P[PLOT_SPL_PHASE].left, -180, 180);

  // Impedance.
  {
    TCurves* L = P[PLOT_IMPEDANCE].left;
    if (s.impedance.showTotal) put(L, zMagCurve.get());
    for (TComponentBase* c : store.curveOwners)
      if (c->showz) put(L, c->zCurveMag);
    P[PLOT_IMPEDANCE].logarithmic = s.impedance.useLogScale;
    setRange(L, s.impedance.minZ, s.impedance.maxZ);
    if (s.impedance.showPhase) put(P[PLOT_IMPEDANCE].right, zPhaseCurve.get());
    setRange(P[PLOT_IMPEDANCE].right, -90, 90);
  }

  // Transfer function.
  {
    TCurves* L = P[PLOT_TRANSFER].left;
    TCurves* R = P[PLOT_TRANSFER].right;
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
    autoRangeLevels(L, lo, hi, s.spl.headRoom, s.spl.range, 0);
    if (phase) setRange(R, -180, 180);
  }

  // Group delay: a radiation component shows its source's curve.
  {
    TCurves* L = P[PLOT_GROUP_DELAY].left;
    put(L, hGDelayCurve.get());
    for (TComponentBase* c : store.radiators) put(L, c->shownGroupDelay());
    setRange(L, s.groupDelay.minGd, s.groupDelay.maxGd);
  }

  // Cone excursion.
  for (TComponentBase* c : store.all) put(P[PLOT_CONE_EXCURSION].left, c->graphCurve(TGraphCurve::coneExcursion, 0));
  autoRangeWithMargin(P[PLOT_CONE_EXCURSION].left, lo, hiDrawn);

  // Air speed in the ports.
  for (TComponentBase* c : store.all) put(P[PLOT_AIR_SPEED].left, c->graphCurve(TGraphCurve::airSpeed, 0));
  autoRangeWithMargin(P[PLOT_AIR_SPEED].left, lo, hiDrawn);
  if (P[PLOT_AIR_SPEED].left) P[PLOT_AIR_SPEED].left->yMin = 0;

  // Pressure in the boxes.
  for (TComponentBase* c : store.boxes) put(P[PLOT_BOX_PRESSURE].left, c->graphCurve(TGraphCurve::boxPressure, 0));
  autoRangeLevels(P[PLOT_BOX_PRESSURE].left, lo, hi, s.spl.headRoom, s.spl.range, s.spl.lockValue);

  // Off-axis overlays with their weighted sum.
  {
    TCurves* L = P[PLOT_OFF_AXIS_OVERLAY].left;
    if (s.showPowerResponse) put(L, s.powerResponseCurve.get());
    if (s.showOffAxisOverlay)
      for (auto& o : s.overlays)
        if (o->show) put(L, o->curve.get());
    autoRangeLevels(L, lo, hi, s.spl.headRoom, s.spl.range, s.spl.lockValue);
  }

  // Throat impedance of the horns.
  for (TComponentBase* c : store.all)
    for (int k = 0; k < 2; ++k) put(P[PLOT_THROAT_IMPEDANCE].left, c->graphCurve(TGraphCurve::throatImpedance, k));
  autoRangeWithMargin(P[PLOT_THROAT_IMPEDANCE].left, lo, hiDrawn);

  // Voltage probes whose nodes exist.
  if (TCurves* L = P[PLOT_VOLTAGE].left) {
    for (auto& p : s.voltageProbes)
      if (p->show && p->valid) put(L, p->curve.get());
    L->autoRange(lo, hi);
    L->yMax = maxOf(0.1, 1.05 * L->yMax);
    L->yMin = 0;
  }

  // Source currents, named after their sources.
  if (TCurves* L = P[PLOT_CURRENT].left) {
    for (TComponentBase* c : store.sources) {
      if (!c->showi || !c->cCurve) continue;
      c->cCurve->name = c->nickName;
      put(L, c->cCurve);
    }
    L->autoRange(lo, hi);
    L->yMax = maxOf(0.001, 1.05 * L->yMax);
    L->yMin = 0;
  }

  s.timeDomain.assignCurves(P[PLOT_TIME_DOMAIN].left, P[PLOT_TIME_DOMAIN].xMin, P[PLOT_TIME_DOMAIN].xMax, P[PLOT_TIME_DOMAIN].xValues);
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
