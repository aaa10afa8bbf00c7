#pragma once
// A project whose circuit is drawn on the schematic grid with the real
// kinds: parts placed so that their pins meet at grid points, wires, ground
// symbols. Every pin is tagged with the node it is meant to join; build()
// runs the project's rebuild and checks that the netlist agrees, so a
// circuit's drawing mistake fails loudly instead of comparing the wrong
// network. solveGrid() computes and solves every grid point and keeps the
// node voltages by name and the generator's load impedance.
#include <gtest/gtest.h>

#include <complex>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "model/active.h"
#include "model/globals.h"
#include "model/netlist.h"
#include "model/passive.h"
#include "model/solver.h"
#include "model/trafo.h"

namespace trevum::testing {

// A main window whose optimizer window a test may show; it counts the
// refreshes a window asks of it and receives posts when given a target.
struct CircuitForm : TMainFormBase {
  bool optimizer = false;
  bool optimizerVisible() const override { return optimizer; }
  int graphUpdates = 0;
  int schematicUpdates = 0;
  QObject* target = nullptr;
  void updateGraphs() override { ++graphUpdates; }
  void updateSchematic() override { ++schematicUpdates; }
  QObject* handle() override { return target; }
};

class PlacedCircuit {
 public:
  using cplx = std::complex<double>;

  PlacedCircuit() = default;
  PlacedCircuit(const PlacedCircuit&) = delete;
  PlacedCircuit& operator=(const PlacedCircuit&) = delete;

  TGenSettings& settings() { return tp.settings(); }

  // A logarithmic grid of n points from lo to hi; vIn of the range set.
  void grid(double lo, double hi, int n, double vIn = 1) {
    TGenSettings::RangeSettings& r = *settings().currentRange;
    r.fStep = 0;
    r.fLowW = lo;
    r.fHighW = hi;
    r.nPoint = n;
    r.vIn = vIn;
    settings().buildFrequencyGrid();
    setPointStep(1);
  }

  // ---- drawing ----
  // A two-pin part from a to b, 8 grid units apart, left to right or top
  // to bottom; pin 1 at a.
  TPassiveComponent* part(int code, double val, const char* na, TPoint a, const char* nb, TPoint b) {
    auto* c = tp.make<TPassiveComponent>(code).release();
    if (!c) return nullptr;
    c->current().val = val;
    if (a.y == b.y && b.x - a.x == 8) {
      c->rot = 0;
      c->pt[0] = {a.x + 4, a.y};
    } else if (a.x == b.x && b.y - a.y == 8) {
      c->rot = 1;
      c->pt[0] = {a.x, a.y + 4};
    } else {
      ADD_FAILURE() << "a part spans 8 grid units along one axis";
    }
    place(c, {{na, a}, {nb, b}});
    return c;
  }
  TPassiveComponent* R(double ohms, const char* na, TPoint a, const char* nb, TPoint b) {
    return part(COMP_RESISTOR, ohms, na, a, nb, b);
  }
  TPassiveComponent* L(double henry, const char* na, TPoint a, const char* nb, TPoint b, double ri = 0) {
    TPassiveComponent* c = part(COMP_INDUCTOR, henry, na, a, nb, b);
    if (c) c->current().ri = ri;
    return c;
  }
  TPassiveComponent* C(double farad, const char* na, TPoint a, const char* nb, TPoint b, double esr = 0) {
    TPassiveComponent* c = part(COMP_CAPACITOR, farad, na, a, nb, b);
    if (c) c->current().esr = esr;
    return c;
  }
  TPassiveComponent* sw(bool closed, const char* na, TPoint a, const char* nb, TPoint b) {
    TPassiveComponent* c = part(COMP_SWITCH, 1, na, a, nb, b);
    if (c) c->current().swmode = closed ? 1 : 0;
    return c;
  }
  // A straight wire from a to b; it joins every pin that lies on it.
  void wire(const char* n, TPoint a, TPoint b) {
    auto* c = tp.make<TPassiveComponent>(COMP_WIRE).release();
    if (!c) return;
    c->pt[0] = a;
    c->pt[1] = {0, 0};
    if (a.y == b.y) {
      c->rot = 0;
      c->pt[2] = {b.x - a.x, 0};
    } else {
      c->rot = 1;
      c->pt[2] = {b.y - a.y, 0};
    }
    place(c, {{n, a}, {n, b}});
  }
  // Ground and generator stand on their pin; their lead runs 4 units down.
  void ground(TPoint p) {
    TComponentBase* c = createComponent(COMP_GND, tp.p.get());
    c->pt[0] = {p.x, p.y + 4};
    place(c, {{"0", p}});
  }
  TGeneratorComponent* generator(const char* n, TPoint p, double val = 1) {
    auto* c = tp.make<TGeneratorComponent>(COMP_GENERATOR).release();
    if (!c) return nullptr;
    c->val = val;
    c->pt[0] = {p.x, p.y + 4};
    place(c, {{n, p}});
    gen = c;
    return c;
  }
  // Op-amp at origin o: + at o + (-4, -2), - at o + (-4, 2), output at o + (4, 0).
  TOPComponent* opamp(TPoint o, const char* plus, const char* minus, const char* out) {
    auto* c = tp.make<TOPComponent>(COMP_OPAMP).release();
    if (!c) return nullptr;
    c->pt[0] = o;
    place(c, {{plus, {o.x - 4, o.y - 2}}, {minus, {o.x - 4, o.y + 2}}, {out, {o.x + 4, o.y}}});
    return c;
  }
  // A non-inverting stage with its op-amp at (20, 12): + at (16, 10), - on
  // node "m" with rf from "m" to "out" and rg from "m" to ground below it,
  // and `load` from the output at (32, 12) to ground.
  TOPComponent* nonInvertingStage(const char* plus, double rf, double rg, double load) {
    TOPComponent* op = opamp({20, 12}, plus, "m", "out");
    wire("m", {16, 14}, {16, 30});
    R(rf, "m", {16, 30}, "out", {24, 30});
    R(rg, "m", {16, 30}, "0", {16, 38});
    ground({16, 38});
    wire("out", {24, 12}, {24, 30});
    wire("out", {24, 12}, {32, 12});
    R(load, "out", {32, 12}, "0", {32, 20});
    ground({32, 20});
    return op;
  }
  // Transformer at origin o: pins 1, 2 at o + (-4, -4), o + (-4, 4); pins 3, 4 at o + (4, -4), o + (4, 4).
  TTrafoComponent* trafo(TPoint o, double n1, double n2, const char* p1, const char* p2, const char* p3,
                         const char* p4) {
    auto* c = tp.make<TTrafoComponent>(COMP_TRAFO).release();
    if (!c) return nullptr;
    c->records[0].N1 = n1;
    c->records[0].N2 = n2;
    c->pt[0] = o;
    place(c, {{p1, {o.x - 4, o.y - 4}}, {p2, {o.x - 4, o.y + 4}}, {p3, {o.x + 4, o.y - 4}}, {p4, {o.x + 4, o.y + 4}}});
    return c;
  }
  // Three windings at origin o: pins 1 to 4 at o + (-6, -5), (-6, -1),
  // (-6, 1), (-6, 5); pins 5, 6 at o + (6, -5), (6, 5).
  TTrafo3Component* trafo3(TPoint o, double n1, double n2, double n3, std::vector<const char*> names) {
    auto* c = tp.make<TTrafo3Component>(COMP_TRAFO3).release();
    if (!c || names.size() != 6) return nullptr;
    c->records[0].N1 = n1;
    c->records[0].N2 = n2;
    c->records[0].N3 = n3;
    c->pt[0] = o;
    place(c, {{names[0], {o.x - 6, o.y - 5}},
              {names[1], {o.x - 6, o.y - 1}},
              {names[2], {o.x - 6, o.y + 1}},
              {names[3], {o.x - 6, o.y + 5}},
              {names[4], {o.x + 6, o.y - 5}},
              {names[5], {o.x + 6, o.y + 5}}});
    return c;
  }

  // Netlist and solver as after any change of the drawing; every tagged pin
  // must lie on its node, distinct names on distinct nodes, "0" on ground.
  void build() {
    tp.p->rebuildNetwork();
    ASSERT_NE(tp.p->matrices, nullptr);
    std::map<int, std::string> byNode;
    for (const Tag& t : tags_) {
      const int v = t.comp->nodes[t.pin];
      auto [it, fresh] = nodeOf_.emplace(t.name, v);
      ASSERT_EQ(it->second, v) << t.name << ": pin " << t.pin << " of type " << int(t.comp->type);
      if (t.name == "0") {
        ASSERT_EQ(v, 0) << "pin " << t.pin << " of type " << int(t.comp->type);
        continue;
      }
      ASSERT_NE(v, 0) << t.name;
      auto [jt, fresh2] = byNode.emplace(v, t.name);
      ASSERT_EQ(jt->second, t.name) << "node " << v << " joins " << t.name << " and " << jt->second;
    }
  }

  // The project's own computation (its components, then the solve of every
  // grid point handed to the components), and the node voltages point by
  // point, since the result vector holds only the last point. False when
  // the network could not be solved.
  bool solveGrid() {
    TGenFilter& p = *tp.p;
    p.editMode = false;
    p.computeComponents();
    p.solveNetwork(0);
    bool ok = !p.singular;
    volts_.clear();
    for (int i = 0; i < getNumPoints(); ++i) {
      if (p.matrices->solve(i, 0)) ok = false;
      const cplx* s = p.matrices->result.data();
      for (const auto& [name, v] : nodeOf_) volts_[name].push_back(s[v]);
    }
    return ok;
  }

  // The voltage of a tagged node at grid index i after solveGrid.
  cplx v(const std::string& name, int i) const {
    auto it = volts_.find(name);
    if (it == volts_.end() || i < 0 || i >= int(it->second.size())) {
      ADD_FAILURE() << "no node " << name;
      return 0.0;
    }
    return it->second[std::size_t(i)];
  }
  // What the generator's takeSolution kept: the impedance its output sees.
  cplx zin(int i) const { return gen && gen->zValues ? gen->zValues[i] : cplx(0.0); }
  int node(const std::string& name) const {
    auto it = nodeOf_.find(name);
    return it == nodeOf_.end() ? -1 : it->second;
  }
  const std::vector<cplx>& result() const { return tp.p->matrices->result; }
  TComponentArray& store() { return tp.store(); }

  TestProject<CircuitForm> tp;
  TGeneratorComponent* gen = nullptr;

  struct Pin {
    const char* name;
    TPoint at;
  };
  // Lays the part out, checks its pins stand where they are meant to and
  // adds it to the project (kinds of other folders are placed with it).
  void place(TComponentBase* c, std::initializer_list<Pin> pins) {
    c->layout();
    int k = 1;
    for (const Pin& p : pins) {
      EXPECT_EQ(c->pointPos(k), p.at) << "pin " << k << " of type " << int(c->type);
      tag(c, k, p.name);
      ++k;
    }
    tp.add(c);
  }
  // Tags pin k of a part the project already holds (one placed by other code).
  void tag(TComponentBase* c, int k, const char* name) { tags_.push_back({c, k, name}); }

 private:
  struct Tag {
    TComponentBase* comp;
    int pin;
    std::string name;
  };
  GlobalsGuard globals_;
  std::vector<Tag> tags_;
  std::map<std::string, int> nodeOf_;
  std::map<std::string, std::vector<cplx>> volts_;
};

}  // namespace trevum::testing
