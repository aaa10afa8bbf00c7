#pragma once
// A logarithmic frequency grid for tests.
#include "model/gensettings.h"

namespace trevum::testing {

inline void setLogGrid(TGenSettings& s, double lo, double hi, int n) {
  s.currentRange->fStep = 0;
  s.currentRange->fLowW = lo;
  s.currentRange->fHighW = hi;
  s.currentRange->nPoint = n;
  s.buildFrequencyGrid();
}

}  // namespace trevum::testing
