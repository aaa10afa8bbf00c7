#include "optimizer/ui/register.h"

#include "widgets/shell.h"
#include "widgets/toolwindows.h"

namespace trevum {

void registerOptimizerWindows() {}

}  // namespace trevum
