#pragma once
// Drawing a whole curve set: its visible curves layer by layer.
#include "model/curve.h"
#include "platform/canvas.h"

namespace trevum {

// x: grid positions as fractions across the plot, or angles in degrees for a
// polar set; logarithmic: the curves' logarithmic-y flag.
void drawCurves(const TCurves& set, TCanvas& canvas, int x0, int y0, int w, int h, const double* x,
                bool logarithmic);
bool anyCurveVisible(const TCurves* set);

}  // namespace trevum
