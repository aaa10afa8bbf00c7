#pragma once
// Stand-in kinds for netlist and solver tests, made through the factory for
// the duration of one test: pins that sit at given grid points and meet
// exactly where their points coincide, a two-pin admittance, a generator with
// its current unknown, ground, wire, connector and note, and kinds whose
// stamp a test writes itself (transformer, op-amp).
#include <complex>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/netlist.h"
#include "model/pool.h"
#include "model/solver.h"
#include "platform/msgbox.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

class TPart : public TComponentBase {
 public:
  TPart(int code, TGenFilter* p) : TComponentBase(code, pinsFor(code), COMPONENT_SCALE, p) {
    switch (code) {
      case COMP_RESISTOR:
      case COMP_CAPACITOR:
        pass = TStampPass::admittance;
        break;
      case COMP_GENERATOR:
        pass = TStampPass::source;
        extras = 1;
        break;
      default:
        break;
    }
  }

  static int pinsFor(int code) {
    switch (code) {
      case COMP_GND:
      case COMP_CONNECTOR:
      case COMP_GENERATOR:
      case COMP_USER_NOTE:
        return 1;
      case COMP_OPAMP:
        return 3;
      case COMP_TRAFO3:
        return 6;
      case COMP_GROUP:
        return 0;
      default:
        return 2;
    }
  }

  // ---- geometry: pins at absolute grid points, leads no longer than the point ----
  TPoint at[MAX_PINS + 1]{};
  TPoint pointPos(int i) const override { return i >= 1 && i <= MAX_PINS ? at[i] : pt[0]; }
  void layout() override {
    for (int i = 1; i <= std::min(nPins, MAX_PINS); ++i) {
      leads[i][0] = leads[i][1] = at[i];
      leadCount[i] = 2;
    }
  }

  // ---- solver ----
  TStampPass pass = TStampPass::none;
  int extras = 0;
  double value = 1;  // ohms, farads or volts by kind
  int unknownIndex = -1;
  std::function<void(TPart&, TAdmittanceMatrix&, int, int)> custom;

  TStampPass stampPass() const override { return pass; }
  int extraUnknowns() const override { return extras; }
  void setUnknownIndex(int index) override { unknownIndex = index; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override {
    if (custom) return custom(*this, m, index, row);
    if (type == COMP_RESISTOR) m.addAdmittance(*this, 1, 2, 1.0 / value);
    if (type == COMP_CAPACITOR) m.addAdmittance(*this, 1, 2, settings()->jOmega[index] * value);
    if (type == COMP_GENERATOR) {
      const int r1 = m.rowOf(*this, 1);
      m.add(row, r1, 1.0);
      m.add(r1, row, 1.0);
      m.setRhs(row, value);
    }
  }
};

inline TComponentBase* makePart(int code, TGenFilter* p) { return new TPart(code, p); }

// Grid points for nodes and for ground symbols.
inline TPoint N(int k) { return {10 * k, 10}; }
inline TPoint G(int k) { return {10 * k, 500}; }

class StandInCircuit {
 public:
  StandInCircuit() {
    mf.dFiltList = &pool;
    project = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = project.get();
    for (int code : {COMP_USER_NOTE, COMP_GND, COMP_CONNECTOR, COMP_WIRE, COMP_RESISTOR, COMP_CAPACITOR, COMP_TRAFO3,
                     COMP_GENERATOR, COMP_OPAMP, COMP_GS})
      kinds.push_back(std::make_unique<TScopedComponentKind>(code, makePart));
  }

  TComponentArray& store() { return *project->components; }

  TPart* add(int code, std::initializer_list<TPoint> pins, double value = 1) {
    auto* c = static_cast<TPart*>(createComponent(code, project.get()));
    int i = 1;
    for (TPoint p : pins) c->at[i++] = p;
    c->value = value;
    store().append(c);
    return c;
  }
  TPart* resistor(TPoint a, TPoint b, double ohms) { return add(COMP_RESISTOR, {a, b}, ohms); }
  TPart* generator(TPoint a, double volts = 1) { return add(COMP_GENERATOR, {a}, volts); }
  TPart* ground(TPoint a) { return add(COMP_GND, {a}); }

  void build() {
    store().rebuild();
    head.buildNetlist(store());
    solver = std::make_unique<TAdmittanceMatrices>(&head, &store());
  }
  bool solve(int index = 0, int node = 0) { return solver->solve(index, node); }
  std::complex<double> v(const TComponentBase* c, int pin) const { return solver->result[c->nodes[pin]]; }
  std::complex<double> unknown(const TPart* c, int k = 0) const { return solver->result[c->unknownIndex + k]; }

  // A logarithmic grid of n points from lo to hi.
  void setGrid(double lo, double hi, int n) {
    setLogGrid(*project->settings, lo, hi, n);
  }

  TMainFormBase mf;
  TDPoZeFiltList pool{&mf};
  ScriptedMessageBoxes boxes;
  std::unique_ptr<TGenFilter> project;
  std::vector<std::unique_ptr<TScopedComponentKind>> kinds;
  TCompNode head;
  std::unique_ptr<TAdmittanceMatrices> solver;
};

}  // namespace trevum::testing
