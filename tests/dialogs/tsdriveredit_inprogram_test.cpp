// The T/S driver editor in the started program: an edited unit makes
// closing the program ask.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "acoustics/tsdriver.h"
#include "dialogs/register.h"
#include "dialogs/tsdriveredit.h"
#include "model/componentarray.h"
#include "model/windowregistry.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

TEST(TSDriverEditInMainWindow, AnEditedUnitMakesClosingAsk) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  registerDialogWindows();
  TGenFilter* user = form.currentProject;
  ASSERT_NE(user, nullptr);
  TComponentBase* c = createComponent(COMP_TS_DRIVER, user);
  user->components->append(c);
  user->components->rebuild();
  auto* driver = dynamic_cast<TTSDriverComponent*>(c);
  ASSERT_NE(driver, nullptr);
  driver->current->modified = false;
  user->modified = false;
  ASSERT_TRUE(openWindowFor(*driver, "TTSDriverEdit", nullptr, {40, 40}));
  auto* w = dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data());
  ASSERT_NE(w, nullptr);
  w->model->setText("W8");
  emit w->model->textEdited("W8");
  EXPECT_FALSE(user->modified);
  // The start's note on the switched-off audio is not this test's.
  boxes.clear();
  boxes.queue(IDNO);
  EXPECT_FALSE(form.FormCloseQuery());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Close project");
}

}  // namespace
}  // namespace trevum::testing
