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
#include <QTimer>
#include <cmath>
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

namespace trevum::testing {
namespace {

TPassiveComponent* partOf(TGenFilter& p, int code, double val) {
  for (TComponentBase* c : p.components->all)
    if (auto* part = dynamic_cast<TPassiveComponent*>(c); part && c->type == code && part->current().val == val)
      return part;
  return nullptr;
}

TEST(GroupWindowsOnScreen, WizardFromGroupPropertiesRedesignsTheSection) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  bench::ThreeWaySystem system;
  ASSERT_TRUE(system.valid());
  TTrevumMainForm form;
  form.show();
  registerDialogWindows();
  TGenFilter* p = bench::openInMainForm(form, *system.p);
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
  letEventsRun();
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
  letEventsRun();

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
  letEventsRun();
  EXPECT_TRUE(e.isNull());
}

}  // namespace
}  // namespace trevum::testing
