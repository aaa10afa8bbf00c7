#pragma once
// Groups for the group wizard: parts with their group-individual names in
// the active setting of a group of the project, either loose (found by name
// only) or drawn on the schematic with the box-system circuits around a
// Thiele/Small driver, assembled as the program assembles them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <source_location>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "model/group.h"
#include "tests/common/placedcircuit.h"

namespace trevum::testing {

// A golden table of tests/data/, found from the calling test's source (a
// header's own path may be relative to the build).
inline std::string dataFile(const char* name, std::source_location at = std::source_location::current()) {
  const std::string here = at.file_name();
  return here.substr(0, here.rfind("/dialogs_core/")) + "/data/" + name;
}

struct WizardCircuit : PlacedCircuit {
  // A group of the project with one empty setting.
  TComponentGroup* addGroup(int wizardType) {
    auto* g = dynamic_cast<TComponentGroup*>(createComponent(COMP_GROUP, tp.p.get()));
    if (!g) {
      ADD_FAILURE() << "no group kind";
      return nullptr;
    }
    auto* s = new TComponentLList(g);
    g->appendSetting(s);
    g->activeSetting = s;
    g->index = 0;
    g->settingCount = 1;
    g->wizardType = static_cast<std::uint8_t>(wizardType);
    tp.add(g);
    group = g;
    return g;
  }
  // Moves a component of the top level into the group under a name (none:
  // the assembly names it).
  void intoGroup(TComponentBase* c, const char* name = nullptr) {
    bool confirmed = true;
    tp.p->removeComponent(c, false, confirmed);
    c->inGroup = true;
    if (name) c->gname = name;
    group->activeSetting->append(c);
    tp.store().rebuild();
  }
  // A resistor, inductor or capacitor of the group, not drawn.
  TPassiveComponent* loosePart(int code, const char* name, double val) {
    TPassiveComponent* c = tp.make<TPassiveComponent>(code).release();
    if (!c) return nullptr;
    c->current().val = val;
    tp.add(c);
    intoGroup(c, name);
    return c;
  }
  double value(const char* name) const {
    auto* c = dynamic_cast<TPassiveComponent*>(group->findPassive(name));
    if (!c) ADD_FAILURE() << "no part " << name;
    return c ? c->current().val : 0.0;
  }

  TComponentGroup* group = nullptr;
};

// The driver fed by a generator; its acoustic pins 3 ("f"), 5 ("r") and,
// when asked, 6 ("q") carry vertical wires at x 56, 58 and 60 from which
// the box-side parts hang in rows to the right, 8 units a part; pin 4 (and
// pin 6 unless asked) is grounded.
struct BoxSystemCircuit : WizardCircuit {
  TTSDriverComponent* d = nullptr;
  int row = 40;

  explicit BoxSystemCircuit(bool pin6Node = false) {
    d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER).release();
    d->pt[0] = {40, 20};
    place(d, {{"in", {33, 14}}, {"0", {33, 18}}, {"f", {46, 15}}, {"0", {46, 19}}, {"r", {46, 21}},
              {pin6Node ? "q" : "0", {46, 25}}});
    generator("in", {20, 14});
    wire("in", {20, 14}, {33, 14});
    ground({33, 18});
    wire("0", {46, 19}, {52, 19});
    ground({52, 19});
    wire("f", {46, 15}, {56, 15});
    wire("f", {56, 15}, {56, 200});
    wire("r", {46, 21}, {58, 21});
    wire("r", {58, 21}, {58, 202});
    if (pin6Node) {
      wire("q", {46, 25}, {60, 25});
      wire("q", {60, 25}, {60, 204});
    } else {
      ground({46, 25});
    }
  }

  // Parts from the wire of `nodes[0]` (or from `from`), part k between
  // nodes[k] and nodes[k + 1]; a last node "0" stands on a ground symbol.
  // Each node's point is kept so a branch can start there.
  std::vector<TComponentBase*> chain(std::initializer_list<const char*> nodeList, std::initializer_list<int> codes) {
    std::vector<const char*> nodes(nodeList);
    const std::string first = nodes[0];
    TPoint at{first == "f" ? 56 : first == "r" ? 58 : 60, row};
    if (first != "f" && first != "r" && first != "q") {
      // A branch: down from where the node was drawn.
      const TPoint from = points.at(first);
      at = {from.x, row};
      wire(nodes[0], from, at);
    }
    std::vector<TComponentBase*> parts;
    std::size_t k = 0;
    for (int code : codes) {
      TComponentBase* c = tp.make<TComponentBase>(code).release();
      if (!c) return parts;
      c->rot = 0;
      c->pt[0] = {at.x + 4, at.y};
      const TPoint next{at.x + 8, at.y};
      place(c, {{nodes[k], at}, {nodes[k + 1], next}});
      parts.push_back(c);
      at = next;
      points[nodes[k + 1]] = at;
      ++k;
    }
    if (std::string(nodes.back()) == "0") ground(at);
    row += 8;
    return parts;
  }

  // The driver's values the alignments read.
  void driver(double qts, double vas, double fs, int nUnits = 1) {
    TTSSpeaker& u = *d->current;
    const double qms = 8;
    u.param(TTSSpeaker::QMS).val = qms;
    u.param(TTSSpeaker::QES).val = 1 / (1 / qts - 1 / qms);
    u.param(TTSSpeaker::QTS).val = qts;
    u.param(TTSSpeaker::VAS).val = vas;
    u.param(TTSSpeaker::FS).val = fs;
    d->nUnits = nUnits;
  }

  std::map<std::string, TPoint> points;
};

}  // namespace trevum::testing
