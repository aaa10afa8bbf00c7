// The group window in the started program, with its real popups: deleting a
// setting or closing the window while a popup is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>

#include "dialogs/groupedit.h"
#include "dialogs/paramgrid.h"
#include "dialogs/register.h"
#include "model/windowregistry.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/groupfixture.h"
#include "widgets/compdialog.h"

namespace trevum::testing {
namespace {

struct GroupEditInTheProgram : ::testing::Test {
  ShellEnv env;
  TTrevumMainForm form;
  TGenFilter* p = nullptr;
  TComponentGroup* g = nullptr;
  QPointer<TGroupEdit> e;
  GroupEditInTheProgram() {
    registerDialogWindows();
    p = form.currentProject;
    p->editMode = false;
    g = addGroup(p, 0, {{COMP_RESISTOR, "R1", 10}});
    addMember(g, {COMP_BOX, "Box"});
    addSetting(g, "Second", false);
    g->index = 0;
    g->activeSetting = g->firstSetting;
    p->components->rebuild();
    EXPECT_TRUE(openWindowFor(*g, "TGroupEdit", nullptr, {100, 100}));
    e = dynamic_cast<TGroupEdit*>(form.openComponentDialog.data());
  }
  static void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // The value popup over the window, its value typed and committed.
  QPointer<TCompDialog> popupOn(int row) {
    e->componentListDblClick(row, 1);
    QPointer<TCompDialog> found;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TCompDialog*>(top); d && d->isVisible()) found = d;
    for (QWidget* c : form.findChildren<QWidget*>())
      if (auto* d = dynamic_cast<TCompDialog*>(c); d && d->isVisible()) found = d;
    for (QWidget* c : e->findChildren<QWidget*>())
      if (auto* d = dynamic_cast<TCompDialog*>(c); d && d->isVisible()) found = d;
    EXPECT_FALSE(found.isNull());
    if (found) typeInto(found->comp, "2");
    return found;
  }
};

TEST_F(GroupEditInTheProgram, DeleteWithAPopupPosted) {
  ASSERT_NE(e.data(), nullptr);
  for (int row : {1, 3}) {  // the resistor's row, the box's first parameter row
    SCOPED_TRACE(row);
    // A copy of the first setting to delete under the popup.
    e->groupListChange(0);
    e->cloneGroupClick();
    ASSERT_GE(e->grid->rows(), 4);
    QPointer<TCompDialog> popup = popupOn(row);
    EXPECT_EQ(form.openComponentDialog.data(), e.data());
    e->deleteGroupClick();
    settle();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(e->popupMember, nullptr);
    EXPECT_FALSE(e.isNull());
  }
}

TEST_F(GroupEditInTheProgram, ClosingWithAPopupOpen) {
  ASSERT_NE(e.data(), nullptr);
  for (int row : {3, 1}) {
    SCOPED_TRACE(row);
    if (e.isNull()) {
      ASSERT_TRUE(openWindowFor(*g, "TGroupEdit", nullptr, {100, 100}));
      e = dynamic_cast<TGroupEdit*>(form.openComponentDialog.data());
    }
    QPointer<TCompDialog> popup = popupOn(row);
    ASSERT_FALSE(popup.isNull());
    popup->comp->setText("3");
    e->close();
    settle();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(form.openComponentDialog.data(), nullptr);
  }
}

// A part's value changed through its popup from the grid: the grid and the
// summary follow at once, while the window keeps the activation under the
// popup, and again after the popup has closed.
TEST_F(GroupEditInTheProgram, TheSummaryFollowsAPartEditedFromTheGrid) {
  TComponentGroup* k = addGroup(p, 1,
                                {{COMP_RESISTOR, "R1", 10e3},
                                 {COMP_RESISTOR, "R2", 10e3},
                                 {COMP_CAPACITOR, "C1", 2 * 11.2539e-9},
                                 {COMP_CAPACITOR, "C2", 11.2539e-9}});
  p->components->rebuild();
  ASSERT_TRUE(openWindowFor(*k, "TGroupEdit", nullptr, {100, 100}));
  e = dynamic_cast<TGroupEdit*>(form.openComponentDialog.data());
  ASSERT_NE(e.data(), nullptr);
  const auto info = [this] { return e->info->toPlainText().toStdString(); };
  EXPECT_EQ(info(), "fo = 1000.00Hz\nQ = 0.707");
  ASSERT_EQ(e->grid->componentList->item(1, 0)->text().toStdString().substr(0, 1), "R");

  QPointer<TCompDialog> popup = popupOn(1);
  ASSERT_FALSE(popup.isNull());
  typeInto(popup->comp, "20");  // kilohm: R1 doubled
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(popup && popup->isVisible());
  EXPECT_EQ(info(), "fo = 707.11Hz\nQ = 0.667");
  EXPECT_EQ(e->grid->componentList->item(1, 1)->text().toStdString(), "20.000");

  popup->comp->setText("40");
  popup->close();
  settle();
  EXPECT_EQ(dynamic_cast<TPassiveComponent*>(k->findPassive("R1"))->current().val, 40e3);
  EXPECT_EQ(info(), "fo = 500.00Hz\nQ = 0.566");
}

}  // namespace
}  // namespace trevum::testing
