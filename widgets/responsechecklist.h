// The check list "Optimize component with respect to..." of the component and
// block windows: the optimizer targets of one component.
#pragma once

class QListWidget;

namespace trevum {

class TComponentBase;

// Clears the list and adds "Transfer func.", "Impedance" and one item per
// radiator of the component's project, ticked from the component's flags.
void fillResponseCheckList(QListWidget* list, const TComponentBase* component);

// Copies the check states back to the component's flags after a click on item
// `index`; items beyond the project's radiators are ignored.
void readResponseCheckList(int index, const QListWidget* list, TComponentBase* component);

}  // namespace trevum
