#pragma once
// What the computation and curve hand-over tests share: a project whose
// circuit is drawn from stand-in parts and generators of the real kind, and
// a stand-in for the kinds the totals and the graphs read (radiators,
// drivers, box-side kinds), recording what the project asks of it.
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

#include "model/active.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "platform/msgbox.h"
#include "tests/common/globalsguard.h"
#include "tests/common/standincircuit.h"
#include "tests/common/standinkinds.h"

namespace trevum::testing {

using cplx = std::complex<double>;

// The real generator, its pin at a grid point of the test's choice.
class TestGenerator : public TGeneratorComponent {
 public:
  TestGenerator(TGenFilter* p, TPoint pin, double value) : TGeneratorComponent(COMPONENT_SCALE, p), at(pin) {
    val = value;
  }
  TPoint at;
  TPoint pointPos(int i) const override { return i == 1 ? at : pt[0]; }
  void layout() override {
    leads[1][0] = leads[1][1] = at;
    leadCount[1] = 2;
  }
};

// A stand-in of any kind. It stamps as a resistor of `value` ohms when
// `pass` is the admittance pass, radiates by `law` (angles in degrees,
// frequency in Hz) and records the project's calls.
class StandIn : public TPart {
 public:
  StandIn(int code, TGenFilter* p) : TPart(code, p) {
    complexArray = response.data();
    for (auto& c : ownCurves) c = std::make_unique<TCurve>();
    hCurveMag = curve(0);
    hCurvePhase = curve(1);
    hCurveGDelay = curve(2);
    zCurveMag = curve(3);
    gCurveMag = curve(4);
    gCurvePhase = curve(5);
    cCurve = curve(6);
  }
  ~StandIn() override {
    // The curve slots of the base point at curves this object owns.
    hCurveMag = hCurvePhase = hCurveGDelay = zCurveMag = gCurveMag = gCurvePhase = cCurve = nullptr;
  }
  TCurve* curve(int k) { return ownCurves[k].get(); }

  // ---- radiation ----
  std::array<cplx, MAX_POINTS> response{};
  std::function<cplx(double phiX, double phiY, double f)> law = [](double, double, double) { return cplx(1.0); };
  struct OffAxisCall {
    double phiX, phiY;
    int index;
    int offAxisSwitch;
  };
  std::vector<OffAxisCall> offAxisCalls;
  int offAxisSwitch = 0;
  void setOffAxisSwitch(int s) override { offAxisSwitch = s; }
  void computeOffAxis(double phiX, double phiY, int index) override {
    offAxisCalls.push_back({phiX, phiY, index, offAxisSwitch});
    const double* f = settings()->freq;
    if (index >= 0) {
      response[index] = law(phiX, phiY, f[index]);
      return;
    }
    for (int g = 0; g < getNumPoints(); g += getPointStep()) response[g] = law(phiX, phiY, f[g]);
  }

  // ---- links ----
  TComponentBase* source = nullptr;
  TComponentBase* linkedComponent() const override { return source; }
  void registerIn(TComponentArray& store) override { standInRegisterIn(this, store); }
  TComponentBase* radiateForTotals(double phiX, double phiY, int index, int s) override {
    return standInRadiate(this, phiX, phiY, index, s);
  }
  TCurve* shownGroupDelay() const override { return standInGroupDelay(this); }
  std::vector<bool> resolves;  // the chain flag of each call
  void resolveLinks(bool chain) override { resolves.push_back(chain); }

  // ---- computation ----
  bool nonlinear = false;
  bool nonLinActive() const override { return nonlinear; }
  struct ComputeCall {
    double blend;
    bool laterPass;
  };
  std::vector<ComputeCall> computes;
  void compute(const cplx* jOmega) override { computes.push_back({nonlinearBlend, project->laterPass}); }
  std::vector<int> solutions;  // grid index of each solution taken
  void takeSolution(const cplx* solution, int index) override { solutions.push_back(index); }

  // ---- graphs ----
  std::array<std::vector<TCurve*>, 5> graphCurves;
  TCurve* graphCurve(TGraphCurve g, int k) const override {
    const auto& v = graphCurves[int(g)];
    return k >= 0 && k < int(v.size()) ? v[k] : nullptr;
  }

 private:
  std::array<std::unique_ptr<TCurve>, 7> ownCurves;
};

// A main window whose optimizer preset may ask for the phase target.
struct PhaseTargetForm : TMainFormBase {
  bool phaseTarget = false;
  bool phaseTargetEnabled() const override { return phaseTarget; }
};

// A project out of edit mode on a logarithmic grid, drawn from stand-ins.
class ComputedProject {
 public:
  explicit ComputedProject(int points = 100, double lo = 10, double hi = 40000) {
    mf.dFiltList = &pool;
    project = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = project.get();
    for (int code : {COMP_GND, COMP_WIRE, COMP_RESISTOR})
      kinds.push_back(std::make_unique<TScopedComponentKind>(code, makePart));
    TGenSettings& s = settings();
    s.currentRange->fStep = 0;
    s.currentRange->fLowW = lo;
    s.currentRange->fHighW = hi;
    s.currentRange->nPoint = points;
    s.buildFrequencyGrid();
    // The overlay shown by default would add its own off-axis computations.
    s.overlays[0]->show = false;
    project->editMode = false;
  }

  TGenSettings& settings() { return *project->settings; }
  TComponentArray& store() { return *project->components; }
  TGenFilter& p() { return *project; }

  template <class T>
  T* append(T* c) {
    store().append(c);
    store().rebuild();
    return c;
  }
  TestGenerator* generator(TPoint at, double value = 1) { return append(new TestGenerator(project.get(), at, value)); }
  TPart* resistor(TPoint a, TPoint b, double ohms) {
    auto* c = static_cast<TPart*>(createComponent(COMP_RESISTOR, project.get()));
    c->at[1] = a;
    c->at[2] = b;
    c->value = ohms;
    return append(c);
  }
  TPart* ground(TPoint a) {
    auto* c = static_cast<TPart*>(createComponent(COMP_GND, project.get()));
    c->at[1] = a;
    return append(c);
  }
  // A stand-in of kind `code` outside the circuit: it has no pins.
  StandIn* standIn(int code) {
    auto* c = new StandIn(code, project.get());
    c->nPins = 0;
    return append(c);
  }
  // A radiation component outside the circuit that stands in for `source` (none when null).
  StandIn* radiation(TComponentBase* source) {
    StandIn* c = standIn(COMP_RADIATION);
    c->source = source;
    return c;
  }
  // A stand-in of kind `code` that stamps as a resistor between a and b.
  StandIn* standIn(int code, TPoint a, TPoint b, double ohms) {
    auto* c = new StandIn(code, project.get());
    c->nPins = 2;
    c->at[1] = a;
    c->at[2] = b;
    c->pass = TStampPass::admittance;
    c->custom = [ohms](TPart& self, TAdmittanceMatrix& m, int, int) { m.addAdmittance(self, 1, 2, 1.0 / ohms); };
    return append(c);
  }
  int points() const { return getNumPoints(); }

  GlobalsGuard globals;
  PhaseTargetForm mf;
  TDPoZeFiltList pool{&mf};
  ScriptedMessageBoxes boxes;
  std::unique_ptr<TGenFilter> project;
  std::vector<std::unique_ptr<TScopedComponentKind>> kinds;
};

}  // namespace trevum::testing
