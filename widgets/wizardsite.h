#pragma once
// Wizards that draw parts into the schematic (the passive filter wizard):
// the schematic reaches them by name, as the main window reaches the tool
// windows, since the window libraries sit above it. The schematic hands the
// wizard what it draws into; the wizard runs modally and calls it back.
#include <functional>
#include <string>

#include "platform/canvas.h"

class QWidget;

namespace trevum {

class TComponentBase;
class TGenFilter;
class TMainFormBase;

// The schematic window's current project, its insert cell and
// multi-selection, and its refresh after an insertion.
struct TWizardSite {
  TGenFilter* project = nullptr;
  TPoint cell;
  std::function<void()> clearSelection;         // empties the multi-selection
  std::function<void(TComponentBase*)> select;  // appends to it
  std::function<void()> computeExtent;
  std::function<void()> rebuildNetlist;
};

// Runs the wizard modally over `owner` and returns when it has closed.
using TWizardMaker = std::function<void(QWidget* owner, const TWizardSite& site)>;

// Replaces any maker registered under the name; an empty one removes it.
void registerWizardWindow(const std::string& name, TWizardMaker maker);
// Runs the wizard; false, and recorded on mainForm.missingWindows, when
// no maker is registered.
bool runWizardWindow(const std::string& name, QWidget* owner, const TWizardSite& site, TMainFormBase& mainForm);

}  // namespace trevum
