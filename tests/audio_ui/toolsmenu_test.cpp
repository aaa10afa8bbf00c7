// The main window's Tools menu makes the audio tools' windows once they are
// registered, and the optimizer's start hides the emulator with its graph.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "audio/ui/emulatordialog.h"
#include "audio/ui/emulatorgraph.h"
#include "audio/ui/qovform.h"
#include "audio/ui/register.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"
#include "widgets/toolwindows.h"

namespace trevum::testing {
namespace {

TEST(AudioToolsMenu, EmulatorAndMergeToolWindowsComeFromTheToolsMenu) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  registerAudioWindows();
  registerToolWindow("TNetOpt", [](TShell& s) { return new OptimizerStandIn(static_cast<TTrevumMainForm&>(s)); });
  TTrevumMainForm form;
  form.emulatorMenuClick();
  auto* emulator = dynamic_cast<TEmulatorDialog*>(form.emulatorDialog);
  ASSERT_NE(emulator, nullptr);
  EXPECT_TRUE(emulator->isVisible());
  EXPECT_TRUE(emulator->graph->isVisible());

  form.optimizeMenuClick();
  EXPECT_FALSE(emulator->isVisible());
  EXPECT_FALSE(emulator->graph->isVisible());
  form.emulatorMenuClick();
  EXPECT_EQ(form.emulatorDialog, emulator);
  EXPECT_TRUE(emulator->isVisible() && emulator->graph->isVisible());
  EXPECT_FALSE(form.netOpt->isVisible());

  form.QOVtool1Click();
  EXPECT_NE(dynamic_cast<TQovForm*>(form.qovForm), nullptr);
  EXPECT_TRUE(form.missingWindows.empty());
  for (const char* name : {"TEmulatorDialog", "TseqProbe", "TQovForm", "TNetOpt"}) registerToolWindow(name, {});
}

// Closing the main window ends the program's event loop as the close
// question allows, while the emulator shows a driver of the project: its
// graph window hides with the emulator only and refuses a close of its own,
// which must not keep the program running without its main window.
TEST(AudioToolsMenu, ClosingTheMainWindowEndsTheProgramWithTheEmulatorOpen) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  registerAudioWindows();
  TTrevumMainForm form;
  form.endsProgram = true;  // as the program's entry sets it
  form.show();
  TGenFilter* p = form.currentProject;
  TComponentBase* driver = createComponent(COMP_TS_DRIVER, p);
  ASSERT_NE(driver, nullptr);
  p->components->append(driver);
  p->rebuildNetwork();
  p->modified = false;
  form.emulatorMenuClick();
  auto* emulator = dynamic_cast<TEmulatorDialog*>(form.emulatorDialog);
  ASSERT_NE(emulator, nullptr);
  ASSERT_TRUE(emulator->isVisible() && emulator->graph->isVisible());

  // A loop that never ends would leave the test hanging: a deadline ends it, failed.
  bool hung = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    hung = true;
    QCoreApplication::exit(1);
  });
  deadline.start(60000);
  QTimer::singleShot(0, &form, [&] { form.close(); });
  const int code = QCoreApplication::exec();
  deadline.stop();
  EXPECT_FALSE(hung) << "the program went on after its main window closed";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(form.isVisible());
  registerToolWindow("TEmulatorDialog", {});
  registerToolWindow("TseqProbe", {});
  registerToolWindow("TQovForm", {});
}

}  // namespace
}  // namespace trevum::testing
