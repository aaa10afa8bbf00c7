// The group wizard's electrical designs: Apply and reading back through the
// parts' names, the refusals, and the designed circuits solved by the
// project's own solver against their closed forms.
#include "dialogs/core/groupinfo.h"
#include "dialogs/core/groupwizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <regex>
#include <string>
#include <numbers>
#include <utility>
#include <vector>

#include "dialogs/core/butterworthladder.h"
#include "model/grammar.h"
#include "model/genfilter.h"
#include "platform/msgbox.h"
#include "tests/dialogs_core/boxsystemfixture.h"
#include "tests/dialogs_core/wizardfixture.h"

namespace trevum::testing {
namespace {

using cplx = std::complex<double>;
constexpr double PI = std::numbers::pi;

void expectRel(double got, double want, double tol, const std::string& what) {
  EXPECT_NEAR(got, want, tol * std::abs(want)) << what;
}

struct Named {
  int code;
  const char* name;
};
const std::vector<Named> PARTS_OF[7] = {
    {},
    {{COMP_RESISTOR, "R1"}, {COMP_RESISTOR, "R2"}, {COMP_CAPACITOR, "C1"}, {COMP_CAPACITOR, "C2"}},
    {{COMP_RESISTOR, "R1"}, {COMP_RESISTOR, "R2"}, {COMP_CAPACITOR, "C1"}, {COMP_CAPACITOR, "C2"}},
    {{COMP_RESISTOR, "R1"}, {COMP_RESISTOR, "R2"}, {COMP_RESISTOR, "R3"},
     {COMP_CAPACITOR, "C1"}, {COMP_CAPACITOR, "C2"}, {COMP_CAPACITOR, "C3"}},
    {{COMP_INDUCTOR, "L"}, {COMP_CAPACITOR, "C"}},
    {{COMP_RESISTOR, "R"}, {COMP_INDUCTOR, "L"}, {COMP_CAPACITOR, "C"}},
    {{COMP_RESISTOR, "R"}, {COMP_INDUCTOR, "L"}, {COMP_CAPACITOR, "C"}},
};

// A group of the type holding its named parts, each of value 1.
void fill(WizardCircuit& c, int type) {
  c.addGroup(type);
  for (const Named& p : PARTS_OF[type]) c.loosePart(p.code, p.name, 1.0);
}

void design(TGroupWizard& w, int type, const std::vector<double>& values) {
  ASSERT_EQ(w.parameterCount(type), int(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) w.parameter(type, int(i))->val = values[i];
}

// Apply, then a fresh wizard reads the same design back from the parts.
TEST(GroupWizard, ApplyThenReadGivesTheDesignBack) {
  struct Case {
    int type;
    std::vector<double> design;
    int rows;
  };
  const Case cases[] = {
      {1, {1234, 0.9, 4700}, 3},
      {2, {250, 0.6, 2.2e-7}, 3},
      {3, {1000, 0.8, 2000, 1.2, 4.7e-8}, 5},
      {3, {3000, 2.0, 700, 0.5, 1e-6}, 5},
      {4, {500, 6}, 2},
      {5, {80, 2, 4}, 3},
      {6, {3000, 5, 20}, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    WizardCircuit c;
    fill(c, k.type);
    TGroupWizard w(c.group);
    design(w, k.type, k.design);
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(w.apply());
    TGroupWizard back(c.group);
    back.readFromGroup();
    EXPECT_EQ(back.rowCount, k.rows);
    for (std::size_t i = 0; i < k.design.size(); ++i)
      expectRel(back.parameter(k.type, int(i))->val, k.design[i], 1e-9, back.parameter(k.type, int(i))->name);
    EXPECT_TRUE(boxes.calls().empty());
  }
}

// The group window's lines come from here, without a window: the design's
// figures after Apply; a part missing reads 1.0, with its box only when asked.
TEST(GroupWizard, InfoLinesOfADesignWithoutAWindow) {
  WizardCircuit c;
  fill(c, 1);
  TGroupWizard w(c.group);
  design(w, 1, {1234, 0.9, 4700});
  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(w.apply());
  EXPECT_EQ(groupInfoLines(*c.group, true), (std::vector<std::string>{"fo = 1234.00Hz", "Q = 0.900"}));

  WizardCircuit partial;
  partial.addGroup(2);
  for (const char* n : {"R1", "R2", "C1"}) partial.loosePart(n[0] == 'R' ? COMP_RESISTOR : COMP_CAPACITOR, n, 1);
  const std::vector<std::string> expected = {cformat("fo = %2.2fHz", 1 / (2 * PI)), "Q = 0.500"};
  EXPECT_EQ(groupInfoLines(*partial.group, false), expected);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(groupInfoLines(*partial.group, true), expected);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Cannot find component C2");
  for (int type : {0, 4, 5, 6, 7, 12, 13}) {
    partial.group->wizardType = static_cast<std::uint8_t>(type);
    EXPECT_TRUE(groupInfoLines(*partial.group, false).empty()) << type;
  }
}

// Part values that give no filter (a negative resistor, a capacitor of 0)
// are said in words, never as "nan" or a negative frequency.
TEST(GroupWizard, InfoLinesThatCannotBeReckonedSaySoInWords) {
  const std::string none = " cannot be reckoned from these part values";
  struct Case {
    int type;
    std::vector<std::pair<const char*, double>> parts;
    std::vector<std::string> lines;
  } cases[] = {
      {1, {{"R1", -5000}, {"R2", 1000}, {"C1", 1e-6}, {"C2", 1e-6}}, {"fo" + none, "Q" + none}},
      {2, {{"R1", 1000}, {"R2", 1000}, {"C1", 0}, {"C2", 1e-6}}, {"fo" + none, "Q = 0.000"}},
      {3,
       {{"R1", -1000}, {"R2", 1000}, {"R3", 1000}, {"C1", 1e-6}, {"C2", 1e-6}, {"C3", 1e-6}},
       {"fo" + none, "Qo = 1.000", "fp = 159.15Hz", "Qp = 0.333"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    WizardCircuit w;
    w.addGroup(c.type);
    for (const auto& [name, value] : c.parts)
      w.loosePart(name[0] == 'R' ? COMP_RESISTOR : COMP_CAPACITOR, name, value);
    EXPECT_EQ(groupInfoLines(*w.group, false), c.lines);
  }
}

TEST(GroupWizard, SallenKeyValuesAsDesigned) {
  WizardCircuit c;
  fill(c, 1);
  const double c2 = 10e-9;
  c.loosePart(COMP_RESISTOR, "unused", 1);  // other parts do not disturb
  for (const char* n : {"R1", "R2"}) c.group->setPassiveValue(n, 10e3);
  c.group->setPassiveValue("C1", 2 * c2);
  c.group->setPassiveValue("C2", c2);
  TGroupWizard w(c.group);
  w.readFromGroup();
  EXPECT_NEAR(w.parameter(1, 1)->val, std::sqrt(2.0) / 2, 1e-12);
  EXPECT_NEAR(w.parameter(1, 2)->val, 10e3, 1e-9);
  EXPECT_NEAR(w.parameter(1, 0)->val, 1 / (2 * PI * 10e3 * c2 * std::sqrt(2.0)), 1e-6);

  // The defaults: fc 1000 Hz, Q 0.707 (not 1/√2), Rref 10 kOhm.
  TGroupWizard fresh(c.group);
  ASSERT_TRUE(fresh.apply());
  expectRel(c.value("C2"), 1 / (2 * PI * 1000 * 10000 * 1.414), 1e-10, "C2");
  expectRel(c.value("C1") / c.value("C2"), 1.999396, 1e-12, "C1/C2");
  EXPECT_EQ(c.value("R1"), 10000);
  EXPECT_EQ(c.value("R2"), 10000);
}

TEST(GroupWizard, AllpassAndResonances) {
  {
    WizardCircuit c;
    fill(c, 4);
    TGroupWizard w(c.group);  // Td 1000 µs, Znom 8
    ASSERT_TRUE(w.apply());
    const double l = c.value("L"), cap = c.value("C");
    EXPECT_NEAR(std::sqrt(l / cap), 8, 1e-9);
    EXPECT_NEAR(1 / (2 * PI * std::sqrt(l * cap)), 250, 1e-7);
  }
  // Series resonance: |Z| = Rmin at fo and Rmin·√2 at the half-power
  // frequencies; parallel resonance: Rmax and Rmax/√2.
  for (int type : {5, 6}) {
    SCOPED_TRACE(type);
    WizardCircuit c;
    fill(c, type);
    TGroupWizard w(c.group);
    const double fo = 440, q = 3.3, r = 12;
    design(w, type, {fo, q, r});
    ASSERT_TRUE(w.apply());
    const double l = c.value("L"), cap = c.value("C");
    EXPECT_EQ(c.value("R"), r);
    auto z = [&](double f) {
      const cplx s(0, 2 * PI * f);
      const cplx zl = s * l, zc = 1.0 / (s * cap);
      return std::abs(type == 5 ? r + zl + zc : 1.0 / (1 / r + 1.0 / zl + 1.0 / zc));
    };
    const double edge = std::sqrt(1 + 1 / (4 * q * q)), half = 1 / (2 * q);
    EXPECT_NEAR(z(fo), r, 1e-9 * r);
    for (double f : {fo * (edge + half), fo * (edge - half)})
      EXPECT_NEAR(z(f), type == 5 ? r * std::sqrt(2.0) : r / std::sqrt(2.0), 1e-8 * r) << f;
  }
}

TEST(GroupWizard, BadValuesSetNothing) {
  const std::vector<double> designs[] = {
      {1000, 0.707, 1000, 0.707, 1e-6},  // D = N = 0
      {2000, 0.9, 1000, 0.3, 1e-6},      // k < 0
  };
  for (const auto& d : designs) {
    WizardCircuit c;
    fill(c, 3);
    c.group->setPassiveValue("R2", 33);
    TGroupWizard w(c.group);
    design(w, 3, d);
    c.tp.p->modified = false;
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(w.apply());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Bad values");
    EXPECT_EQ(boxes.calls()[0].text, "Set other values for any of Fo,Qo,Fp,Qp and try again");
    EXPECT_EQ(c.value("R1"), 1.0);
    EXPECT_EQ(c.value("R2"), 33);
    EXPECT_EQ(c.value("C3"), 1.0);
    EXPECT_FALSE(c.tp.p->modified);
  }
}

TEST(GroupWizard, MissingPartsWarnAndTheOthersAreStillSet) {
  WizardCircuit c;
  c.addGroup(5);
  c.loosePart(COMP_RESISTOR, "R", 2);
  c.loosePart(COMP_CAPACITOR, "C", 2);
  ScriptedMessageBoxes boxes;
  TGroupWizard w(c.group);
  w.readFromGroup();  // L reads as 1.0
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Cannot find component L");
  EXPECT_EQ(boxes.calls()[0].caption, "Error");
  EXPECT_NEAR(w.parameter(5, 0)->val, 1 / (2 * PI * std::sqrt(2.0)), 1e-9);
  EXPECT_NEAR(w.parameter(5, 2)->val, 2, 0);

  design(w, 5, {100, 1, 8});
  boxes.clear();
  ASSERT_TRUE(w.apply());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Cannot find component L");
  EXPECT_EQ(c.value("R"), 8);
  // C from the L the wizard calculated.
  expectRel(c.value("C"), 1 / (2 * PI * 100 * 8), 1e-10, "C");
}

// A capacitor of value 0 makes fo and Q infinite: they keep their values.
TEST(GroupWizard, ReadingThatIsNotANumberKeepsTheParameter) {
  WizardCircuit c;
  fill(c, 5);
  c.group->setPassiveValue("C", 0);
  c.group->setPassiveValue("R", 5);
  TGroupWizard w(c.group);
  w.readFromGroup();
  EXPECT_EQ(w.parameter(5, 0)->val, 1000);
  EXPECT_EQ(w.parameter(5, 1)->val, 0.707);
  EXPECT_EQ(w.parameter(5, 2)->val, 5);
}

// ---- unity-gain Sallen-Key sections built from the applied values ----

// R or C by the section's kind at each place of the drawing: in the
// low-pass the resistors are in series and C1 feeds back, in the high-pass
// the capacitors are in series and R1 feeds back. Answers (f, out/in) per
// grid point.
std::vector<std::pair<double, cplx>> sallenKey(bool lowPass, const WizardCircuit& values) {
  PlacedCircuit c;
  c.grid(20, 20000, 60);
  const double r1 = values.value("R1"), r2 = values.value("R2"), c1 = values.value("C1"), c2 = values.value("C2");
  auto part = [&](bool resistor, double r, double cap, const char* a, TPoint pa, const char* b, TPoint pb) {
    resistor ? c.R(r, a, pa, b, pb) : c.C(cap, a, pa, b, pb);
  };
  c.generator("in", {0, 10});
  part(lowPass, r1, c1, "in", {0, 10}, "a", {8, 10});
  part(lowPass, r2, c2, "a", {8, 10}, "p", {16, 10});
  part(!lowPass, r2, c2, "p", {16, 10}, "0", {16, 18});
  c.ground({16, 18});
  c.wire("p", {16, 10}, {20, 10});
  c.opamp({24, 12}, "p", "out", "out");
  c.wire("out", {20, 14}, {20, 20});
  c.wire("out", {20, 20}, {28, 20});
  c.wire("out", {28, 12}, {28, 20});
  c.wire("a", {8, 10}, {8, 2});
  part(!lowPass, r1, c1, "a", {8, 2}, "out", {16, 2});
  c.wire("out", {16, 2}, {32, 2});
  c.wire("out", {32, 2}, {32, 12});
  c.wire("out", {28, 12}, {32, 12});
  c.R(1000, "out", {32, 12}, "0", {32, 20});
  c.ground({32, 20});
  c.build();
  EXPECT_TRUE(c.solveGrid());
  std::vector<std::pair<double, cplx>> h;
  for (int i = 0; i < getNumPoints(); ++i) h.emplace_back(c.settings().freq[i], c.v("out", i) / c.v("in", i));
  return h;
}

TEST(GroupWizard, SecondOrderSectionsSolveToTheirClosedForms) {
  const double fc = 1800, q = 1.3;
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    WizardCircuit values;
    fill(values, type);
    TGroupWizard w(values.group);
    design(w, type, {fc, q, type == 1 ? 22e3 : 3.3e-8});
    ASSERT_TRUE(w.apply());
    const auto h = sallenKey(type == 1, values);
    ASSERT_EQ(h.size(), 60u);
    for (const auto& [f, got] : h) {
      const cplx s(0, f / fc);
      const cplx d = 1.0 + s / q + s * s;
      const cplx want = type == 1 ? 1.0 / d : s * s / d;
      EXPECT_LT(std::abs(got - want), 1e-6 * std::abs(want)) << f;
    }
  }
}

// ---- the passive ladder ----

TEST(GroupWizard, LadderParametersFollowThePartsPresent) {
  struct Case {
    std::vector<const char*> parts;
    int nLP, nHP;
    std::vector<const char*> names;
  };
  const Case cases[] = {
      {{"L1", "C2"}, 2, 0, {"LP fc", "Znom"}},
      {{"L1", "L3"}, 2, 0, {"LP fc", "Znom"}},
      {{"C1", "L2", "C3"}, 0, 3, {"HP fc", "Znom"}},
      {{"L1", "C2", "L3", "C4", "C1"}, 4, 1, {"HP fc", "LP fc", "Znom"}},
      {{}, 0, 0, {"LP fc", "Znom"}},
  };
  for (const Case& k : cases) {
    WizardCircuit c;
    c.addGroup(13);
    // Values that no reading would make the defaults of.
    for (const char* n : k.parts) c.loosePart(n[0] == 'L' ? COMP_INDUCTOR : COMP_CAPACITOR, n, 0.5);
    c.loosePart(COMP_CAPACITOR, "C 2", 0.5);  // not a ladder name
    TGroupWizard w(c.group);
    w.readFromGroup();
    EXPECT_EQ(w.nLowpassParts, k.nLP);
    EXPECT_EQ(w.nHighpassParts, k.nHP);
    EXPECT_EQ(w.rowCount, int(k.names.size()));
    ASSERT_EQ(w.parameterCount(13), int(k.names.size()));
    for (std::size_t i = 0; i < k.names.size(); ++i) {
      const TComp* p = w.parameter(13, int(i));
      EXPECT_EQ(p->name, k.names[i]);
      EXPECT_EQ(p->val, p->name == "HP fc" ? 500 : p->name == "LP fc" ? 5000 : 8);
    }
  }
}

TEST(GroupWizard, LadderValuesAndMissingNames) {
  {
    WizardCircuit c;
    c.addGroup(13);
    c.loosePart(COMP_INDUCTOR, "L1", 1);
    c.loosePart(COMP_CAPACITOR, "C2", 1);
    TGroupWizard w(c.group);
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(w.apply());
    EXPECT_TRUE(boxes.calls().empty());
    expectRel(c.value("L1"), 1.414 * 8 / (6.28318530718 * 5000), 1e-12, "L1");
    expectRel(c.value("C2"), 0.707 / (8 * 6.28318530718 * 5000), 1e-12, "C2");
  }
  {
    // Names are counted, not orders: L1 and L3 make an order-2 ladder whose
    // C2 is missing.
    WizardCircuit c;
    c.addGroup(13);
    c.loosePart(COMP_INDUCTOR, "L1", 1);
    c.loosePart(COMP_INDUCTOR, "L3", 1);
    TGroupWizard w(c.group);
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(w.apply());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, "Cannot find component C2");
    expectRel(c.value("L1"), 1.414 * 8 / (6.28318530718 * 5000), 1e-12, "L1");
    EXPECT_EQ(c.value("L3"), 1);
  }
}

// |out/in| in dB of the ladder drawn from the group's values into 8 ohm.
std::vector<std::pair<double, double>> ladderResponse(const WizardCircuit& values, int order, bool lowPass) {
  PlacedCircuit c;
  c.grid(20, 20000, 80);
  c.generator("in", {0, 10});
  const char* nodes[] = {"in", "n1", "n2", "n3"};
  int x = 0, node = 0;
  for (int pos = 1; pos <= order; ++pos) {
    const char* name = ladderPartName(pos, lowPass);
    const double v = values.value(name);
    const bool series = pos % 2 == 1;
    const bool inductor = name[0] == 'L';
    if (series) {
      const TPoint a{x, 10}, b{x + 8, 10};
      inductor ? c.L(v, nodes[node], a, nodes[node + 1], b) : c.C(v, nodes[node], a, nodes[node + 1], b);
      x += 8;
      ++node;
    } else {
      const TPoint a{x, 10}, b{x, 18};
      inductor ? c.L(v, nodes[node], a, "0", b) : c.C(v, nodes[node], a, "0", b);
      c.ground(b);
    }
  }
  c.wire(nodes[node], {x, 10}, {x + 8, 10});
  c.R(8, nodes[node], {x + 8, 10}, "0", {x + 8, 18});
  c.ground({x + 8, 18});
  c.build();
  EXPECT_TRUE(c.solveGrid());
  std::vector<std::pair<double, double>> db;
  for (int i = 0; i < getNumPoints(); ++i)
    db.emplace_back(c.settings().freq[i], 20 * std::log10(std::abs(c.v(nodes[node], i) / c.v("in", i))));
  return db;
}

// The ladders of order 1 to 4 are Butterworth filters into their load; the
// three-digit element values stay within 0.005 dB of the exact ones.
TEST(GroupWizard, LaddersSolveToButterworthMagnitudes) {
  for (bool lowPass : {true, false}) {
    for (int order = 1; order <= 4; ++order) {
      SCOPED_TRACE(std::string(lowPass ? "low-pass " : "high-pass ") + std::to_string(order));
      WizardCircuit values;
      values.addGroup(13);
      for (int pos = 1; pos <= order; ++pos) {
        const char* n = ladderPartName(pos, lowPass);
        values.loosePart(n[0] == 'L' ? COMP_INDUCTOR : COMP_CAPACITOR, n, 1);
      }
      TGroupWizard w(values.group);
      ASSERT_EQ(w.parameterCount(13), 2);
      w.parameter(13, 0)->val = lowPass ? 2500 : 400;
      ASSERT_TRUE(w.apply());
      const double fc = w.parameter(13, 0)->val;
      const auto db = ladderResponse(values, order, lowPass);
      ASSERT_EQ(db.size(), 80u);
      for (const auto& [f, level] : db) {
        const double x = lowPass ? f / fc : fc / f;
        EXPECT_NEAR(level, -10 * std::log10(1 + std::pow(x, 2 * order)), 0.01) << f;
      }
    }
  }
}

// ---- Apply's end ----

// A series resonance drawn in the schematic: Apply re-solves the project,
// so its input impedance at fo is the designed Rmin.
TEST(GroupWizard, ApplySolvesTheProject) {
  WizardCircuit c;
  c.grid(20, 20000, 100);
  c.generator("in", {0, 10});
  TPassiveComponent* r = c.R(100, "in", {0, 10}, "a", {8, 10});
  TPassiveComponent* l = c.L(1e-3, "a", {8, 10}, "b", {16, 10});
  TPassiveComponent* cap = c.C(1e-6, "b", {16, 10}, "0", {16, 18});
  c.ground({16, 18});
  c.addGroup(5);
  c.intoGroup(r, "R");
  c.intoGroup(l, "L");
  c.intoGroup(cap, "C");
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  c.tp.p->computeTotals();
  const int k = 40;
  const double fo = c.settings().freq[k];
  EXPECT_GT(std::abs(c.tp.p->zTotal[k]), 50);

  TGroupWizard w(c.group);
  design(w, 5, {fo, 2, 6});
  c.tp.p->modified = false;
  ASSERT_TRUE(w.apply());
  EXPECT_NEAR(std::abs(c.tp.p->zTotal[k]), 6, 1e-6);
  EXPECT_TRUE(c.tp.p->modified);
  // Applying again changes nothing.
  const double lValue = c.value("L");
  ASSERT_TRUE(w.apply());
  EXPECT_EQ(c.value("L"), lValue);
}

TEST(GroupWizard, ChangingTheTypeStoresItAndReads) {
  WizardCircuit c;
  fill(c, 4);
  c.group->setPassiveValue("L", 1e-3);
  c.group->setPassiveValue("C", 1e-5);
  TGroupWizard w(c.group);
  EXPECT_EQ(w.rowCount, 0);  // nothing read yet
  w.changeType(6);
  EXPECT_EQ(c.group->wizardType, 6);
  ScriptedMessageBoxes boxes;
  w.changeType(4);
  EXPECT_EQ(w.rowCount, 2);
  EXPECT_NEAR(w.parameter(4, 1)->val, std::sqrt(1e-3 / 1e-5), 1e-9);
  w.changeType(7);  // a box system keeps the rows and takes its first alignment
  EXPECT_EQ(w.rowCount, 2);
  EXPECT_EQ(w.aIndex, 2);
  EXPECT_TRUE(boxes.calls().empty());
}

// ---- part values that are no numbers a design can use ----

std::string written(TGenFilter& p) {
  auto w = TextFile::memoryWriter();
  p.save(*w);
  return w->contents();
}

bool holdsNonNumber(const std::string& text) {
  static const std::regex nonNumber("(^|[^a-z])-?(nan|inf)([^a-z]|$)", std::regex::icase);
  return std::regex_search(text, nonNumber);
}

const double NOT_USABLE[] = {0, 1e-300, 1e300, std::numeric_limits<double>::quiet_NaN()};

// Apply either refuses with one "Bad values" box and the project exactly as
// it was, or writes numbers only. Answers whether it refused.
bool refusedWholeOrWroteNumbers(TGroupWizard& w, TGenFilter& p) {
  p.modified = false;
  const std::string before = written(p);
  ScriptedMessageBoxes boxes;
  const bool applied = w.apply();
  const std::string after = written(p);
  if (applied) {
    EXPECT_FALSE(holdsNonNumber(after)) << after;
    for (const auto& call : boxes.calls()) EXPECT_NE(call.caption, "Bad values");
    return false;
  }
  EXPECT_EQ(boxes.calls().size(), 1u);
  for (const auto& call : boxes.calls()) EXPECT_EQ(call.caption, "Bad values");
  EXPECT_EQ(after, before);
  EXPECT_FALSE(p.modified);
  return true;
}

// Each part of the electrical types in turn at each value, read into the
// design as a loaded project would be, then applied.
TEST(GroupWizardValues, ElectricalTypesRefuseWholeOrWriteNumbers) {
  for (int type = 1; type <= 6; ++type) {
    for (const Named& part : PARTS_OF[type]) {
      for (double bad : NOT_USABLE) {
        SCOPED_TRACE(std::to_string(type) + " " + part.name + "=" + std::to_string(bad));
        WizardCircuit c;
        fill(c, type);
        c.group->setPassiveValue(part.name, bad);
        TGroupWizard w(c.group);
        w.readFromGroup();
        refusedWholeOrWroteNumbers(w, *c.tp.p);
      }
    }
  }
  // A capacitor of 0 reads as a Q of 0: the low-pass' capacitors would be
  // infinite and not a number.
  WizardCircuit c;
  fill(c, 1);
  c.group->setPassiveValue("C1", 0);
  TGroupWizard w(c.group);
  w.readFromGroup();
  ScriptedMessageBoxes boxes;
  EXPECT_FALSE(w.apply());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Set other values for any of fc,Q,Rref and try again");
  EXPECT_EQ(boxes.calls()[0].flags & 0xf0, unsigned(MB_ICONWARNING));
}

// The ladder designs from its parameters: a cutoff or load of 0 or not a
// number is refused, extreme ones that still give finite parts are set.
TEST(GroupWizardValues, LadderRefusesWholeOrWritesNumbers) {
  for (int row = 0; row < 3; ++row) {
    for (double bad : NOT_USABLE) {
      SCOPED_TRACE(std::to_string(row) + "=" + std::to_string(bad));
      WizardCircuit c;
      c.addGroup(13);
      for (const char* n : {"L1", "C2", "C1", "L2"}) c.loosePart(n[0] == 'L' ? COMP_INDUCTOR : COMP_CAPACITOR, n, 1);
      TGroupWizard w(c.group);
      w.readFromGroup();
      w.parameter(13, row)->val = bad;
      const bool refused = refusedWholeOrWroteNumbers(w, *c.tp.p);
      EXPECT_TRUE(refused || !(bad == 0 || std::isnan(bad)));
    }
  }
}

// The box systems with a driver value at each value, and with ports of
// radius and area 0, which no doubling makes any larger: the design ends,
// refused.
TEST(GroupWizardValues, BoxSystemsRefuseWholeOrWriteNumbers) {
  enum Which { QTS, VAS, FS, PORT_RADIUS };
  for (int type = 7; type <= 11; ++type) {
    for (Which which : {QTS, VAS, FS, PORT_RADIUS}) {
      for (double bad : NOT_USABLE) {
        if (which == PORT_RADIUS && (type == 7 || type == 9 || bad != 0)) continue;
        SCOPED_TRACE(std::to_string(type) + " " + std::to_string(which) + "=" + std::to_string(bad));
        BoxSystem s(type);
        s.driver(which == QTS ? bad : 0.35, which == VAS ? bad : 0.05, which == FS ? bad : 30);
        if (which == PORT_RADIUS)
          for (const char* name : {"Port", "Front port", "Rear port"})
            if (TPortComponent* port = s.port(name)) port->data.radius.val = port->data.area.val = 0;
        TGroupWizard w(s.group);
        w.aIndex = type == 10 ? 2 : w.aIndex;  // a band-pass the driver's Qts fits
        const bool refused = refusedWholeOrWroteNumbers(w, *s.tp.p);
        EXPECT_TRUE(refused || !(bad == 0 || std::isnan(bad)));
      }
    }
  }
}

}  // namespace
}  // namespace trevum::testing
