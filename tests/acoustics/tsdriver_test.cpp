/*
 * Tests of the loudspeaker-driver component: the defaults of a new one, the factory's limit, its
 * list of units, its solved impedance and cone motion against closed forms, the nonlinear and
 * heating passes, the arrays compute keeps between calls, when its grouped stamp is offered, the
 * warnings its symbol draws, and its saved blocks, unit files and report. Most tests make the
 * component through a TestProject, or place it in a PlacedCircuit and call grid, build and
 * solveGrid before reading its arrays. Tests that set process-wide values (tolerance run, speed of
 * sound, point step) set them back at their end so later tests see the defaults.
 */
#include "acoustics/tsdriver.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/msgbox.h"
#include "tests/common/componentfixture.h"
#include "model/dpozefilt.h"
#include "tests/common/gridfixture.h"
#include "tests/common/placedcircuit.h"
#include "tests/acoustics/tsfixture.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using S = TTSSpeaker;
using testing::PlacedCircuit;
using testing::TestProject;

constexpr double PI = std::numbers::pi;

TEST(TSDriver, NewComponentHasOneDefaultUnit) {
  TestProject<> tp;
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->nickName, "Loudspeaker unit 1");
  ASSERT_NE(d->current, nullptr);
  // A new component's current unit is the head of its unit list, and that list holds one unit.
  EXPECT_EQ(d->current, d->units);
  EXPECT_EQ(d->units->next, nullptr);
  EXPECT_EQ(d->dCount, 1);
  EXPECT_EQ(d->nUnits, 1);
  EXPECT_EQ(d->config, 0);
  EXPECT_EQ(d->indSim, 2);
  EXPECT_EQ(d->B_, 0.8);
  EXPECT_EQ(d->nPins, 6);
  EXPECT_FALSE(d->showParam);
  EXPECT_TRUE(d->combineZ);
  EXPECT_EQ(d->paramListSize(), S::N_PARAMS);
  EXPECT_EQ(d->paramAt(S::BL), &d->current->param(S::BL));
  // The driver stamps in the transducer pass and asks the solver for one unknown beyond its nodes.
  EXPECT_EQ(d->stampPass(), TStampPass::transducer);
  EXPECT_EQ(d->extraUnknowns(), 1);
  ASSERT_NE(d->dFilt, nullptr);
  // The filter writes its response straight into the component's filterIn storage, so both name
  // the same buffer.
  EXPECT_EQ(d->dFilt->response, d->filterIn.data());
  EXPECT_EQ(d->graphCurve(TGraphCurve::coneExcursion, 0), d->coneExCurve);
  EXPECT_EQ(d->gCurvePhase->name, "Loudspeaker unit 1, phase");
  EXPECT_EQ(d->zCurveMag->name, "Loudspeaker unit 1, mag");
  EXPECT_EQ(d->coneExCurve->name, "Loudspeaker unit 1");
  EXPECT_EQ(d->coneExCurve->values, d->excursion.data());
  // The editor's row edit derives the dependent parameters.
  d->current->param(S::BL).val = 10;
  d->paramChanged(S::BL);
  // With Bl = 10 the expected Qes works out to 2π·50·0.055·8/100 ≈ 1.382.
  EXPECT_NEAR(d->current->value(S::QES), 2 * std::numbers::pi * 50 * 0.055 * 8 / 100, 1e-12);
  d->showConeEx = false;
  EXPECT_EQ(d->graphCurve(TGraphCurve::coneExcursion, 0), nullptr);
}

// Fifty drivers are accepted; the next createComponent returns null after one message box, and
// neither the driver list nor the curve-owner list grows past fifty.
TEST(TSDriver, FactoryRefusesTheFiftyFirst) {
  TestProject<> tp;
  ScriptedMessageBoxes boxes;
  for (int i = 0; i < 50; ++i) ASSERT_NE(tp.add<TTSDriverComponent>(COMP_TS_DRIVER), nullptr) << i;
  EXPECT_EQ(createComponent(COMP_TS_DRIVER, tp.p.get()), nullptr);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Max number of TSDriver components reached");
  EXPECT_EQ(boxes.calls()[0].caption, "Create component");
  EXPECT_EQ(tp.store().drivers.count, 50);
  EXPECT_EQ(tp.store().curveOwners.count, 50);
  // Numbered in the loudspeaker family.
  EXPECT_EQ(tp.store().all[49]->num, 50);
}

TEST(TSDriver, UnitsAreAddedDeletedAndSelected) {
  TestProject<> tp;
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  TTSSpeaker* first = d->current;
  // Deleting the only unit is refused, so the current unit is still the first.
  d->deleteSpeaker();  // the only unit stays
  EXPECT_EQ(d->current, first);
  d->addSpeaker(nullptr);
  d->addSpeaker(nullptr);
  EXPECT_EQ(d->dCount, 3);
  // Each addSpeaker selects the unit it adds, so after two the third unit (index 2) is current.
  EXPECT_EQ(d->dIndex, 2);
  // Taken before any deletion: once the third unit goes, the second is where the selection should
  // fall back.
  TTSSpeaker* second = first->next;
  d->current->dualVc = true;
  d->selectSpeaker();
  // selectSpeaker reads the current unit's coil count: a second voice coil adds two pins, 6
  // becomes 8.
  EXPECT_EQ(d->nPins, 8);
  d->deleteSpeaker();
  EXPECT_EQ(d->current, second);
  EXPECT_EQ(d->dIndex, 1);
  // The second unit has one coil, so the pin count drops back to 6 on selecting it.
  EXPECT_EQ(d->nPins, 6);
  d->setDriverIndex(5);  // past the list: nothing
  EXPECT_EQ(d->dIndex, 1);
  d->setDriverIndex(0);
  EXPECT_EQ(d->current, first);
  EXPECT_EQ(d->paramAt(0), &first->param(S::RE));
}

// The driver at (40, 20): coil + on "in" from a generator, coil - on
// ground; the acoustic pins grounded (a free cone) or each left on a node
// of its own (a blocked cone).
struct DriverCircuit : PlacedCircuit {
  // Owned by the project through its placement; release hands it over from the unique pointer make
  // returns.
  TTSDriverComponent* d = nullptr;
  explicit DriverCircuit(bool grounded) {
    d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER).release();
    testing::enterExample(*d->current);
    d->current->param(S::LE).val = 0;
    d->pt[0] = {40, 20};
    const TPoint o = d->pt[0];
    // Pin positions pt[1..] are offsets from pt[0]; this turns one into an absolute grid point.
    auto at = [&](int pin) {
      const TPoint p = d->pt[pin];
      return TPoint{o.x + p.x, o.y + p.y};
    };
    const char* acoustic[4] = {"a3", "a4", "a5", "a6"};
    // A free cone ties all four acoustic pins to ground; a blocked cone leaves each on a node
    // nothing else touches, so no volume velocity can flow.
    if (grounded)
      for (auto& a : acoustic) a = "0";
    place(d, {{"in", at(1)}, {"0", at(2)}, {acoustic[0], at(3)}, {acoustic[1], at(4)}, {acoustic[2], at(5)},
              {acoustic[3], at(6)}});
    // The generator's lead runs down 4 units: it stands apart, wired in.
    generator("in", {20, 14});
    wire("in", {20, 14}, at(1));
    ground(at(2));
    if (grounded)
      for (int pin = 3; pin <= 6; ++pin) ground(at(pin));
  }
};

// On the 201-point log grid from f0/10 to 10·f0 the middle index 100 falls exactly on f0, the
// geometric mean of the ends.
TEST(TSDriver, FreeConeImpedanceIsZePlusMotionalTerm) {
  DriverCircuit c(true);
  const S& u = *c.d->current;
  const double mmd = u.value(S::MMD), cms = u.value(S::CMS), rms = u.value(S::RMS), bl = u.value(S::BL);
  const double re = u.value(S::RE);
  const double f0 = 1 / (2 * PI * std::sqrt(mmd * cms));
  c.grid(f0 / 10, f0 * 10, 201);
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  const TGenSettings& s = c.settings();
  double top = 0;
  for (int i = 0; i < getNumPoints(); ++i) {
    const cplx jw(0, 2 * PI * s.freq[i]);
    // Reb and Leb of 1e-12 each leave a few picohms in series.
    const cplx ze = re + 1.0 / (1.0 / 2e-12 + 1.0 / (jw * 2e-12));
    const cplx zm = rms + jw * mmd + 1.0 / (jw * cms);
    const cplx expected = ze + bl * bl / zm;
    EXPECT_LT(std::abs(c.d->zValues[i] - expected), 1e-9 * std::abs(expected)) << s.freq[i];
    EXPECT_LT(std::abs(c.zin(i) - expected), 1e-9 * std::abs(expected)) << s.freq[i];
    top = std::max(top, std::abs(c.d->zValues[i]));
  }
  EXPECT_NEAR(s.freq[100], f0, 1e-9 * f0);
  // At resonance the mass and compliance cancel, so Z = Re + Bl²/Rms, and since Qms/Qes =
  // Bl²/(Rms·Re) this equals Re(1 + Qms/Qes).
  const double peak = re * (1 + u.value(S::QMS) / u.value(S::QES));
  EXPECT_NEAR(std::abs(c.d->zValues[100]), peak, 1e-9 * peak);
  EXPECT_NEAR(top, peak, 1e-9 * peak);
  // The cone moves v = Bl·I / Zm; the excursion is |v/jω| in mm times 2.828.
  const cplx jw(0, 2 * PI * s.freq[100]);
  // 1/Z is taken as the coil current; at resonance the motional impedance is Rms alone, which the
  // 0.0·jω keeps explicit.
  const cplx v = bl * (1.0 / c.d->zValues[100]) / (rms + 0.0 * jw);
  EXPECT_NEAR(c.d->excursion[100], std::abs(v / jw) * 1000 * 2.828, 1e-6 * c.d->excursion[100]);
}

// With the cone blocked the solved impedance is the electrical Ze alone and the cone velocity is
// zero at every point.
TEST(TSDriver, BlockedConeReadsZe) {
  DriverCircuit c(false);
  c.grid(10, 1000, 21);
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  for (int i = 0; i < getNumPoints(); ++i) {
    EXPECT_NEAR(std::abs(c.d->zValues[i] - c.d->ze[i]), 0, 1e-9) << i;
    EXPECT_NEAR(std::abs(c.d->coneVelocity[i]), 0, 1e-12) << i;
  }
}

TEST(TSDriver, ParallelPairAndTwoByTwoStampTheirCoupling) {
  // Two units in parallel draw twice the current of one at the coil, with
  // each cone moving as the single unit's; "2-2" keeps the single unit's
  // impedance with four units.
  for (int config : {1, 2}) {
    SCOPED_TRACE(config);
    DriverCircuit one(true), many(true);
    // Config 1 puts two units in parallel and must halve the impedance; config 2 wires four units
    // two by two, in series and parallel, and must keep it.
    many.d->nUnits = config == 1 ? 2 : 4;
    many.d->config = static_cast<unsigned char>(config);
    for (DriverCircuit* c : {&one, &many}) {
      c->grid(10, 1000, 21);
      ASSERT_NO_FATAL_FAILURE(c->build());
      ASSERT_TRUE(c->solveGrid());
    }
    for (int i = 0; i < getNumPoints(); ++i) {
      const cplx z1 = one.zin(i), zn = many.zin(i);
      EXPECT_LT(std::abs(zn - (config == 1 ? z1 / 2.0 : z1)), 1e-9 * std::abs(z1)) << i;
    }
  }
}

// Ten passes of the nonlinear solve: the Bl(x) table acts from the second
// pass on the excursion of the pass before, the hot coil raises Ze.
TEST(TSDriver, NonlinearPassesUseTheTablesAndHeating) {
  DriverCircuit c(true);
  S& u = *c.d->current;
  u.nonLin->enable = true;
  // Bl peaks at 7 at rest and falls to 6 at ±5, so blFreq may never exceed 7.
  u.nonLin->setBlTable({"-5 6", "0 7", "5 6"});
  u.nonLin->setCmsTable({"0 1"});
  u.vcHeatKperW = 5;
  c.d->vcHeatEnable = true;
  c.grid(10, 1000, 41, 20);
  TGenSettings& s = c.settings();
  s.nonLinMod = 2;
  s.power->enable = true;
  // The weights sum to one over the grid, spreading the heating power over all points.
  for (int i = 0; i < getNumPoints(); ++i) s.power->weights[i] = 1.0 / getNumPoints();
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  EXPECT_GT(c.d->heatPower, 0.1);
  for (int i = 0; i < getNumPoints(); ++i) {
    EXPECT_TRUE(std::isfinite(std::abs(c.d->zValues[i]))) << i;
    EXPECT_LE(c.d->blFreq[i], 7 + 1e-9) << i;
    // Heating must raise the coil's real part by over 1 % at every frequency.
    EXPECT_GT(c.d->ze[i].real(), u.value(S::RE) * 1.01) << i;
  }
  // Far above resonance the cone hardly moves: Bl at rest.
  EXPECT_NEAR(c.d->blFreq[40], 7, 0.01);
  // On this log grid index 10 lies near 31.6 Hz, close to resonance, where the excursion is large
  // enough to pull Bl below its rest value.
  EXPECT_LT(c.d->blFreq[10], 6.9);
  // The excursion graph ends where the averaged Bl falls to 30 %: about
  // 58 mm for this table (its area over ±x is 245 mm·N/A).
  EXPECT_GT(c.d->coneExCurve->validMax, 50);
  EXPECT_LT(c.d->coneExCurve->validMax, 65);
}

TEST(TSDriver, ComputeModelsCreepAndSemiInductance) {
  TestProject<> tp;
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  // 301 points over three decades give 100 per decade, so index 100 is 5 Hz and index 250 about
  // 158 Hz.
  testing::setLogGrid(tp.settings(), 0.5, 500, 301);
  S& u = *d->current;
  u.creepModel = 1;
  u.param(S::LAMBDAS).val = 0.1;
  u.param(S::KE).val = 0.01;
  u.param(S::LE).val = 0;
  d->compute(tp.settings().jOmega);
  const double* f = tp.settings().freq;
  const int decadeBelow = 100, above = 250;  // 5 Hz and 158 Hz with fs 50 Hz; 500 Hz last
  EXPECT_NEAR(f[decadeBelow], 5, 1e-9);
  EXPECT_NEAR(d->cmsComplex[above].real(), u.value(S::CMS), 1e-15);
  // A creep λ of 0.1 raises Cms by 10 % a decade below fs, while above fs it keeps its nominal
  // value.
  EXPECT_NEAR(d->cmsComplex[decadeBelow].real(), u.value(S::CMS) * 1.1, 1e-12);
  // Ke·√(jω) dominates far above: its phase tends to 45 degrees.
  const cplx z = d->ze[300] - u.value(S::RE);
  EXPECT_NEAR(std::arg(z) * 180 / PI, 45, 0.01);

  // With inductance simulation off, Ze reduces to Re and the Ke term is gone even at 500 Hz.
  d->indSim = 0;
  d->compute(tp.settings().jOmega);
  EXPECT_NEAR(std::abs(d->ze[300] - u.value(S::RE)), 0, 1e-9);
}

TEST(TSDriver, ToleranceRunScalesReMmdAndCms) {
  TestProject<> tp;
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::setLogGrid(tp.settings(), 10, 1000, 3);
  S& u = *d->current;
  for (int i : {S::RE, S::MMD, S::CMS}) {
    u.param(i).tolEnable = true;
    // tolSideUp picks the side: Re and Mmd take 1 + tolUp = 1.1, Cms takes 1 + tolDown = 0.8.
    u.param(i).tolSideUp = i != S::CMS;
    u.param(i).tolUp = 0.1;
    u.param(i).tolDown = -0.2;
  }
  d->indSim = 0;
  tp.p->toleranceRun = true;
  d->compute(tp.settings().jOmega);
  const cplx jw = tp.settings().jOmega[1];
  // Inductance is off, so Ze is Re alone: 8 Ω scaled by 1.1 gives 8.8 Ω.
  EXPECT_NEAR(d->ze[1].real(), 8 * 1.1, 1e-9);
  const cplx zm = u.value(S::RMS) + jw * (u.value(S::MMD) * 1.1) + 1.0 / (jw * (u.value(S::CMS) * 0.8));
  EXPECT_LT(std::abs(d->zm[1] - zm), 1e-9 * std::abs(zm));
  tp.p->toleranceRun = false;
  d->compute(tp.settings().jOmega);
  // Clearing the tolerance run brings back 8 Ω, so the scaling lives only in compute and never in
  // the stored parameters.
  EXPECT_NEAR(d->ze[1].real(), 8, 1e-9);
}

// compute keeps its arrays while nothing they are made of changed: after
// each change below, made one on top of the other and computed each time,
// they are those of a driver made with all of them and computed once.
TEST(TSDriver, KeptArraysFollowEveryChangeOfTheirInputs) {
  TestProject<> tp;
  testing::setLogGrid(tp.settings(), 10, 1000, 60);
  using Edit = void (*)(TTSDriverComponent&, TestProject<>&);
  const std::pair<const char*, Edit> edits[] = {
      {"nothing", [](TTSDriverComponent&, TestProject<>&) {}},
      {"Re", [](TTSDriverComponent& x, TestProject<>&) { x.current->param(S::RE).val *= 1.5; }},
      {"Bl", [](TTSDriverComponent& x, TestProject<>&) { x.current->param(S::BL).val *= 0.9; }},
      {"Cms", [](TTSDriverComponent& x, TestProject<>&) { x.current->param(S::CMS).val *= 2; }},
      {"Le", [](TTSDriverComponent& x, TestProject<>&) { x.current->param(S::LE).val = 0.5e-3; }},
      {"Ke", [](TTSDriverComponent& x, TestProject<>&) { x.current->param(S::KE).val = 0.02; }},
      {"Sd", [](TTSDriverComponent& x, TestProject<>&) { x.current->param(S::SD).val *= 1.2; }},
      {"creep", [](TTSDriverComponent& x, TestProject<>&) {
         x.current->creepModel = 1;
         x.current->param(S::LAMBDAS).val = 0.1;
       }},
      {"two units in parallel", [](TTSDriverComponent& x, TestProject<>&) {
         x.nUnits = 2;
         x.config = 1;
       }},
      {"box-load coefficient", [](TTSDriverComponent& x, TestProject<>&) { x.B_ = 0.5; }},
      {"inductance off", [](TTSDriverComponent& x, TestProject<>&) { x.indSim = 0; }},
      {"tolerance run on Re and Bl", [](TTSDriverComponent& x, TestProject<>& t) {
         for (int i : {S::RE, S::BL}) {
           x.current->param(i).tolEnable = true;
           x.current->param(i).tolUp = 0.1;
           x.current->param(i).tolSideUp = true;
         }
         t.p->toleranceRun = true;
       }},
      {"speed of sound", [](TTSDriverComponent&, TestProject<>&) { setSpeedOfSound(340.0); }},
      {"grid", [](TTSDriverComponent&, TestProject<>& t) { testing::setLogGrid(t.settings(), 20, 2000, 60); }},
      {"stride", [](TTSDriverComponent&, TestProject<>&) { setPointStep(3); }},
  };
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::enterExample(*d->current);
  const int count = int(std::size(edits));
  for (int j = 0; j < count; ++j) {
    SCOPED_TRACE(edits[j].first);
    // Edits accumulate on d; fresh replays edits 0..j on a new driver, so both have met the same
    // inputs and must agree bit for bit.
    edits[j].second(*d, tp);
    d->compute(tp.settings().jOmega);
    auto fresh = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
    testing::enterExample(*fresh->current);
    for (int k = 0; k <= j; ++k) edits[k].second(*fresh, tp);
    fresh->compute(tp.settings().jOmega);
    // Only points on the current stride are compared, since the stride edit leaves the others
    // uncomputed.
    for (int i = 0; i < getNumPoints(); i += getPointStep()) {
      const std::size_t k = std::size_t(i);
      ASSERT_EQ(d->ze[k], fresh->ze[k]) << i;
      ASSERT_EQ(d->zm[k], fresh->zm[k]) << i;
      ASSERT_EQ(d->blFreq[k], fresh->blFreq[k]) << i;
      ASSERT_EQ(d->cmsComplex[k], fresh->cmsComplex[k]) << i;
      // Without the inductance the load ratio is left as it was.
      if (d->indSim != 0) {
        ASSERT_EQ(d->loadRatio[k], fresh->loadRatio[k]) << i;
      }
      ASSERT_EQ(d->airLoad[k], fresh->airLoad[k]) << i;
      ASSERT_EQ(d->radiationSource[k], fresh->radiationSource[k]) << i;
    }
  }
  // The tolerance run, speed of sound and stride are process-wide; they are set back so later
  // tests start from the defaults.
  tp.p->toleranceRun = false;
  setSpeedOfSound(344.0);
  setPointStep(1);
}

// The solver takes the driver's grouped stamp only while its arrays are
// those compute made for the unit, wiring, tolerance and grid in force.
TEST(TSDriver, GroupedStampOnlyWhileComputeMadeItsArrays) {
  TestProject<> tp;
  testing::setLogGrid(tp.settings(), 10, 1000, 30);
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::enterExample(*d->current);
  TStampTerm t[MAX_STAMP_TERMS];
  auto terms = [&] { return d->stampTerms(t, MAX_STAMP_TERMS); };
  // Before any compute the driver offers no grouped stamp and returns -1.
  EXPECT_EQ(terms(), -1);  // never computed
  d->compute(tp.settings().jOmega);
  // Four acoustic pins both ways, the coil's eight entries, the cone's own.
  EXPECT_EQ(terms(), 17);
  // The terms must fit the caller's buffer: 17 are needed, so room for 16 gets -1.
  EXPECT_EQ(d->stampTerms(t, 16), -1);
  struct Change {
    const char* name;
    void (*apply)(TTSDriverComponent&, TestProject<>&);
    int terms;
  };
  const Change changes[] = {
      {"wiring", [](TTSDriverComponent& x, TestProject<>&) { x.config = 2; }, 17},
      {"units", [](TTSDriverComponent& x, TestProject<>&) { x.nUnits = 4; }, 17},
      {"second coil", [](TTSDriverComponent& x, TestProject<>&) { x.current->dualVc = true; }, 25},
      {"wiring out of range: the acoustic side alone", [](TTSDriverComponent& x, TestProject<>&) { x.config = 7; },
       8},
      {"Bl tolerance", [](TTSDriverComponent& x, TestProject<>& p) {
         // The wiring returns to a single unit but the second coil stays, so the count stays 25
         // under the tolerance run and the stride change.
         x.config = 0;
         x.current->param(S::BL).tolEnable = true;
         x.current->param(S::BL).tolUp = 0.1;
         x.current->param(S::BL).tolSideUp = true;
         p.p->toleranceRun = true;
       }, 25},
      {"stride", [](TTSDriverComponent&, TestProject<>&) { setPointStep(5); }, 25},
      {"another unit", [](TTSDriverComponent& x, TestProject<>&) { x.addSpeaker(nullptr); }, 17},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.apply(*d, tp);
    // Each change must withdraw the stamp until compute rebuilds the arrays for it.
    EXPECT_EQ(terms(), -1);
    d->compute(tp.settings().jOmega);
    EXPECT_EQ(terms(), c.terms);
  }
  tp.p->toleranceRun = false;
  setPointStep(1);
}

TEST(TSDriver, NonlinearIndexOfAHugeExcursionIsCapped) {
  TestProject<> tp;
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::setLogGrid(tp.settings(), 10, 1000, 11);
  tp.settings().nonLinMod = 2;
  S& u = *d->current;
  u.nonLin->enable = true;
  u.nonLin->setBlTable({"-5 6", "0 7", "5 6"});
  u.nonLin->setCmsTable({"0 1"});
  // An excursion of 1e300 would overflow any table index; the index is capped, so point 1 reads
  // the table's entry 500 while point 0, at rest, reads entry 0.
  d->excursion.fill(1e300);
  d->excursion[0] = 0;
  nonlinearBlend = 1;
  d->updateNonLinear();
  EXPECT_EQ(d->blFreq[0], u.nonLin->blAvg[0]);
  EXPECT_EQ(d->blFreq[1], u.nonLin->blAvg[500]);
}

TEST(TSDriver, SymbolWarnsOfCoilsOnGround) {
  TestProject<> tp;
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  d->pt[0] = {40, 20};
  d->current->manufacturer = "Acme";
  auto warnings = [&] {
    TRecordingCanvas cv;
    d->draw(cv, false);
    std::vector<TPoint> at;
    bool make = false;
    for (const auto& c : cv.callsOf(TRecordingCanvas::TextOut)) {
      if (c.text == "Cannot connect directly to GND") at.push_back(c.pts.at(0));
      make = make || c.text == "Acme";
    }
    EXPECT_TRUE(make);
    return at;
  };
  // Every pin on a node of its own: nothing on ground, no warnings.
  for (int pin = 1; pin <= 8; ++pin) d->nodes[pin] = pin;
  EXPECT_TRUE(warnings().empty());
  d->nodes[1] = 0;
  // The warning is drawn at pin 1's grid point (33, 14) scaled by 6 units, with x offset by 10.
  EXPECT_EQ(warnings(), (std::vector<TPoint>{{33 * 6 + 10, 14 * 6}}));
  // The second coil's + on ground is marked too, once the unit has two coils.
  d->nodes[1] = 1;
  d->nodes[7] = 0;
  // Pin 7 belongs to a second coil, which the unit does not have yet, so its ground is not marked.
  EXPECT_TRUE(warnings().empty());
  d->current->dualVc = true;
  d->selectSpeaker();
  // Only the second coil's + is marked now; the first coil's pin is back on node 1.
  EXPECT_EQ(warnings(), (std::vector<TPoint>{{33 * 6 + 10, 22 * 6}}));
}

struct DriverBlockTest : ::testing::Test {
  QTemporaryDir dir;
  TestProject<testing::RecordingMainForm> tp;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The trailing slash matters: file paths below are formed by appending names to the folder.
    tp.p->folder = dir.path().toStdString() + "/";
  }
};

TEST_F(DriverBlockTest, BlockWritesAndReadsBackIdentically) {
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  d->current->manufacturer = "Acme";
  // saveUnt returns -1 when the folder does not exist and 0 once the file is written.
  ASSERT_EQ(d->saveUnt(tp.p->folder + "units/w.unt"), -1);  // no such folder
  ASSERT_EQ(d->saveUnt(tp.p->folder + "w.unt"), 0);
  d->nUnits = 2;
  d->config = 1;
  d->vcHeatEnable = true;
  const std::string block = testing::saved(*d);
  EXPECT_NE(block.find("  pt[8]="), std::string::npos);
  // The unit's parameters are not written into the block; it names the unit file instead, and the
  // file's contents come back on load.
  EXPECT_EQ(block.find("Re.val"), std::string::npos);
  EXPECT_NE(block.find("    driver unit=\r\nw.unt\r\n   <##++--ENDOFSTRING--++##> \r\n"), std::string::npos);
  EXPECT_NE(block.find("DFilter"), std::string::npos);
  EXPECT_EQ(block.substr(block.size() - 15), "   }\r\n  }\r\n }\r\n");

  auto back = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::loadFrom(*back, block);
  EXPECT_EQ(back->current->manufacturer, "Acme");
  EXPECT_EQ(back->nUnits, 2);
  EXPECT_EQ(back->config, 1);
  EXPECT_EQ(back->current->fileName, tp.p->folder + "w.unt");
  // Saving the loaded copy must give the same bytes, so nothing is lost or reordered on the way.
  EXPECT_EQ(testing::saved(*back), block);
}

TEST_F(DriverBlockTest, UnitChangesCountAsUnsavedUntilTheUnitFileIsWritten) {
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  // A new unit holds the defaults, which its project brings back without a file.
  EXPECT_FALSE(d->unitsModified());
  d->paramChanged(TTSSpeaker::FS);
  // paramChanged marks the current unit as changed from its defaults.
  EXPECT_TRUE(d->unitsModified());
  ASSERT_EQ(d->saveUnt(tp.p->folder + "w.unt"), 0);
  // Writing the unit file clears the mark.
  EXPECT_FALSE(d->unitsModified());
  // A second unit edited and not saved counts, though the current one is saved.
  d->addSpeaker(nullptr);
  EXPECT_FALSE(d->unitsModified());
  d->paramChanged(TTSSpeaker::BL);
  d->setDriverIndex(0);
  EXPECT_FALSE(d->current->modified);
  // unitsModified looks at every unit in the list, not only the current one.
  EXPECT_TRUE(d->unitsModified());
}

TEST_F(DriverBlockTest, ProjectWithADriverReadsBackIdentically) {
  auto* d = tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
  ASSERT_NE(d, nullptr);
  d->pt[0] = {40, 20};
  d->current->model = "W8";
  ASSERT_EQ(d->saveUnt(tp.p->folder + "w.unt"), 0);
  const std::string first = testing::saved(*tp.p);
  // The project text must carry the driver's component header line.
  EXPECT_NE(first.find(" Component 80\r\n"), std::string::npos);

  TGenFilter copy(&tp.mf, false);
  // The project is read into a separate filter so the copy starts empty.
  ASSERT_NO_FATAL_FAILURE(testing::readProjectBack(tp, copy, first));
  ASSERT_EQ(copy.components->all.count, 1);
  auto* back = dynamic_cast<TTSDriverComponent*>(copy.components->all[0]);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->current->model, "W8");
  EXPECT_EQ(testing::saved(copy), first);
}

TEST_F(DriverBlockTest, MissingUnitIsListedOnceAndKeepsItsDefaults) {
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  d->current->fileName = tp.p->folder + "gone.unt";
  // A unit never saved carries the name "*.unt" and is not reported as missing.
  d->addSpeaker(nullptr);  // never saved: "*.unt"
  // An index past the list is written out and must be clamped on reading.
  d->dIndex = 7;           // past the list
  const std::string block = testing::saved(*d);
  tp.mf.collectMissing = true;
  auto back = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::loadFrom(*back, block);
  // Only the file that had a real name and cannot be found is listed, once.
  EXPECT_EQ(tp.mf.missingFiles, std::vector<std::string>{tp.p->folder + "gone.unt"});
  EXPECT_EQ(back->dCount, 2);
  // The out-of-range index 7 reads back as the last unit, index 1.
  EXPECT_EQ(back->dIndex, 1);
  // A unit whose file is missing keeps the default Re of 8 Ω and its file name.
  EXPECT_EQ(back->units->value(S::RE), 8.0);
  EXPECT_EQ(back->units->fileName, tp.p->folder + "gone.unt");
  EXPECT_EQ(back->current->fileName, "*.unt");
}

TEST_F(DriverBlockTest, OldBlockWithZeroLeReadsAsInductanceOff) {
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  std::string block = testing::saved(*d);
  const std::size_t at = block.find("    indSim=2\r\n");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of "    indSim=2\r\n"; the line is swapped for the older zeroLe key.
  block.replace(at, 14, "    zeroLe=1\r\n");
  auto back = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  testing::loadFrom(*back, block);
  EXPECT_EQ(back->indSim, 0);
}

TEST_F(DriverBlockTest, ReportListsTheUnitAndItsShownParameters) {
  auto d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
  d->report();
  const std::vector<std::string> expected = {
      "Loudspeaker unit 1", " Enter brand here", " Enter model here", " 1 driver unit",
      " Re\t8.00 Ohm",      " Rms\t2.000 Ns/m",  " Mmd\t50.000 g",     " Cms\t1000.00 um/N",
      " Sd\t300.000 cm^2",  " Bl\t9.000 N/A"};
  // The report gives the unit's name, make, model, unit count and then one line per shown
  // parameter with its units.
  EXPECT_EQ(tp.mf.report, expected);
}

}  // namespace
}  // namespace trevum
