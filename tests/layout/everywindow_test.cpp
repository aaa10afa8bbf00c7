// Every window of the program through the layout check, as a user opens them
// in the started program: the component windows of every kind, the group
// windows, the box-system editor and its wizard, the passive filter wizard,
// the tool windows of the Tools and Settings menus, the graph, schematic and
// main windows. No text is cut, no control touches its neighbour, no title
// is cut by the title bar; a control planted one pixel over its neighbour is
// found.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <functional>
#include <string>
#include <vector>

#include "app/graphs/graph.h"
#include "app/schematic/schematic.h"
#include "app/settings/gensettingsdialog.h"
#include "app/snapshots/snapshots.h"
#include "audio/ui/emulatordialog.h"
#include "dialogs/passivehplpwizard.h"
#include "dialogs/qelwizard.h"
#include "model/componentarray.h"
#include "model/group.h"
#include "model/windowregistry.h"
#include "platform/msgbox.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/shellfixture.h"
#include "tests/dialogs/groupfixture.h"
#include "tests/dialogs_core/boxsystemfixture.h"
#include "widgets/wizardsite.h"

namespace trevum::testing {
namespace {

// What the check finds on `w` (every page of its tabs), each line led by `what`.
void check(QWidget* w, const std::string& what, std::vector<std::string>& found) {
  if (!w) {
    found.push_back(what + ": did not open");
    return;
  }
  for (const std::string& c : clippedTextsOnEveryPage(*w)) found.push_back(what + ": " + c);
}

// A modal window `open` runs is checked once it is up, then closed.
void checkModal(const std::function<void()>& open, const std::string& what, std::vector<std::string>& found) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    poll.stop();
    seen = true;
    check(modal, what, found);
    modal->close();
  });
  poll.start();
  open();
  if (!seen) found.push_back(what + ": did not open");
}

// One line each, for a readable failure.
std::string lines(const std::vector<std::string>& found) {
  std::string all;
  for (const std::string& f : found) all += "\n  " + f;
  return all;
}

// The window's class, as the registry names it ("TPortConfig").
std::string className(const QWidget& w) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(w).name(), nullptr, nullptr, &status);
  std::string shown = status == 0 && name ? name : typeid(w).name();
  std::free(name);
  return shown.substr(shown.rfind(':') == std::string::npos ? 0 : shown.rfind(':') + 1);
}

struct EveryWindow : ::testing::Test {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  std::vector<std::string> found;

  TGenFilter* project() { return form.currentProject; }

  // Made by the factory, drawn on the current page; null when no kind has the code.
  TComponentBase* place(int code) {
    TComponentBase* c = createComponent(code, project());
    if (!c) return nullptr;
    c->pt[0] = {20, 20};
    c->createFont();
    c->layout();
    project()->components->append(c);
    project()->components->rebuild();
    return c;
  }
  // The window a click on the component opens (left, else right button).
  QWidget* clickOpen(TComponentBase& c) {
    form.closeComponentDialog();
    QCoreApplication::processEvents();
    const int x = (c.bounds.left + c.bounds.right) / 2, y = (c.bounds.top + c.bounds.bottom) / 2;
    if (!c.leftClick(nullptr, x, y) || !form.openComponentDialog) c.rightClick(nullptr, x, y);
    return qobject_cast<QWidget*>(form.openComponentDialog.data());
  }
};

TEST_F(EveryWindow, ComponentWindowsOfEveryKind) {
  project()->editMode = false;
  std::vector<std::string> opened;
  for (int code = 1; code < 256; ++code) {
    TComponentBase* c = place(code);
    if (!c) continue;
    QWidget* w = clickOpen(*c);
    if (!w) continue;
    const std::string name = className(*w);
    opened.push_back(name);
    check(w, name + " (kind " + std::to_string(code) + ")", found);
    form.closeComponentDialog();
  }
  EXPECT_TRUE(found.empty()) << lines(found);
  // The windows a user meets most are among them.
  for (const char* name : {"TTSDriverEdit", "TDriverEdit", "TBoxConfig", "TPortConfig", "TRadConfig",
                           "TBaffleConfig", "THornConfig", "TAbrConfig", "TBoxLConfig", "TOPConfig"})
    EXPECT_NE(std::find(opened.begin(), opened.end(), name), opened.end()) << name;
}

TEST_F(EveryWindow, GroupWindowsBoxEditorAndWizards) {
  project()->editMode = false;
  TComponentGroup* g = addGroup(project(), 0, {{COMP_RESISTOR, "R1", 8}, {COMP_CAPACITOR, "C1", 1e-6}});
  ASSERT_NE(g, nullptr);
  for (const char* name : {"TGroupEdit", "TGroupEditL"}) {
    ASSERT_TRUE(openWindowFor(*g, name, nullptr, {40, 40})) << name;
    check(qobject_cast<QWidget*>(form.openComponentDialog.data()), name, found);
    form.closeComponentDialog();
  }
  for (int type : {8, 9, 10, 11}) {
    BoxSystem s(type);
    s.tp.p->editMode = false;
    const std::string what = "box system " + std::to_string(type);
    ASSERT_TRUE(openWindowFor(*s.group, "TAdvBox", nullptr, {40, 50}));
    check(qobject_cast<QWidget*>(s.tp.mf.openComponentDialog.data()), "TAdvBox " + what, found);
    delete s.tp.mf.openComponentDialog.data();
    TQelWizard wizard(nullptr, 10, 20, s.group);
    check(&wizard, "TQelWizard " + what, found);
  }
  TWizardSite site;
  site.project = project();
  checkModal([&] { runWizardWindow("TPassiveHPLPWizard", &form, site, form); }, "TPassiveHPLPWizard", found);
  EXPECT_TRUE(found.empty()) << lines(found);
}

TEST_F(EveryWindow, ToolGraphSchematicAndMainWindows) {
  form.show();
  check(&form, "main", found);
  form.Schema1Click();
  check(form.schematic, "schematic", found);
  form.Graph1Click();
  check(form.graph, "graph", found);
  form.settingsMenuClick();
  check(form.genSettingsDialog.data(), "settings", found);
  form.genSettingsDialog->close();
  form.emulatorMenuClick();
  // With its output part shown: the narrow window cuts that part off on purpose.
  if (auto* emulator = dynamic_cast<TEmulatorDialog*>(form.emulatorDialog)) emulator->outputSettingsBtnClick();
  check(form.emulatorDialog, "emulator", found);
  form.seqProbe1Click();
  check(form.seqProbe, "measurement", found);
  form.QOVtool1Click();
  check(form.qovForm, "data merge", found);
  form.optimizeMenuClick();
  check(form.netOpt, "optimizer", found);
  form.Toleranceanalysis1Click();
  check(form.tolAnalysisD, "tolerance", found);
  form.Snapshot1Click();
  check(form.snapshots, "snapshots", found);
  checkModal([&] { form.About1Click(); }, "about", found);
  EXPECT_TRUE(found.empty()) << lines(found);
}

// A label planted one pixel over a control of a real window is found.
TEST_F(EveryWindow, APlantedOverlapIsFound) {
  project()->editMode = false;
  TComponentBase* c = place(COMP_PORT);
  ASSERT_NE(c, nullptr);
  QWidget* w = clickOpen(*c);
  ASSERT_NE(w, nullptr);
  check(w, "port", found);
  ASSERT_TRUE(found.empty()) << lines(found);
  QLabel* neighbour = nullptr;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) neighbour = l;
  ASSERT_NE(neighbour, nullptr);
  const QRect r = neighbour->geometry();
  auto* planted = new QLabel("planted", neighbour->parentWidget());
  planted->setObjectName("planted");
  planted->setGeometry(r.right(), r.top(), 40, r.height());
  planted->show();
  const std::vector<std::string> cut = clippedTexts(*w);
  EXPECT_NE(std::find_if(cut.begin(), cut.end(),
                         [](const std::string& s) {
                           return s.find("and planted \"planted\": overlap") != std::string::npos;
                         }),
            cut.end());
}

}  // namespace
}  // namespace trevum::testing
