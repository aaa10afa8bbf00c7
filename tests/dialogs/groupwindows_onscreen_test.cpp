// The group windows in the started program on a real X display: the
// woofer's first low-pass section of the three-way system grouped in the
// schematic as a ladder, its group properties window, and the wizard opened
// from it, whose Apply redesigns the section for another cut-off; the
// response, the parts and the window's grid follow. Both windows are
// photographed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/schematic/schematic.h"
#include "bench/shellproject.h"
#include "bench/systems.h"
#include "dialogs/groupedit.h"
#include "dialogs/paramgrid.h"
#include "dialogs/qelwizard.h"
#include "dialogs/register.h"
#include "model/comp.h"
#include "model/group.h"
#include "model/passive.h"
#include "model/windowregistry.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/groupfixture.h"
#include "widgets/compdialog.h"
#include "tests/dialogs/threewayonscreen.h"

namespace trevum::testing {
namespace {

TPassiveComponent* partOf(TGenFilter& p, int code, double val) {
  for (TComponentBase* c : p.components->all)
    if (auto* part = dynamic_cast<TPassiveComponent*>(c); part && c->type == code && part->current().val == val)
      return part;
  return nullptr;
}

// Shown on the display, not only to Qt.
bool onDisplay(QWidget* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

TEST(GroupWindowsOnScreen, WizardFromGroupPropertiesRedesignsTheSection) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  ThreeWayOnScreen run;
  ASSERT_TRUE(run.start());
  const QString& shots = run.shots;
  TTrevumMainForm& form = run.form;
  TGenFilter* p = run.p;
  TSchematic& s = *form.schematic;
  s.show();

  // The section grouped in the schematic, its parts named as the ladder's.
  TPassiveComponent* l1 = partOf(*p, COMP_INDUCTOR, 4.7e-3);
  TPassiveComponent* c2 = partOf(*p, COMP_CAPACITOR, 33e-6);
  ASSERT_TRUE(l1 && c2);
  l1->gname = "L1";
  c2->gname = "C2";
  s.selection = {l1, c2};
  s.imageMenuGroupClick();
  TComponentGroup* g = asGroup(p->components->head);
  for (TComponentBase* c = p->components->head; c; c = c->next)
    if (asGroup(c)) g = asGroup(c);
  ASSERT_NE(g, nullptr);
  g->wizardType = 13;
  p->computeAll();
  s.draw(true);
  letEventsRun();
  const double bass = p->hMag[10];

  // The right click's press puts the focus into the schematic.
  s.activateWindow();
  s.setFocus();
  ASSERT_TRUE(waitFor("the schematic to take the focus", [&] { return s.isActiveWindow() && s.hasFocus(); }));
  const TPoint centre{g->pt[0].x * COMPONENT_SCALE, g->pt[0].y * COMPONENT_SCALE};
  ASSERT_TRUE(openWindowFor(*g, "TGroupEdit", &s, centre));
  QPointer<TGroupEdit> e = dynamic_cast<TGroupEdit*>(form.openComponentDialog.data());
  ASSERT_FALSE(e.isNull());
  EXPECT_EQ(e->members.size(), 2u);
  EXPECT_TRUE(photograph(e, shots + "/trevum_group_properties.png"));

  // The wizard comes up modally over it; a 300 Hz design is applied.
  bool applied = false;
  std::function<void()> drive = [&] {
    auto* w = dynamic_cast<TQelWizard*>(QApplication::activeModalWidget());
    if (!w) {
      QTimer::singleShot(20, drive);
      return;
    }
    EXPECT_EQ(w->rowParameter(1)->name, "LP fc");
    w->rowParameter(1)->val = 300;
    w->fillList();
    EXPECT_TRUE(photograph(w, shots + "/trevum_group_wizard.png"));
    w->applyBtn->click();
    applied = true;
    w->close();
  };
  QTimer::singleShot(20, drive);
  e->wizardBtn->click();
  ASSERT_TRUE(applied);

  const double w = 2 * std::numbers::pi * 300;
  EXPECT_NEAR(l1->current().val, 1.414 * 8 / w, 1e-12);
  EXPECT_NEAR(c2->current().val, 0.707 / (8 * w), 1e-12);
  EXPECT_TRUE(p->modified);
  // The response moved and the window shows the new values.
  EXPECT_NE(p->hMag[10], bass);
  ASSERT_FALSE(e.isNull());
  std::string name, value, unit;
  l1->gridTexts(name, value, unit);
  QTableWidgetItem* shown = e->grid->componentList->item(l1->gridRow, 1);
  ASSERT_NE(shown, nullptr) << l1->gridRow;
  EXPECT_EQ(shown->text().toStdString(), value);
  EXPECT_TRUE(photograph(e, shots + "/trevum_group_properties_applied.png"));
  form.closeComponentDialog();
  EXPECT_TRUE(waitFor("the group properties window to close", [&] { return e.isNull(); }));
}

// A value typed into the wizard's grid and confirmed with Return, or with
// Tab, is the one a click on "Apply" then designs with.
TEST(GroupWindowsOnScreen, ReturnOrTabInTheWizardsGridThenApply) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  for (Qt::Key confirm : {Qt::Key_Return, Qt::Key_Tab}) {
    SCOPED_TRACE(confirm == Qt::Key_Return ? "Return" : "Tab");
    ShellEnv env;
    TTrevumMainForm form;
    registerDialogWindows();
    form.show();
    TGenFilter* p = form.currentProject;
    p->editMode = false;
    TComponentGroup* g = addGroup(p, 1, {{COMP_RESISTOR, "R1", 10e3}, {COMP_RESISTOR, "R2", 10e3},
                                         {COMP_CAPACITOR, "C1", 20e-9}, {COMP_CAPACITOR, "C2", 10e-9}});
    p->components->rebuild();
    const auto fo = [g] {
      double product = 1;
      for (const char* name : {"R1", "R2", "C1", "C2"})
        product *= part(g, name)->current().val;
      return 1 / (2 * std::numbers::pi * std::sqrt(product));
    };
    ASSERT_GT(std::fabs(fo() - 2000), 100);
    bool driven = false;
    std::function<void()> drive = [&] {
      auto* w = dynamic_cast<TQelWizard*>(QApplication::activeModalWidget());
      if (!w || !w->isActiveWindow()) {
        QTimer::singleShot(20, drive);
        return;
      }
      driven = true;
      const std::unique_ptr<QWidget, void (*)(QWidget*)> closing(w, [](QWidget* d) { d->close(); });
      ASSERT_EQ(w->rowParameter(1)->name, "fc");
      w->componentListDblClick(1, 1);
      QPointer<TCompDialog> popup = popupOf<TCompDialog>(w);
      ASSERT_FALSE(popup.isNull());
      ASSERT_TRUE(waitFor("the value popup to show", [&] { return popup.isNull() || onDisplay(popup); }));
      ASSERT_FALSE(popup.isNull()) << "the value popup closed by itself";
      QTest::keyClicks(popup->comp, "2000");
      QTest::keyClick(popup->comp, confirm);
      // Either key leaves the popup with the typed value.
      ASSERT_TRUE(waitFor("the value popup to close", [&] { return popup.isNull() || !popup->isVisible(); }));
      // A click on Apply as the display delivers it.
      const QPoint at = w->applyBtn->mapTo(w, w->applyBtn->rect().center());
      QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
      EXPECT_TRUE(waitFor("the value popup to be gone", [&] { return popup.isNull(); }));
    };
    QTimer::singleShot(20, drive);
    ASSERT_TRUE(openGroupWizard(g, &form, {200, 200}));
    ASSERT_TRUE(driven);
    EXPECT_NEAR(fo(), 2000, 1e-6);
  }
}

}  // namespace
}  // namespace trevum::testing
