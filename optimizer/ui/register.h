#pragma once

namespace trevum {

// Registers the optimizer's and the tolerance analysis's windows for the main
// window's Tools menu.
void registerOptimizerWindows();

}  // namespace trevum
