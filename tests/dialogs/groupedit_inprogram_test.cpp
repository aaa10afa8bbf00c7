// The group window in the started program, with its real popups: deleting a
// setting or closing the window while a popup is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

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

}  // namespace
}  // namespace trevum::testing
