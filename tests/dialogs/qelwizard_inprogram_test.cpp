// The alignment wizard in the started program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <initializer_list>

#include "dialogs/qelwizard.h"
#include "dialogs/register.h"
#include "model/windowregistry.h"
#include "tests/common/shellfixture.h"
#include "tests/dialogs/groupfixture.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

const std::initializer_list<NamedPart> SALLEN_KEY = {{COMP_RESISTOR, "R1", 10e3},
                                                     {COMP_RESISTOR, "R2", 10e3},
                                                     {COMP_CAPACITOR, "C1", 20e-9},
                                                     {COMP_CAPACITOR, "C2", 10e-9}};

// In the started program, by its registered name: a popup open over the
// wizard when it closes commits and goes with it.
TEST(WizardInTheProgram, ClosingWithAPopupOpen) {
  ShellEnv env;
  TTrevumMainForm form;
  registerDialogWindows();
  TComponentGroup* g = addGroup(form.currentProject, 1, SALLEN_KEY);
  QPointer<TCompDialog> popup;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* w = dynamic_cast<TQelWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->componentListDblClick(2, 1);
    for (QWidget* c : w->findChildren<QWidget*>())
      if (auto* d = dynamic_cast<TCompDialog*>(c)) popup = d;
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(popup->param, w->rowParameter(2));
    popup->comp->setText("2");
    ran = true;
    w->close();
  });
  EXPECT_TRUE(openGroupWizard(g, &form, {100, 100}));
  EXPECT_TRUE(ran);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(popup.isNull());
}

}  // namespace
}  // namespace trevum::testing
