/*
 * Tests TRadiationComponent: resolving its link to a horn, Thiele/Small driver, port or passive
 * radiator, turning a node solution into pressure, the distance law, multi-unit averaging, baffle
 * modes, driver corrections with an extra transfer function, role linking inside a bass-reflex
 * group, unlinking on deletion, a save/read round trip, report lines and link drawing. The
 * RadiationTest fixture builds a horn, a driver and a radiation component on a 50-point log grid
 * and links the radiation component to the horn. GlobalsGuard restores shared globals after each
 * test. Where a response ends up depends on the source, which out() hides from the checks.
 */
#include "acoustics/radiation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "acoustics/baffle.h"
#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/horn.h"
#include "acoustics/port.h"
#include "acoustics/tsdriver.h"
#include "model/data.h"
#include "model/group.h"
#include "tests/acoustics/tsfixture.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::RecordingMainForm;
using testing::TestProject;

constexpr double PI = std::numbers::pi;
// Air density in kg/m³ for the monopole pressure check.
constexpr double RHO = 1.18;

// A radiation component with a horn and a Thiele/Small driver to link to,
// on a logarithmic grid, with a known on-axis pressure.
struct RadiationTest : ::testing::Test {
  testing::GlobalsGuard globals;
  TestProject<RecordingMainForm> tp;
  THornComponent* horn = nullptr;
  TTSDriverComponent* driver = nullptr;
  TRadiationComponent* rad = nullptr;

  // The FFT plans go in before components are added; the horn gets a 0.01 m² mouth and the driver
  // example parameters, and the radiation component, added third, starts linked to the horn.
  void SetUp() override {
    tp.mf.fft = &testing::fftPlans();
    grid(20, 20000, 50);
    horn = tp.add<THornComponent>(COMP_HORN);
    horn->data->mArea.val = 0.01;
    driver = tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
    testing::enterExample(*driver->current);
    rad = tp.add<TRadiationComponent>(COMP_RADIATION);
    link(horn);
  }
  void grid(double lo, double hi, int n) { testing::logGrid(tp.settings(), lo, hi, n); }
  // A null component gives refNum -1; the store is rebuilt after resolveLinks so the radiator list
  // follows the new link.
  void link(TComponentBase* c) {
    rad->refNum = c ? c->num : -1;
    rad->resolveLinks(false);
    tp.store().rebuild();
  }
  // A pressure of 1 Pa-equivalent per point, so responses read as factors.
  void unitPressure() {
    // With every pressure at 1, the computed response is just the product of the radiation
    // factors.
    for (auto& p : rad->pressure) p = 1.0;
  }
  // A source that keeps its response in the radiation component writes to rad->complexArray;
  // otherwise the linked source's array holds it, as with the horn.
  const cplx* out() const {
    return rad->source() && rad->source()->responseInRadiation() ? rad->complexArray : rad->refComponent->complexArray;
  }
  double f(int i) const { return tp.p->settings->freq[i]; }
};

TEST_F(RadiationTest, LinksResolveToTheSourcesRadiationImpedance) {
  EXPECT_EQ(rad->nickName, "Radiation Z 3");
  EXPECT_EQ(rad->refComponent, horn);
  EXPECT_EQ(rad->radiationZ, horn->mouthRadiationImpedance.data());
  // The horn keeps the response and stands in the radiator columns.
  EXPECT_GE(tp.store().radiators.indexOf(horn), 0);
  EXPECT_LT(tp.store().radiators.indexOf(rad), 0);

  link(driver);
  EXPECT_EQ(rad->radiationZ, driver->radiationSource.data());
  EXPECT_GE(tp.store().radiators.indexOf(rad), 0);
  EXPECT_EQ(rad->hCurveMag->name, "Loudspeaker unit 2, mag");

  // A number that names no source.
  rad->refNum = 999;
  rad->resolveLinks(false);
  EXPECT_EQ(rad->refNum, -1);
  EXPECT_EQ(rad->refComponent, nullptr);
  EXPECT_EQ(rad->radiationZ, rad->ownImpedance.data());
  EXPECT_EQ(rad->ownImpedance[999], cplx(1.0));
  tp.store().rebuild();
  EXPECT_GE(tp.store().radiators.indexOf(rad), 0);
  EXPECT_EQ(rad->radiateForTotals(0, 0, -1, 1), nullptr);
  EXPECT_EQ(rad->shownGroupDelay(), nullptr);
}

// At 1 m on axis in free field the pressure is the monopole's ρ·f·|U|/2.
TEST_F(RadiationTest, VolumeVelocityGivesTheMonopolePressure) {
  horn->compute(tp.settings().jOmega);
  // Node 1 against ground: volume velocity is the node value divided by the mouth impedance, and
  // pressure is stored relative to 20 µPa, hence the 2e-5 factor.
  rad->nodes[1] = 1;
  rad->nodes[2] = 0;
  std::vector<cplx> solution(4);
  for (int i = 0; i < getNumPoints(); ++i) {
    solution[1] = cplx(0.3, -0.2);
    rad->takeSolution(solution.data(), i);
    const double U = std::abs(solution[1] / horn->mouthRadiationImpedance[std::size_t(i)]);
    EXPECT_NEAR(std::abs(rad->pressure[std::size_t(i)]) * 2e-5, RHO * f(i) * U / 2, 1e-12 * f(i)) << i;
  }
  const cplx p = rad->pressure[10];
  // Inverting negates the pressure; a zero solution and an unlinked component both give the 1e-32
  // floor rather than 0.
  rad->invert = true;
  rad->takeSolution(solution.data(), 10);
  EXPECT_EQ(rad->pressure[10], -p);
  solution[1] = 0;
  rad->takeSolution(solution.data(), 10);
  EXPECT_EQ(rad->pressure[10], cplx(1e-32));
  // Without a source nothing is derived.
  link(nullptr);
  solution[1] = 1;
  rad->takeSolution(solution.data(), 10);
  EXPECT_EQ(rad->pressure[10], cplx(1e-32));
}

// Far field: the pressure itself; at a finite distance the 1/r law, held
// at twice the radius and at 1 cm, while the delay keeps the true distance.
TEST_F(RadiationTest, DistanceLaw) {
  unitPressure();
  TGenSettings& s = tp.settings();
  s.excessPhase = true;
  const double r = horn->radiatingRadius();
  struct Case {
    bool inf;
    double d, gain;
  };
  // r is sqrt(0.01/π), about 0.056 m; 2 m halves the gain and 0.2 m gives 5, while 1 mm is held at
  // the gain of twice the radius, 1/(2r); with excessPhase set the delay still uses the true
  // distance over 340 m/s.
  const Case cases[] = {{true, 1, 1}, {false, 1, 1}, {false, 2, 0.5}, {false, 0.2, 5}, {false, 0.001, 1 / (2 * r)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    s.infDist = c.inf;
    s.mDist = c.d;
    rad->computeOffAxis(0, 0, -1);
    const double tau = c.inf ? 0 : c.d / 340;
    for (int i : {0, 10, 30}) {
      const cplx want = c.gain * std::polar(1.0, -2 * PI * f(i) * tau) * pistonDirectivity(f(i), r, 0, 0.2) *
                        pistonDirectivity(f(i), r, 0, 0.2);
      EXPECT_LT(std::abs(out()[i] - want), 1e-9 * std::abs(want)) << i;
      // realArrays[2] holds the magnitude in dB.
      EXPECT_NEAR(horn->realArrays[2][i], 20 * std::log10(std::abs(want)), 1e-9);
    }
  }
}

// Two units at ±10 cm seen from 30° to the side average to the single
// unit's response times cos(2π f cos·sin 30° · 0.1 / 340).
TEST_F(RadiationTest, UnitsAverageAtTheirOwnPositions) {
  // One unit at 30 degrees gives the reference; two units at ±0.1 m then average two path
  // differences into the cosine factor computed below.
  link(driver);
  unitPressure();
  rad->computeOffAxis(30, 0, -1);
  const std::vector<cplx> one(rad->complexArray, rad->complexArray + getNumPoints());
  driver->nUnits = 2;
  rad->dX = {0.1, -0.1, 0, 0};
  rad->computeOffAxis(30, 0, -1);
  const double a = 30 * PI / 180;
  for (int i = 0; i < getNumPoints(); ++i) {
    const cplx want = one[std::size_t(i)] * std::cos(2 * PI * f(i) * std::cos(a) * std::sin(a) * 0.1 / 340);
    EXPECT_LT(std::abs(rad->complexArray[i] - want), 1e-9 * (std::abs(one[std::size_t(i)]) + 1e-30)) << i;
  }
  // A unit count beyond the four positions uses the four.
  driver->nUnits = 9;
  rad->computeOffAxis(30, 0, -1);
  EXPECT_TRUE(std::isfinite(std::abs(rad->complexArray[10])));
}

// Whole-grid response without a baffle first, as the reference for every mode.
TEST_F(RadiationTest, BaffleModes) {
  unitPressure();
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  rad->baffleRef = b->num;
  rad->computeOffAxis(20, 0, -1);
  const std::vector<cplx> plain(out(), out() + getNumPoints());
  struct Case {
    int dType;
    bool diffractOnly, diffract, near, apply;
  };
  // k is 1 only with the near boundary on and diffraction off, otherwise 2; mode 1 multiplies by
  // k(1 + H), mode 2 divides by it, diffractOnly uses -kH, and mode 0 or apply false leave the
  // response unchanged.
  const Case cases[] = {
      {1, false, false, true, true},   // k = 1: 1 + H
      {1, false, true, false, true},   // k = 2: 2(1 + H)
      {2, false, true, true, true},    // divided by 2(1 + H)
      {1, true, true, false, true},    // -2H
      {1, false, true, false, false},  // not applied to this call
      {0, false, true, false, true},   // no baffle mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dType * 100 + c.diffractOnly * 10 + c.near);
    rad->dType = static_cast<unsigned char>(c.dType);
    rad->diffractOnly = c.diffractOnly;
    b->enableDiffract = c.diffract;
    b->enableNearBoundary = c.near;
    // The horn is returned as the radiating source; applyBaffle is cleared after the call, and the
    // baffle pointer is set only when a factor was applied.
    TComponentBase* r = rad->radiateForTotals(20, 0, -1, c.apply);
    EXPECT_EQ(r, horn);
    EXPECT_FALSE(rad->applyBaffle);
    const bool applied = c.apply && c.dType != 0;
    EXPECT_EQ(rad->baffle, applied ? b : nullptr);
    for (int i = 0; i < getNumPoints(); i += 7) {
      const cplx H = rad->diffractionResult[std::size_t(i)];
      const double k = c.near && !c.diffract ? 1 : 2;
      const cplx F = !applied ? 1.0 : c.diffractOnly ? -k * H : k * (1.0 + H);
      // Keeping only the diffracted wave also drops the piston directivity.
      const double r = horn->radiatingRadius();
      const double dir = c.diffractOnly ? pistonDirectivity(f(i), r, 0, 0.2) * pistonDirectivity(f(i), r, 20 * PI / 180, 0.2) : 1;
      const cplx want = (c.dType == 2 ? plain[std::size_t(i)] / F : plain[std::size_t(i)] * F) / dir;
      EXPECT_LT(std::abs(out()[i] - want), 1e-9 * std::abs(want)) << i;
    }
    // Cleared so the next case's baffle check starts from null.
    rad->baffle = nullptr;
  }
  // A baffle number that names no baffle: no factor.
  rad->dType = 1;
  rad->baffleRef = 999;
  rad->radiateForTotals(20, 0, -1, 1);
  EXPECT_EQ(out()[5], plain[5]);
}

// The driver's corrections apply to whole-grid calls only.
TEST_F(RadiationTest, ThieleSmallCorrectionsAndTheExtraTransferFunction) {
  // The 1 ms acoustic delay and the load ratio act only on the whole-grid call (-1): there the
  // result is the single-point value times a 2πf·1e-3 phase lag, divided by 0.5 + 0.5i.
  link(driver);
  unitPressure();
  driver->current->acDelay = 1e-3;
  driver->indSim = 1;
  for (auto& l : driver->loadRatio) l = cplx(0.5, 0.5);
  rad->tFuncOffset = 2;
  rad->computeOffAxis(0, 0, 12);
  const cplx single = rad->complexArray[12];
  rad->computeOffAxis(0, 0, -1);
  EXPECT_LT(std::abs(rad->complexArray[12] - single * std::polar(1.0, -2 * PI * f(12) * 1e-3) / cplx(0.5, 0.5)),
            1e-9 * std::abs(single));
  // The group delay of the driver's curve holds the acoustic delay.
  EXPECT_NEAR(driver->gDelay()[12], 1.0, 0.05);
  EXPECT_EQ(rad->shownGroupDelay(), driver->hCurveGDelay);
  rad->showh[2] = false;
  EXPECT_EQ(rad->shownGroupDelay(), nullptr);

  // A loaded response multiplies by offset · T; without data only the offset acts.
  rad->tFuncEnable = true;
  rad->tFuncData->valid = 1;
  rad->tFuncData->values[12] = cplx(0, 3);
  rad->computeOffAxis(0, 0, 12);
  EXPECT_LT(std::abs(rad->complexArray[12] - single * cplx(0, 3)), 1e-12 * std::abs(single));
}

// A group with `settings` empty settings, the last one active.
TComponentGroup* groupIn(TestProject<RecordingMainForm>& tp, int settings) {
  auto* g = static_cast<TComponentGroup*>(createComponent(COMP_GROUP, tp.p.get()));
  tp.add(g);
  for (int k = 0; k < settings; ++k) {
    auto* s = new TComponentLList(g);
    g->appendSetting(s);
    g->activeSetting = s;
    g->index = k;
    g->settingCount = k + 1;
  }
  return g;
}

// A bass-reflex group of the wizard (type 8) made of the real kinds finds
// its roles and links them, the radiation components to the driver's and
// the port's radiation impedance.
TEST_F(RadiationTest, BoxSystemGroupLinksTheRealKinds) {
  // Members in order: two radiation components, box load, box and port, each marked inGroup;
  // wizardType 8 selects the bass-reflex roles.
  TComponentGroup* g = groupIn(tp, 1);
  g->wizardType = 8;
  std::vector<TComponentBase*> m;
  for (int code : {COMP_RADIATION, COMP_RADIATION, COMP_BOX_LOAD, COMP_BOX, COMP_PORT}) {
    m.push_back(createComponent(code, tp.p.get()));
    m.back()->inGroup = true;
    g->activeSetting->append(m.back());
  }
  tp.store().rebuild();
  // Driver pins 1 to 6 get nodes 1 to 6; the radiation components sit on 40 and 41, the box load
  // on 3-9 and the port on 42-41, and updateAssembly then links each role.
  for (int pin = 1; pin <= 6; ++pin) driver->nodes[pin] = pin;
  auto on = [](TComponentBase* c, int a, int b) {
    c->nodes[1] = a;
    c->nodes[2] = b;
  };
  on(m[0], 40, 0);
  on(m[1], 41, 0);
  on(m[2], 3, 9);
  on(m[4], 42, 41);
  tp.store().head->updateAssembly();
  auto* driverRad = dynamic_cast<TRadiationComponent*>(m[0]);
  auto* portRad = dynamic_cast<TRadiationComponent*>(m[1]);
  ASSERT_TRUE(driverRad && portRad);
  EXPECT_EQ(driverRad->refComponent, driver);
  EXPECT_EQ(driverRad->radiationZ, driver->radiationSource.data());
  EXPECT_EQ(portRad->refComponent, m[4]);
  EXPECT_EQ(portRad->radiationZ, static_cast<TPortComponent*>(m[4])->radiation.data());
  EXPECT_EQ(m[4]->linkedComponent(), m[3]);
  EXPECT_EQ(m[2]->linkedComponent(), driver);
  EXPECT_EQ(portRad->gname, "Port radiation");
}

TEST_F(RadiationTest, DeletingTheSourceUnlinks) {
  bool confirmed = true;
  // Removing the linked horn resets refNum, the pointer and the impedance to the component's own.
  tp.p->removeComponent(horn, true, confirmed);
  EXPECT_EQ(rad->refNum, -1);
  EXPECT_EQ(rad->refComponent, nullptr);
  EXPECT_EQ(rad->radiationZ, rad->ownImpedance.data());

  // A source inside a group setting that is deleted.
  TComponentGroup* g = groupIn(tp, 2);
  TComponentBase* inner = createComponent(COMP_HORN, tp.p.get());
  inner->inGroup = true;
  g->activeSetting->append(inner);
  tp.store().rebuild();
  link(inner);
  ASSERT_EQ(rad->refComponent, inner);
  // Deleting the group setting that holds the source unlinks the same way.
  g->deleteSetting();
  EXPECT_EQ(rad->refNum, -1);
  EXPECT_EQ(rad->refComponent, nullptr);
}

TEST_F(RadiationTest, ProjectWithHornBaffleAndRadiationReadsBackIdentically) {
  // Every saved field is set away from its default, so a lost field shows as a changed text.
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  b->W = 0.42;
  rad->baffleRef = b->num;
  rad->dType = 2;
  rad->invert = rad->showRef = rad->diffractOnly = rad->tFuncEnable = true;
  rad->dX = {0.1, 0.2, 0.3, 0.4};
  rad->phiY = {-5, 0, 5, 10};
  rad->tFuncOffset = 0.5;
  rad->tFuncData->fName = "/nowhere/extra.txt";
  horn->data->isConical = true;
  const std::string text = testing::saved(*tp.p);
  TestProject<RecordingMainForm> other;
  auto f = TextFile::memoryReader(text);
  // The second project reads the saved text and must save identically; its third component links
  // back to the first, the horn.
  ASSERT_TRUE(TGenFilter::findBlock(*f));
  other.p->readBlock(*f);
  EXPECT_EQ(testing::saved(*other.p), text);
  auto* read = dynamic_cast<TRadiationComponent*>(other.store().all[2]);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->refComponent, other.store().all[0]);
  EXPECT_EQ(read->dX, rad->dX);
}

TEST_F(RadiationTest, DriverReportNamesRadiationAndBaffle) {
  link(driver);
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  rad->baffleRef = b->num;
  rad->dType = 1;
  driver->nUnits = 2;
  rad->dX = {0.01, -0.01, 0, 0};
  rad->tFuncEnable = true;
  rad->tFuncData->valid = 1;
  rad->tFuncData->fName = "/data/extra.txt";
  rad->tFuncOffset = 0.5;
  tp.mf.report.clear();
  driver->report();
  const std::vector<std::string> want = {
      " Rel. pos  :",
      "   unit 1 : X = 10.000, Y = 0.000, Z = 0.000 [mm]",
      "   unit 2 : X = -10.000, Y = 0.000, Z = 0.000 [mm]",
      " Extra transfer function",
      "   /data/extra.txt",
      "  offset = -6.0dB",
      "  Unit 1 additive diffraction model",
      "   Baffle : Baffle/Near-boundary 1",
      "   Driver pos. on baffle: X = 260.0, Y = 400.0 [mm]",
      "  Unit 2 additive diffraction model",
      "   Baffle : Baffle/Near-boundary 1",
      "   Driver pos. on baffle: X = 240.0, Y = 400.0 [mm]",
  };
  auto at = std::find(tp.mf.report.begin(), tp.mf.report.end(), want[0]);
  ASSERT_NE(at, tp.mf.report.end());
  EXPECT_EQ(std::vector<std::string>(at, at + std::ptrdiff_t(want.size())), want);
  // Reporting also resolves the baffle pointer.
  EXPECT_EQ(rad->baffle, b);
}

// Ports and passive radiators keep the response and report the positions.
TEST_F(RadiationTest, PortsAndPassiveRadiatorsAsSources) {
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  auto* abr = tp.add<TABRComponent>(COMP_ABR);
  port->data.nUnits = 2;
  abr->data.Sd.val = 0.02;
  struct Case {
    TComponentBase* source;
    TRadiationSource* as;
    int units;
    double radius;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {port, port, 2, std::sqrt(port->data.area.val / PI),
       {" 2 ports", " Rel. pos  :", "   unit 1 : X = 5.000, Y = 0.000, Z = 0.000 [mm]",
        "   unit 2 : X = 0.000, Y = 0.000, Z = 0.000 [mm]", " Extra transfer function", "  /data/port.txt",
        "  offset = 0.0dB"}},
      {abr, abr, 1, std::sqrt(0.02 / PI),
       {" 1 ABR unit", " Rel. pos  : X = 5.000, Y = 0.000, Z = 0.000 [mm]", " Extra transfer function",
        "  /data/port.txt", "  offset = 0.0dB"}},
  };
  rad->dX[0] = 0.005;
  rad->tFuncEnable = true;
  rad->tFuncData->valid = 1;
  rad->tFuncData->fName = "/data/port.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    link(c.source);
    EXPECT_EQ(rad->radiationZ, c.as->radiationImpedance());
    EXPECT_EQ(c.as->radiatingUnits(), c.units);
    EXPECT_NEAR(c.as->radiatingRadius(), c.radius, 1e-12);
    EXPECT_GE(tp.store().radiators.indexOf(c.source), 0);
    unitPressure();
    // Called without the baffle; the source's dB array follows its complex array.
    EXPECT_EQ(rad->radiateForTotals(0, 0, -1, 0), c.source);
    EXPECT_NEAR(c.source->realArrays[2][3], 20 * std::log10(std::abs(c.source->complexArray[3])), 1e-12);
    tp.mf.report.clear();
    c.source->report();
    ASSERT_GT(tp.mf.report.size(), c.lines.size());
    EXPECT_EQ(std::vector<std::string>(tp.mf.report.begin() + 1, tp.mf.report.begin() + 1 + std::ptrdiff_t(c.lines.size())),
              c.lines);
  }
}

// With showRef set, the link draws one dotted line and two ellipses between the two points; in
// edit mode nothing is drawn.
TEST_F(RadiationTest, LinkLineAndClicks) {
  rad->showRef = true;
  rad->pt[0] = {10, 10};
  horn->pt[0] = {30, 10};
  TRecordingCanvas cv;
  rad->drawLink(cv, false);
  ASSERT_EQ(cv.callsOf(TRecordingCanvas::LineTo).size(), 1u);
  EXPECT_EQ(cv.callsOf(TRecordingCanvas::Ellipse).size(), 2u);
  EXPECT_EQ(cv.pen.style, psDot);
  TRecordingCanvas edit;
  rad->drawLink(edit, true);
  EXPECT_TRUE(edit.calls.empty());

  // WindowLog records "TRadConfig" window requests: the left click opens one, and a right click on
  // page 2 is not handled and opens none.
  testing::WindowLog log({"TRadConfig"});
  rad->layout();
  EXPECT_TRUE(rad->leftClick(testing::CONTROL, 60, 60));
  rad->page = 2;
  EXPECT_FALSE(rad->rightClick(testing::CONTROL, 60, 60));
  EXPECT_EQ(log.requests.size(), 1u);
}

}  // namespace
}  // namespace trevum
