#pragma once
// A window that lets go of what it edits: every bound control under it forgets
// its variable and its window, so a focus that leaves a field while the window
// goes writes nothing and tells nobody.

class QWidget;

namespace trevum {

void unbindControls(QWidget* window);

}  // namespace trevum
