#pragma once
// What the device tests share.
#include "model/globals.h"

namespace trevum::testing {

// The simulation globals a test changes, put back afterwards.
struct GlobalsGuard {
  int points = getNumPoints();
  int step = getPointStep();
  bool quick = getQuickMode();
  ~GlobalsGuard() {
    setNumPoints(points);
    setPointStep(step);
    setQuickMode(quick);
  }
};

}  // namespace trevum::testing
