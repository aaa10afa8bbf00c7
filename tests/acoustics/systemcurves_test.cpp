// The three-way loudspeaker system of the benchmarks (crossover, drivers,
// vented and closed box, port, radiation) against its curves recorded
// before the computation was made faster: every curve the computation
// leaves behind, to 1e-12 relative. The table and how it was made are in
// tests/data/system_curves/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/systemcurves.h"
#include "bench/systems.h"

using namespace trevum;

namespace {

struct Table {
  int points = 0;
  int every = 0;
  std::map<std::string, std::vector<double>> curves;
};

Table readTable() {
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind("/acoustics/")) + "/data/system_curves/threeway_system.txt");
  Table t;
  std::string line, word;
  if (std::getline(in, line)) {
    std::istringstream head(line);
    head >> word >> t.points >> word >> t.every;
  }
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    s >> name;
    std::vector<double>& v = t.curves[name];
    while (s >> word) v.push_back(std::stod(word));
  }
  return t;
}

// Relative to the larger of the two; an exact zero matches only zero's
// neighbourhood of 1e-300.
bool agrees(double a, double b) {
  return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)) + 1e-300;
}

}  // namespace

TEST(SystemCurves, EveryCurveAsRecorded) {
  const Table table = readTable();
  ASSERT_EQ(table.points, MAX_POINTS);
  ASSERT_GT(table.every, 0);
  ASSERT_FALSE(table.curves.empty());

  bench::ThreeWaySystem x;
  ASSERT_TRUE(x.valid());
  // Twice: a second computation starts from the first one's state, as every
  // later computation of a project does.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    x.p->computeAll();
    ASSERT_FALSE(x.p->singular);
    const bench::Curves now = bench::curvesOf(*x.p);
    std::map<std::string, const std::vector<double>*> byName;
    for (const auto& [name, v] : now) byName[name] = &v;
    for (const auto& [name, want] : table.curves) {
      SCOPED_TRACE(name);
      const auto it = byName.find(name);
      ASSERT_NE(it, byName.end());
      const std::vector<double>& got = *it->second;
      ASSERT_EQ(want.size(), (got.size() + std::size_t(table.every) - 1) / std::size_t(table.every));
      int bad = 0;
      for (std::size_t k = 0; k < want.size(); ++k) {
        const double g = got[k * std::size_t(table.every)];
        if (!agrees(g, want[k]) && ++bad <= 3)
          ADD_FAILURE() << "point " << k * std::size_t(table.every) << ": " << g << " against " << want[k];
      }
      EXPECT_EQ(bad, 0);
    }
    // No curve appears that the table does not know.
    EXPECT_EQ(now.size(), table.curves.size());
  }
}

// The optimizer's quick mode: the radiators' levels follow a change at once
// (the optimizer sums and compares them); their phase and group delay wait
// for the next full computation, which then gives what a fresh one gives.
TEST(SystemCurves, QuickModeLeavesRadiatorPhasesToTheNextFullComputation) {
  bench::ThreeWaySystem x, fresh;
  ASSERT_TRUE(x.valid());
  ASSERT_TRUE(fresh.valid());
  const TComponentList& radiators = x.p->components->radiators;
  ASSERT_EQ(radiators.count, fresh.p->components->radiators.count);
  ASSERT_GT(radiators.count, 0);
  const int n = getNumPoints();
  auto arrayOf = [n](const TComponentBase* c, int r) {
    return std::vector<double>(c->realArrays[r], c->realArrays[r] + n);
  };
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), agrees);
  };
  std::vector<std::vector<double>> phaseBefore;
  for (int j = 0; j < radiators.count; ++j) phaseBefore.push_back(arrayOf(radiators[j], 3));

  // The woofer's first inductor 20 % up in both.
  for (bench::ThreeWaySystem* s : {&x, &fresh}) s->p->components->rlc[0]->setValueInLimits(5.64e-3);
  fresh.p->computeAll();
  setQuickMode(true);
  x.p->computeAll();
  setQuickMode(false);
  for (int j = 0; j < radiators.count; ++j) {
    SCOPED_TRACE(j);
    const TComponentBase* want = fresh.p->components->radiators[j];
    EXPECT_TRUE(same(arrayOf(radiators[j], 2), arrayOf(want, 2))) << "levels";
    EXPECT_EQ(arrayOf(radiators[j], 3), phaseBefore[std::size_t(j)]) << "phases kept";
  }
  bool moved = false;
  for (int j = 0; j < radiators.count; ++j)
    moved = moved || !same(arrayOf(radiators[j], 3), arrayOf(fresh.p->components->radiators[j], 3));
  EXPECT_TRUE(moved) << "the change turns a phase";

  x.p->computeAll();
  for (int j = 0; j < radiators.count; ++j) {
    SCOPED_TRACE(j);
    const TComponentBase* want = fresh.p->components->radiators[j];
    for (int r : {2, 3, 4}) EXPECT_TRUE(same(arrayOf(radiators[j], r), arrayOf(want, r))) << "array " << r;
  }
}

// The overlays and the polar data only sum the radiators' responses in
// other directions: the radiators' own level, phase and group-delay curves
// are those of the listening angles, as without them.
TEST(SystemCurves, OverlaysAndPolarDataLeaveTheRadiatorsCurves) {
  bench::ThreeWaySystem plain, busy;
  ASSERT_TRUE(plain.valid());
  ASSERT_TRUE(busy.valid());
  TGenSettings& s = *plain.p->settings;
  TGenSettings& b = *busy.p->settings;
  for (auto& o : s.overlays) o->show = false;
  std::fill(std::begin(s.polar.enableF), std::end(s.polar.enableF), false);
  for (std::size_t k = 0; k < b.overlays.size(); ++k) {
    b.overlays[k]->show = true;
    b.overlays[k]->phiX = 15.0 * double(k + 1);
    b.overlays[k]->phiY = 5.0 * double(k);
  }
  b.polar.enableAll = true;
  std::fill(std::begin(b.polar.enableF), std::end(b.polar.enableF), true);
  plain.p->computeAll();
  busy.p->computeAll();
  ASSERT_FALSE(busy.p->singular);
  const int n = getNumPoints();
  const TComponentList& radiators = busy.p->components->radiators;
  ASSERT_GT(radiators.count, 0);
  for (int j = 0; j < radiators.count; ++j)
    for (int r : {2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "radiator " << j << ", array " << r);
      const double* got = radiators[j]->realArrays[r];
      const double* want = plain.p->components->radiators[j]->realArrays[r];
      for (int i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << i;
    }
  // The overlays themselves look elsewhere.
  EXPECT_NE(b.overlays[1]->magnitude[n - 1], busy.p->hMag[std::size_t(n - 1)]);
  EXPECT_EQ(busy.p->hMag, plain.p->hMag);
}
