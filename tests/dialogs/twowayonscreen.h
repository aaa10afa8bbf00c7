#pragma once
// The started program with the two-way scratch pad (written by
// writeTwoWayScratchPad) chosen as its current project.
#include "app/shell/mainform.h"
#include "dialogs/register.h"
#include "model/genfilter.h"

namespace trevum::testing {

// Null when the scratch pad is not the project the list chose.
inline TGenFilter* showScratchPad(TTrevumMainForm& form) {
  registerDialogWindows();
  form.show();
  form.filterComboBoxChange(2);
  TGenFilter* p = form.currentProject;
  return p && p->nickName == "Scratch pad" ? p : nullptr;
}

}  // namespace trevum::testing
