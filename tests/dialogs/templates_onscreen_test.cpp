// The shipped templates in the started program on a real X display, used as
// a new user uses them: the bass-reflex template with its driver and
// generator copied from "Templates" into a new project, its icon clicked and another alignment
// applied; a Sallen-Key low-pass copied the same way and designed again
// from Group properties > Wizard. Each step is photographed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "acoustics/box.h"
#include "acoustics/port.h"
#include "app/schematic/schematic.h"
#include "dialogs/advbox.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/groupedit.h"
#include "dialogs/qelwizard.h"
#include "dialogs/register.h"
#include "model/group.h"
#include "model/passive.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "tests/common/inkcanvas.h"
#include "tests/common/templateink.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tools/templates/templates.h"

namespace trevum::testing {
namespace {

// The program folder holds only the shipped templates and their driver's
// unit, as resources/ beside the program does at a first start.
bool shipTemplates(ShellEnv& env) {
  for (const char* name : {TEMPLATES_PROJECT_FILE, TEMPLATE_WOOFER_FILE})
    if (!QFile::copy(QString::fromStdString(shippedFolder() + name), QString::fromStdString(env.dataFile(name))))
      return false;
  return true;
}

TComponentGroup* templateGroup(TGenFilter& p, int type) {
  for (TComponentBase* c : p.components->all)
    if (TComponentGroup* g = asGroup(c); g && g->wizardType == type) return g;
  return nullptr;
}

// The project list's entry of p made current, as choosing it does.
void switchProject(TTrevumMainForm& form, TGenFilter* p) {
  int index = 0;
  for (TGenFilter* q = form.projects; q && q != p; q = q->next) ++index;
  form.filterComboBoxChange(index);
  ASSERT_EQ(form.currentProject, p);
  letEventsRun();
}

// The parts picked in "Templates", copied, and pasted at a cell of `to`;
// the project is then simulated again.
void copyTemplate(TTrevumMainForm& form, TGenFilter* templates, std::vector<TComponentBase*> parts, TGenFilter* to,
              TPoint cell) {
  switchProject(form, templates);
  TSchematic& s = *form.schematic;
  for (TComponentBase* c : parts) c->selected[0] = true;
  s.selection = parts;
  s.computeExtent();
  s.imageMenuCopyClick();
  for (TComponentBase* c : parts) c->clearSelection();
  s.selection.clear();
  switchProject(form, to);
  s.downCell = cell;
  s.imageMenuPasteClick();
  to->editMode = false;
  to->rebuildNetwork();
  s.updateEditMode();
  sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);
  letEventsRun();
}

std::vector<double> splOfTemplate(const TGenFilter& p) {
  return std::vector<double>(p.hMag.begin(), p.hMag.begin() + getNumPoints());
}

// The modal wizard, once up, handed to `drive`.
void whenWizardShows(std::function<void(TQelWizard&)> drive, bool& shown) {
  std::function<void()> poll = [&shown, drive, &poll] {
    auto* w = dynamic_cast<TQelWizard*>(QApplication::activeModalWidget());
    if (!w) {
      QTimer::singleShot(20, poll);
      return;
    }
    shown = true;
    drive(*w);
    w->close();
  };
  QTimer::singleShot(20, poll);
}

TEST(TemplatesOnScreen, ABassReflexAndALowpassFromTheTemplates) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  ASSERT_TRUE(shipTemplates(env));
  TTrevumMainForm form;
  form.show();
  registerDialogWindows();
  form.schematic->resize(1200, 700);
  TGenFilter* templates = form.projects;
  TGenFilter* mine = form.currentProject;
  ASSERT_NE(templates, mine);
  EXPECT_EQ(templates->nickName, "Templates");

  // The bass reflex with its driver.
  TComponentGroup* shipped = templateGroup(*templates, 8);
  ASSERT_NE(shipped, nullptr);
  TComponentBase* driver = shipped->findLoudspeaker("Box load", false);
  ASSERT_NE(driver, nullptr);
  // What a frame dragged round the template picks: the group, its driver,
  // the generator and the wires and grounds between them.
  std::vector<TComponentBase*> picked;
  for (TComponentBase* c : templates->components->topLevel)
    if (c->page == shipped->page && c->pt[0].y >= driver->pt[0].y - 20 && c->pt[0].y < driver->pt[0].y + 60)
      picked.push_back(c);
  copyTemplate(form, templates, picked, mine, {20, 20});
  TComponentGroup* reflex = templateGroup(*mine, 8);
  ASSERT_NE(reflex, nullptr);
  EXPECT_FALSE(mine->singular);
  EXPECT_TRUE(trevum::testing::photograph(form.schematic, shots + "/trevum_template_reflex_pasted.png"));

  const TRect f = reflex->iconFrame();
  form.schematic->ImageMouseDown(Qt::LeftButton, Qt::NoModifier, (f.left + f.right) / 2, (f.top + f.bottom) / 2);
  form.schematic->ImageMouseUp(Qt::LeftButton, Qt::NoModifier, (f.left + f.right) / 2, (f.top + f.bottom) / 2);
  letEventsRun();
  QPointer<TAdvBox> box = dynamic_cast<TAdvBox*>(form.openComponentDialog.data());
  ASSERT_FALSE(box.isNull());
  EXPECT_EQ(box->component(), reflex);
  TBoxComponent* b = box->members().box;
  TPortComponent* port = box->members().port;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(port, nullptr);
  const double v = b->data.V.val, length = port->data.length.val;
  const std::vector<double> spl = splOfTemplate(*mine);
  bool shown = false;
  whenWizardShows(
      [&](TQelWizard& w) {
        choose(w.aList, REFLEX_QB3);
        choose(w.bList, 1);
        ScriptedMessageBoxes boxes;
        w.applyBtn->click();
        for (const auto& call : boxes.calls()) ADD_FAILURE() << call.caption << ": " << call.text;
        EXPECT_TRUE(trevum::testing::photograph(&w, shots + "/trevum_template_reflex_wizard.png"));
      },
      shown);
  box->wizardBtn->click();
  EXPECT_TRUE(shown);
  letEventsRun();
  EXPECT_NE(b->data.V.val, v);
  EXPECT_NE(port->data.length.val, length);
  EXPECT_NE(splOfTemplate(*mine), spl);
  EXPECT_TRUE(trevum::testing::photograph(box, shots + "/trevum_template_reflex_qb3.png"));
  form.closeComponentDialog();
  letEventsRun();

  // The Sallen-Key low-pass, designed again for 500 Hz.
  TComponentGroup* lowpass = templateGroup(*templates, 1);
  ASSERT_NE(lowpass, nullptr);
  copyTemplate(form, templates, {static_cast<TComponentBase*>(lowpass)}, mine, {20, 110});
  TComponentGroup* g = templateGroup(*mine, 1);
  ASSERT_NE(g, nullptr);
  auto* c2 = dynamic_cast<TPassiveComponent*>(g->findPassive("C2"));
  ASSERT_NE(c2, nullptr);
  const double before = c2->current().val;
  const TPoint centre{g->pt[0].x * COMPONENT_SCALE, g->pt[0].y * COMPONENT_SCALE};
  ASSERT_TRUE(openWindowFor(*g, "TGroupEdit", form.schematic, centre));
  QPointer<TGroupEdit> e = dynamic_cast<TGroupEdit*>(form.openComponentDialog.data());
  ASSERT_FALSE(e.isNull());
  shown = false;
  whenWizardShows(
      [&](TQelWizard& w) {
        EXPECT_EQ(w.wizardType->currentIndex(), 1);
        EXPECT_EQ(w.rowParameter(1)->name, "fc");
        w.rowParameter(1)->val = 500;
        w.fillList();
        w.applyBtn->click();
        EXPECT_TRUE(trevum::testing::photograph(&w, shots + "/trevum_template_lowpass_wizard.png"));
      },
      shown);
  e->wizardBtn->click();
  EXPECT_TRUE(shown);
  letEventsRun();
  // Half the corner frequency: twice the capacitance.
  EXPECT_NEAR(c2->current().val, 2 * before, 1e-6 * before);
  EXPECT_TRUE(trevum::testing::photograph(form.schematic, shots + "/trevum_template_pasted.png"));
  form.closeComponentDialog();
  letEventsRun();
}

// Every page of "Templates" as the schematic shows it on the Edit tab and in
// Simulate, photographed, and drawn again with the screen's own fonts to
// find texts that cover each other.
TEST(TemplatesOnScreen, EveryPageInEditAndSimulate) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  ASSERT_TRUE(shipTemplates(env));
  TTrevumMainForm form;
  form.show();
  form.schematic->resize(1200, 800);
  TGenFilter* templates = form.projects;
  switchProject(form, templates);
  TSchematic& s = *form.schematic;
  for (bool edit : {true, false}) {
    templates->editMode = edit;
    s.updateEditMode();
    for (int page = 0; page < templatePages(); ++page) {
      s.pageListChange(page);
      letEventsRun();
      EXPECT_TRUE(trevum::testing::photograph(&s, shots + QString::fromStdString(cformat("/trevum_templates_page%d%s.png", page,
                                                                        edit ? "_edit" : ""))));
      InkCanvas cv(1600, 1200);
      for (const std::string& fault : templatePageFaults(*templates, page, edit, cv))
        ADD_FAILURE() << "page " << page << (edit ? " edit: " : " simulate: ") << fault;
    }
  }
  s.pageListChange(0);
}

}  // namespace
}  // namespace trevum::testing
