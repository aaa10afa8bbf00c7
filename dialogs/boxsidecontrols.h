#pragma once
// Controls of the box-side windows, named as the forms' controls and bound
// to the model through the window's WM_VALUE_CHANGED codes.
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "widgets/placecontrols.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace trevum {

class TComponentBase;
struct TComponentList;
class TEditNum;
class TICheckBox;

namespace boxside {

using controls::label;
QComboBox* list(QWidget* parent, const char* name, const char* hint, const QStringList& items, QRect at);
QGroupBox* group(QWidget* parent, const char* name, const char* caption, QRect at);
using controls::checkBox;
using controls::editNum;
// The box notifies the window that owns it (its top-level widget) with `code`.
void bind(TICheckBox* box, bool& flag, std::uint32_t code);
void bind(TEditNum* edit, double& value, std::uint32_t code);

// A link list: "N/A" first (number -1) when asked, then the nickname of
// every component of `from` that `pick` takes, in list order (at most 1000
// items); the item whose number is `current` selected, or none. Answers the
// numbers behind the items.
std::vector<int> fillLinkList(QComboBox* list, const TComponentList* from, bool withNone, int current,
                              const std::function<bool(const TComponentBase*)>& pick);

// The number behind the chosen item of a link list; false when none is chosen.
bool chosenNumber(const QComboBox* list, const std::vector<int>& numbers, int& number);

}  // namespace boxside
}  // namespace trevum
