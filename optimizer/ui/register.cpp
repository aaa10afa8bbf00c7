/*
 * Registers tool-window factories under the names TNetOpt and TTolAnalysisD. The tolerance window
 * is built only when the shell has a tolerance engine; otherwise its factory returns null.
 */
#include "optimizer/ui/register.h"

#include "optimizer/ui/netopt.h"
#include "optimizer/ui/tolanalysisd.h"
#include "widgets/shell.h"
#include "widgets/toolwindows.h"

namespace trevum {

void registerOptimizerWindows() {
  registerToolWindow("TNetOpt", [](TShell& shell) -> QWidget* { return new TNetOpt(shell.mainWindow(), &shell); });
  registerToolWindow("TTolAnalysisD", [](TShell& shell) -> QWidget* {
    return shell.tolAnalysis ? new TTolAnalysisD(shell.mainWindow(), &shell) : nullptr;
  });
}

}  // namespace trevum
