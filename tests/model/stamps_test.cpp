// How each kind enters the nodal solver, seen through small circuits drawn
// with the real kinds and checked against closed forms: the two-pin parts'
// admittances, the generator's source row, the transformers' voltage and
// current equations with their couplings, and the op-amp.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "model/data.h"
#include "tests/common/placedcircuit.h"
#include "platform/textfile.h"

using namespace trevum;
using namespace trevum::testing;
using cplx = std::complex<double>;

namespace {

constexpr double TWO_PI = 6.28318530718;

void expectClose(cplx got, cplx want, double rel, const std::string& what, double abs = 1e-15) {
  EXPECT_LE(std::abs(got - want), rel * std::abs(want) + abs) << what << ": " << got << " against " << want;
}

// The couplings' nanoamperes ride on the transformers' currents.
constexpr double COUPLED = 1e-7;

bool finite(cplx v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

// 1 V into a transformer at (12, 14) with its primary from "in" to ground
// and 8 ohm from "s" to the secondary's other end `low`, grounded when "0".
void transformerInto8Ohm(PlacedCircuit& c, double n1, double n2, const char* low) {
  c.grid(100, 1000, 2);
  c.generator("in", {0, 10});
  c.wire("in", {0, 10}, {8, 10});
  c.trafo({12, 14}, n1, n2, "in", "0", "s", low);
  c.ground({8, 18});
  c.R(8, "s", {16, 10}, low, {16, 18});
  if (std::string(low) == "0") c.ground({16, 18});
}

}  // namespace

TEST(Stamps, TwoPinPartsLoadTheGeneratorWithTheirImpedance) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 4 ohm at +30 degrees at every frequency.
  const std::string zFile = dir.path().toStdString() + "/z.txt";
  {
    auto f = TextFile::openWrite(zFile);
    ASSERT_TRUE(f);
    f->line("1 4 30");
    f->line("1000000 4 30");
    ASSERT_TRUE(f->close());
  }
  struct Case {
    const char* what;
    int code;
    double val;
    std::function<void(TPassiveComponent&)> setup;
    std::function<cplx(double w)> z;
  };
  const std::vector<Case> cases = {
      {"resistor", COMP_RESISTOR, 4.7, {}, [](double) { return cplx(4.7); }},
      {"resistor of 0 ohm", COMP_RESISTOR, 0, {}, [](double) { return cplx(1e-9); }},
      {"inductor, ri 0", COMP_INDUCTOR, 1e-3, {}, [](double w) { return cplx(1e-6, w * 1e-3); }},
      {"inductor, ri 0.3", COMP_INDUCTOR, 1e-3, [](TPassiveComponent& p) { p.current().ri = 0.3; },
       [](double w) { return cplx(0.3, w * 1e-3); }},
      {"capacitor with ESR and loss", COMP_CAPACITOR, 10e-6,
       [](TPassiveComponent& p) {
         p.current().esr = 0.1;
         p.current().loss = 2;
       },
       [](double w) {
         const double x = 1 / (w * 10e-6);
         return cplx(0.1 + 0.02 * x, -x);
       }},
      {"closed switch", COMP_SWITCH, 1, [](TPassiveComponent& p) { p.current().swmode = 1; },
       [](double) { return cplx(0.001); }},
      {"open switch", COMP_SWITCH, 1, {}, [](double) { return cplx(1e12); }},
      {"impedance from file, scale 2", COMP_COMPLEX_Z, 1,
       [&](TPassiveComponent& p) {
         p.current().file->scale = 2;
         p.current().file->data->load(zFile);
       },
       [](double) { return std::polar(8.0, 30 * 3.14159265359 / 180); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlacedCircuit c;
    c.grid(100, 10000, 3, 2.83);
    c.generator("in", {0, 10});
    c.wire("in", {0, 10}, {8, 10});
    TPassiveComponent* p = c.part(k.code, k.val, "in", {8, 10}, "0", {8, 18});
    c.ground({8, 18});
    ASSERT_TRUE(p);
    if (k.setup) k.setup(*p);
    c.build();
    ASSERT_TRUE(c.solveGrid());
    for (int i = 0; i < 3; ++i) {
      const cplx z = k.z(TWO_PI * c.settings().freq[i]);
      expectClose(c.v("in", i), 2.83, 1e-12, "V(in)");
      expectClose(c.zin(i), z, 1e-9, "Z");
      EXPECT_NEAR(c.gen->zPhase[i], std::atan2(z.imag(), z.real()) * 57.29577951307855, 1e-7);
    }
  }
}

TEST(Stamps, GeneratorDrivesValTimesVInAndKeepsItsLoad) {
  PlacedCircuit c;
  c.grid(100, 1000, 2, 2.83);
  TGeneratorComponent* g = c.generator("in", {0, 10}, 0.5);
  c.R(10, "in", {0, 10}, "x", {8, 10});
  c.R(30, "x", {8, 10}, "0", {8, 18});
  c.ground({8, 18});
  c.build();
  // The source's unknown follows the node voltages.
  EXPECT_EQ(g->currentIndex, c.tp.p->matrices->matrices[0]->extraBase);
  ASSERT_TRUE(c.solveGrid());
  const double v = 0.5 * 2.83;
  expectClose(c.v("in", 1), v, 1e-12, "V(in)");
  expectClose(c.v("x", 1), v * 0.75, 1e-12, "V(x)");
  // The current into the source: minus the voltage over it is the load.
  expectClose(c.result()[std::size_t(g->currentIndex)], -v / 40, 1e-12, "I");
  EXPECT_NEAR(g->zMag[1], 40, 1e-9);
  EXPECT_NEAR(g->zPhase[1], 0, 1e-9);
  EXPECT_NEAR(g->iMag[1], v / 40, 1e-12);
}

TEST(Stamps, TransformerRatiosAndLoads) {
  struct Case {
    double n1, n2;
    double v3;   // across the secondary, 1 V on the primary
    double zin;  // 8 ohm on the secondary, 0 when it is only finite
  };
  // A turns count of 0 leaves the secondary dead and the primary unloaded
  // but every value finite.
  for (Case k : {Case{1, 2, 2, 2}, Case{2, 1, 0.5, 32}, Case{3, 3, 1, 8}, Case{1, 0, 0, 0}, Case{0, 2, 0, 0}}) {
    SCOPED_TRACE(std::to_string(k.n1) + ":" + std::to_string(k.n2));
    PlacedCircuit c;
    transformerInto8Ohm(c, k.n1, k.n2, "0");
    c.build();
    ASSERT_TRUE(c.solveGrid());
    for (cplx x : c.result()) ASSERT_TRUE(finite(x));
    expectClose(c.v("s", 0), k.v3, 1e-12, "V(s)");
    if (k.zin) expectClose(c.zin(0), k.zin, COUPLED, "Z");
  }
}

TEST(Stamps, TransformerCouplingsHoldAFloatingSecondary) {
  // Nothing but the 1 nS couplings (pin 1 to 3, pin 2 to 4) ties the
  // secondary to the primary side: they put V3 + V4 at V1 + V2, and the
  // winding puts V3 - V4 at twice V1 - V2.
  PlacedCircuit c;
  transformerInto8Ohm(c, 1, 2, "sb");
  c.build();
  ASSERT_TRUE(c.solveGrid());
  // Nanosiemens against 1/8 S: the common mode is good to about 1e-8.
  expectClose(c.v("s", 0), 1.5, COUPLED, "V(s)");
  expectClose(c.v("sb", 0), -0.5, COUPLED, "V(sb)");
  expectClose(c.zin(0), 2, COUPLED, "Z");
}

TEST(Stamps, ThreeWindingTransformer) {
  // Winding 1-2 driven with 1 V; loads on windings 3-4 and 5-6 (0: open).
  struct Case {
    double n1, n2, n3, r2, r3;
    double v2, v3, zin;  // zin 0: only finite
  };
  const Case cases[] = {
      {1, 1, 1, 8, 8, 1, 1, 4},
      {1, 1, 1, 8, 0, 1, 1, 8},
      {1, 2, 0.5, 8, 50, 2, 0.5, 1 / (4.0 / 8 + 0.25 / 50)},
      {1, 2, 0, 8, 50, 2, 0, 2},
      {0, 1, 1, 8, 8, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.n1) + ":" + std::to_string(k.n2) + ":" + std::to_string(k.n3) +
                 (k.r3 ? "" : ", winding 3 open"));
    PlacedCircuit c;
    c.grid(100, 1000, 2);
    TGeneratorComponent* g = c.generator("in", {0, 15});
    c.wire("in", {0, 15}, {24, 15});
    c.trafo3({30, 20}, k.n1, k.n2, k.n3, {"in", "0", "s2", "0", "s3", "0"});
    c.wire("0", {24, 19}, {20, 19});
    c.ground({20, 19});
    c.ground({24, 25});
    c.ground({36, 25});
    c.wire("s2", {16, 21}, {24, 21});
    c.R(k.r2, "s2", {16, 21}, "0", {16, 29});
    c.ground({16, 29});
    c.wire("s3", {36, 15}, {44, 15});
    if (k.r3) {
      c.R(k.r3, "s3", {44, 15}, "0", {44, 23});
      c.ground({44, 23});
    }
    c.build();
    // Two unknowns of its own after the generator's: the currents into pins 3 and 5.
    const TAdmittanceMatrix& m = *c.tp.p->matrices->matrices[0];
    EXPECT_EQ(m.nVariables, m.nNodes + 3);
    EXPECT_EQ(g->currentIndex, m.extraBase);
    ASSERT_TRUE(c.solveGrid());
    for (cplx x : c.result()) ASSERT_TRUE(finite(x));
    expectClose(c.v("s2", 0), k.v2, 1e-9, "V(s2)");
    expectClose(c.v("s3", 0), k.v3, 1e-9, "V(s3)");
    expectClose(c.result()[std::size_t(m.extraBase + 1)], -k.v2 / k.r2, COUPLED, "I into pin 3", 1e-8);
    if (k.r3) expectClose(c.result()[std::size_t(m.extraBase + 2)], -k.v3 / k.r3, COUPLED, "I into pin 5", 1e-8);
    if (k.zin) expectClose(c.zin(0), k.zin, COUPLED, "Z");
  }
}

TEST(Stamps, OpAmpHoldsItsInputsEqualAndKeepsItsLoad) {
  // Non-inverting gain 2 into 100 ohm: the op-amp sees the load in parallel
  // with the 2 kohm divider.
  PlacedCircuit c;
  c.grid(100, 1000, 2);
  c.generator("in", {0, 10});
  c.wire("in", {0, 10}, {16, 10});
  TOPComponent* op = c.nonInvertingStage("in", 1000, 1000, 100);
  c.build();
  const TAdmittanceMatrix& m = *c.tp.p->matrices->matrices[0];
  // Its row comes after the generator's.
  EXPECT_EQ(op->currentIndex, m.extraBase + 1);
  ASSERT_TRUE(c.solveGrid());
  expectClose(c.v("out", 0), 2, 1e-12, "V(out)");
  expectClose(c.v("m", 0), 1, 1e-12, "V(m)");
  expectClose(c.result()[std::size_t(op->currentIndex)], -(2 / 100.0 + 1 / 1000.0), 1e-12, "I");
  EXPECT_NEAR(op->zMag[0], 1 / (1 / 100.0 + 1 / 2000.0), 1e-9);
}

TEST(Stamps, OpAmpWithItsPlusInputOnGroundStampsOnlyItsRow) {
  // The output then is an ordinary node of the divider; the op-amp's
  // unknown stays 0.
  PlacedCircuit c;
  c.grid(100, 1000, 2);
  c.generator("in", {0, 10});
  c.R(1000, "in", {0, 10}, "out", {8, 10});
  c.wire("out", {8, 10}, {16, 10});
  c.R(1000, "out", {16, 10}, "0", {16, 18});
  c.ground({16, 18});
  TOPComponent* op = c.opamp({12, 10}, "0", "m", "out");
  c.wire("0", {8, 8}, {4, 8});
  c.ground({4, 8});
  c.build();
  ASSERT_TRUE(c.solveGrid());
  expectClose(c.v("out", 0), 0.5, 1e-12, "V(out)");
  EXPECT_EQ(c.result()[std::size_t(op->currentIndex)], 0.0);
}
