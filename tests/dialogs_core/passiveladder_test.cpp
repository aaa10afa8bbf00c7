// The passive filter wizard's drawing: every part's kind, name, number,
// value and place for the typical designs with the netlist they make, the
// grouping, the placed ladders solved by the project's solver against the
// Butterworth magnitudes and the band-passes against a nodal solution
// (tests/data/passive_ladder_reference.py), the store's limit and the
// empty design.
#include "dialogs/core/passiveladder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/core/butterworthladder.h"
#include "dialogs/core/groupwizard.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "model/kindtraits.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/dialogs_core/wizardfixture.h"

namespace trevum::testing {
namespace {

// The insert cell: every case's first part has pin 1 here, tagged "in".
constexpr TPoint CELL{30, 40};

// One expected part: pins 1 and 2 with the nodes they join (a ground has pin 1 only).
struct Part {
  // A COMP_ kind constant, compared with the made part's type.
  int code;
  // Empty for grounds and wires, which the ladder leaves unnamed.
  const char* gname;
  TPoint origin;
  // Checked only for parts with a second pin.
  int rot;
  TPoint pin1;
  // A node tag: pins with the same tag must share a node in the built netlist, and "0" is ground.
  const char* node1;
  TPoint pin2 = {};
  const char* node2 = nullptr;
};

// One design: its high-pass and low-pass orders, whether it is grouped, the parts in the order
// placePassiveLadder returns them, and the group's nickname and origin (null and zero when
// ungrouped).
struct Case {
  const char* what;
  int nHP, nLP;
  bool group;
  std::vector<Part> parts;
  const char* nickName;
  TPoint groupOrigin;
};

// Built once and returned by reference. In "2 + 2" the high-pass's shunt C2 and L2 stand at x 56
// and 60, a wire joins their lower pins at y 54, and one ground sits between them at x 58.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"HP 2",
       2,
       0,
       true,
       {{COMP_CAPACITOR, "C1", {37, 40}, 0, {30, 40}, "in", {50, 40}, "out"},
        {COMP_INDUCTOR, "L2", {44, 48}, 1, {44, 40}, "out", {44, 54}, "0"},
        {COMP_GND, "", {44, 58}, 0, {44, 54}, "0"}},
       "Passive highpass filter",
       {41, 50}},
      {"LP 3",
       0,
       3,
       true,
       {{COMP_INDUCTOR, "L1", {37, 40}, 0, {30, 40}, "in", {44, 40}, "a"},
        {COMP_CAPACITOR, "C2", {44, 48}, 1, {44, 40}, "a", {44, 54}, "0"},
        {COMP_GND, "", {44, 58}, 0, {44, 54}, "0"},
        {COMP_INDUCTOR, "L3", {51, 40}, 0, {44, 40}, "a", {64, 40}, "out"}},
       "Passive lowpass filter",
       {48, 50}},
      {"2 + 2",
       2,
       2,
       false,
       {{COMP_INDUCTOR, "L1", {37, 40}, 0, {30, 40}, "in", {44, 40}, "a"},
        {COMP_CAPACITOR, "C1", {51, 40}, 0, {44, 40}, "a", {64, 40}, "out"},
        {COMP_CAPACITOR, "C2", {56, 48}, 1, {56, 40}, "out", {56, 54}, "0"},
        {COMP_INDUCTOR, "L2", {60, 48}, 1, {60, 40}, "out", {60, 54}, "0"},
        {COMP_GND, "", {58, 58}, 0, {58, 54}, "0"},
        {COMP_WIRE, "", {58, 54}, 0, {56, 54}, "0", {60, 54}, "0"}},
       nullptr,
       {}},
  };
  return all;
}

// The four-plus-four ladder, drawn alone and grouped.
std::vector<Part> fourPlusFour() {
  return {{COMP_INDUCTOR, "L1", {37, 40}, 0, {30, 40}, "in", {44, 40}, "a"},
          {COMP_CAPACITOR, "C1", {51, 40}, 0, {44, 40}, "a", {58, 40}, "b"},
          {COMP_CAPACITOR, "C2", {56, 48}, 1, {56, 40}, "b", {56, 54}, "0"},
          {COMP_INDUCTOR, "L2", {60, 48}, 1, {60, 40}, "b", {60, 54}, "0"},
          {COMP_GND, "", {58, 58}, 0, {58, 54}, "0"},
          {COMP_WIRE, "", {58, 54}, 0, {56, 54}, "0", {60, 54}, "0"},
          {COMP_INDUCTOR, "L3", {65, 40}, 0, {58, 40}, "b", {72, 40}, "c"},
          {COMP_CAPACITOR, "C3", {79, 40}, 0, {72, 40}, "c", {92, 40}, "out"},
          {COMP_CAPACITOR, "C4", {84, 48}, 1, {84, 40}, "out", {84, 54}, "0"},
          {COMP_INDUCTOR, "L4", {88, 48}, 1, {88, 40}, "out", {88, 54}, "0"},
          {COMP_GND, "", {86, 58}, 0, {86, 54}, "0"},
          {COMP_WIRE, "", {86, 54}, 0, {84, 54}, "0", {88, 54}, "0"}};
}

// The 4 + 4 design is added twice from one part list, so grouping must leave every part's place,
// name and node the same, and only the group fields differ.
std::vector<Case> allCases() {
  std::vector<Case> v = cases();
  v.push_back({"4 + 4", 4, 4, false, fourPlusFour(), nullptr, {}});
  v.push_back({"4 + 4 grouped", 4, 4, true, fourPlusFour(), "Passive bandpass filter", {62, 50}});
  return v;
}

// Walks only the project's top-level chain: a grouped part is absent from it and its group is
// present.
bool inTopChain(TGenFilter& p, const TComponentBase* c) {
  for (TComponentBase* it = p.components->head; it; it = it->next)
    if (it == c) return true;
  return false;
}

// Each design is placed once in an empty project and once after an inductor numbered 7 and a
// capacitor numbered 3, to show that numbering continues per kind.
TEST(PassiveLadder, PlacesNamesNumbersAndGroupsTheParts) {
  for (const Case& k : allCases()) {
    for (bool others : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (others ? " after other parts" : " in an empty project"));
      PlacedCircuit c;
      // Numbers go on from the highest of each kind, wherever it stands.
      int lastL = 0, lastC = 0;
      // These parts sit at (100, 100), clear of the ladder, and their tags join the netlist built
      // at the end.
      if (others) {
        c.L(1e-3, "x", {100, 100}, "y", {108, 100})->num = 7;
        c.C(1e-6, "x", {100, 100}, "0", {100, 108})->num = 3;
        c.ground({100, 108});
        lastL = 7;
        lastC = 3;
      }
      TPassiveLadder d;
      d.nHP = k.nHP;
      d.nLP = k.nLP;
      d.group = k.group;
      ScriptedMessageBoxes boxes;
      const TPassiveLadderResult r = placePassiveLadder(c.tp.p.get(), CELL, d);
      // Success shows no message box.
      EXPECT_TRUE(boxes.calls().empty());
      ASSERT_EQ(r.outcome, TPassiveLadderResult::placed);
      ASSERT_EQ(r.parts.size(), k.parts.size());
      EXPECT_TRUE(c.tp.p->modified);

      for (std::size_t i = 0; i < k.parts.size(); ++i) {
        const Part& e = k.parts[i];
        TComponentBase* got = r.parts[i];
        SCOPED_TRACE("part " + std::to_string(i));
        ASSERT_EQ(got->type, e.code);
        EXPECT_EQ(got->gname, e.gname);
        EXPECT_EQ(got->pt[0], e.origin);
        if (e.node2) {  // a ground stands as made
          EXPECT_EQ(got->rot, e.rot);
        }
        EXPECT_EQ(got->pointPos(1), e.pin1);
        // Records the node this pin must reach; build() at the end of the loop checks every tag
        // against the netlist.
        c.tag(got, 1, e.node1);
        if (e.node2) {
          EXPECT_EQ(got->pointPos(2), e.pin2);
          c.tag(got, 2, e.node2);
        }
        if (e.code == COMP_INDUCTOR || e.code == COMP_CAPACITOR) {
          // A part belongs to the low-pass when its name is the low-pass name for its position. In
          // "2 + 2", L1 and C2 are low-pass parts, C1 and L2 high-pass ones.
          const bool lowPass = std::string(e.gname) == ladderPartName(e.gname[1] - '0', true);
          // The digit after the letter is the part's position within its own section.
          const int pos = e.gname[1] - '0';
          // Numbers run on per kind in the order the parts are returned, after the highest already
          // present: 8, 9 for inductors after L7.
          EXPECT_EQ(got->num, e.code == COMP_INDUCTOR ? ++lastL : ++lastC);
          // The expected value uses 5000 Hz for the low-pass, 500 Hz for the high-pass and an 8
          // ohm load, which the test takes to be the design's starting values, since only the
          // orders and grouping are set here.
          const double want = ladderElement(lowPass ? k.nLP : k.nHP, pos, lowPass ? 5000 : 500, 8, lowPass);
          EXPECT_DOUBLE_EQ(dynamic_cast<TPassiveComponent*>(got)->current().val, want);
        }
        EXPECT_EQ(got->inGroup, k.group);
        // Grouped parts leave the top-level chain; ungrouped ones stay in it.
        EXPECT_EQ(inTopChain(*c.tp.p, got), !k.group);
      }

      if (!k.group) {
        EXPECT_EQ(r.group, nullptr);
        // Ungrouped, the parts themselves are what gets selected.
        EXPECT_EQ(r.selection, r.parts);
      } else {
        ASSERT_NE(r.group, nullptr);
        const TComponentGroup& g = *r.group;
        // Grouped, only the group is selected.
        EXPECT_EQ(r.selection, std::vector<TComponentBase*>{r.group});
        EXPECT_TRUE(inTopChain(*c.tp.p, r.group));
        // 13 is the type the group wizard reads back in GroupReadsBackForTheGroupWizard.
        EXPECT_EQ(g.wizardType, 13);
        ASSERT_NE(g.activeSetting, nullptr);
        // A new group has exactly one setting, and it is the active one.
        EXPECT_EQ(g.activeSetting, g.firstSetting);
        EXPECT_EQ(g.activeSetting->next, nullptr);
        EXPECT_EQ(g.activeSetting->nickName, k.nickName);
        std::vector<TComponentBase*> members;
        for (TComponentBase* m = g.activeSetting->members; m; m = m->next) members.push_back(m);
        // The member chain keeps the order in which the parts were returned.
        EXPECT_EQ(members, r.parts);
        EXPECT_EQ(g.pt[0], k.groupOrigin);
        // The texts go down from a new group's (0, -4) and (0, -5) to below
        // the grounds, not sideways: the nickname ends on the line the
        // description starts from.
        EXPECT_EQ(g.pt[ANCHOR_INDEX], (TPoint{0, 14}));
        EXPECT_EQ(g.pt[ANCHOR_INDEX + 1], (TPoint{0, 14}));
      }

      // The drawing's netlist: the tags above, each node apart from the others.
      c.build();
    }
  }
}

// The placed section between a generator at the insert cell and an 8 ohm
// load at its output pin: |out / in| at every grid point.
struct Section : PlacedCircuit {
  // The placement result, kept for the tests to inspect.
  TPassiveLadderResult r;

  // Builds the grid, places the design, then adds the generator and load before building and
  // solving. The load needs the output pin, which exists only once the parts are placed.
  Section(const TPassiveLadder& d, int points) {
    // 20 Hz to 20 kHz in `points` points.
    grid(20, 20000, points);
    r = placePassiveLadder(tp.p.get(), CELL, d);
    generator("in", CELL);
    // The output is the last series element's right pin.
    TComponentBase* last = nullptr;
    // Shunt parts stand at rot 1, so the last rot-0 part is the final series element: L3 in "LP
    // 3", with pin 2 at (64, 40).
    for (TComponentBase* p : r.parts)
      if (p->traits().netRole == TNetRole::part && p->rot == 0) last = p;
    // A design made of shunt parts only would have no output pin to load.
    if (!last) {
      ADD_FAILURE() << "no series element";
      return;
    }
    const TPoint out = last->pointPos(2);
    // The 8 ohm load runs from the output straight down 8 units to a ground.
    R(8, "out", out, "0", {out.x, out.y + 8});
    ground({out.x, out.y + 8});
    build();
    EXPECT_TRUE(solveGrid());
  }
  // The complex transfer ratio at grid point i.
  std::complex<double> h(int i) const { return v("out", i) / v("in", i); }
};

// For orders 1 to 4 of each kind alone, |H|^2 must equal 1 / (1 + x^(2n)) within 0.01 dB at every
// point.
TEST(PassiveLadder, SectionsSolveToButterworthMagnitudes) {
  for (bool lowPass : {true, false}) {
    for (int order = 1; order <= 4; ++order) {
      SCOPED_TRACE(std::string(lowPass ? "low-pass " : "high-pass ") + std::to_string(order));
      TPassiveLadder d;
      (lowPass ? d.nLP : d.nHP) = order;
      Section s(d, 80);
      const double fc = lowPass ? d.fcLP : d.fcHP;
      for (int i = 0; i < getNumPoints(); ++i) {
        const double f = s.settings().freq[i];
        // x is f/fc for a low-pass and fc/f for a high-pass. A second-order high-pass at f = fc/2
        // gives x = 2 and expects -10 log10(17), about -12.3 dB.
        const double x = lowPass ? f / fc : fc / f;
        EXPECT_NEAR(20 * std::log10(std::abs(s.h(i))), -10 * std::log10(1 + std::pow(x, 2 * order)), 0.01) << f;
      }
    }
  }
}

// The reference file holds a header, then for each order a "case n" line followed by one "f re im"
// row per grid point.
TEST(PassiveLadder, BandPassesMatchTheNodalSolution) {
  std::ifstream in(dataFile("passive_ladder_reference.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);  // the header
  for (int order : {2, 4}) {
    SCOPED_TRACE("band-pass " + std::to_string(order));
    std::getline(in, line);
    ASSERT_EQ(line, "case " + std::to_string(order));
    TPassiveLadder d;
    d.nHP = d.nLP = order;
    Section s(d, 60);
    for (int i = 0; i < getNumPoints(); ++i) {
      ASSERT_TRUE(std::getline(in, line));
      std::istringstream row(line);
      double f = 0, re = 0, im = 0;
      row >> f >> re >> im;
      // The grid frequencies must match the reference's before the ratios are compared, or the
      // rows would be compared at the wrong points.
      ASSERT_NEAR(s.settings().freq[i], f, 1e-9 * f);
      // Compares the complex ratio, phase included, to within 1e-6.
      EXPECT_NEAR(std::abs(s.h(i) - std::complex<double>(re, im)), 0, 1e-6) << f;
    }
  }
}

// A project filled to `count` components.
void fill(PlacedCircuit& c, int count) {
  // Appends resistors straight into the store, bypassing placement, to reach an exact count.
  TComponentArray& store = c.store();
  for (int i = 0; i < count; ++i) {
    TComponentBase* w = createComponent(COMP_RESISTOR, c.tp.p.get());
    ASSERT_NE(w, nullptr);
    // 200 to a row, with rows 10 apart: i = 205 lands at (15, 20).
    w->pt[0] = {10 + i % 200, 10 + 10 * (i / 200)};
    store.append(w);
  }
  // Rebuilt after the appends so the store's counts include them.
  store.rebuild();
}

// The saved project text, compared before and after a refused placement to show that nothing
// changed.
std::string written(TGenFilter& p) {
  auto w = TextFile::memoryWriter();
  p.save(*w);
  return w->contents();
}

// The 2 + 2 design adds six parts and, grouped, a group: it fits a project
// with exactly that much room and is refused whole with one less.
TEST(PassiveLadder, AllOrNothingUnderTheStoreLimit) {
  struct Limit {
    int present;
    bool group;
    bool fits;
  };
  // "2 + 2" needs 6 parts, or 7 grouped. MAX - 6 fits exactly ungrouped but not grouped, MAX - 7
  // fits grouped, and MAX - 3 has too little room.
  for (const Limit& k : {Limit{MAX_COMPONENTS - 6, false, true}, Limit{MAX_COMPONENTS - 6, true, false},
                         Limit{MAX_COMPONENTS - 7, true, true}, Limit{MAX_COMPONENTS - 3, false, false}}) {
    SCOPED_TRACE(std::to_string(k.present) + (k.group ? " grouped" : ""));
    PlacedCircuit c;
    fill(c, k.present);
    TPassiveLadder d;
    d.nHP = d.nLP = 2;
    d.group = k.group;
    ASSERT_EQ(passiveLadderComponentCount(d), k.group ? 7 : 6);
    // Cleared so a refusal can be seen to leave the flag unset.
    c.tp.p->modified = false;
    const std::string before = written(*c.tp.p);
    ScriptedMessageBoxes boxes;
    const TPassiveLadderResult r = placePassiveLadder(c.tp.p.get(), CELL, d);
    if (k.fits) {
      EXPECT_EQ(r.outcome, TPassiveLadderResult::placed);
      EXPECT_TRUE(boxes.calls().empty());
      // A fitting design fills the store to the limit exactly.
      EXPECT_EQ(c.store().all.count, MAX_COMPONENTS);
      continue;
    }
    EXPECT_EQ(r.outcome, TPassiveLadderResult::refused);
    EXPECT_TRUE(r.parts.empty());
    EXPECT_TRUE(r.selection.empty());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, "Max number of components reached");
    EXPECT_EQ(boxes.calls()[0].caption, "Create component");
    EXPECT_FALSE(c.tp.p->modified);
    // Nothing is added at all, not even the parts that had room.
    EXPECT_EQ(c.store().all.count, k.present);
    EXPECT_EQ(written(*c.tp.p), before);
  }
}

// A part the factory refuses after others were made (here a kind that is
// not registered) takes the others back with it: one box, nothing added.
TEST(PassiveLadder, RefusedPartTakesTheDesignBack) {
  PlacedCircuit c;
  c.tp.p->modified = false;
  const std::string before = written(*c.tp.p);
  // Registers an empty kind for capacitors and keeps the old one. L1 comes first in "2 + 2", so
  // the factory fails on C1 after a part exists.
  const TComponentKind capacitor = registerComponentKind(COMP_CAPACITOR, TComponentKind{});
  TPassiveLadder d;
  d.nHP = d.nLP = 2;
  ScriptedMessageBoxes boxes;
  const TPassiveLadderResult r = placePassiveLadder(c.tp.p.get(), CELL, d);
  // Restored before any check, so later tests can make capacitors again.
  registerComponentKind(COMP_CAPACITOR, capacitor);
  EXPECT_EQ(r.outcome, TPassiveLadderResult::refused);
  EXPECT_TRUE(r.parts.empty());
  EXPECT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(c.tp.p->components->head, nullptr);
  // The inductor made before the failure is taken back out of the store.
  EXPECT_EQ(c.store().createdSinceRebuild, 0);
  EXPECT_EQ(written(*c.tp.p), before);
}

// A cutoff or load that gives a part no finite positive value: the
// "Bad values" box, nothing made.
TEST(PassiveLadder, ValuesThatAreNotNumbersAreRefused) {
  struct Case {
    double fcHP, fcLP, z;
  };
  // In turn: a zero high-pass cutoff, a NaN low-pass cutoff, a zero load, a tiny cutoff with a
  // tiny load, and a huge cutoff with an infinite load.
  for (const Case& k : {Case{0, 5000, 8}, Case{500, NAN, 8}, Case{500, 5000, 0}, Case{500, 1e-300, 1e-300},
                        Case{1e300, 5000, INFINITY}}) {
    SCOPED_TRACE(std::to_string(k.fcHP) + " " + std::to_string(k.fcLP) + " " + std::to_string(k.z));
    PlacedCircuit c;
    c.tp.p->modified = false;
    const std::string before = written(*c.tp.p);
    TPassiveLadder d;
    d.nHP = d.nLP = 2;
    d.fcHP = k.fcHP;
    d.fcLP = k.fcLP;
    d.z = k.z;
    ScriptedMessageBoxes boxes;
    const TPassiveLadderResult r = placePassiveLadder(c.tp.p.get(), CELL, d);
    EXPECT_EQ(r.outcome, TPassiveLadderResult::refused);
    EXPECT_TRUE(r.parts.empty());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Bad values");
    EXPECT_EQ(boxes.calls()[0].text, "Set other values for any of HP fc,LP fc,Nom. load and try again");
    EXPECT_EQ(c.tp.p->components->head, nullptr);
    EXPECT_FALSE(c.tp.p->modified);
    EXPECT_EQ(written(*c.tp.p), before);
  }
}

// A default design has both orders at zero, so it makes nothing. The outcome is empty rather than
// refused, with no box, grouped or not.
TEST(PassiveLadder, BothOrdersZeroMakeNothing) {
  for (bool group : {false, true}) {
    PlacedCircuit c;
    TPassiveLadder d;
    d.group = group;
    EXPECT_EQ(passiveLadderComponentCount(d), 0);
    ScriptedMessageBoxes boxes;
    const TPassiveLadderResult r = placePassiveLadder(c.tp.p.get(), CELL, d);
    EXPECT_EQ(r.outcome, TPassiveLadderResult::empty);
    EXPECT_TRUE(r.parts.empty());
    EXPECT_EQ(r.group, nullptr);
    EXPECT_TRUE(r.selection.empty());
    EXPECT_EQ(c.tp.p->components->head, nullptr);
    EXPECT_FALSE(c.tp.p->modified);
    EXPECT_TRUE(boxes.calls().empty());
  }
}

// A grouped one-section design, saved and read back, is a ladder the group
// wizard reads as one section with its parts named.
TEST(PassiveLadder, GroupReadsBackForTheGroupWizard) {
  // A single third-order section of each kind, grouped.
  for (bool lowPass : {true, false}) {
    SCOPED_TRACE(lowPass ? "low-pass" : "high-pass");
    PlacedCircuit c;
    TPassiveLadder d;
    (lowPass ? d.nLP : d.nHP) = 3;
    d.group = true;
    ASSERT_EQ(placePassiveLadder(c.tp.p.get(), CELL, d).outcome, TPassiveLadderResult::placed);

    // A round trip through the saved text: findBlock finds the project block and readBlock reads
    // it into a fresh project.
    auto r = TextFile::memoryReader(written(*c.tp.p));
    ASSERT_TRUE(TGenFilter::findBlock(*r));
    TGenFilter read(&c.tp.mf, false);
    read.readBlock(*r);
    TComponentGroup* g = nullptr;
    // Searches the read project's top-level chain for the group.
    for (TComponentBase* it = read.components->head; it; it = it->next)
      if (auto* found = dynamic_cast<TComponentGroup*>(it)) g = found;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->wizardType, 13);
    TGroupWizard w(g);
    // The wizard takes its part counts and rows from the group's members.
    w.readFromGroup();
    EXPECT_EQ(w.nLowpassParts, lowPass ? 3 : 0);
    EXPECT_EQ(w.nHighpassParts, lowPass ? 0 : 3);
    ASSERT_EQ(w.rowCount, 2);
    // The first parameter row names the cutoff of whichever section is present.
    EXPECT_EQ(w.parameter(13, 0)->name, lowPass ? "LP fc" : "HP fc");
  }
}

}  // namespace
}  // namespace trevum::testing
