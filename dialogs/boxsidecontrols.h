#pragma once
// The link lists of the box-side windows: the components a window's
// component may refer to, and the number behind the chosen item.
#include <functional>
#include <vector>

class QComboBox;

namespace trevum {

class TComponentBase;
struct TComponentList;

namespace boxside {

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
