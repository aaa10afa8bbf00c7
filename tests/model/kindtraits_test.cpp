// A kind's registered traits decide, for a stand-in of any code, which store
// lists it joins, how often it is computed, whether it takes the solution,
// how the netlist check counts it, and whether the solver's fast path
// enters its admittance without calling its stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/netlist.h"
#include "platform/canvas.h"
#include "tests/common/computationfixture.h"

namespace trevum::testing {
namespace {

constexpr int CODE = COMP_XTA_XO;

// A two-pin stand-in of 8 Ω that may offer its admittance to the fast path
// and counts the stamps the solver asks of it.
class TraitsStandIn : public StandIn {
 public:
  TraitsStandIn(int code, TGenFilter* p) : StandIn(code, p) {
    nPins = 2;
    pass = TStampPass::admittance;
    custom = [this](TPart& self, TAdmittanceMatrix& m, int, int) {
      ++stamps;
      m.addAdmittance(self, 1, 2, 1.0 / 8);
    };
    admittance.fill(1.0 / 8);
  }
  bool offersFastPath = false;
  int stamps = 0;
  std::array<cplx, MAX_POINTS> admittance{};
  const cplx* plainAdmittance() const override { return offersFastPath ? admittance.data() : nullptr; }
};

TComponentBase* makeTraitsStandIn(int code, TGenFilter* p) { return new TraitsStandIn(code, p); }

std::vector<int> listsOf(TComponentArray& s, const TComponentBase* c) {
  std::vector<int> r;
  for (int i = 2; i < 16; ++i)
    if (s.list(i).indexOf(c) >= 0) r.push_back(i);
  return r;
}

int warningsOf(TCompNode& head) {
  TRecordingCanvas cv;
  head.draw(cv, COMPONENT_SCALE);
  int n = 0;
  for (auto& t : cv.callsOf(TRecordingCanvas::TextOut)) n += t.text == "Cannot connect directly to passive components";
  return n;
}

}  // namespace

TEST(KindTraits, DecideListsComputationSolutionNetlistAndFastPath) {
  struct Case {
    const char* what;
    unsigned lists;
    std::vector<int> expectedLists;
    int computeCount;
    bool takesSolution, passive, equationOutput, fastPath;
  } cases[] = {
      {"nothing", 0, {}, 0, false, false, false, false},
      {"rlc and sources, computed once", LIST_RLC | LIST_SOURCES, {2, 15}, 1, false, true, false, true},
      {"gains and baffles, computed twice", LIST_GAINS | LIST_BAFFLES, {8, 13}, 2, true, false, false, false},
      {"every list of kind", 0xfffcu, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1, true, false, true, true},
      {"driven output", LIST_DELAYS, {9}, 0, true, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TKindTraits traits;
    traits.lists = k.lists;
    traits.computeCount = k.computeCount;
    traits.takesSolution = k.takesSolution;
    traits.passive = k.passive;
    traits.equationOutput = k.equationOutput;
    // Measured drivers and blocks take the solution through their lists, once.
    const bool takes = k.takesSolution || (k.lists & (LIST_MEASURED_DRIVERS | LIST_BLOCKS));

    ComputedProject c(40);
    TScopedComponentKind kind(CODE, makeTraitsStandIn, traits);
    c.generator(N(1));
    auto* x = static_cast<TraitsStandIn*>(createComponent(CODE, &c.p()));
    ASSERT_NE(x, nullptr);
    x->at[1] = N(1);
    x->at[2] = G(1);
    x->offersFastPath = k.fastPath;
    c.append(x);
    c.ground(G(1));
    c.p().rebuildNetwork();

    EXPECT_EQ(listsOf(c.store(), x), k.expectedLists);

    c.p().computeComponents();
    EXPECT_EQ(int(x->computes.size()), k.computeCount);

    c.p().solveNetwork(0);
    ASSERT_FALSE(c.p().singular);
    EXPECT_EQ(int(x->solutions.size()), takes ? c.points() : 0);
    // The fast path enters the same admittance without asking the stamp.
    EXPECT_EQ(x->stamps, k.fastPath ? 0 : c.points());
    // Either way the generator sees 8 Ω.
    const TComponentBase* gen = c.store().generators[0];
    for (int g = 0; g < c.points(); ++g) EXPECT_NEAR(std::abs(gen->zValues[g]), 8.0, 1e-9) << g;
  }
}

TEST(KindTraits, NetlistCheckCountsPassiveAndDrivenByTraits) {
  // A stand-in's pin 2 shares a node with a resistor (passive) and another
  // stand-in's pin 1 shares one with a delay block's output (driven).
  struct Case {
    bool passive, equationOutput;
    int warnings;
  } cases[] = {{false, false, 0}, {true, false, 2}, {false, true, 2}, {true, true, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "passive " << k.passive << " driven " << k.equationOutput);
    TKindTraits traits;
    traits.passive = k.passive;
    traits.equationOutput = k.equationOutput;
    StandInCircuit c;
    TScopedComponentKind kind(CODE, makePart, traits);
    TScopedComponentKind delay(COMP_DELAY, makePart);
    c.add(CODE, {N(1), N(2)});
    c.resistor(N(2), N(3), 1);
    c.add(COMP_DELAY, {N(5), N(6)});
    c.add(CODE, {N(6), N(7)});
    c.build();
    EXPECT_EQ(warningsOf(c.head), k.warnings);
  }
}

TEST(KindTraits, EveryKindIsFoundByItsOwnName) {
  // The model's kinds and the stand-ins' (the other folders' own traits).
  std::vector<std::string> names;
  for (int code : componentCodes()) {
    const char* name = kindTraits(code).name;
    ASSERT_NE(name, nullptr) << code;
    EXPECT_EQ(kindCodeNamed(name), code) << name;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no two kinds share a name";
  for (const char* unknown : {"", "Inductor", "inductor ", "nothing"}) EXPECT_EQ(kindCodeNamed(unknown), 0) << unknown;
  EXPECT_EQ(kindCodeNamed(nullptr), 0);
  // A stand-in registered for a test answers to the name it carries.
  TKindTraits renamed = kindTraits(COMP_INDUCTOR);
  renamed.name = "coil";
  {
    TScopedComponentKind coil(COMP_INDUCTOR, makePart, renamed);
    EXPECT_EQ(kindCodeNamed("coil"), COMP_INDUCTOR);
    EXPECT_EQ(kindCodeNamed("inductor"), 0);
  }
  EXPECT_EQ(kindCodeNamed("inductor"), COMP_INDUCTOR);
}

}  // namespace trevum::testing
