#include "optimizer/ui/register.h"

#include "optimizer/ui/netopt.h"
#include "widgets/shell.h"
#include "widgets/toolwindows.h"

namespace trevum {

void registerOptimizerWindows() {
  registerToolWindow("TNetOpt", [](TShell& shell) -> QWidget* { return new TNetOpt(shell.mainWindow(), &shell); });
}

}  // namespace trevum
