// Circuits drawn on the schematic, solved over a 401-point logarithmic grid
// from 10 Hz to 100 kHz and compared with ngspice's AC analysis of the same
// circuits (ac dec 100 10 100k gives the same grid). The decks, the tables
// and the script that made them are in tests/data/ngspice/; each deck holds
// the small elements the model adds (1e-6 ohm of an inductor whose ri is 0,
// switch resistances, the transformers' 1e9 ohm couplings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/placedcircuit.h"
#include "platform/numtext.h"
#include "platform/textfile.h"

using namespace trevum;
using namespace trevum::testing;
using cplx = std::complex<double>;

namespace {

constexpr double REL = 1e-6;
// Stop-band voltages far below the drive are compared to this absolute floor.
constexpr double FLOOR_V = 1e-12;
constexpr double FLOOR_Z = 1e-9;

std::string dataPath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/model/")) + "/data/ngspice/" + name;
}

struct Golden {
  std::vector<std::string> columns;  // after "f"
  std::vector<std::vector<double>> rows;
};

Golden readGolden(const std::string& name) {
  Golden g;
  auto f = TextFile::openRead(dataPath(name));
  EXPECT_TRUE(f) << name;
  if (!f) return g;
  std::string line;
  while (f->readLine(line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (w[0] == "#") {
      if (w.size() > 2 && w[1] == "columns:" && w[2] == "f") g.columns.assign(w.begin() + 3, w.end());
      continue;
    }
    std::vector<double> row;
    for (const std::string& s : w) row.push_back(parseDouble(s));
    g.rows.push_back(row);
  }
  return g;
}

// A circuit on the grid of the tables: ac dec 100 10 100k.
struct TableCircuit : PlacedCircuit {
  explicit TableCircuit(double vIn = 1) { grid(10, 100000, 401, vIn); }
};

// Builds and solves the drawn circuit, then compares every tabled node
// voltage and the input impedance at every grid point.
void expectMatchesNgspice(PlacedCircuit& c, const std::string& table) {
  SCOPED_TRACE(table);
  c.build();
  ASSERT_TRUE(c.solveGrid());
  const Golden g = readGolden(table);
  ASSERT_EQ(int(g.rows.size()), getNumPoints());
  ASSERT_FALSE(g.columns.empty());
  ASSERT_EQ(g.columns.size() % 2, 0u);
  int failures = 0;
  double worst = 0;
  for (int i = 0; i < getNumPoints(); ++i) {
    const std::vector<double>& row = g.rows[std::size_t(i)];
    ASSERT_EQ(row.size(), g.columns.size() + 1) << i;
    ASSERT_NEAR(row[0], c.settings().freq[i], 1e-9 * row[0]) << "grids differ at " << i;
    for (std::size_t k = 0; k < g.columns.size(); k += 2) {
      const std::string name = g.columns[k].substr(0, g.columns[k].size() - 3);
      const cplx want(row[k + 1], row[k + 2]);
      const bool isZ = name == "zin";
      const cplx got = isZ ? c.zin(i) : c.v(name, i);
      const double err = std::abs(got - want), allowed = REL * std::abs(want) + (isZ ? FLOOR_Z : FLOOR_V);
      worst = std::max(worst, err / allowed);
      if (err > allowed && ++failures <= 5)
        ADD_FAILURE() << name << " at " << row[0] << " Hz: " << got << " against " << want;
    }
  }
  EXPECT_EQ(failures, 0);
  ::testing::Test::RecordProperty(table, std::to_string(worst));
}

}  // namespace

TEST(Ngspice, TwoWayCrossover) {
  TableCircuit c(2.83);
  c.generator("in", {0, 10});
  // Woofer: L1 (ri 0), C1 with ESR across the 8 ohm load.
  c.L(1.5e-3, "in", {0, 10}, "w", {8, 10});
  c.C(22e-6, "w", {8, 10}, "0", {8, 18}, 0.1);
  c.ground({8, 18});
  c.wire("w", {8, 10}, {16, 10});
  c.R(8, "w", {16, 10}, "0", {16, 18});
  c.ground({16, 18});
  // Tweeter, on a row above: C2, L2 with ri to ground, C3, a closed switch
  // to the 6 ohm load and an open one across it.
  c.wire("in", {0, 10}, {0, -10});
  c.C(4.7e-6, "in", {0, -10}, "t1", {8, -10});
  c.L(0.33e-3, "t1", {8, -10}, "0", {8, -2}, 0.2);
  c.ground({8, -2});
  c.C(10e-6, "t1", {8, -10}, "t", {16, -10});
  c.sw(true, "t", {16, -10}, "t2", {24, -10});
  c.sw(false, "t", {16, -10}, "0", {16, -2});
  c.ground({16, -2});
  c.R(6, "t2", {24, -10}, "0", {24, -2});
  c.ground({24, -2});
  expectMatchesNgspice(c, "crossover.txt");
}

TEST(Ngspice, TransformerWhoseSecondaryRestsOnItsCouplings) {
  TableCircuit c;
  c.generator("in", {0, 10}, 2);
  c.R(10, "in", {0, 10}, "p", {8, 10});
  c.C(0.47e-6, "p", {8, 10}, "0", {8, 18});
  c.ground({8, 18});
  c.wire("p", {8, 10}, {16, 10});
  c.trafo({20, 14}, 2, 3, "p", "0", "s", "sb");
  c.ground({16, 18});
  c.L(2e-3, "s", {24, 10}, "x", {32, 10}, 5);
  c.R(8, "x", {32, 10}, "sb", {32, 18});
  c.wire("sb", {24, 18}, {32, 18});
  c.R(1e6, "sb", {32, 18}, "0", {32, 26});
  c.ground({32, 26});
  expectMatchesNgspice(c, "transformer.txt");
}

TEST(Ngspice, ThreeWindingTransformer) {
  TableCircuit c;
  c.generator("in", {0, 15});
  c.R(1, "in", {0, 15}, "p", {8, 15});
  c.wire("p", {8, 15}, {24, 15});
  c.trafo3({30, 20}, 1, 2, 0.5, {"p", "0", "s2", "0", "s3", "b3"});
  c.wire("0", {24, 19}, {20, 19});
  c.ground({20, 19});
  c.ground({24, 25});
  c.wire("s2", {16, 21}, {24, 21});
  c.R(8, "s2", {16, 21}, "0", {16, 29});
  c.ground({16, 29});
  c.wire("s3", {36, 15}, {44, 15});
  c.R(4, "s3", {44, 15}, "b3", {44, 23});
  c.C(47e-6, "b3", {44, 23}, "0", {44, 31});
  c.ground({44, 31});
  // Pin 6 joins on the capacitor's lead.
  c.wire("b3", {36, 25}, {44, 25});
  expectMatchesNgspice(c, "trafo3.txt");
}

TEST(Ngspice, NonInvertingOpAmpStage) {
  TableCircuit c;
  c.generator("in", {0, 10});
  c.R(1000, "in", {0, 10}, "p", {8, 10});
  c.C(10e-9, "p", {8, 10}, "0", {8, 18});
  c.ground({8, 18});
  c.wire("p", {8, 10}, {16, 10});
  c.nonInvertingStage("p", 3000, 1000, 100);
  expectMatchesNgspice(c, "noninverting.txt");
}

TEST(Ngspice, UnityGainSallenKeyLowPass) {
  TableCircuit c;
  c.generator("in", {0, 10});
  c.R(10e3, "in", {0, 10}, "a", {8, 10});
  c.R(10e3, "a", {8, 10}, "p", {16, 10});
  c.C(10e-9, "p", {16, 10}, "0", {16, 18});
  c.ground({16, 18});
  c.wire("p", {16, 10}, {20, 10});
  c.opamp({24, 12}, "p", "out", "out");
  // The output wired back to the inverting input.
  c.wire("out", {20, 14}, {20, 20});
  c.wire("out", {20, 20}, {28, 20});
  c.wire("out", {28, 12}, {28, 20});
  // C1 from a to the output, over the top.
  c.wire("a", {8, 10}, {8, 2});
  c.C(22e-9, "a", {8, 2}, "out", {16, 2});
  c.wire("out", {16, 2}, {32, 2});
  c.wire("out", {32, 2}, {32, 12});
  c.wire("out", {28, 12}, {32, 12});
  c.R(1000, "out", {32, 12}, "0", {32, 20});
  c.ground({32, 20});
  expectMatchesNgspice(c, "sallenkey.txt");
}

TEST(Ngspice, FollowerIntoTransformerInEitherListOrder) {
  // The op-amp's output node also carries the transformer's primary: the
  // result must not depend on which of the two the list reaches first.
  for (bool opAmpFirst : {true, false}) {
    SCOPED_TRACE(opAmpFirst ? "op-amp first" : "op-amp last");
    TableCircuit c;
    auto opamp = [&] { c.opamp({12, 12}, "in", "out", "out"); };
    if (opAmpFirst) opamp();
    c.generator("in", {0, 10});
    c.wire("in", {0, 10}, {8, 10});
    c.wire("out", {8, 14}, {8, 20});
    c.wire("out", {8, 20}, {16, 20});
    c.wire("out", {16, 12}, {16, 20});
    c.wire("out", {16, 12}, {20, 12});
    c.trafo({24, 16}, 1, 2, "out", "0", "s", "0");
    c.ground({20, 20});
    c.R(8, "s", {28, 12}, "0", {28, 20});
    c.ground({28, 20});
    if (!opAmpFirst) opamp();
    expectMatchesNgspice(c, "opamporder.txt");
  }
}

TEST(Ngspice, PartsShortedOntoOneNodeCarryNothing) {
  TableCircuit c;
  c.generator("in", {0, 10});
  c.R(1, "in", {0, 10}, "n", {8, 10});
  c.R(1, "n", {8, 10}, "0", {8, 18});
  c.ground({8, 18});
  c.wire("n", {8, 10}, {16, 10});
  c.C(10e-6, "n", {16, 10}, "0", {16, 18});
  c.ground({16, 18});
  // A resistor bridged by a wire drawn over it.
  c.R(2, "n", {16, 10}, "n", {24, 10});
  c.wire("n", {16, 10}, {24, 10});
  // A capacitor with both pins on the generator's node.
  c.wire("in", {0, 10}, {0, 2});
  c.C(1e-3, "in", {0, 2}, "in", {8, 2});
  c.wire("in", {0, 2}, {8, 2});
  // A capacitor between two ground symbols.
  c.C(1e-6, "0", {40, 40}, "0", {48, 40});
  c.ground({40, 40});
  c.ground({48, 40});
  expectMatchesNgspice(c, "shorted.txt");
}
