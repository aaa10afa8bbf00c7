#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/klippel.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"
#include "model/curve.h"
#include "model/globals.h"
#include "tests/acoustics/enclosurefixture.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::EnclosureCircuit;
using testing::TestProject;

constexpr double PI = std::numbers::pi;

// jω at f on every grid index; n points in use.
std::vector<cplx> flatGrid(double f, int n) {
  setNumPoints(n);
  setPointStep(1);
  return std::vector<cplx>(MAX_POINTS, cplx(0, 2 * PI * f));
}

// A grid of n points from 20 to 200 Hz with equal power weights.
void weightedGrid(TGenSettings& st, int n) {
  testing::setLogGrid(st, 20, 200, n);
  for (int i = 0; i < n; ++i) st.power->weights[i] = 1.0 / n;
}

struct Expect {
  const char* what;
  double got, want, relTol;
};

void expectAll(const std::vector<Expect>& table) {
  for (const Expect& e : table) EXPECT_NEAR(e.got, e.want, std::abs(e.want) * e.relTol) << e.what;
}

// The speed of sound of a test, put back at its end.
struct SpeedOfSound {
  double saved = getSpeedOfSound();
  explicit SpeedOfSound(double c) { setSpeedOfSound(c); }
  ~SpeedOfSound() { setSpeedOfSound(saved); }
};

TEST(Enclosure, WorkedExamplesAt100Hz) {
  testing::GlobalsGuard globals;
  SpeedOfSound sound(344);
  TestProject<> tp;
  const auto jw = flatGrid(100, 3);
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  box->data.V.val = 0.05;
  box->compute(jw.data());
  const cplx zBox = box->impedance[2];
  const double c50 = box->compliance();

  // A port of 25 mm radius and 10 cm linked to the 50 l box.
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->data.area.val = PI * 0.025 * 0.025;
  port->setLink(box);
  port->updateTuning();
  const double fb = port->data.Fb.val;
  port->compute(jw.data());
  const cplx zPort = port->zValues[2], zrPort = port->radiation[2];
  port->data.length.val = 1;
  port->lengthFromTuning();
  const double lengthBack = port->data.length.val;
  // A tuning of 100 Hz wants a port shorter than 1 cm: the radius doubles twice.
  port->data.Fb.val = 100;
  port->lengthFromTuning();

  // The passive radiator with its defaults, alone and then linked to the box.
  auto* abr = tp.add<TABRComponent>(COMP_ABR);
  const double fpAlone = abr->data.fp.val, fbAlone = abr->data.fb.val;
  abr->compute(jw.data());
  const cplx zAbr = abr->zValues[2], zrAbr = abr->radiation[2];
  abr->setLink(box);
  box->compute(jw.data());  // the box keeps its radiators current
  const double cb = abr->boxCompliance();

  box->data.fill.val = 0.5;
  const double c50filled = box->compliance();

  expectAll({
      {"box C", c50, 3.5211e-7, 1e-4},
      {"box Re Z", zBox.real(), 90.395, 1e-4},
      {"box Im Z", zBox.imag(), -4519.55, 1e-5},
      {"box C, 50 % filling", c50filled, 3.8732e-7, 1e-4},
      {"port effective area", PI * std::pow(0.025 - 0.0009375, 2), 0.00181899, 1e-5},
      {"port Fb", fb, 28.301, 1e-4},
      {"port length from Fb", lengthBack, 0.1, 1e-12},
      {"port Re Z + Zr", (zPort + zrPort).real(), 544.97, 1e-5},
      {"port Im Z + Zr", (zPort + zrPort).imag(), 55636.9, 1e-5},
      {"port Re Zr", zrPort.real(), 107.544, 1e-5},
      {"port Im Zr", zrPort.imag(), 5800, 1e-12},
      {"port Re Z", zPort.real(), 437.42, 1e-4},
      {"port Im Z", zPort.imag(), 49836.9, 1e-5},
      {"short port radius", port->data.radius.val, 0.1, 1e-12},
      {"short port area", port->data.area.val, 16 * PI * 0.025 * 0.025, 1e-12},
      {"short port length", port->data.length.val, 0.0372, 2e-3},
      {"ABR fp", fpAlone, 16.165, 1e-4},
      {"ABR fb without box", fbAlone, 16.165, 1e-4},
      {"ABR Qmp", abr->data.Qmp.val, 4.6596, 1e-4},
      {"ABR Vap", abr->data.Vap.val, 0.099987, 1e-4},
      {"ABR moving mass", abr->movingMass(), 0.0229385, 1e-5},
      {"ABR box compliance, 50 l", cb, 0.00211327, 1e-5},
      {"ABR fb, 50 l", abr->data.fb.val, 27.997, 1e-4},
      {"ABR Re Z", zAbr.real(), 2958.58, 1e-5},
      {"ABR Im Z", zAbr.imag(), 83053.7, 1e-5},
      {"ABR Re Zr", zrAbr.real(), 107.230, 1e-5},
      {"ABR Im Zr", zrAbr.imag(), 2254.09, 1e-5},
  });
  EXPECT_EQ(box->admittance[2], 1.0 / zBox);
  EXPECT_NEAR(fbAlone, fpAlone, 1e-3);
}

// Helmholtz: f = (1/2π)·√(ρc²·S_eff / (ρ·V'·L_eff)), with ρc² = 140000,
// V' the volume raised by a fifth of the filling and L_eff the length with
// the end correction D·ecm·k/2 per port; n ports share the box.
TEST(Enclosure, PortTuningAndLengthRoundTripAndMatchHelmholtz) {
  TestProject<> tp;
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->setLink(box);
  struct Case {
    double V, fill, r, L, ecm;
    int n;
  };
  const Case cases[] = {{0.05, 0, 0.025, 0.1, 1, 1}, {0.02, 0.5, 0.02, 0.15, 1, 2},
                        {0.2, 1, 0.05, 0.3, 0.8, 4},  {0.08, 0.2, 0.04, 0.2, 1.2, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.V);
    box->data.V.val = k.V;
    box->data.fill.val = k.fill;
    port->data.radius.val = k.r;
    port->data.area.val = PI * k.r * k.r;
    port->data.length.val = k.L;
    port->data.ecm = k.ecm;
    port->data.nUnits = k.n;
    port->updateTuning();
    const double d = 2 * k.r >= 0.08 ? 0.0015 : 0.0375 * k.r;
    const double sEff = PI * (k.r - d) * (k.r - d) * k.n;
    const double lEff = k.L + 2 * k.r * k.ecm * (k.n == 1 ? 1.46 : 1.7) / 2;
    const double helmholtz = std::sqrt(140000 * sEff / (1.18 * k.V * (1 + 0.2 * k.fill) * lEff)) / (2 * PI);
    EXPECT_NEAR(port->data.Fb.val, helmholtz, 1e-9 * helmholtz);
    port->data.length.val = 5;
    port->lengthFromTuning();
    EXPECT_NEAR(port->data.length.val, k.L, 1e-9 * k.L);
    EXPECT_NEAR(port->data.radius.val, k.r, 0);
  }
  // Without a box neither changes anything.
  port->setLink(nullptr);
  const double length = port->data.length.val;
  port->data.Fb.val = 77;
  port->updateTuning();
  port->lengthFromTuning();
  EXPECT_EQ(port->data.Fb.val, 77);
  EXPECT_EQ(port->data.length.val, length);
}

// A port of radius and area 0 never grows by doubling: the sizing still
// ends, with a length within its bounds. Any tuning wanting less than 1 cm
// gets there at most through the radius' whole range.
TEST(Enclosure, PortSizingEndsForAnyGeometry) {
  TestProject<> tp;
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->setLink(box);
  struct Case {
    double r, area, fb;
  };
  const Case cases[] = {{0, 0, 50}, {0, 0, 1e4}, {1e-6, PI * 1e-12, 1e4}, {100, PI * 1e4, 1e4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.r);
    port->data.radius.val = k.r;
    port->data.area.val = k.area;
    port->data.Fb.val = k.fb;
    port->lengthFromTuning();
    EXPECT_GE(port->data.length.val, port->data.length.hardMin);
    EXPECT_LE(port->data.length.val, port->data.length.hardMax);
    EXPECT_LE(port->data.radius.val, port->data.radius.hardMax);
  }
}

TEST(Enclosure, PortGeometryFollowsTheEditedRow) {
  TestProject<> tp;
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->refNum = box->num;
  port->data.radius.val = 0.03;
  port->editedRow = 1;
  port->updateTuning();  // resolves the link by number first
  EXPECT_EQ(port->refComponent, box);
  EXPECT_NEAR(port->data.area.val, PI * 0.0009, 1e-15);
  port->data.area.val = 0.01;
  port->editedRow = 2;
  port->compute(nullptr);
  EXPECT_NEAR(port->data.radius.val, std::sqrt(0.01 / PI), 1e-12);
  // D of exactly 8 cm takes the 1.5 mm boundary, as the formula for smaller ports gives there too.
  port->data.radius.val = 0.04;
  port->data.area.val = PI * 0.0016;
  EXPECT_NEAR(port->effectiveArea(), PI * std::pow(0.04 - 0.0015, 2), 1e-15);
  // An area that disagrees with the radius leaves a sliver, never a squared negative width.
  port->data.area.val = 1e-6;
  EXPECT_GT(port->effectiveArea(), 0);
  EXPECT_LT(port->effectiveArea(), 1e-11);
  EXPECT_TRUE(std::isfinite(port->acousticMass()));
}

// The arrow key on the tuning row sets the length; on another row it retunes.
TEST(Enclosure, PortStepRetunesOrRelengthens) {
  testing::GlobalsGuard globals;
  TestProject<> tp;
  testing::setLogGrid(tp.settings(), 20, 200, 11);
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  box->data.V.val = 0.05;
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->setLink(box);
  port->updateTuning();
  const double fb = port->data.Fb.val, length = port->data.length.val;
  ASSERT_TRUE(port->configKeyDown(3, TComponentBase::VK_RIGHT));
  EXPECT_NEAR(port->data.Fb.val, fb * 1.05, 1e-9);
  EXPECT_LT(port->data.length.val, length);
  EXPECT_TRUE(port->recomputeOnStep);
  ASSERT_TRUE(port->configKeyDown(0, TComponentBase::VK_RIGHT));  // the length
  EXPECT_LT(port->data.Fb.val, fb * 1.05);
  EXPECT_FALSE(port->configKeyDown(4, TComponentBase::VK_RIGHT));
  EXPECT_NE(port->zValues[10], cplx(0.0));
}

// The air speed: |U| / area / n with U = Δp / Z; the limit of the graph is
// the compression threshold only while the compression model is on.
TEST(Enclosure, PortAirSpeedAndItsLimit) {
  testing::GlobalsGuard globals;
  TestProject<> tp;
  testing::setLogGrid(tp.settings(), 20, 200, 5);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->data.nUnits = 2;
  port->compute(tp.settings().jOmega);
  port->nodes[1] = 1;
  const cplx s[2] = {0.0, 10.0};
  port->takeSolution(s, 2);
  EXPECT_NEAR(port->airSpeed[2], std::abs(10.0 / port->zValues[2]) / port->data.area.val / 2, 1e-12);
  EXPECT_EQ(port->airSpeedCurve->validMax, 15.3);
  port->takeSolution(s, 4);
  EXPECT_EQ(port->airSpeedCurve->validMax, 10000);
  tp.settings().nonLinMod = 1;
  port->data.enableNonLin = true;
  port->takeSolution(s, 4);
  EXPECT_EQ(port->airSpeedCurve->validMax, 15.3);
  EXPECT_TRUE(port->nonLinActive());
}

// Compression: above 15.3 m/s the mass drops by 2 % per m/s and the loss grows.
TEST(Enclosure, PortCompressionFollowsTheAirSpeed) {
  testing::GlobalsGuard globals;
  TestProject<> tp;
  TGenSettings& st = tp.settings();
  weightedGrid(st, 5);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->compute(st.jOmega);
  const cplx linear = port->zValues[1] + port->radiation[1];
  port->data.enableNonLin = true;
  st.nonLinMod = 1;
  port->airSpeed.fill(0);
  port->airSpeed[3] = 20.3;  // √(5·0.2)·20.3: 5 m/s over the threshold
  port->compute(st.jOmega);
  const double ma = port->acousticMass(), w = st.jOmega[1].imag();
  EXPECT_NEAR((port->zValues[1] + port->radiation[1]).imag(), (ma - 0.1 * ma) * w, 1e-9 * ma * w);
  const double g = 15 * std::pow(20.3 / 15.3, 2);
  EXPECT_NEAR((port->zValues[1] + port->radiation[1]).real(), linear.real() * (1 + g), 1e-9 * linear.real() * g);
  // Per point in the later passes of mode 2.
  st.nonLinMod = 2;
  tp.p->laterPass = true;
  port->compute(st.jOmega);
  tp.p->laterPass = false;
  EXPECT_NEAR((port->zValues[3] + port->radiation[3]).imag(), 0.9 * ma * st.jOmega[3].imag(), 1e-6);
  EXPECT_NEAR((port->zValues[1] + port->radiation[1]).imag(), linear.imag(), 1e-9 * linear.imag());
}

// The frequency of the smallest |Zin| between the two largest peaks.
double dipBetweenPeaks(EnclosureCircuit& c) {
  const int n = getNumPoints();
  std::vector<int> peaks;
  for (int i = 1; i + 1 < n; ++i)
    if (std::abs(c.zin(i)) > std::abs(c.zin(i - 1)) && std::abs(c.zin(i)) >= std::abs(c.zin(i + 1))) peaks.push_back(i);
  EXPECT_EQ(peaks.size(), 2u);
  if (peaks.size() < 2) return 0;
  int low = peaks[0];
  for (int i = peaks[0]; i <= peaks[1]; ++i)
    if (std::abs(c.zin(i)) < std::abs(c.zin(low))) low = i;
  return c.tp.settings().freq[low];
}

// The dip of a vented box lies where box and port resonate in parallel.
// That is not the port's Fb: the port subtracts its opening's radiation
// mass 1.45/(2π·r) (a radiation component adds it back), and the box's
// compliance uses 142000 where the tuning uses 140000. With those two
// corrections the dip is within 2 % (one grid step is 0.6 %); without
// them it lies 5.5 % above Fb.
TEST(Enclosure, VentedBoxImpedanceDipsAtTheTuning) {
  EnclosureCircuit c;
  auto* box = c.between<TBoxComponent>(COMP_BOX, 21);
  box->data.V.val = 0.05;
  auto* port = c.between<TPortComponent>(COMP_PORT, 11);
  port->data.area.val = PI * 0.025 * 0.025;
  port->refNum = box->num;
  c.grid(10, 300, 601);
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  ASSERT_EQ(port->refComponent, box);
  const double fb = port->data.Fb.val;
  EXPECT_NEAR(fb, 28.301, 1e-3);
  const double ma = port->acousticMass(), mr = 1.45 / (2 * PI * port->data.radius.val);
  const double parallel = fb * std::sqrt(ma / (ma - mr) * 142000 / 140000);
  const double dip = dipBetweenPeaks(c);
  EXPECT_NEAR(dip, parallel, 0.02 * parallel);
  EXPECT_GT(dip, fb * 1.04);
  for (int i = 0; i < getNumPoints(); ++i) {
    EXPECT_GT(port->airSpeed[i], 0) << i;
    EXPECT_TRUE(std::isfinite(box->pressure[i])) << i;
  }
}

// A passive radiator in place of the port dips near its fb. Its fb uses
// 140000 where the box uses 142000, which puts the parallel resonance of box
// and radiator 0.6 % above fb; that is where a nearly lossless radiator
// dips (within 0.5 %). The default Rmp of 0.5 N·s/m (Qmp 4.7) is lossy
// enough to move the dip 6 % higher: within 8 % of fb.
TEST(Enclosure, PassiveRadiatorBoxImpedanceDipsAtItsFb) {
  struct Case {
    double rmp, tolerance;
    bool corrected;
  };
  for (const Case& k : {Case{0.5, 0.08, false}, Case{0.005, 0.005, true}}) {
    SCOPED_TRACE(k.rmp);
    EnclosureCircuit c;
    auto* box = c.between<TBoxComponent>(COMP_BOX, 21);
    box->data.V.val = 0.05;
    auto* abr = c.between<TABRComponent>(COMP_ABR, 11);
    abr->refNum = box->num;
    abr->data.Rmp.val = k.rmp;
    c.grid(5, 300, 801);
    ASSERT_NO_FATAL_FAILURE(c.build());
    ASSERT_TRUE(c.solveGrid());
    ASSERT_EQ(abr->refComponent, box);
    const double fb = abr->data.fb.val;
    EXPECT_NEAR(fb, 27.997, 1e-3);
    const double m = abr->movingMass(), sd2 = std::pow(abr->data.Sd.val, 2);
    const double parallel = std::sqrt((1 / abr->data.Cmp.val + 142000 * sd2 / 0.05) / m) / (2 * PI);
    const double want = k.corrected ? parallel : fb;
    EXPECT_NEAR(dipBetweenPeaks(c), want, k.tolerance * want);
    // The excursion is that of the radiator's volume velocity.
    const int i = 400;
    const cplx u = c.v("r", i) / abr->zValues[i] / abr->data.Sd.val;
    const double x = std::abs(u / c.tp.settings().jOmega[i]) * 1000 * 2.828;
    EXPECT_NEAR(abr->excursion[i], x, 1e-9 * x);
    EXPECT_EQ(abr->coneExCurve->validMax, 10000);
  }
}

TEST(Enclosure, PassiveRadiatorRowEditsKeepTheDerivedValues) {
  TestProject<> tp;
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  box->data.V.val = 0.05;
  auto* abr = tp.add<TABRComponent>(COMP_ABR);
  abr->setLink(box);
  abr->updateParams(-1);
  auto& d = abr->data;
  const double mmp = d.Mmp.val, fp = d.fp.val;
  d.fb.val = 35;
  abr->updateParams(TABRComponent::FB);
  EXPECT_NE(d.Mmp.val, mmp);
  EXPECT_NEAR(1 / (2 * PI * std::sqrt(abr->movingMass() * abr->seriesCompliance())), 35, 1e-9);
  d.fp.val = fp;
  abr->updateParams(TABRComponent::FP);
  EXPECT_NEAR(d.Mmp.val, mmp, 1e-12);
  // The equivalent volume sets the compliance; Q sets the resistance.
  d.Vap.val = 0.05;
  abr->updateParams(TABRComponent::VAP);
  EXPECT_NEAR(d.Cmp.val, 0.05 / (140000 * d.Sd.val * d.Sd.val), 1e-15);
  d.Qmp.val = 2;
  abr->updateParams(TABRComponent::QMP);
  EXPECT_NEAR(d.Rmp.val, abr->movingMass() * 2 * PI * d.fp.val / 2, 1e-12);
  // A tuning the air load alone exceeds cannot make the mass negative.
  d.fb.val = 5000;
  abr->updateParams(TABRComponent::FB);
  EXPECT_EQ(d.Mmp.val, d.Mmp.hardMin);
  abr->updateParams(42);  // no such row: nothing
}

TEST(Enclosure, PassiveRadiatorSofteningAndUnits) {
  const double table[][2] = {{0.2, 1}, {0.5, 1}, {1, 0.916675}, {2, 0.6250375}, {4, 0.6250375 / 2}};
  for (const auto& [x, s] : table) EXPECT_NEAR(TABRComponent::softening(x), s, 1e-12) << x;
  EXPECT_EQ(TABRComponent::softening(NAN), 1);

  testing::GlobalsGuard globals;
  TestProject<> tp;
  TGenSettings& st = tp.settings();
  weightedGrid(st, 5);
  auto* abr = tp.add<TABRComponent>(COMP_ABR);
  abr->compute(st.jOmega);
  const cplx one = abr->zValues[2];
  abr->data.nUnits = 2;
  abr->compute(st.jOmega);
  EXPECT_NEAR(std::abs(abr->zValues[2] - one / 2.0), 0, 1e-9 * std::abs(one));
  // Mode 1 softens the whole suspension by the largest weighted excursion.
  st.nonLinMod = 1;
  abr->data.enableNonLin = true;
  abr->data.xmax = 10;
  abr->excursion.fill(0);
  abr->excursion[1] = 10;  // relative 1
  abr->compute(st.jOmega);
  const double w = st.jOmega[2].imag();
  const double stiff = -1 / (w * abr->data.Cmp.val * 0.916675) / (2 * std::pow(abr->data.Sd.val, 2));
  const double mass = w * abr->movingMass() / (2 * std::pow(abr->data.Sd.val, 2));
  EXPECT_NEAR(abr->zValues[2].imag(), stiff + mass, 1e-9 * std::abs(stiff));
  // An excursion limit of zero or below leaves it linear.
  for (double xmax : {0.0, -1.0}) {
    abr->data.xmax = xmax;
    abr->compute(st.jOmega);
    EXPECT_NEAR(std::abs(abr->zValues[2] - one / 2.0), 0, 1e-9 * std::abs(one));
  }
}

TEST(Enclosure, BoxLoadPresentsTheLinkedDriversAirLoad) {
  testing::GlobalsGuard globals;
  TestProject<> tp;
  auto* load = tp.add<TBoxLoadComponent>(COMP_BOX_LOAD);
  EXPECT_EQ(load->nickName, "Box load Z 1");
  setNumPoints(10);
  for (int i = 0; i < MAX_POINTS; ++i) ASSERT_EQ(load->impedanceAt(i), 1.0) << i;
  setNumPoints(MAX_POINTS);
  for (int i = 0; i < MAX_POINTS; ++i) ASSERT_EQ(load->impedanceAt(i), 1.0) << i;

  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* d = tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
  // A number that names a box is no link.
  load->refNum = box->num;
  load->resolveLinks(false);
  EXPECT_EQ(load->refNum, -1);
  EXPECT_EQ(load->impedance, load->ownImpedance.data());
  load->refNum = d->num;
  tp.p->components->head->resolveLinks(true);
  EXPECT_EQ(load->refComponent, d);
  EXPECT_EQ(load->impedance, d->airLoad.data());
  EXPECT_TRUE(load->linksTo(d));
  // The driver going away hands back the own array before anything reads it.
  d->prepareDelete();
  EXPECT_EQ(load->impedance, load->ownImpedance.data());
  EXPECT_EQ(load->refComponent, nullptr);
}

// Linked to the driver whose rear it loads: Zin = Ze + Bl²/(Zm + Sd²·airLoad).
TEST(Enclosure, BoxLoadCarriesTheAirLoadIntoTheCircuit) {
  EnclosureCircuit c;
  auto* load = c.between<TBoxLoadComponent>(COMP_BOX_LOAD, 21);
  load->refNum = c.d->num;
  c.grid(10, 1000, 41);
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  ASSERT_EQ(load->refComponent, c.d);
  const double sd = c.d->current->value(TTSSpeaker::SD);
  for (int i = 0; i < getNumPoints(); ++i) {
    const double bl = c.d->getBl(i);
    const cplx want = c.d->ze[i] + bl * bl / (c.d->zm[i] + sd * sd * c.d->airLoad[i]);
    EXPECT_LT(std::abs(c.zin(i) - want), 1e-9 * std::abs(want)) << i;
  }
}

// Values a file may hold that the models cannot use are clamped to their
// parameters' bounds, and nothing computed from them is NaN.
TEST(Enclosure, BadValuesOnFileAreClampedAndComputeFinite) {
  testing::GlobalsGuard globals;
  TestProject<> tp;
  testing::setLogGrid(tp.settings(), 10, 1000, 21);
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  // Sets `key` of a saved block to `value`.
  auto with = [](std::string block, const std::string& key, const char* value) {
    const std::size_t at = block.find(key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return block;
    const std::size_t end = block.find('\r', at);
    return block.replace(at + key.size() + 1, end - at - key.size() - 1, value);
  };
  for (const char* bad : {"0", "-1", "nan", "inf", "-inf"}) {
    SCOPED_TRACE(bad);
    std::string b = testing::saved(*box);
    for (const char* k : {"V.val", "fill.val", "Qb.val", "Ql.val"}) b = with(b, k, bad);
    auto box2 = tp.make<TBoxComponent>(COMP_BOX);
    testing::loadFrom(*box2, b);

    auto port = tp.make<TPortComponent>(COMP_PORT);
    std::string p = testing::saved(*port);
    for (const char* k : {"length.val", "area.val", "radius.val", "Fb.val", "    loss", "    ecm", "    nUnits"})
      p = with(p, k, bad);
    testing::loadFrom(*port, p);
    EXPECT_GE(port->data.nUnits, 1);
    EXPECT_LE(port->data.nUnits, 4);

    auto abr = tp.make<TABRComponent>(COMP_ABR);
    std::string a = testing::saved(*abr);
    for (const char* k : {"Sd.val", "Mmp.val", "Cmp.val", "Rmp.val", "Vap.val", "    xmax", "    nUnits"})
      a = with(a, k, bad);
    testing::loadFrom(*abr, a);

    for (TAcousticTwoPin* c : {static_cast<TAcousticTwoPin*>(box2.get()), static_cast<TAcousticTwoPin*>(port.get()),
                               static_cast<TAcousticTwoPin*>(abr.get())}) {
      for (int i = 0; i < c->paramListSize(); ++i) {
        const TComp& q = *c->paramAt(i);
        EXPECT_GE(q.val, q.hardMin) << q.name;
        EXPECT_LE(q.val, q.hardMax) << q.name;
      }
    }
    port->setLink(box2.get());
    abr->setLink(box2.get());
    port->updateTuning();
    port->lengthFromTuning();
    abr->updateParams(-1);
    box2->compute(tp.settings().jOmega);
    port->compute(tp.settings().jOmega);
    abr->compute(tp.settings().jOmega);
    const cplx s[3] = {0.0, 1.0, 0.0};
    for (TAcousticTwoPin* c : {static_cast<TAcousticTwoPin*>(box2.get()), static_cast<TAcousticTwoPin*>(port.get()),
                               static_cast<TAcousticTwoPin*>(abr.get())}) {
      c->nodes[1] = 1;
      for (int i = 0; i < getNumPoints(); ++i) {
        c->takeSolution(s, i);
        ASSERT_TRUE(std::isfinite(std::abs(c->admittance[i]))) << int(c->type) << " " << i;
      }
    }
    for (int i = 0; i < getNumPoints(); ++i) {
      ASSERT_TRUE(std::isfinite(port->airSpeed[i])) << i;
      ASSERT_TRUE(std::isfinite(abr->excursion[i])) << i;
      ASSERT_TRUE(std::isfinite(box2->pressure[i])) << i;
    }
    EXPECT_TRUE(std::isfinite(port->data.Fb.val));
    EXPECT_TRUE(std::isfinite(port->data.length.val));
  }
}

// Parts side by side, 20 units apart.
void placeInARow(std::initializer_list<TComponentBase*> parts) {
  int x = 10;
  for (TComponentBase* c : parts) {
    c->pt[0] = {x, 20};
    x += 20;
  }
}

// A project holding one of each kind writes and reads back to the letter,
// with every link found again.
TEST(Enclosure, ProjectWithEachKindReadsBackIdentically) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TestProject<testing::RecordingMainForm> tp;
  tp.p->folder = dir.path().toStdString() + "/";
  auto* d = tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  auto* abr = tp.add<TABRComponent>(COMP_ABR);
  auto* load = tp.add<TBoxLoadComponent>(COMP_BOX_LOAD);
  auto* model = tp.add<TKlippelComponent>(COMP_KLIPPEL);
  placeInARow({d, box, port, abr, load, model});
  box->data.V.val = 0.03;
  box->lockSumVolume = true;
  port->refNum = box->num;
  port->data.nUnits = 2;
  port->data.ecm = 0.9;
  port->showRef = true;
  abr->refNum = box->num;
  abr->data.xmax = 7;
  abr->data.enableNonLin = true;
  load->refNum = d->num;
  load->showRef = true;
  tp.p->components->head->resolveLinks(true);
  const std::string first = testing::saved(*tp.p);

  TGenFilter copy(&tp.mf, false);
  ASSERT_NO_FATAL_FAILURE(testing::readProjectBack(tp, copy, first));
  ASSERT_EQ(copy.components->all.count, 6);
  EXPECT_EQ(testing::saved(copy), first);
  TComponentBase* const* c = copy.components->all.begin();
  auto* box2 = dynamic_cast<TBoxComponent*>(c[1]);
  auto* port2 = dynamic_cast<TPortComponent*>(c[2]);
  auto* abr2 = dynamic_cast<TABRComponent*>(c[3]);
  auto* load2 = dynamic_cast<TBoxLoadComponent*>(c[4]);
  ASSERT_TRUE(box2 && port2 && abr2 && load2 && dynamic_cast<TKlippelComponent*>(c[5]));
  EXPECT_EQ(port2->refComponent, box2);
  EXPECT_EQ(abr2->refComponent, box2);
  EXPECT_EQ(load2->refComponent, c[0]);
  EXPECT_EQ(load2->impedance, dynamic_cast<TTSDriverComponent*>(c[0])->airLoad.data());
  EXPECT_TRUE(box2->lockSumVolume);
  EXPECT_EQ(port2->data.nUnits, 2);
  EXPECT_EQ(abr2->data.xmax, 7);
  EXPECT_EQ(tp.store().boxes.indexOf(box), 0);
}

// The ticks of the radiators (the project's and a part's "optimise with
// respect to") stand by the order of the radiators with their links resolved,
// a port in place of its radiation: read back, they tick the same radiators.
TEST(Enclosure, RadiatorTicksReadBackOnTheirRadiators) {
  TestProject<testing::RecordingMainForm> tp;
  auto* d = tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  auto* portSound = tp.add<TRadiationComponent>(COMP_RADIATION);
  auto* coneSound = tp.add<TRadiationComponent>(COMP_RADIATION);
  placeInARow({d, box, port, portSound, coneSound});
  port->refNum = box->num;
  portSound->refNum = port->num;
  coneSound->refNum = d->num;
  tp.p->components->head->resolveLinks(true);
  tp.store().rebuild();
  ASSERT_EQ(tp.store().radiators.count, 2);
  const int portAt = tp.store().radiators.indexOf(port);
  ASSERT_GE(portAt, 0);
  const int coneAt = 1 - portAt;
  ASSERT_EQ(tp.store().radiators.begin()[coneAt], coneSound);
  // The port's sound ticked alone, and the driver optimised for it alone.
  tp.p->radiator[portAt] = true;
  d->optToRadiator[portAt] = true;
  const std::string first = testing::saved(*tp.p);

  TGenFilter copy(&tp.mf, false);
  ASSERT_NO_FATAL_FAILURE(testing::readProjectBack(tp, copy, first));
  ASSERT_EQ(copy.components->radiators.count, 2);
  auto* port2 = dynamic_cast<TPortComponent*>(copy.components->radiators.begin()[portAt]);
  ASSERT_NE(port2, nullptr);
  EXPECT_TRUE(copy.radiator[portAt]);
  EXPECT_FALSE(copy.radiator[coneAt]);
  TComponentBase* d2 = copy.components->all.begin()[0];
  EXPECT_TRUE(d2->optToRadiator[portAt]);
  EXPECT_FALSE(d2->optToRadiator[coneAt]);
  EXPECT_EQ(testing::saved(copy), first);
}

// Copies read back under new numbers: a port follows its copied box, a box
// load keeps a driver that stayed behind, and a pair the caller cleared
// unlinks the port but leaves the box load's number.
TEST(Enclosure, PastedPartsRenumberTheirLinks) {
  TestProject<> tp;
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  auto* load = tp.add<TBoxLoadComponent>(COMP_BOX_LOAD);
  auto* port2 = tp.add<TPortComponent>(COMP_PORT);
  auto* load2 = tp.add<TBoxLoadComponent>(COMP_BOX_LOAD);
  box->readNum = 3;
  port->readNum = 4;
  port->refNum = 3;
  load->readNum = 5;
  load->refNum = 2;
  port2->readNum = 6;
  port2->refNum = 3;
  load2->readNum = 7;
  load2->refNum = 9;
  TLinkPairs links;
  links.reset();
  box->collectLinks(links);
  ASSERT_EQ(links.count, 4);
  links.pairs[2] = {};
  links.pairs[3] = {};
  links.rewind();
  box->renumberLinks(links);
  EXPECT_EQ(port->refNum, box->num);
  EXPECT_EQ(load->refNum, 2);
  EXPECT_EQ(port2->refNum, -1);
  EXPECT_EQ(load2->refNum, 9);
}

// Clicks open each kind's window at its top-left corner; the report lists
// the name, the unit count and the parameters.
TEST(Enclosure, ClicksOpenTheKindsWindowsAndReportsListTheParameters) {
  TestProject<testing::RecordingMainForm> tp;
  testing::WindowLog windows({"TBoxConfig", "TPortConfig", "TAbrConfig", "TBoxLConfig"});
  struct Case {
    int code;
    const char* window;
    TRect bounds;
  };
  const Case cases[] = {{COMP_BOX, "TBoxConfig", {108, 108, 132, 132}},
                        {COMP_PORT, "TPortConfig", {102, 108, 138, 132}},
                        {COMP_ABR, "TAbrConfig", {102, 108, 138, 132}},
                        {COMP_BOX_LOAD, "TBoxLConfig", {102, 108, 138, 132}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.window);
    TComponentBase* c = tp.add(createComponent(k.code, tp.p.get()));
    c->pt[0] = {20, 20};
    c->layout();
    EXPECT_EQ(c->bounds, k.bounds);
    windows.requests.clear();
    EXPECT_FALSE(c->leftClick(testing::CONTROL, 200, 200));
    EXPECT_TRUE(c->rightClick(testing::CONTROL, 120, 120));
    ASSERT_EQ(windows.requests.size(), 1u);
    EXPECT_EQ(windows.requests[0].name, k.window);
    EXPECT_EQ(windows.requests[0].at, (TPoint{k.bounds.left, k.bounds.top}));
    c->page = 1;
    EXPECT_FALSE(c->leftClick(testing::CONTROL, 120, 120));
  }
  auto* port = tp.add<TPortComponent>(COMP_PORT);
  port->data.nUnits = 3;
  tp.mf.report.clear();
  port->report();
  EXPECT_EQ(tp.mf.report, (std::vector<std::string>{port->nickName, " 3 ports", " length\t10.00 cm", " radius\t25.00 mm",
                                                    " area\t20.00 cm^2", " Fb\t50.00 Hz"}));
  tp.mf.report.clear();
  tp.store().all[2]->report();
  ASSERT_GE(tp.mf.report.size(), 3u);
  EXPECT_EQ(tp.mf.report[1], " 1 ABR unit");
  EXPECT_EQ(tp.mf.report[2], " Rmp\t0.500 Ns/m");
}

TEST(Enclosure, BoxRecordsThePressureAcrossIt) {
  TestProject<> tp;
  auto* box = tp.add<TBoxComponent>(COMP_BOX);
  box->nodes[1] = 1;
  box->nodes[2] = 2;
  const cplx s[3] = {0.0, cplx(0.6, 0.8), 0.0};
  box->takeSolution(s, 4);
  EXPECT_NEAR(box->pressure[4], 0.0, 1e-12);
  const cplx zero[3] = {0.0, 1.0, 1.0};
  box->takeSolution(zero, 5);
  EXPECT_NEAR(box->pressure[5], -640.0, 1e-9);
  EXPECT_EQ(box->graphCurve(TGraphCurve::boxPressure, 0), box->pressureCurve);
  EXPECT_EQ(box->pressureCurve->values, box->pressure.data());
  EXPECT_EQ(box->pressureCurve->name, "Box 1");
}

// Ze + Bl²/(Zm + Sd²·Zbox) with the driver's own values at each point.
TEST(Enclosure, ClosedBoxLoadsTheConeWithItsImpedance) {
  EnclosureCircuit c;
  auto* box = c.between<TBoxComponent>(COMP_BOX, 21);
  box->data.V.val = 0.02;
  box->data.fill.val = 0.3;
  box->data.Qb.val = 20;
  box->data.Ql.val = 7;
  c.grid(10, 1000, 101);
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  const double sd = c.d->current->value(TTSSpeaker::SD);
  double fPeak = 0, top = 0;
  for (int i = 0; i < getNumPoints(); ++i) {
    const double bl = c.d->getBl(i);
    const cplx want = c.d->ze[i] + bl * bl / (c.d->zm[i] + sd * sd * box->impedance[i]);
    EXPECT_LT(std::abs(c.zin(i) - want), 1e-9 * std::abs(want)) << i;
    if (std::abs(want) > top) top = std::abs(want), fPeak = c.settings().freq[i];
    EXPECT_TRUE(std::isfinite(box->pressure[i]));
  }
  // The box stiffens the suspension: the peak moves above the free 42 Hz.
  EXPECT_GT(fPeak, 60);
}

}  // namespace
}  // namespace trevum
