/*
 * Registers three tool windows by name with the shell; each factory builds its window on demand,
 * the last two parented to the shell's main window and given the shell.
 */
#include "audio/ui/register.h"

#include "audio/ui/emulatordialog.h"
#include "audio/ui/qovform.h"
#include "audio/ui/seqprobe.h"
#include "widgets/shell.h"
#include "widgets/toolwindows.h"

namespace trevum {

void registerAudioWindows() {
  registerToolWindow("TEmulatorDialog", [](TShell& shell) -> QWidget* { return new TEmulatorDialog(&shell); });
  registerToolWindow("TseqProbe", [](TShell& shell) -> QWidget* { return new TseqProbe(shell.mainWindow(), &shell); });
  registerToolWindow("TQovForm", [](TShell& shell) -> QWidget* { return new TQovForm(shell.mainWindow(), &shell); });
}

}  // namespace trevum
