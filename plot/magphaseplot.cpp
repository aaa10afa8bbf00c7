#include "plot/magphaseplot.h"

namespace trevum {

TMagPhasePlot::TMagPhasePlot(const double* grid, double* magnitude, double* phaseDegrees, const char* magUnit)
    : TPlotXY(WORLD_W, WORLD_H) {
  xUnit = "Hz";
  freq = grid;
  mag.values = magnitude;
  mag.name = "Mag";
  mag.pen = TPen{clRed, psSolid, 3};
  mag.layer = 4;
  phase.values = phaseDegrees;
  phase.name = "Phase";
  phase.pen = TPen{clBlue, psDot, 1};
  phase.layer = 4;
  magSet.layer = 2;
  magSet.unit = magUnit;
  magSet.add(&mag);
  phaseSet.layer = 1;
  phaseSet.unit = "deg";
  phaseSet.add(&phase);
  curves[0] = &magSet;
  curves[1] = &phaseSet;
}

}  // namespace trevum
