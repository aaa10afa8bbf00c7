#include "plot/drawcurves.h"

namespace trevum {

namespace {
constexpr int MAX_LAYER = 10;
}

void drawCurves(const TCurves& set, TCanvas& canvas, int x0, int y0, int w, int h, const double* x,
                bool logarithmic) {
  for (int layer = 0; layer <= MAX_LAYER; ++layer)
    for (const TCurve* c : set.curves)
      if (c && c->layer == layer && c->visible)
        c->draw(canvas, x0, y0, w, h, x, set.yMin, set.yMax, logarithmic, set.polar);
}

bool anyCurveVisible(const TCurves* set) {
  if (!set) return false;
  for (const TCurve* c : set->curves)
    if (c && c->visible) return true;
  return false;
}

}  // namespace trevum
