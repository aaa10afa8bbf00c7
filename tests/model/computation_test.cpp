#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "tests/common/computationfixture.h"
#include "tests/common/placedcircuit.h"
#include "model/curve.h"
#include "platform/numtext.h"
#include "platform/textfile.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// Used to turn degrees into radians in the radiation laws of the off-axis tests.
constexpr double PI = 3.14159265359;
// A level of nothing: 1e-32 floored and 1e-32 added before the logarithm.
const double FLOOR_DB = 20 * std::log10(2e-32);
// Every unsolvable network ends in this text under the "Node analysis" caption; when parts are not
// finite, their list is appended after a blank line.
const char* const SINGULAR_TEXT = "Singular matrix, make sure that circuit schematic is OK";

// Generator on node 1, then 1 kΩ to node 2, 1 kΩ to node 3 and 2 kΩ to
// ground: V1 = 1, V2 = 0.75, V3 = 0.5 times vIn.
struct Divider : ComputedProject {
  // Kept so tests can read its node numbers and its computed impedance and current.
  TestGenerator* gen;
  Divider() {
    gen = generator(N(1));
    resistor(N(1), N(2), 1000);
    resistor(N(2), N(3), 1000);
    resistor(N(3), G(1), 2000);
    ground(G(1));
    // Rebuilding here gives the solver nodes 1 to 3, so tests can call solveNetwork directly
    // without computeAll.
    project->rebuildNetwork();
  }
};

// Visited grid points.
std::vector<int> gridPoints() {
  std::vector<int> g;
  // Walks the same indices the computation visits; the step is process-wide, so with 10 points and
  // a step of 3 this gives 0, 3, 6, 9.
  for (int i = 0; i < getNumPoints(); i += getPointStep()) g.push_back(i);
  return g;
}

}  // namespace

// Two 8 Ω loads in parallel make 4 Ω, so with vIn = 2 the generator drives 2 / 4 = 0.5 A and the
// probe on node 1 reads 2 V.
TEST(Computation, TwoEightOhmLoadsOnOneGeneratorGiveFourOhms) {
  ComputedProject c;
  auto* gen = c.generator(N(1));
  // Only parts with combineZ set are counted in the project's total impedance.
  gen->combineZ = true;
  c.resistor(N(1), G(1), 8);
  c.resistor(N(1), G(1), 8);
  c.ground(G(1));
  c.settings().currentRange->vIn = 2;
  auto& probe = *c.settings().voltageProbes[0];
  probe.n1 = 1;
  probe.show = true;
  c.p().rebuildNetwork();
  c.p().computeAll();

  // No message box at all, so the network was solved without a singular report.
  EXPECT_TRUE(c.boxes.calls().empty());
  EXPECT_TRUE(probe.valid);
  for (int g : gridPoints()) {
    SCOPED_TRACE(g);
    EXPECT_NEAR(gen->zMag[g], 4.0, 1e-9);
    EXPECT_NEAR(gen->iMag[g], 0.5, 1e-12);
    // The generator's 4 Ω in parallel with the 1 nS leak.
    EXPECT_NEAR(c.p().zMag[g], 4.0, 1e-7);
    EXPECT_NEAR(c.p().zPhase[g], 0.0, 1e-9);
    EXPECT_NEAR(probe.values[g], 2.0, 1e-12);
    EXPECT_NEAR(c.p().tfMag[g], 0.0, 1e-12);
  }
}

namespace {
// A generator across an 8-ohm resistor and a second one of `ohms`, of the
// real kind on the schematic grid; the second resistor.
TPassiveComponent* twoResistors(PlacedCircuit& c, double ohms) {
  c.grid(20, 20000, 50);
  c.generator("a", {0, 0});
  // The wire joins the generator to x = 16, which puts the top pins of both resistors (at 8 and at
  // 16) on node "a".
  c.wire("a", {0, 0}, {16, 0});
  c.R(8, "a", {8, 0}, "0", {8, 8});
  c.ground({8, 8});
  // The second resistor is returned so a caller can give it a bad value or a name afterwards.
  TPassiveComponent* second = c.R(ohms, "a", {16, 0}, "0", {16, 8});
  c.ground({16, 8});
  c.build();
  return second;
}
}  // namespace

// The same with the real resistor kind on the schematic grid.
TEST(Computation, TwoEightOhmResistorsOfTheRealKind) {
  PlacedCircuit c;
  twoResistors(c, 8);
  c.gen->combineZ = true;
  TGenFilter& p = *c.tp.p;
  // computeAll only computes out of edit mode.
  p.editMode = false;
  p.computeAll();
  for (int g : gridPoints()) {
    EXPECT_NEAR(c.gen->zMag[g], 4.0, 1e-9) << g;
    EXPECT_NEAR(p.zMag[g], 4.0, 1e-7) << g;
  }
}

// The box of a singular system keeps its text and names the parts whose
// values are not finite numbers; a sound part beside them is not named.
// A part without a name (as the placed parts here are) is named by its kind.
TEST(Computation, TheSingularBoxNamesThePartsThatAreNotFinite) {
  struct Case {
    std::string nickName, shown;
  };
  // A name of blanks only is treated like an empty one: both fall back to the kind's name.
  for (const Case& k : {Case{"R7", "R7"}, Case{"", "Resistor without a name"}, Case{"   ", "Resistor without a name"}}) {
    SCOPED_TRACE("\"" + k.nickName + "\"");
    PlacedCircuit c;
    // A NaN resistance makes the system singular and puts this part on the list of values that are
    // not finite.
    TPassiveComponent* bad = twoResistors(c, std::nan(""));
    bad->nickName = k.nickName;
    ScriptedMessageBoxes boxes;
    TGenFilter& p = *c.tp.p;
    p.editMode = false;
    p.computeAll();
    ASSERT_TRUE(p.singular);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Node analysis");
    // The part is shown by its name or its kind, with its component number in brackets.
    EXPECT_EQ(boxes.calls()[0].text, std::string(SINGULAR_TEXT) + "\n\nValues that are not finite numbers:\n" +
                                         k.shown + " (" + std::to_string(bad->num) + ")");
  }
}

TEST(Computation, EmptyProjectGivesTheFloorLevelAndAnOpenCircuit) {
  ComputedProject c;
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(c.boxes.calls().empty());
    EXPECT_FALSE(c.p().singular);
    for (int g : gridPoints()) {
      EXPECT_DOUBLE_EQ(c.p().hMag[g], FLOOR_DB);
      // 1e9 Ω is the open circuit seen through the 1 nS leak: 1 / 1e-9.
      EXPECT_NEAR(c.p().zMag[g], 1e9, 1e-3);
      EXPECT_EQ(c.p().tfMag[g], 0.0);
    }
  };
  // Never rebuilt: no solver at all.
  c.p().computeAll();
  check("without a solver");
  c.p().rebuildNetwork();
  c.p().computeAll();
  check("with an empty solver");

  // A block read out of edit mode is computed at once; one in edit mode is not.
  for (bool edit : {false, true}) {
    c.p().editMode = edit;
    auto w = TextFile::memoryWriter();
    // A save and read-back round trip: readBlock computes the block at once unless it was saved in
    // edit mode.
    c.p().save(*w);
    auto r = TextFile::memoryReader(w->contents());
    ASSERT_TRUE(TGenFilter::findBlock(*r));
    TGenFilter read(&c.mf, false);
    read.readBlock(*r);
    EXPECT_EQ(read.editMode, edit);
    // The copy read in edit mode keeps 1.0 in hMag rather than the floor level, which shows
    // nothing was computed.
    EXPECT_EQ(read.hMag[0], edit ? 1.0 : FLOOR_DB);
  }
}

TEST(Computation, EditModeChangesNothing) {
  Divider c;
  auto* radiator = c.standIn(COMP_KLIPPEL);
  auto& probe = *c.settings().voltageProbes[0];
  probe.n1 = 2;
  probe.show = true;
  std::fill(std::begin(probe.values), std::end(probe.values), 7.0);
  TGenFilter& p = c.p();
  // The value 7 marks every array, so any write by the computation shows up in the checks below.
  for (auto* a : {&p.hMag, &p.hPhase, &p.hGroupDelay, &p.zMag, &p.zPhase, &p.tfMag, &p.tfPhase}) a->fill(7.0);
  p.singular = true;
  p.editMode = true;

  p.computeAll();
  EXPECT_TRUE(c.boxes.calls().empty());
  EXPECT_TRUE(p.singular);
  EXPECT_TRUE(radiator->computes.empty());
  EXPECT_TRUE(radiator->offAxisCalls.empty());
  EXPECT_TRUE(radiator->resolves.empty());
  // The curve name is left as "+++", so even the names are untouched.
  EXPECT_EQ(p.tfMagCurve->name, "+++");
  for (int g : gridPoints())
    for (double v : {p.hMag[g], p.hPhase[g], p.hGroupDelay[g], p.zMag[g], p.zPhase[g], p.tfMag[g], p.tfPhase[g],
                     probe.values[g]})
      ASSERT_EQ(v, 7.0) << g;
}

TEST(Computation, TransferFunctionOfTheNamedNodes) {
  Divider c;
  ASSERT_EQ(c.gen->nodes[1], 1);
  ASSERT_EQ(c.p().nodeChain->highestNodeNumber(), 3);
  // Nodes outside 0 .. 3 give a flat 0 dB, 0 degrees named "+++".
  struct Case {
    int num0, num1, den0, den1;
    const char* name;
    double level, phase;
  };
  // Worked case: V3 − V2 = 0.5 − 0.75 = −0.25, a level of 20·log10(0.25) at 180°; V2 / (V3 − V1) =
  // 0.75 / (−0.5) = −1.5, also at 180°. A node number outside 0 to 3 gives the flat "+++" result.
  const Case cases[] = {
      {0, 3, 0, 1, "V3/V1", 20 * std::log10(0.5), 0},
      {2, 3, 0, 1, "[V3-V2]/V1", 20 * std::log10(0.25), 180},
      {0, 2, 1, 3, "V2/[V3-V1]", 20 * std::log10(1.5), 180},
      {0, 1, 0, 0, "V1/V0", 0, 0},  // a den voltage of exactly 0 gives H = 1
      {0, 0, 0, 1, "V0/V1", FLOOR_DB, 0},
      {0, 4, 0, 1, nullptr, 0, 0},
      {-1, 1, 0, 1, nullptr, 0, 0},
      {0, 3, 0, -2, nullptr, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name ? k.name : "+++");
    TGenFilter& p = c.p();
    p.tfNum[0] = k.num0, p.tfNum[1] = k.num1, p.tfDen[0] = k.den0, p.tfDen[1] = k.den1;
    // Filling with 99 first shows that even the invalid cases write their flat 0 dB instead of
    // leaving old data.
    p.tfMag.fill(99);
    p.tfPhase.fill(99);
    // Node 0 asks for every sub-network to be solved.
    p.solveNetwork(0);
    EXPECT_EQ(p.transferNodesInvalid(), k.name == nullptr);
    EXPECT_EQ(p.tfMagCurve->name, k.name ? std::string(k.name) + ", mag" : "+++");
    EXPECT_EQ(p.tfPhaseCurve->name, k.name ? std::string(k.name) + ", phase" : "+++,phase");
    for (int g : gridPoints()) {
      EXPECT_NEAR(p.tfMag[g], k.level, 1e-9) << g;
      // The phase is compared as an absolute value because an inverted result may come out as +180
      // or −180.
      EXPECT_NEAR(std::fabs(p.tfPhase[g]), k.phase, 1e-6) << g;
    }
  }
}

TEST(Computation, VoltageProbesReadOnlyNodesThatExist) {
  Divider c;
  // With vIn = 4 the divider gives V1 = 4, V2 = 3, V3 = 2, so probe 1−3 reads 2 V.
  c.settings().currentRange->vIn = 4;
  struct Case {
    int n1, n2;
    bool show, valid;
    double volts;  // 7: left alone
  };
  const Case cases[] = {
      {2, 0, true, true, 3.0},  {1, 3, true, true, 2.0},   {3, 3, true, true, 0.0}, {0, 0, true, true, 0.0},
      {2, 0, false, true, 7.0}, {4, 0, true, false, 7.0},  {0, 4, true, false, 7.0},
      {-1, 2, true, false, 7.0}, {2, -3, true, false, 7.0},
  };
  auto& probes = c.settings().voltageProbes;
  // Both bounds let the case table run past the number of probes the settings hold.
  for (int i = 0; i < int(std::size(cases)) && i < TGenSettings::N_PROBES; ++i) {
    probes[i]->n1 = cases[i].n1;
    probes[i]->n2 = cases[i].n2;
    probes[i]->show = cases[i].show;
    std::fill(std::begin(probes[i]->values), std::end(probes[i]->values), 7.0);
  }
  c.p().solveNetwork(0);
  for (int i = 0; i < int(std::size(cases)) && i < TGenSettings::N_PROBES; ++i) {
    SCOPED_TRACE(i);
    // A hidden probe is still valid but is not written; a node outside the network makes it
    // invalid and leaves its values alone.
    EXPECT_EQ(probes[i]->valid, cases[i].valid);
    for (int g : gridPoints()) EXPECT_NEAR(probes[i]->values[g], cases[i].volts, 1e-12);
  }
}

// Every way a network cannot be solved ends in the same report, and nothing
// of it reaches the components, the probes or the totals.
TEST(Computation, UnsolvableNetworksAreReportedAndNotHandedOver) {
  struct Case {
    const char* what;
    std::function<void(ComputedProject&)> draw;
  };
  const Case cases[] = {
      {"a zero-ohm part", [](ComputedProject& c) { c.resistor(N(1), G(1), 0); }},
      {"two generators of different values on one node", [](ComputedProject& c) { c.generator(N(1), 2); }},
      {"two generators of different values joined by a wire",
       [](ComputedProject& c) {
         c.generator(N(3), 0.5);
         auto* w = static_cast<TPart*>(createComponent(COMP_WIRE, c.project.get()));
         w->at[1] = N(1);
         w->at[2] = N(3);
         // The wire joins node 3, driven at 0.5, to node 1, so two generators of different values
         // end up on one node.
         c.append(w);
       }},
      {"more sub-networks than the solver holds",
       [](ComputedProject& c) {
         // Adds MAX_SUBNETWORKS separate generator loops to the one on node 1, one more
         // sub-network than the solver holds; with a limit of 4, k runs 2 to 5 and five
         // sub-networks result.
         for (int k = 2; k <= MAX_SUBNETWORKS + 1; ++k) {
           c.generator(N(10 * k));
           c.resistor(N(10 * k), G(10 * k), 8);
           c.ground(G(10 * k));
         }
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ComputedProject c;
    c.generator(N(1));
    auto* load = c.standIn(COMP_KLIPPEL, N(1), G(1), 8);
    c.ground(G(1));
    k.draw(c);
    c.p().rebuildNetwork();
    auto& probe = *c.settings().voltageProbes[0];
    probe.n1 = 1;
    probe.show = true;
    std::fill(std::begin(probe.values), std::end(probe.values), 7.0);
    // The marker 7 in the probe and in hMag must survive the failed computation.
    c.p().hMag.fill(7.0);

    c.p().computeAll();
    EXPECT_TRUE(c.p().singular);
    ASSERT_EQ(c.boxes.calls().size(), 1u);
    EXPECT_EQ(c.boxes.calls()[0].text, SINGULAR_TEXT);
    EXPECT_EQ(c.boxes.calls()[0].caption, "Node analysis");
    EXPECT_TRUE(load->solutions.empty());
    EXPECT_TRUE(load->offAxisCalls.empty());
    for (int g : gridPoints()) {
      ASSERT_EQ(probe.values[g], 7.0) << g;
      ASSERT_EQ(c.p().hMag[g], 7.0) << g;
      // The transfer level is only required to stay finite, not to keep its earlier value.
      ASSERT_TRUE(std::isfinite(c.p().tfMag[g])) << g;
    }
  }
}

TEST(Computation, GeneratorsOfEqualValueMayShareANode) {
  ComputedProject c;
  c.generator(N(1), 1.5);
  c.generator(N(1), 1.5);
  c.resistor(N(1), G(1), 8);
  c.ground(G(1));
  auto& probe = *c.settings().voltageProbes[0];
  probe.n1 = 1;
  probe.show = true;
  c.p().rebuildNetwork();
  // Equal values on one node are accepted at rebuild time, not just left unreported.
  EXPECT_FALSE(c.p().networkRefused());
  c.p().computeAll();
  EXPECT_TRUE(c.boxes.calls().empty());
  for (int g : gridPoints()) EXPECT_NEAR(probe.values[g], 1.5, 1e-9);
}

TEST(Computation, NodeNumbersBeyondTheSolversTablesAreRefused) {
  ComputedProject c(10);
  c.generator(N(1));
  c.resistor(N(1), G(1), 8);
  c.ground(G(1));
  // Six-pin parts whose pins meet nothing: one node each.
  for (int k = 0; k * 6 < MAX_NETWORK_NODES; ++k) {
    auto* part = new StandIn(COMP_TRAFO3, c.project.get());
    for (int pin = 1; pin <= 6; ++pin) part->at[pin] = {10 * pin, 1000 + 10 * k};
    c.append(part);
  }
  c.p().rebuildNetwork();
  ASSERT_GE(c.p().nodeChain->highestNodeNumber(), MAX_NETWORK_NODES);
  // The refusal is known as soon as the network is rebuilt; computeAll then reports it in one box.
  EXPECT_TRUE(c.p().networkRefused());
  c.p().computeAll();
  ASSERT_EQ(c.boxes.calls().size(), 1u);
  EXPECT_EQ(c.boxes.calls()[0].caption, "Node analysis");
}

// A matrix that turns singular part-way keeps what was solved before it.
TEST(Computation, ASingularPointStopsTheHandOverForTheRest) {
  ComputedProject c;
  c.generator(N(1));
  auto* load = c.standIn(COMP_KLIPPEL, N(1), G(1), 8);
  const int bad = 5 * getPointStep();
  // Stamps 0.125 S (8 Ω) between pins 1 and 2 until the index reaches bad; from there on the value
  // is NaN and the matrix cannot be solved.
  load->custom = [bad](TPart& self, TAdmittanceMatrix& m, int index, int) {
    m.addAdmittance(self, 1, 2, index >= bad ? std::nan("") : 0.125);
  };
  c.ground(G(1));
  c.p().rebuildNetwork();
  auto& probe = *c.settings().voltageProbes[0];
  probe.n1 = 1;
  probe.show = true;
  std::fill(std::begin(probe.values), std::end(probe.values), 7.0);

  c.p().solveNetwork(0);
  EXPECT_TRUE(c.p().singular);
  // Only the five visited points before the bad one were handed to the part.
  EXPECT_EQ(load->solutions, (std::vector<int>{0, 1, 2, 3, 4}));
  // The probe reads 1 V where the point was solved and keeps its marker 7 from the bad point on.
  for (int g : gridPoints()) EXPECT_EQ(probe.values[g], g < bad ? 1.0 : 7.0) << g;
  c.p().computeTotals();
  // After solveNetwork and computeTotals there is still just one box in all.
  EXPECT_EQ(c.boxes.calls().size(), 1u);
}

TEST(Computation, PassesAndTheirBlend) {
  struct Case {
    int nonLinMod;
    bool powerSpectrum, nonlinearPart;
    int passes;
    std::vector<double> blends;  // of the recomputations in passes 1, 2, ...
  };
  // With 4 passes, passes 1 to 3 recompute the nonlinear part with blends 1/3, 2/3 and 1. A linear
  // part under nonLinMod 1 takes 10 passes and is never recomputed.
  const Case cases[] = {
      {0, false, true, 1, {}},
      {0, true, false, 1, {}},
      {0, true, true, 4, {1.0 / 3, 2.0 / 3, 1.0}},
      {1, false, false, 10, {}},
      {2, false, true, 10, {1.0 / 9, 2.0 / 9, 3.0 / 9, 4.0 / 9, 5.0 / 9, 6.0 / 9, 7.0 / 9, 8.0 / 9, 1.0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.nonLinMod << k.powerSpectrum << k.nonlinearPart);
    ComputedProject c(20);
    c.generator(N(1));
    auto* part = c.standIn(COMP_KLIPPEL, N(1), G(1), 8);
    part->nonlinear = k.nonlinearPart;
    c.ground(G(1));
    c.p().rebuildNetwork();
    c.settings().nonLinMod = k.nonLinMod;
    c.settings().power->enable = k.powerSpectrum;
    // Starting from 0.25 shows that solveNetwork leaves the global at 1.0 whatever value it found.
    nonlinearBlend = 0.25;

    c.p().solveNetwork(0);
    // Every pass solves every point, so the part gets passes × points solutions.
    EXPECT_EQ(int(part->solutions.size()), k.passes * c.points());
    ASSERT_EQ(part->computes.size(), k.blends.size());
    for (std::size_t i = 0; i < k.blends.size(); ++i) {
      EXPECT_NEAR(part->computes[i].blend, k.blends[i], 1e-15);
      EXPECT_TRUE(part->computes[i].laterPass);
    }
    // The project's laterPass flag is cleared once the passes are done.
    EXPECT_FALSE(c.p().laterPass);
    EXPECT_EQ(nonlinearBlend, 1.0);
  }
}

TEST(Computation, SolvingForOneNodeServesOnlyItsSubNetwork) {
  ComputedProject c(10);
  c.generator(N(1));
  auto* a = c.standIn(COMP_KLIPPEL, N(1), G(1), 8);
  c.ground(G(1));
  c.generator(N(5));
  auto* b = c.standIn(COMP_KLIPPEL, N(5), G(5), 8);
  c.ground(G(5));
  c.p().rebuildNetwork();
  // Two unconnected loops give two matrices, one for each sub-network.
  ASSERT_EQ(c.p().matrices->nMatrices, 2);

  // Asking for one node solves only the matrix that holds it.
  c.p().solveNetwork(b->nodes[1]);
  EXPECT_TRUE(a->solutions.empty());
  EXPECT_EQ(int(b->solutions.size()), c.points());

  b->solutions.clear();
  c.p().solveNetwork(0);
  EXPECT_EQ(int(a->solutions.size()), c.points());
  EXPECT_EQ(int(b->solutions.size()), c.points());

  // A node no sub-network holds serves nobody.
  a->solutions.clear();
  b->solutions.clear();
  // 99 belongs to no sub-network, so nobody is solved.
  c.p().solveNetwork(99);
  EXPECT_TRUE(a->solutions.empty());
  EXPECT_TRUE(b->solutions.empty());
}

TEST(Computation, ComponentsComputeByKind) {
  ComputedProject c(10);
  struct Case {
    int code, computes;
  };
  // The delay's compute is its computeResponse with the project's settings.
  const Case cases[] = {{COMP_RESISTOR, 1}, {COMP_TS_DRIVER, 2}, {COMP_KLIPPEL, 1},   {COMP_BOX, 1},
                        {COMP_DELAY, 1},    {COMP_RADIATION, 0}, {COMP_BOX_LOAD, 0}, {COMP_GAIN, 0},
                        {COMP_SUM2, 0},     {COMP_COMPLEX_Z, 0}, {COMP_GENERATOR, 0}};
  std::vector<StandIn*> parts;
  for (const Case& k : cases) parts.push_back(c.standIn(k.code));
  c.p().computeComponents();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(int(parts[i]->computes.size()), cases[i].computes) << cases[i].code;
    // Links are resolved once, along the chain from the first component.
    EXPECT_EQ(parts[i]->resolves, i == 0 ? std::vector<bool>{true} : std::vector<bool>{}) << cases[i].code;
  }
}

TEST(Computation, RadiatorsAddUpAtTheListeningAngles) {
  ComputedProject c(20);
  c.settings().spl.phiX = 30;
  c.settings().spl.phiY = -10;
  auto* klippel = c.standIn(COMP_KLIPPEL);
  // The laws ignore the angles and the frequency, so every grid point gets the same sum.
  klippel->law = [](double, double, double) { return cplx(1.0); };
  auto* measured = c.standIn(COMP_DRIVER);
  measured->law = [](double, double, double) { return cplx(2.0); };
  measured->combineR = false;  // computed, not added
  auto* ts = c.standIn(COMP_TS_DRIVER);
  ts->combineR = false;  // the radiation component's own flag counts
  auto* viaDriver = c.standIn(COMP_RADIATION);
  viaDriver->source = ts;
  viaDriver->law = [](double, double, double) { return cplx(0, 0.5); };
  auto* port = c.standIn(COMP_PORT);
  // The port's response is what is added for it; its radiation component's own law of 100 never
  // reaches the sum.
  port->response.fill(0.25);  // what its radiation component left in it
  auto* viaPort = c.standIn(COMP_RADIATION);
  viaPort->source = port;
  viaPort->law = [](double, double, double) { return cplx(100.0); };
  auto* unlinked = c.standIn(COMP_RADIATION);

  c.p().computeTotals();
  // Klippel 1 + via the driver 0.5j + port 0.25 = 1.25 + 0.5j, about 1.346, or 2.58 dB; the
  // measured driver is left out.
  const double expected = 20 * std::log10(std::abs(cplx(1.25, 0.5)));
  for (int g : gridPoints()) EXPECT_NEAR(c.p().hMag[g], expected, 1e-9) << g;

  // The switch is 1 for the total and back to 0 afterwards.
  for (StandIn* r : {klippel, measured, viaDriver, viaPort}) {
    ASSERT_EQ(r->offAxisCalls.size(), 1u);
    EXPECT_EQ(r->offAxisCalls[0].phiX, 30);
    EXPECT_EQ(r->offAxisCalls[0].phiY, -10);
    EXPECT_EQ(r->offAxisCalls[0].index, -1);
    // The klippel part is called with switch 0, the others with 1, and every one is reset to 0
    // afterwards.
    EXPECT_EQ(r->offAxisCalls[0].offAxisSwitch, r == klippel ? 0 : 1);
    EXPECT_EQ(r->offAxisSwitch, 0);
  }
  EXPECT_TRUE(unlinked->offAxisCalls.empty());
  EXPECT_TRUE(ts->offAxisCalls.empty());
  EXPECT_TRUE(port->offAxisCalls.empty());

  // A port's radiation counts by the port's own flag.
  port->combineR = false;
  c.p().computeTotals();
  // Without the port's 0.25 the sum becomes 1 + 0.5j.
  EXPECT_NEAR(c.p().hMag[0], 20 * std::log10(std::abs(cplx(1, 0.5))), 1e-9);
}

TEST(Computation, OverlaysAndTheirPowerResponse) {
  ComputedProject c(20);
  auto* r = c.standIn(COMP_DRIVER);
  // cos of the horizontal angle, whatever the frequency.
  r->law = [](double phiX, double, double) { return cplx(std::cos(phiX * PI / 180)); };
  TGenSettings& s = c.settings();
  s.overlays[0]->show = true;
  s.overlays[3]->show = true;
  s.overlays[3]->phiX = 60;
  s.overlays[3]->powerResponseWeight = 6;
  s.overlays[5]->phiX = 30;  // hidden
  s.enableOffAxisDiffract = false;
  s.showPowerResponse = true;
  s.powerResponseOffset = 3;

  struct Case {
    bool rms;
    double power;
  };
  const Case cases[] = {
      {true, 10 * std::log10(1 + 0.25 * std::pow(10, 0.6)) + 3},
      {false, 20 * std::log10(1 + 0.5 * std::pow(10, 0.3)) + 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rms);
    s.powerRespRMS = k.rms;
    r->offAxisCalls.clear();
    c.p().computeTotals();
    for (int g : gridPoints()) {
      EXPECT_NEAR(s.powerResponse[g], k.power, 1e-9);
      EXPECT_NEAR(s.overlays[3]->magnitude[g], 20 * std::log10(0.5), 1e-9);
      EXPECT_NEAR(s.overlays[3]->response[g].real(), 0.5, 1e-12);
      EXPECT_NEAR(s.overlays[0]->magnitude[g], 0.0, 1e-12);
      // A hidden overlay keeps 1.0 in its magnitude.
      EXPECT_EQ(s.overlays[5]->magnitude[g], 1.0);  // never computed
    }
    // Two overlays with the settings' diffraction switch, then the total with 1.
    ASSERT_EQ(r->offAxisCalls.size(), 3u);
    EXPECT_EQ(r->offAxisCalls[0].phiX, 0);
    EXPECT_EQ(r->offAxisCalls[1].phiX, 60);
    EXPECT_EQ(r->offAxisCalls[0].offAxisSwitch, 0);
    EXPECT_EQ(r->offAxisCalls[1].offAxisSwitch, 0);
    EXPECT_EQ(r->offAxisCalls[2].offAxisSwitch, 1);
  }

  // A tolerance run leaves the overlays alone but still shows the power
  // response of the last ordinary run's sums.
  s.overlays[3]->phiX = 0;
  s.powerResponseOffset = 5;
  // The tolerance run keeps overlay 3 at −6 dB even though its angle is now 0, and only the new
  // offset moves the power response, by 5 − 3 = 2 dB.
  c.p().toleranceRun = true;
  c.p().computeTotals();
  EXPECT_NEAR(s.overlays[3]->magnitude[0], 20 * std::log10(0.5), 1e-9);
  EXPECT_NEAR(s.powerResponse[0], cases[1].power + 2, 1e-9);
}

TEST(Computation, PolarData) {
  ComputedProject c(50, 100, 10000);
  auto* r = c.standIn(COMP_DRIVER);
  // Level falls with the angle, faster above 1 kHz and vertically.
  r->law = [](double phiX, double phiY, double f) {
    const double k = f < 1000 ? 1.0 : 2.0;
    return cplx(k * (1.5 + std::cos(phiX * PI / 180) + 0.5 * std::cos(phiY * PI / 180)));
  };
  TGenSettings::PolarSettings& P = c.settings().polar;
  P.enableF[1] = true;
  P.freq[1] = 2000;
  P.enableF[4] = true;
  // A frequency above the grid falls to index 0, as the calls' indices below show.
  P.freq[4] = 1e6;  // above the grid: index 0
  P.enablePolarDiffract = true;
  const double* f = c.settings().freq;
  int at2k = 0;
  while (f[at2k] < 2000) ++at2k;

  for (int direction : {1, 0}) {
    for (bool normalize : {false, true}) {
      SCOPED_TRACE(::testing::Message() << direction << normalize);
      P.direction = direction;
      P.normalize = normalize;
      P.polar180 = normalize;
      // polar180 doubles the columns, 181 instead of 91.
      const int columns = normalize ? 181 : 91;
      r->offAxisCalls.clear();
      c.p().computeTotals();
      // Two calls per column, one for each enabled frequency, plus one for the total.
      ASSERT_EQ(int(r->offAxisCalls.size()), 2 * columns + 1);
      for (int l = 0; l < columns; ++l) {
        const double angle = P.angles[l];
        const double a = direction == 1 ? angle : 0, b = direction == 1 ? 0 : angle;
        const auto& call = r->offAxisCalls[2 * l];
        EXPECT_EQ(call.phiX, a);
        EXPECT_EQ(call.phiY, b);
        EXPECT_EQ(call.index, at2k);
        EXPECT_EQ(call.offAxisSwitch, 1);
        EXPECT_EQ(r->offAxisCalls[2 * l + 1].index, 0);
        // Normalizing subtracts the largest value, at 0°: 2·(1.5 + 1 + 0.5) = 6 at 2 kHz and 3 at
        // the lowest frequency.
        const double top1 = normalize ? 20 * std::log10(2 * 3.0) : 0;
        const double top4 = normalize ? 20 * std::log10(3.0) : 0;
        EXPECT_NEAR(P.values[1][l], 20 * std::log10(std::abs(r->law(a, b, f[at2k]))) - top1, 1e-9) << l;
        EXPECT_NEAR(P.values[4][l], 20 * std::log10(std::abs(r->law(a, b, f[0]))) - top4, 1e-9) << l;
      }
    }
  }
}

// A radiator that is a pure delay of tau: its group delay is tau, and either
// compensation takes its phase back to 0.
TEST(Computation, DelayCompensationAndGroupDelayOfTheTotal) {
  ComputedProject c(200, 20, 20000);
  // Small enough that the phase turns less than 100 degrees across two points.
  const double tau = 0.1e-3;
  auto* r = c.standIn(COMP_KLIPPEL);
  r->law = [tau](double, double, double f) { return std::polar(1.0, -2 * PI * f * tau); };

  c.p().computeTotals();
  // The first and last points are left out of the check; the group delay is given in ms, so 0.1.
  for (int g = 1; g + 1 < c.points(); ++g) EXPECT_NEAR(c.p().hGroupDelay[g], tau * 1000, 1e-6) << g;
  for (int g : gridPoints()) EXPECT_NEAR(c.p().hMag[g], 0.0, 1e-12);

  // An excess-delay compensation equal to tau cancels the phase and the group delay.
  c.settings().groupDelay.exDelCompGD = tau;
  c.p().computeTotals();
  for (int g : gridPoints()) {
    EXPECT_NEAR(c.p().hPhase[g], 0.0, 1e-6) << g;
    EXPECT_NEAR(c.p().hGroupDelay[g], 0.0, 1e-6) << g;
  }

  c.settings().groupDelay.exDelCompGD = 0;
  // The project's own delComp has the same effect on the phase.
  c.p().delComp = tau;
  c.p().computeTotals();
  for (int g : gridPoints()) EXPECT_NEAR(c.p().hPhase[g], 0.0, 1e-6) << g;

  // The excess-delay table covers every index, also between the visited ones.
  c.settings().groupDelay.exDelCompGD = 0.25e-3;
  // The point step is process-wide; from here on the test visits every third point, yet the table
  // must be filled at every index.
  setPointStep(3);
  c.p().computeTotals();
  for (int i = 0; i < c.points(); ++i) {
    const cplx e = std::polar(1.0, 2 * PI * c.settings().freq[i] * 0.25e-3);
    EXPECT_NEAR(std::abs(c.p().excessDelay[i] - e), 0.0, 1e-9) << i;
  }
}

TEST(Computation, ToleranceRunsAndQuickModeSkipTheirParts) {
  ComputedProject c(20);
  auto* r = c.standIn(COMP_KLIPPEL);
  r->law = [](double, double, double) { return cplx(0, 0.5); };
  auto* owner = c.standIn(COMP_GAIN);
  owner->combineZ = true;
  std::fill(owner->zValues, owner->zValues + MAX_POINTS, cplx(0, 8));
  TGenSettings& s = c.settings();
  s.overlays[0]->show = true;
  s.polar.enableF[0] = true;
  TGenFilter& p = c.p();
  auto reset = [&] {
    for (auto* a : {&p.hMag, &p.hPhase, &p.hGroupDelay, &p.zPhase}) a->fill(7.0);
    std::fill(std::begin(s.overlays[0]->magnitude), std::end(s.overlays[0]->magnitude), 7.0);
    std::fill(std::begin(s.polar.values[0]), std::end(s.polar.values[0]), 7.0);
  };

  reset();
  p.toleranceRun = true;
  p.computeTotals();
  // A tolerance run makes only the call for the total; overlays and polar data are skipped.
  EXPECT_EQ(r->offAxisCalls.size(), 1u);  // only the total
  for (int g : gridPoints()) {
    // The level stays a plain ratio, 0.5, not dB.
    EXPECT_NEAR(p.hMag[g], 0.5, 1e-12);  // the plain magnitude
    // zMag is still computed from the owner's 8j impedance, while its phase stays at the marker 7.
    EXPECT_NEAR(p.zMag[g], 8.0, 1e-6);
    for (double v : {p.hPhase[g], p.hGroupDelay[g], p.zPhase[g], s.overlays[0]->magnitude[g]}) EXPECT_EQ(v, 7.0);
  }
  EXPECT_EQ(s.polar.values[0][0], 7.0);
  p.toleranceRun = false;

  // Quick mode keeps level, phase and group delay unless the optimizer
  // targets the phase; group delay and time domain wait for the full run.
  setQuickMode(true);
  for (bool target : {false, true}) {
    SCOPED_TRACE(target);
    c.mf.phaseTarget = target;
    reset();
    p.computeTotals();
    for (int g : gridPoints()) {
      EXPECT_NEAR(p.hMag[g], target ? 20 * std::log10(0.5) : 7.0, 1e-12);
      EXPECT_NEAR(p.hPhase[g], target ? 90.0 : 7.0, 1e-6);
      EXPECT_EQ(p.hGroupDelay[g], 7.0);
      // The impedance phase of 8j, 90°, is computed in both cases.
      EXPECT_NEAR(p.zPhase[g], 90.0, 1e-6);
    }
  }
}

TEST(Computation, ImpedancesCombineInParallelAndAShortGivesZero) {
  ComputedProject c(10);
  auto* a = c.standIn(COMP_GAIN);
  auto* b = c.standIn(COMP_GENERATOR);
  auto* measured = c.standIn(COMP_DRIVER);  // never counted
  auto* unmarked = c.standIn(COMP_OPAMP);
  // The unmarked part lacks combineZ and is skipped; the measured driver has it set but is still
  // not counted.
  for (StandIn* o : {a, b, measured}) o->combineZ = true;
  std::fill(a->zValues, a->zValues + MAX_POINTS, cplx(8, 0));
  std::fill(b->zValues, b->zValues + MAX_POINTS, cplx(0, 8));
  std::fill(measured->zValues, measured->zValues + MAX_POINTS, cplx(0.001, 0));
  std::fill(unmarked->zValues, unmarked->zValues + MAX_POINTS, cplx(0.001, 0));
  b->zValues[2] = 0;

  c.p().computeTotals();
  for (int g : gridPoints()) {
    SCOPED_TRACE(g);
    // 1/8 + 1/(8j) = 0.125 − 0.125j, so z ≈ 4 + 4j, about 5.66 Ω at 45°. Where b is 0 the short
    // makes the total exactly 0 at 0°.
    const cplx z = g == 2 ? cplx() : 1.0 / (1e-9 + 1.0 / cplx(8, 0) + 1.0 / cplx(0, 8));
    EXPECT_NEAR(std::abs(c.p().zTotal[g] - z), 0.0, 1e-9);
    EXPECT_NEAR(c.p().zMag[g], std::abs(z), 1e-9);
    EXPECT_NEAR(c.p().zPhase[g], g == 2 ? 0.0 : 45.0, 1e-6);
  }
}
