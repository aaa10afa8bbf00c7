// The main window's Tools menu makes the audio tools' windows once they are
// registered, and the optimizer's start hides the emulator with its graph.
#include <gtest/gtest.h>

#include "app/shell/mainform.h"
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

}  // namespace
}  // namespace trevum::testing
