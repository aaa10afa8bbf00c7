#pragma once
// The program-wide simulation values that tests change (point count and
// stride, quick mode, the nonlinear blend), put back when the guard ends.
#include "model/globals.h"

namespace trevum::testing {

struct GlobalsGuard {
  int points = getNumPoints();
  int step = getPointStep();
  bool quick = getQuickMode();
  double blend = nonlinearBlend;
  double c = getSpeedOfSound();
  GlobalsGuard() = default;
  GlobalsGuard(const GlobalsGuard&) = delete;
  GlobalsGuard& operator=(const GlobalsGuard&) = delete;
  ~GlobalsGuard() { restore(); }
  void restore() const {
    setNumPoints(points);
    setPointStep(step);
    setQuickMode(quick);
    nonlinearBlend = blend;
    setSpeedOfSound(c);
  }
};

}  // namespace trevum::testing
