#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/common/computationfixture.h"
#include "model/curve.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// The curves of a set in slot order; a set is filled from slot 0 without gaps.
std::vector<const TCurve*> contents(const TCurves* set) {
  std::vector<const TCurve*> v;
  if (!set) return v;
  bool ended = false;
  for (const TCurve* c : set->curves) {
    if (!c) {
      ended = true;
      continue;
    }
    EXPECT_FALSE(ended) << "a gap before slot " << v.size();
    v.push_back(c);
  }
  return v;
}
using Curves = std::vector<const TCurve*>;

// A curve over its own values, all equal to v.
struct OwnedCurve {
  std::array<double, MAX_POINTS> values{};
  TCurve curve;
  explicit OwnedCurve(double v = 0) {
    values.fill(v);
    curve.values = values.data();
  }
};

struct Plots : ComputedProject {
  Plots() : ComputedProject(100, 10, 40000) {
    settings().currentRange->fLow = 50;
    settings().currentRange->fHigh = 15000;
  }
  TMainFormBase::TPlotRecord& plot(int k) { return mf.plots[k]; }
};

}  // namespace

TEST(AssignCurves, EachPlotGetsItsSetsAndXRange) {
  Plots c;
  TGenSettings& s = c.settings();
  TGenFilter& p = c.p();
  auto* klippel = c.standIn(COMP_KLIPPEL);
  klippel->showz = true;
  auto* measured = c.standIn(COMP_DRIVER);
  OwnedCurve unit1, unit2, cone, air, pressure, throatR, throatI;
  measured->graphCurves[int(TGraphCurve::unitSpl)] = {&unit1.curve, &unit2.curve};
  auto* ts = c.standIn(COMP_TS_DRIVER);
  ts->graphCurves[int(TGraphCurve::coneExcursion)] = {&cone.curve};
  c.standIn(COMP_ABR);  // its excursion curve is not shown
  auto* port = c.standIn(COMP_PORT);
  port->graphCurves[int(TGraphCurve::airSpeed)] = {&air.curve};
  auto* box = c.standIn(COMP_BOX);
  box->graphCurves[int(TGraphCurve::boxPressure)] = {&pressure.curve};
  auto* horn = c.standIn(COMP_HORN);
  horn->graphCurves[int(TGraphCurve::throatImpedance)] = {&throatR.curve, &throatI.curve};
  auto* gen = c.standIn(COMP_GENERATOR);
  gen->showi = true;
  gen->nickName = "Source A";
  c.standIn(COMP_OPAMP);  // a source whose current is not shown

  s.spl.showIndividual = 1;
  s.spl.showReference = true;
  s.impedance.useLogScale = true;
  s.showPowerResponse = true;
  s.overlays[2]->show = true;
  auto& probes = s.voltageProbes;
  probes[1]->show = probes[1]->valid = true;
  probes[2]->show = true;  // names a node that does not exist
  probes[3]->valid = true;
  p.tfShow = true;
  // Plots 10 and 12 belong to their own windows.
  OwnedCurve foreign;
  c.mf.leftSets[10].add(&foreign.curve);
  c.mf.leftSets[12].add(&foreign.curve);

  p.assignCurves();
  auto L = [&](int k) { return contents(c.plot(k).left); };
  auto R = [&](int k) { return contents(c.plot(k).right); };

  EXPECT_EQ(L(0), (Curves{p.hMagCurve.get(), s.ref.curve.get(), klippel->hCurveMag, measured->hCurveMag,
                          &unit1.curve, &unit2.curve}));
  EXPECT_EQ(R(0), Curves{p.hPhaseCurve.get()});
  EXPECT_EQ(L(1), (Curves{klippel->hCurvePhase, measured->hCurvePhase}));
  EXPECT_EQ(L(2), (Curves{p.zMagCurve.get(), klippel->zCurveMag}));
  EXPECT_EQ(R(2), Curves{p.zPhaseCurve.get()});
  EXPECT_TRUE(c.plot(2).logarithmic);
  EXPECT_EQ(L(3), Curves{probes[1]->curve.get()});
  EXPECT_EQ(L(4), Curves{gen->cCurve});
  EXPECT_EQ(gen->cCurve->name, "Source A");
  EXPECT_EQ(L(5), (Curves{p.tfMagCurve.get(), klippel->gCurveMag, measured->gCurveMag, ts->gCurveMag}));
  EXPECT_EQ(R(5), (Curves{p.tfPhaseCurve.get(), klippel->gCurvePhase, measured->gCurvePhase, ts->gCurvePhase}));
  EXPECT_EQ(L(6), (Curves{p.hGDelayCurve.get(), klippel->hCurveGDelay, measured->hCurveGDelay}));
  EXPECT_EQ(L(7), Curves{&cone.curve});
  EXPECT_EQ(L(8), Curves{&air.curve});
  EXPECT_EQ(L(11), (Curves{s.powerResponseCurve.get(), s.overlays[2]->curve.get()}));
  EXPECT_EQ(L(14), (Curves{&throatR.curve, &throatI.curve}));
  EXPECT_EQ(L(15), Curves{&pressure.curve});
  EXPECT_EQ(L(10), Curves{&foreign.curve});
  EXPECT_EQ(L(12), Curves{&foreign.curve});

  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14, 15}) {
    EXPECT_EQ(c.plot(k).xMin, 50) << k;
    EXPECT_EQ(c.plot(k).xMax, 15000) << k;
  }
  EXPECT_EQ(c.plot(10).xMax, 20000);

  // The time-domain and polar plots take their settings' own sets.
  EXPECT_EQ(c.plot(9).left, s.timeDomain.curves.get());
  EXPECT_EQ(c.plot(9).xValues, s.timeDomain.timeAxis.data());
  EXPECT_EQ(c.plot(9).xMin, 0);
  EXPECT_NEAR(c.plot(9).xMax, s.timeDomain.ND * 1000.0 / s.timeDomain.fs, 1e-12);
  EXPECT_EQ(c.plot(13).left, s.polar.curves.get());
  EXPECT_EQ(c.plot(13).xValues, s.polar.angles);

  // Every set is made anew: what is no longer shown is gone.
  klippel->showh[0] = false;
  s.spl.showIndividual = 0;
  s.showPowerResponse = false;
  p.tfShow = false;
  p.assignCurves();
  EXPECT_EQ(L(0), (Curves{p.hMagCurve.get(), s.ref.curve.get(), measured->hCurveMag}));
  EXPECT_EQ(L(11), Curves{s.overlays[2]->curve.get()});
  EXPECT_EQ(L(5), (Curves{klippel->gCurveMag, measured->gCurveMag, ts->gCurveMag}));
  EXPECT_EQ(R(5), (Curves{klippel->gCurvePhase, measured->gCurvePhase, ts->gCurvePhase}));
}

TEST(AssignCurves, RangesOfThePlots) {
  Plots c;
  TGenSettings& s = c.settings();
  TGenFilter& p = c.p();
  const double* f = s.freq;
  // Levels of 80 dB inside the display range and 200 dB outside it; the
  // auto range spans the last points below fLow and fHigh.
  for (int g = 0; g < c.points(); ++g) p.hMag[g] = f[g] > 15000 ? 200 : 80;
  int lo = 0;
  while (f[lo + 1] < 50) ++lo;
  for (int g = 0; g < lo; ++g) p.hMag[g] = 200;
  p.tfMag = p.hMag;
  s.spl.headRoom = 5;
  s.spl.range = 40;
  p.tfShow = true;
  s.impedance.minZ = 2;
  s.impedance.maxZ = 50;
  s.groupDelay.minGd = -2;
  s.groupDelay.maxGd = 7;

  auto* ts = c.standIn(COMP_TS_DRIVER);
  OwnedCurve cone(-5), air(3), pressure(110), throat(400);
  ts->graphCurves[int(TGraphCurve::coneExcursion)] = {&cone.curve};
  c.standIn(COMP_PORT)->graphCurves[int(TGraphCurve::airSpeed)] = {&air.curve};
  c.standIn(COMP_BOX)->graphCurves[int(TGraphCurve::boxPressure)] = {&pressure.curve};
  c.standIn(COMP_HORN)->graphCurves[int(TGraphCurve::throatImpedance)] = {&throat.curve};
  auto* gen = c.standIn(COMP_GENERATOR);
  gen->showi = true;
  OwnedCurve current;
  gen->cCurve->values = current.values.data();
  auto& probe = *s.voltageProbes[0];
  probe.show = probe.valid = true;

  struct Case {
    double probeVolts, amperes;
    bool lock;
    double voltTop, currentTop, splTop;
  };
  const Case cases[] = {
      {0.05, 0.0002, false, 0.1, 0.001, 85},  // floors of the voltage and current plots
      {2.0, 3.0, true, 2.1, 3.15, 90},       // 5 % above the largest value; SPL locked at 90
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lock);
    std::fill(std::begin(probe.values), std::end(probe.values), k.probeVolts);
    current.values.fill(k.amperes);
    s.spl._lock = k.lock;
    s.spl.lockValue = 90;
    p.assignCurves();
    auto range = [&](TCurves* set, double lo, double hi, const char* what) {
      ASSERT_TRUE(set) << what;
      EXPECT_NEAR(set->yMin, lo, 1e-9) << what;
      EXPECT_NEAR(set->yMax, hi, 1e-9) << what;
    };
    auto& P = c.mf.plots;
    range(P[0].left, k.splTop - 40, k.splTop, "SPL");
    range(P[0].right, -180, 180, "SPL phase");
    range(P[1].left, -180, 180, "radiator phases");
    range(P[2].left, 2, 50, "impedance");
    range(P[2].right, -90, 90, "impedance phase");
    range(P[5].left, 45, 85, "transfer function");
    range(P[5].right, -180, 180, "transfer phase");
    range(P[6].left, -2, 7, "group delay");
    range(P[3].left, 0, k.voltTop, "voltage");
    range(P[4].left, 0, k.currentTop, "current");
    range(P[7].left, -5, -4.9, "cone excursion");
    range(P[8].left, 0, 3.06, "air speed");
    range(P[15].left, 75, 115, "box pressure");
    range(P[14].left, 400, 408, "throat impedance");
  }
}

TEST(AssignCurves, GroupDelayOfRadiationComponentsComesFromTheirSources) {
  Plots c;
  auto* shownDriver = c.standIn(COMP_TS_DRIVER);
  auto* hiddenDriver = c.standIn(COMP_TS_DRIVER);
  auto* port = c.standIn(COMP_PORT);
  c.radiation(shownDriver);
  auto* viaHidden = c.radiation(hiddenDriver);
  auto* viaPort = c.radiation(port);
  c.radiation(nullptr);  // without a source
  c.store().rebuild();  // the radiator list follows the links
  // A driver's radiation counts by the radiation component's flag, a port's by the port's.
  shownDriver->showh[2] = false;
  viaHidden->showh[2] = false;
  viaPort->showh[2] = false;
  port->showh[2] = true;

  c.p().assignCurves();
  EXPECT_EQ(contents(c.mf.plots[6].left), (Curves{c.p().hGDelayCurve.get(), shownDriver->hCurveGDelay,
                                                  port->hCurveGDelay}));
}

TEST(AssignCurves, ASetStopsAtOneHundredCurves) {
  Plots c;
  std::vector<StandIn*> owners;
  for (int i = 0; i < 120; ++i) {
    owners.push_back(c.standIn(COMP_GAIN));
    owners.back()->showz = true;
  }
  auto* measured = c.standIn(COMP_DRIVER);
  std::vector<std::unique_ptr<OwnedCurve>> units;
  for (int i = 0; i < 150; ++i) {
    units.push_back(std::make_unique<OwnedCurve>());
    measured->graphCurves[int(TGraphCurve::unitSpl)].push_back(&units.back()->curve);
  }
  c.settings().spl.showIndividual = 1;

  c.p().assignCurves();
  const Curves z = contents(c.mf.plots[2].left);
  ASSERT_EQ(z.size(), std::size_t(TCurves::MAX_CURVES));
  EXPECT_EQ(z[0], c.p().zMagCurve.get());
  EXPECT_EQ(z[99], owners[98]->zCurveMag);
  const Curves spl = contents(c.mf.plots[0].left);
  ASSERT_EQ(spl.size(), std::size_t(TCurves::MAX_CURVES));
  EXPECT_EQ(spl[99], &units[97]->curve);
}

TEST(AssignCurves, APlotNeverKeepsWhatADestroyedProjectOwned) {
  Plots c;
  auto* r = c.standIn(COMP_KLIPPEL);
  c.p().assignCurves();
  ASSERT_FALSE(contents(c.mf.plots[0].left).empty());
  ASSERT_EQ(contents(c.mf.plots[0].left)[1], r->hCurveMag);

  // Another project's destruction leaves the plots alone.
  {
    TGenFilter other(&c.mf, false);
  }
  EXPECT_EQ(c.mf.curvesProject, c.project.get());
  EXPECT_FALSE(contents(c.mf.plots[0].left).empty());
  EXPECT_NE(c.mf.plots[13].left, nullptr);

  c.project.reset();
  for (int k = 0; k < TMainFormBase::NUM_GRAPH_PLOTS; ++k) {
    EXPECT_TRUE(contents(c.mf.plots[k].left).empty()) << k;
    EXPECT_TRUE(contents(c.mf.plots[k].right).empty()) << k;
  }
  EXPECT_EQ(c.mf.plots[9].left, nullptr);
  EXPECT_EQ(c.mf.plots[13].left, nullptr);
  EXPECT_EQ(c.mf.plots[9].xValues, nullptr);
  EXPECT_EQ(c.mf.plots[13].xValues, nullptr);
  EXPECT_EQ(c.mf.curvesProject, nullptr);
}
