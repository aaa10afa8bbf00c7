// The templates the program ships (resources/Trevum_templates.qel), read
// as the program reads its fixed project "Templates": every wizard type once,
// every part where the wizard looks for it, and designs that compute.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <algorithm>
#include <complex>
#include <map>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/core/butterworthladder.h"
#include "dialogs/core/groupwizard.h"
#include "model/group.h"
#include "model/passive.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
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
  }
  EXPECT_EQ(drivers.size(), 6u);
}

// The wizard reads every group and applies it without a box, and its
// Apply with the choices it starts from gives the shipped values again: the
// designs are the wizard's own.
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

// Each box system's own radiators: a passband of a plausible level (1 V at
// the driver), a bass roll-off below it, and the bandpass types' roll-off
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
    EXPECT_GT(pass, 65) << type;
    EXPECT_LT(pass, 85) << type;
    EXPECT_LT(level[std::size_t(index(10))], pass - 20) << type;
    if (type >= 10) {
      EXPECT_LT(level[std::size_t(index(1000))], pass - 20) << type;
    }
  }
}

// The bass reflex's -3 dB point against the vented-box alignment it was
// designed to: the fourth-order high-pass of the tuning ratio h, the
// compliance ratio alpha and the box Q of its row and column.
TEST_F(ShippedTemplates, BassReflexCornerAsItsAlignment) {
  TComponentGroup& g = *byType[8];
  const TTSSpeaker& u = *dynamic_cast<TTSDriverComponent*>(g.findLoudspeaker("Box load", false))->current;
  const double fs = u.value(TTSSpeaker::FS), qt = u.value(TTSSpeaker::QTS), ql = 3;
  const THAlpha a = reflexAlignment(REFLEX_SBB4, 0, qt);
  const double h = a.h, sh = std::sqrt(h);
  const double a1 = (ql + h * qt) / (sh * ql * qt), a2 = (h + (a.alpha + 1 + h * h) * qt * ql) / (h * qt * ql),
               a3 = (h * ql + qt) / (sh * ql * qt);
  auto response = [&](double f) {
    const cplx s(0, f / (fs * sh));
    return std::abs(std::pow(s, 4) / (std::pow(s, 4) + a1 * std::pow(s, 3) + a2 * s * s + a3 * s + 1.0));
  };
  double lo = 1, hi = 500;
  for (int k = 0; k < 60; ++k) ((response((lo + hi) / 2) < std::sqrt(0.5)) ? lo : hi) = (lo + hi) / 2;
  const double designed = lo;

  const std::vector<double> level = spl(g);
  const double pass = level[std::size_t(index(10 * designed))];
  int i = index(10 * designed);
  while (i > 0 && level[std::size_t(i)] > pass - 3) --i;
  const double simulated = freq()[i];
  EXPECT_NEAR(simulated, designed, 0.1 * designed);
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
