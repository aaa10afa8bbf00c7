// The templates the program ships (resources/Trevum_templates.qel), read
// as the program reads its fixed project "Templates": every wizard type once,
// every part where the wizard looks for it, and designs that compute.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/tsdriver.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/core/butterworthladder.h"
#include "dialogs/core/groupwizard.h"
#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/constants.h"
#include "model/globals.h"
#include "model/componentarray.h"
#include "model/group.h"
#include "model/passive.h"
#include "platform/canvas.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/inkcanvas.h"
#include "tests/common/templateink.h"
#include "tools/templates/templates.h"

namespace trevum::testing {
namespace {

using cplx = std::complex<double>;

std::string resourcesFolder(std::source_location at = std::source_location::current()) {
  const std::string here = at.file_name();
  return here.substr(0, here.rfind("/tests/")) + "/resources/";
}

std::string fileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The shipped file read into a project the way the main window reads a
// fixed project, then computed as switching to it does.
struct ShippedTemplates : ::testing::Test {
  GlobalsGuard globals;
  TestProject<RecordingMainForm> tp;
  std::vector<TComponentGroup*> groups;
  std::map<int, TComponentGroup*> byType;

  void SetUp() override {
    tp.p->activate();
    auto f = TextFile::openRead(resourcesFolder() + TEMPLATES_PROJECT_FILE);
    ASSERT_TRUE(f);
    std::string line;
    f->readLine(line);
    ScriptedMessageBoxes boxes;
    tp.p->folder = resourcesFolder();
    tp.p->load(*f);
    tp.p->folder.clear();
    tp.p->rebuildNetwork();
    setNumPoints(tp.settings().currentRange->nPoint);
    tp.p->editMode = false;
    tp.p->computeAll();
    for (const auto& c : boxes.calls()) ADD_FAILURE() << c.caption << ": " << c.text;
    for (TComponentBase* c : tp.store().topLevel)
      if (TComponentGroup* g = asGroup(c)) {
        groups.push_back(g);
        byType[g->wizardType] = g;
      }
  }
  TComponentBase* member(TComponentGroup& g, const char* name) {
    for (TComponentBase* c = g.activeSetting->members; c; c = c->next)
      if (c->gname == name) return c;
    return nullptr;
  }
  // The level (dB) of a box system's radiators together at each grid point.
  std::vector<double> spl(TComponentGroup& g) {
    std::vector<cplx> sum(std::size_t(getNumPoints()), 0.0);
    for (TComponentBase* c = g.activeSetting->members; c; c = c->next)
      if (TComponentBase* r = c->radiateForTotals(0, 0, -1, 1); r && r->complexArray)
        for (int i = 0; i < getNumPoints(); ++i) sum[std::size_t(i)] += r->complexArray[i];
    std::vector<double> level;
    for (const cplx& h : sum) level.push_back(20 * std::log10(std::abs(h) + 1e-300));
    return level;
  }
  TTSDriverComponent& driverOf(TComponentGroup& g) {
    return *dynamic_cast<TTSDriverComponent*>(g.findLoudspeaker("Box load", false));
  }
  // The generator on the driver's input, and the note beside the group.
  TGeneratorComponent* generatorOf(TComponentGroup& g) {
    const TTSDriverComponent& d = driverOf(g);
    for (TComponentBase* c : tp.store().all)
      if (auto* gen = dynamic_cast<TGeneratorComponent*>(c); gen && gen->nodes[1] == d.nodes[1]) return gen;
    return nullptr;
  }
  std::string noteOf(TComponentGroup& g) {
    g.updateExtent();
    for (TComponentBase* c : tp.store().all)
      if (auto* n = dynamic_cast<TUserNoteComponent*>(c);
          n && n->page == g.page && std::abs(n->pt[0].y - g.extent.top) < 5 && !n->text.empty())
        return n->text.front();
    return {};
  }
  std::vector<TPortComponent*> ports(TComponentGroup& g) {
    std::vector<TPortComponent*> v;
    for (TComponentBase* c = g.activeSetting->members; c; c = c->next)
      if (auto* port = dynamic_cast<TPortComponent*>(c)) v.push_back(port);
    return v;
  }
  const double* freq() { return tp.settings().freq; }
  int index(double f) {
    int i = 0;
    while (i + 1 < getNumPoints() && freq()[i] < f) ++i;
    return i;
  }
};

TEST_F(ShippedTemplates, EveryWizardTypeOnceWithTextsAndDrivers) {
  ASSERT_EQ(groups.size(), 13u);
  std::set<int> types;
  for (TComponentGroup* g : groups) {
    types.insert(g->wizardType);
    EXPECT_FALSE(g->activeSetting->nickName.empty());
    EXPECT_NE(g->activeSetting->dText.find("Paste"), std::string::npos) << g->activeSetting->nickName;
  }
  EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  // Each box system drives its own Thiele/Small driver, whose unit came
  // from the file beside the templates with a plausible woofer's values.
  std::set<const TComponentBase*> drivers;
  for (int type = 7; type <= 12; ++type) {
    TComponentGroup& g = *byType[type];
    EXPECT_TRUE(g.isAdvWizardGroup()) << type;
    auto* d = dynamic_cast<TTSDriverComponent*>(g.findLoudspeaker("Box load", false));
    ASSERT_NE(d, nullptr) << type;
    EXPECT_FALSE(d->inGroup);
    drivers.insert(d);
    const TTSSpeaker& u = *d->current;
    EXPECT_TRUE(u.loaded) << u.fileName;
    EXPECT_NEAR(u.value(TTSSpeaker::FS), 35, 3);
    EXPECT_NEAR(u.value(TTSSpeaker::QTS), 0.4, 0.05);
    EXPECT_NEAR(u.value(TTSSpeaker::VAS), 0.044, 0.005);
    // Limits an 8" woofer has, so that the excursion and air-speed curves
    // can be judged: a few millimetres, some tens of watts.
    EXPECT_GE(u.value(TTSSpeaker::XMAX), 0.003);
    EXPECT_LE(u.value(TTSSpeaker::XMAX), 0.008);
    EXPECT_GE(u.value(TTSSpeaker::PMAX), 20);
    EXPECT_LE(u.value(TTSSpeaker::PMAX), 150);
  }
  EXPECT_EQ(drivers.size(), 6u);
}

// The wizard reads every group and applies it without a box, and its
// Apply with the choices it starts from gives the shipped values again. The
// maker designed them with this very wizard, so the values guard drift only
// (a wizard or a file format changed since the templates were made); the
// designs' figures are checked against textbook forms in the tests below.
TEST_F(ShippedTemplates, TheWizardFindsEveryPartAndRedesignsTheSame) {
  auto values = [this] {
    std::vector<double> v;
    for (TComponentBase* c : tp.store().all) {
      if (auto* e = dynamic_cast<TPassiveComponent*>(c)) v.push_back(e->current().val);
      for (int k = 0; k < c->paramListSize(); ++k)
        if (const TComp* p = c->paramAt(k)) v.push_back(p->val);
    }
    return v;
  };
  const std::vector<double> before = values();
  for (TComponentGroup* g : groups) {
    ScriptedMessageBoxes boxes;
    TGroupWizard w(g);
    w.readFromGroup();
    // The bass reflex is the lined box's column, Q=7.
    if (g->wizardType == 8) w.bIndex = 1;
    EXPECT_TRUE(w.apply()) << int(g->wizardType);
    for (const auto& c : boxes.calls()) ADD_FAILURE() << int(g->wizardType) << " " << c.caption << ": " << c.text;
  }
  EXPECT_FALSE(tp.p->singular);
  const std::vector<double> after = values();
  ASSERT_EQ(after.size(), before.size());
  // The file keeps ten digits; reading the design back from them moves it
  // a little.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-7 * std::abs(before[i])) << i;
}

// Each box system's own radiators: a passband of a plausible level (2.83 V
// at the driver), a bass roll-off below it, and the bandpass types' roll-off
// above.
TEST_F(ShippedTemplates, TheProjectSolvesAndEachBoxRollsOff) {
  EXPECT_FALSE(tp.p->singular);
  for (int type = 7; type <= 12; ++type) {
    const std::vector<double> level = spl(*byType[type]);
    double pass = -1000;
    for (double l : level) {
      EXPECT_GT(l, -100) << type;
      pass = std::max(pass, l);
    }
    EXPECT_GT(pass, 74) << type;
    EXPECT_LT(pass, 94) << type;
    EXPECT_LT(level[std::size_t(index(10))], pass - 20) << type;
    if (type >= 10) {
      EXPECT_LT(level[std::size_t(index(1000))], pass - 20) << type;
    }
  }
}

// The -3 dB point of the lossless-driver vented box with leakage losses QL:
// the fourth-order high-pass of the tuning ratio h = fb/fs and the
// compliance ratio alpha = Vas/Vb (the textbook's closed form).
double ventedBoxF3(double fs, double qt, double h, double alpha, double ql) {
  const double sh = std::sqrt(h);
  const double a1 = (ql + h * qt) / (sh * ql * qt), a2 = (h + (alpha + 1 + h * h) * qt * ql) / (h * qt * ql),
               a3 = (h * ql + qt) / (sh * ql * qt);
  auto response = [&](double f) {
    const cplx s(0, f / (fs * sh));
    return std::abs(std::pow(s, 4) / (std::pow(s, 4) + a1 * std::pow(s, 3) + a2 * s * s + a3 * s + 1.0));
  };
  double lo = 1, hi = 500;
  for (int k = 0; k < 60; ++k) ((response((lo + hi) / 2) < std::sqrt(0.5)) ? lo : hi) = (lo + hi) / 2;
  return lo;
}

// The bass reflex is the SBB4 alignment (fb = fs) of a lined box, and its
// -3 dB point is the textbook one for that box and its losses; a box of
// box Q 3 would have been 1.4 fs where the textbook gives less.
TEST_F(ShippedTemplates, BassReflexCornerAsItsAlignmentWithItsLosses) {
  TComponentGroup& g = *byType[8];
  const TTSSpeaker& u = *driverOf(g).current;
  auto* box = dynamic_cast<TBoxComponent*>(g.findBox("Box", false));
  auto* port = dynamic_cast<TPortComponent*>(g.findPort("Port", false));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(port, nullptr);
  const double fs = u.value(TTSSpeaker::FS), qt = u.value(TTSSpeaker::QTS);
  const double h = port->data.Fb.val / fs;
  EXPECT_NEAR(h, 1, 0.03);
  // The filling makes the box's air more compliant: 1 + 0.2 x fill.
  const double alpha = u.value(TTSSpeaker::VAS) / (box->data.V.val * (1 + 0.2 * box->data.fill.val));
  const double ql = 1 / (1 / box->data.Qb.val + 1 / box->data.Ql.val);
  EXPECT_GT(ql, 5);
  EXPECT_LT(ql, 10);
  const double designed = ventedBoxF3(fs, qt, h, alpha, ql);

  const std::vector<double> level = spl(g);
  const double pass = level[std::size_t(index(10 * designed))];
  int i = index(10 * designed);
  while (i > 0 && level[std::size_t(i)] > pass - 3) --i;
  const double simulated = freq()[i];
  EXPECT_NEAR(simulated, designed, 0.1 * designed);
  EXPECT_LT(simulated, 1.2 * fs);
}

// The series-tuned band-pass from its lumped model: driver (fs, Qts, Vas),
// the rear box with the port into the front box, the front box with its
// port outside, each pair at its tuning as shown. The far-field pressure
// is s^4 C_as M_1 C_1 M_as / D(s) of the driver on an infinite baffle.
double seriesBandpassDb(double f, double fs, double qts, double v1, double f1, double v2, double f2) {
  const cplx s(0, f / fs);  // normalised: the driver's omega_s, C_as and M_as are 1
  const double c1 = v1, m1 = 1 / ((f1 / fs) * (f1 / fs) * c1), c2 = v2, m2 = 1 / ((f2 / fs) * (f2 / fs) * c2);
  const cplx na = 1.0 + s * s * m2 * (c1 + c2);
  const cplx p = s * s * m1 * c1 * (1.0 + s * s * m2 * c2) + na;
  const cplx d = (s * s + s / qts + 1.0) * p + s * s * m1 * na;
  return 20 * std::log10(std::abs(std::pow(s, 4) * m1 * c1 / d));
}

// Band-pass II is a real alignment: flat within +-1 dB over the band its
// note names, by the closed form and by the program; its ports are tuned
// with their boxes and show their tunings.
TEST_F(ShippedTemplates, BandpassTwoIsFlatOverTheBandItsNoteNames) {
  TComponentGroup& g = *byType[12];
  const TTSSpeaker& u = *driverOf(g).current;
  auto* front = dynamic_cast<TBoxComponent*>(g.findBox("Front box", false));
  auto* rear = dynamic_cast<TBoxComponent*>(g.findBox("Rear box", false));
  auto* frontPort = dynamic_cast<TPortComponent*>(g.findPort("Front port", false));
  auto* rearPort = dynamic_cast<TPortComponent*>(g.findPort("Rear port", false));
  ASSERT_TRUE(front && rear && frontPort && rearPort);
  EXPECT_EQ(frontPort->box(), front);
  EXPECT_EQ(rearPort->box(), rear);
  EXPECT_EQ(frontPort->paramListSize(), 4);
  EXPECT_EQ(rearPort->paramListSize(), 4);
  // The tunings shown are each port's with its own box.
  for (TPortComponent* port : {frontPort, rearPort}) {
    const double c = port->box()->data.V.val / 140000;
    EXPECT_NEAR(port->data.Fb.val, 1 / (TWO_PI * std::sqrt(port->acousticMass() * c)), 1e-6 * port->data.Fb.val);
  }

  // The wizard has nothing to calculate for it, and neither text says so.
  EXPECT_EQ(g.activeSetting->dText.find("design it"), std::string::npos);
  const std::string note = noteOf(g);
  EXPECT_NE(note.find("Designed by hand"), std::string::npos) << note;
  double lo = 0, hi = 0;
  const std::size_t at = note.find("+-1 dB from ");
  ASSERT_NE(at, std::string::npos) << note;
  ASSERT_EQ(std::sscanf(note.c_str() + at, "+-1 dB from %lf to %lf Hz", &lo, &hi), 2) << note;
  EXPECT_GT(hi / lo, 2.5);  // more than an octave and a third

  const double fs = u.value(TTSSpeaker::FS), qts = u.value(TTSSpeaker::QTS), vas = u.value(TTSSpeaker::VAS);
  double most = -1000, least = 1000;
  for (double f = lo; f <= hi * 1.0001; f *= 1.01) {
    const double l = seriesBandpassDb(f, fs, qts, rear->data.V.val / vas, rearPort->data.Fb.val,
                                      front->data.V.val / vas, frontPort->data.Fb.val);
    most = std::max(most, l);
    least = std::min(least, l);
  }
  EXPECT_LE(most - least, 2.0);
  // Outside the band it falls away: 24 dB an octave below, 12 above.
  EXPECT_LT(seriesBandpassDb(lo / 2, fs, qts, rear->data.V.val / vas, rearPort->data.Fb.val,
                             front->data.V.val / vas, frontPort->data.Fb.val),
            least - 6);

  const std::vector<double> level = spl(g);
  most = -1000;
  least = 1000;
  for (int i = index(lo); freq()[i] <= hi; ++i) {
    most = std::max(most, level[std::size_t(i)]);
    least = std::min(least, level[std::size_t(i)]);
  }
  EXPECT_LE(most - least, 2.0);
}

// The band-pass boxes are named by the cone's sides: the front box sits
// behind a box load on the driver's pin 3, the side the closed box radiates
// from, the rear box on the other side.
TEST_F(ShippedTemplates, BandpassBoxesNamedByTheConesSides) {
  for (int type : {10, 11}) {
    TComponentGroup& g = *byType[type];
    const TTSDriverComponent& d = driverOf(g);
    auto sideOf = [&](const char* name) {
      TComponentBase* box = g.findBox(name, false);
      if (!box) return 0;
      for (TComponentBase* c = g.activeSetting->members; c; c = c->next) {
        if (c->gname != "Box load") continue;
        for (int end : {1, 2})
          if (c->nodes[end] != 0 && (c->nodes[end] == box->nodes[1] || c->nodes[end] == box->nodes[2]))
            for (int pin = 3; pin <= 6; ++pin)
              if (d.nodes[pin] != 0 && d.nodes[pin] == c->nodes[3 - end]) return pin;
      }
      return 0;
    };
    EXPECT_EQ(sideOf("Front box"), 3) << type;
    const int rear = sideOf("Rear box");
    EXPECT_TRUE(rear == 4 || rear == 5) << type << " " << rear;
  }
  // Band-pass III's front port opens the front box.
  TComponentGroup& g = *byType[11];
  EXPECT_EQ(dynamic_cast<TPortComponent*>(g.findPort("Front port", false))->box(), g.findBox("Front box", false));
}

// Box systems are driven at 2.83 V, and the total impedance is the woofer's:
// its generator is not combined with it. The notes say so.
TEST_F(ShippedTemplates, BoxSystemsAtTwoPointEightThreeVoltsShowTheWoofersImpedance) {
  for (int type = 7; type <= 12; ++type) {
    TComponentGroup& g = *byType[type];
    TGeneratorComponent* gen = generatorOf(g);
    ASSERT_NE(gen, nullptr) << type;
    EXPECT_NEAR(gen->val * tp.settings().currentRange->vIn, 2.83, 1e-9) << type;
    EXPECT_FALSE(gen->combineZ) << type;
    EXPECT_TRUE(driverOf(g).combineZ) << type;
    const std::string note = noteOf(g);
    EXPECT_NE(note.find("2.83 V"), std::string::npos) << type << note;
    EXPECT_NE(note.find("impedance is the woofer's alone"), std::string::npos) << type << note;
    if (!ports(g).empty()) {
      EXPECT_NE(note.find("Fb shown counts"), std::string::npos) << type << note;
    }
  }
}

// A box system as the textbook's lumped model: the driver (Re, Le, Bl and
// its mechanical Rms, Mms, Cms) seen through Sd as a volume velocity source
// Sd Bl e / (Ze Zt) with the admittance Sd^2 / Zt between the air on its
// front and on its rear (Zt = Zm + Bl^2 / Ze); each box a compliance
// V (1 + 0.2 fill) / (rho c^2) with its losses as a leak of quality factor
// 1 / (1/Qb + 1/Ql) at its port's tuning; each port an acoustic mass,
// 1 / (wb^2 C) of the box it is tuned with, to another box or outside. No
// radiation loads. Nodes are the boxes; -1 is the air outside.
struct LumpedBoxSystem {
  struct Box {
    double c, leak;
  };
  struct Vent {
    int from, to;
    double mass;
  };
  double re = 0, le = 0, bl = 0, rms = 0, mms = 0, cms = 0, sd = 0;
  int front = -1, rear = -1;
  std::vector<Box> boxes;
  std::vector<Vent> vents;

  // The volume velocity through each vent, from `from` to `to`, at f for e volts.
  std::vector<cplx> ventFlows(double f, double e) const {
    const cplx jw(0, TWO_PI * f);
    const cplx ze = re + jw * le, zt = rms + jw * mms + 1.0 / (jw * cms) + bl * bl / ze;
    const cplx source = sd * bl * e / (ze * zt), yd = sd * sd / zt;
    const std::size_t n = boxes.size();
    std::vector<std::vector<cplx>> y(n, std::vector<cplx>(n + 1, 0.0));  // the last column the sources
    auto link = [&](int a, int b, cplx admittance) {
      if (a >= 0) y[std::size_t(a)][std::size_t(a)] += admittance;
      if (b >= 0) y[std::size_t(b)][std::size_t(b)] += admittance;
      if (a >= 0 && b >= 0) {
        y[std::size_t(a)][std::size_t(b)] -= admittance;
        y[std::size_t(b)][std::size_t(a)] -= admittance;
      }
    };
    link(front, rear, yd);
    if (front >= 0) y[std::size_t(front)][n] += source;
    if (rear >= 0) y[std::size_t(rear)][n] -= source;
    for (std::size_t k = 0; k < n; ++k) y[k][k] += jw * boxes[k].c + boxes[k].leak;
    for (const Vent& v : vents) link(v.from, v.to, 1.0 / (jw * v.mass));
    // Gauss-Jordan on at most two nodes: the boxes' pressures.
    for (std::size_t k = 0; k < n; ++k) {
      const cplx pivot = y[k][k];
      for (cplx& x : y[k]) x /= pivot;
      for (std::size_t r = 0; r < n; ++r)
        if (r != k) {
          const cplx factor = y[r][k];
          for (std::size_t c = 0; c <= n; ++c) y[r][c] -= factor * y[k][c];
        }
    }
    auto pressure = [&](int node) { return node < 0 ? cplx(0) : y[std::size_t(node)][n]; };
    std::vector<cplx> flows;
    for (const Vent& v : vents) flows.push_back((pressure(v.from) - pressure(v.to)) / (jw * v.mass));
    return flows;
  }
};

// Every port's area is its radius' circle, and no port is faster than its
// note says at the woofer's rated power, nor than 5 % of the speed of sound
// (where port noise starts): the air speed of the lumped model at the
// voltage that puts the rated power into Re, and the program's air-speed
// curve at the generator's level scaled to that voltage, agree.
TEST_F(ShippedTemplates, PortsAsCutAndQuietAtRatedPower) {
  constexpr double NOISE_ONSET = 0.05 * 343;  // m/s, at 20 degrees C
  int seen = 0;
  for (int type : {8, 10, 11, 12}) {
    TComponentGroup& g = *byType[type];
    const TTSSpeaker& u = *driverOf(g).current;
    using S = TTSSpeaker;
    LumpedBoxSystem model;
    model.re = u.value(S::RE);
    model.le = u.value(S::LE);
    model.bl = u.value(S::BL);
    model.rms = u.value(S::RMS);
    model.mms = u.value(S::MMS);
    model.cms = u.value(S::CMS);
    model.sd = u.value(S::SD);
    const double rhoC2 = u.value(S::VAS) / (model.sd * model.sd * model.cms);
    // The cone's front and rear, as each type's drawing puts its boxes.
    const char* front = type == 8 ? nullptr : type == 12 ? "Rear box" : "Front box";
    const char* rear = type == 8 ? "Box" : type == 12 ? "Front box" : "Rear box";
    std::vector<const TBoxComponent*> boxes;
    auto node = [&](const TComponentBase* box) {
      const auto at = std::find(boxes.begin(), boxes.end(), box);
      return at == boxes.end() ? -1 : int(at - boxes.begin());
    };
    for (const char* name : {front, rear})
      if (name) {
        auto* box = dynamic_cast<TBoxComponent*>(g.findBox(name, false));
        ASSERT_NE(box, nullptr) << type << " " << name;
        boxes.push_back(box);
        model.boxes.push_back({box->data.V.val * (1 + 0.2 * box->data.fill.val) / rhoC2, 0});
      }
    model.front = front ? 0 : -1;
    model.rear = node(boxes.back());
    const std::vector<TPortComponent*> vents = ports(g);
    for (TPortComponent* port : vents) {
      const int tunedWith = node(port->box());
      ASSERT_GE(tunedWith, 0) << type << " " << port->gname;
      LumpedBoxSystem::Box& box = model.boxes[std::size_t(tunedWith)];
      const double wb = TWO_PI * port->data.Fb.val;
      const TBoxComponent& b = *boxes[std::size_t(tunedWith)];
      box.leak = wb * box.c / (1 / (1 / b.data.Qb.val + 1 / b.data.Ql.val));
      // Band-pass II's rear port opens into the front box, every other port outside.
      const int to = type == 12 && port->gname == "Rear port" ? node(g.findBox("Front box", false)) : -1;
      model.vents.push_back({tunedWith, to, 1 / (wb * wb * box.c)});
    }

    const std::string note = noteOf(g);
    double notedSpeed = 0, notedPower = 0;
    const std::size_t at = note.find("keep below ");
    ASSERT_NE(at, std::string::npos) << note;
    ASSERT_EQ(std::sscanf(note.c_str() + at, "keep below %lf m/s at %lf W", &notedSpeed, &notedPower), 2) << note;
    EXPECT_EQ(notedPower, u.value(S::PMAX)) << type;
    EXPECT_LE(notedSpeed, NOISE_ONSET);

    const double rated = std::sqrt(u.value(S::PMAX) * u.value(S::RE));
    const double volts = generatorOf(g)->val * tp.settings().currentRange->vIn;
    std::vector<double> lumped(vents.size(), 0.0), simulated(vents.size(), 0.0);
    for (int i = 0; i < getNumPoints(); i += getPointStep()) {
      const std::vector<cplx> flows = model.ventFlows(freq()[i], rated);
      for (std::size_t k = 0; k < vents.size(); ++k) {
        const TPortComponent& port = *vents[k];
        lumped[k] = std::max(lumped[k], std::abs(flows[k]) / port.data.area.val / port.units());
        simulated[k] = std::max(simulated[k], port.airSpeed[std::size_t(i)] * rated / volts);
      }
    }
    for (std::size_t k = 0; k < vents.size(); ++k) {
      ++seen;
      const TPortComponent& port = *vents[k];
      const double r = port.data.radius.val;
      EXPECT_NEAR(port.data.area.val, M_PI * r * r, 1e-9 * port.data.area.val) << type << " " << port.gname;
      EXPECT_LT(lumped[k], notedSpeed) << type << " " << port.gname;
      EXPECT_NEAR(simulated[k], lumped[k], 0.06 * lumped[k]) << type << " " << port.gname;
    }
  }
  EXPECT_EQ(seen, 6);
}

// The closed box is the Butterworth one of the textbook: a box whose air
// (the filling making it 1 + 0.2 fill times as compliant) adds to the
// cone's stiffness so that Qtc = Qts sqrt(1 + Vas / Vb) = 0.707, and the
// level falls to -3 dB at fc = fs sqrt(1 + Vas / Vb).
TEST_F(ShippedTemplates, ClosedBoxIsButterworth) {
  TComponentGroup& g = *byType[7];
  const TTSSpeaker& u = *driverOf(g).current;
  auto* box = dynamic_cast<TBoxComponent*>(g.findBox("Box", false));
  ASSERT_NE(box, nullptr);
  const double fs = u.value(TTSSpeaker::FS), qts = u.value(TTSSpeaker::QTS);
  const double alpha = u.value(TTSSpeaker::VAS) / (box->data.V.val * (1 + 0.2 * box->data.fill.val));
  EXPECT_NEAR(qts * std::sqrt(1 + alpha), 0.707, 0.002);
  const double fc = fs * std::sqrt(1 + alpha);
  const std::vector<double> level = spl(g);
  const double pass = level[std::size_t(index(10 * fc))];
  int i = index(10 * fc);
  while (i > 0 && level[std::size_t(i)] > pass - 3) --i;
  EXPECT_NEAR(freq()[i], fc, 0.05 * fc);
}

// The passive radiator is larger than the woofer's cone and displaces
// more air than the cone at its Xmax.
TEST_F(ShippedTemplates, PassiveRadiatorLargerThanTheCone) {
  TComponentGroup& g = *byType[9];
  const TTSSpeaker& u = *driverOf(g).current;
  auto* abr = dynamic_cast<TABRComponent*>(g.findABR("ABR", false));
  ASSERT_NE(abr, nullptr);
  EXPECT_GE(abr->data.Sd.val, u.value(TTSSpeaker::SD));
  EXPECT_GE(abr->data.Sd.val * abr->data.xmax / 1000, 1.5 * u.value(TTSSpeaker::SD) * u.value(TTSSpeaker::XMAX));
  EXPECT_NE(noteOf(g).find("larger than the woofer's cone"), std::string::npos);
}

// The Sallen-Key high-pass has values an op-amp stage drives: two equal
// capacitors of 10 nF and, for fc and Q, R1 = 1/(2 Q w C), R2 = 2 Q/(w C).
TEST_F(ShippedTemplates, HighpassResistorsAnOpAmpDrives) {
  TComponentGroup& g = *byType[2];
  auto value = [&](const char* name) {
    auto* e = dynamic_cast<TPassiveComponent*>(g.findPassive(name));
    return e ? e->current().val : 0.0;
  };
  EXPECT_DOUBLE_EQ(value("C1"), 10e-9);
  EXPECT_DOUBLE_EQ(value("C2"), 10e-9);
  const double w = TWO_PI * 1000, q = 0.707;
  EXPECT_NEAR(value("R1"), 1 / (2 * q * w * 10e-9), 1);
  EXPECT_NEAR(value("R2"), 2 * q / (w * 10e-9), 1);
  EXPECT_GT(value("R1"), 10000);
}

TEST_F(ShippedTemplates, PassiveLadderIsButterworthIntoItsLoad) {
  TComponentGroup& g = *byType[13];
  const int order = 2;
  ASSERT_NE(g.findPassive("L1"), nullptr);
  ASSERT_NE(g.findPassive("C2"), nullptr);
  EXPECT_EQ(g.findPassive("L3"), nullptr);
  const int out = g.findPassive("C2")->nodes[1], in = g.findPassive("L1")->nodes[1];
  // The load outside the group on the ladder's output.
  int loads = 0;
  for (TComponentBase* c : tp.store().all)
    if (c->traits().passive && !c->inGroup && (c->nodes[1] == out || c->nodes[2] == out)) {
      ++loads;
      EXPECT_DOUBLE_EQ(dynamic_cast<TPassiveComponent*>(c)->current().val, 8.0);
    }
  EXPECT_EQ(loads, 1);
  for (int i = 0; i < getNumPoints(); ++i) {
    ASSERT_FALSE(tp.p->matrices->solve(i, 0));
    const cplx* x = tp.p->matrices->result.data();
    const double f = freq()[i], ratio = std::abs(x[out] / x[in]);
    const double butterworth = 1 / std::sqrt(1 + std::pow(f / 5000, 2 * order));
    EXPECT_NEAR(20 * std::log10(ratio), 20 * std::log10(butterworth), 0.01) << f;
  }
}

// No label, value, node number or note covers another text or is cut by a
// box panel, and on the Edit tab no handle of a part covers a node number or
// another part's text, on any page of the templates.
TEST_F(ShippedTemplates, NoTextCoversAnother) {
  for (int page = 0; page < templatePages(); ++page)
    for (bool edit : {true, false}) {
      InkCanvas cv(1600, 1200);
      const std::vector<std::string> faults = templatePageFaults(*tp.p, page, edit, cv);
      EXPECT_GT(cv.texts.size(), 10u);
      const std::string where = cformat("page %d%s", page, edit ? " edit" : " simulate");
      for (const std::string& fault : faults) ADD_FAILURE() << where << ": " << fault;
      if (!faults.empty())
        cv.image().save(QString::fromStdString(cformat("templates_page%d%s.png", page, edit ? "_edit" : "")));
    }
}

// A Thiele/Small driver placed alone, as a click drops it, numbers its open
// pins apart, no number in the room of another or on another pin's lead:
// its pins 4 and 5 stand two units apart. With one voice coil and two.
TEST(PlacedDriver, NumbersEveryPinApart) {
  for (bool dual : {false, true}) {
    GlobalsGuard globals;
    TestProject<RecordingMainForm> tp;
    tp.p->activate();
    auto* d = tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
    ASSERT_NE(d, nullptr);
    d->current->dualVc = dual;
    d->pt[0] = {40, 40};
    d->createFont();
    d->layout();
    tp.p->rebuildNetwork();
    for (bool edit : {true, false}) {
      tp.p->editMode = edit;
      InkCanvas cv(800, 600);
      cv.bkMode = TRANSPARENT;
      tp.p->drawSchematic(cv, true);
      const std::map<int, TPoint> numbers = nodeNumbers(*tp.p, 0, cv);
      EXPECT_EQ(int(numbers.size()), dual ? 8 : 6);
      std::vector<std::string> faults = crowdedNodeNumbers(cv, numbers, true);
      for (std::string& f : numbersOnLeads(*tp.p, 0, cv, numbers)) faults.push_back(std::move(f));
      for (const std::string& f : faults) ADD_FAILURE() << (dual ? "dual" : "single") << (edit ? " edit: " : " simulate: ") << f;
    }
  }
}

// The maker run again gives the shipped files byte for byte, so a change of
// a file format or a design shows here until the templates are made again
// (cmake --build BUILD --target templates).
TEST(ShippedTemplatesMaker, MakesTheShippedFiles) {
  GlobalsGuard globals;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  std::string error;
  ASSERT_TRUE(writeTemplates(folder, error)) << error;
  for (const char* name : {TEMPLATES_PROJECT_FILE, TEMPLATE_WOOFER_FILE}) {
    const std::string made = fileText(folder + name), shipped = fileText(resourcesFolder() + name);
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == shipped) << name << " differs from the maker's output";
  }
}

}  // namespace
}  // namespace trevum::testing
