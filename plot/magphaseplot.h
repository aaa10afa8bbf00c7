#pragma once
// A plot of one magnitude and one phase over the project's grid, as the
// component and device windows show them: "Mag" (red, width 3) on the left
// axis drawn over "Phase" (blue, dotted) on the right axis in degrees. The
// curves point at the owner's arrays.
#include "model/curve.h"
#include "plot/plotxy.h"

namespace trevum {

class TMagPhasePlot : public TPlotXY {
 public:
  static constexpr int WORLD_W = 978, WORLD_H = 466;

  // freq: the grid (may be null until set); magUnit: the left axis' unit.
  TMagPhasePlot(const double* freq, double* magnitude, double* phaseDegrees, const char* magUnit);
  TMagPhasePlot(const TMagPhasePlot&) = delete;
  TMagPhasePlot& operator=(const TMagPhasePlot&) = delete;

  TCurve mag, phase;
  TCurves magSet, phaseSet;
};

}  // namespace trevum
