/*
 * Scans the grid at the point step, keeping the last point below each range edge. The count is
 * clamped to 0 … MAX_POINTS, and a step below 1 is taken as 1.
 */
#include "plot/shownrange.h"

#include <algorithm>

#include "model/gensettings.h"
#include "model/globals.h"

namespace trevum {

void shownIndexes(const TGenSettings& s, int& from, int& to) {
  const int n = std::clamp(getNumPoints(), 0, MAX_POINTS);
  const int step = std::max(1, getPointStep());
  from = 0;
  to = n;
  for (int i = 0; i < n; i += step) {
    if (s.freq[i] < s.currentRange->fLow) from = i;
    if (s.freq[i] < s.currentRange->fHigh) to = i;
  }
}

}  // namespace trevum
