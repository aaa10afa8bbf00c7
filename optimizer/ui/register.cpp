#include "optimizer/ui/register.h"

#include "optimizer/ui/tolanalysisd.h"
#include "widgets/shell.h"
#include "widgets/toolwindows.h"

namespace trevum {

void registerOptimizerWindows() {
  registerToolWindow("TTolAnalysisD", [](TShell& shell) -> QWidget* {
    return shell.tolAnalysis ? new TTolAnalysisD(shell.mainWindow(), &shell) : nullptr;
  });
}

}  // namespace trevum
