#pragma once
// What the two pages of the data-merge tool share: the result's level and
// phase with their curve sets, and item lists of owned items in list order
// with a selected index (-1 for none).
#include <memory>
#include <string>
#include <vector>

#include "model/curve.h"
#include "model/globals.h"
#include "platform/messages.h"

namespace trevum {

class TQovSettings;

class TQovPage {
 public:
  TQovPage(TQovSettings* settings, HWND ownerWindow, const std::string& magName, const std::string& phaseName);
  ~TQovPage();
  TQovPage(const TQovPage&) = delete;
  TQovPage& operator=(const TQovPage&) = delete;

  TQovSettings* settings;
  HWND ownerWindow;
  double mag[MAX_POINTS] = {};
  double phase[MAX_POINTS] = {};
  // Slot 0: the result's level (blue, width 3, layer 6); slots 1 to 19: item curves.
  std::unique_ptr<TCurves> magCurves;
  // Slot 0: the result's phase (red, dotted), -180 to 180.
  std::unique_ptr<TCurves> phaseCurves;

 protected:
  // Empties slots 1 to 19 and, unless only the result is shown, puts the
  // given curves there in order.
  void showItemCurves(const std::vector<TCurve*>& curves);

 private:
  std::unique_ptr<TCurve> magCurve_;
  std::unique_ptr<TCurve> phaseCurve_;
};

template <class T>
using QovList = std::vector<std::unique_ptr<T>>;

// The item at index, or null.
template <class T>
T* qovItemAt(const QovList<T>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].get() : nullptr;
}

// Removes the item at index (nothing for an index outside the list). The
// selection keeps its value, so the item that followed the removed one is
// selected; a selection past the end selects nothing. True when one was removed.
template <class T>
bool qovRemoveAt(QovList<T>& list, int index, int& selected) {
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  list.erase(list.begin() + index);
  if (selected >= static_cast<int>(list.size())) selected = -1;
  return true;
}

}  // namespace trevum
