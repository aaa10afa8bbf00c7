#include "audio/ui/register.h"

#include "app/shell/mainform.h"
#include "app/shell/toolwindows.h"
#include "audio/ui/emulatordialog.h"
#include "audio/ui/qovform.h"
#include "audio/ui/seqprobe.h"

namespace trevum {

void registerAudioWindows() {
  registerToolWindow("TEmulatorDialog", [](TTrevumMainForm& mf) -> QWidget* { return new TEmulatorDialog(&mf); });
  registerToolWindow("TseqProbe", [](TTrevumMainForm& mf) -> QWidget* { return new TseqProbe(&mf, &mf); });
  registerToolWindow("TQovForm", [](TTrevumMainForm& mf) -> QWidget* { return new TQovForm(&mf, &mf); });
}

}  // namespace trevum
