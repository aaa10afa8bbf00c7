#pragma once

namespace trevum {

// Registers the component dialogs under their constructor names.
void registerDialogWindows();

}  // namespace trevum
