#pragma once
// The far-field/near-field merger of the data-merge tool: a lower part (as a
// rule a near-field measurement) below a transition frequency spliced onto an
// upper part (a far-field measurement) from it up, without a crossfade.
#include <array>
#include <complex>
#include <string>

#include "audio/datak.h"
#include "audio/qovpage.h"

namespace trevum {

class TMergeData : public TDataK {
 public:
  TMergeData(TQovSettings* settings, const std::string& name, HWND ownerWindow);

  // The item's own defaults; the response and name stay.
  void reset() override;

  double gain = 1;
  double gainDb = 0;
  double delay = 0;  // s
  std::complex<double> work[MAX_POINTS];
};

class TMerge : public TQovPage {
 public:
  static constexpr int LOWER = 0;
  static constexpr int UPPER = 1;

  TMerge(TQovSettings* settings, HWND ownerWindow);

  // Both lists empty, nothing selected.
  void clearLists();
  TMergeData* currentItem(int list) const;
  // A file, or a paste for an empty name, appended to list 0 (lower) or 1 (upper).
  void addItem(int list, const std::string& name);
  void removeItem(int list, int index);
  // The selected lower and upper items' curves, unless only the result is shown.
  void rebuildCurves();
  void merge();
  int count(int list) const;

  std::complex<double> result[MAX_POINTS];
  double transitionFreq = 500;
  std::array<QovList<TMergeData>, 2> items;
  std::array<int, 2> selected = {-1, -1};

 private:
  static bool validList(int list) { return list == LOWER || list == UPPER; }
};

}  // namespace trevum
