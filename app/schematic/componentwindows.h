#pragma once
// Windows of the component dialogs that come with their own release. The
// configuration windows stay unregistered: a click that asks for one is
// recorded on the main window (TMainFormBase::missingWindows). The passive
// filter wizard stands in with a fixed second-order low-pass (a series
// inductor and a shunt capacitor), inserted as the real wizard inserts its parts.
#include <functional>

#include "platform/canvas.h"

class QWidget;

namespace trevum {

class TComponentBase;
class TGenFilter;

// What the wizard inserts into: the schematic window's current project, its
// insert cell and multi-selection, and its refresh after the insertion.
struct TWizardSite {
  TGenFilter* project = nullptr;
  TPoint cell;
  std::function<void()> clearSelection;         // empties the multi-selection
  std::function<void(TComponentBase*)> select;  // appends to it
  std::function<void()> computeExtent;
  std::function<void()> rebuildNetlist;
};

class TPassiveHPLPWizard {
 public:
  TPassiveHPLPWizard(QWidget* owner, TWizardSite site);
  // Inserts the parts; answers whether any was made (a refused one shows the
  // factory's box and ends the insertion).
  bool showModal();

 private:
  TWizardSite site_;
};

}  // namespace trevum
