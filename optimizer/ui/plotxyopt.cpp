/*
 * Draws the optimizer plot as the base XY plot does, then overlays the crossover points in purple,
 * but only when the preset optimizes to the driver output. A point with its gap in use gets a
 * rectangle from f·(1−fTol) to f·(1+fTol) across and from gapUpper to gapLower down. Any other
 * point in use gets a bar at gapUpper with end ticks. The boxes share the first curve's y range
 * and the plot area of the pass just drawn.
 */
#include "optimizer/ui/plotxyopt.h"

#include <algorithm>
#include <cmath>

#include "optimizer/netoptsettings.h"
#include "optimizer/ui/netopt.h"

namespace trevum {

TPlotXYOpt::TPlotXYOpt(int worldWidth, int worldHeight, TNetOpt* owner) : TPlotXY(worldWidth, worldHeight), owner(owner) {
  xUnit = "Hz";
}

void TPlotXYOpt::drawToImage(TCanvas& image, int width, int height, int x, int y) {
  TPlotXY::drawToImage(image, width, height, x, y);
  drawCrossoverBoxes();
}

void TPlotXYOpt::drawCrossoverBoxes() {
  const TNetOptSettings* o = owner ? owner->preset() : nullptr;
  if (!canvas || !o || !freq || !hasFirstCurve() || o->netOptTo != TNetOptSettings::TO_DRIVER_OUTPUT || !curves[0]) return;
  // The same mapping the curves were drawn with (the plot area of this pass).
  const double yMin = curves[0]->yMin, yMax = curves[0]->yMax;
  // The 1e-32 keeps the division finite when yMax equals yMin.
  const double k = 1.0 / (yMax - yMin + 1e-32);
  const double x0 = originX, y0 = originY, w = plotWidth, h = plotHeight;
  if (!(decades > 0) || !std::isfinite(k)) return;
  auto xAt = [&](double f) {
    // Log-frequency mapping with an 8-pixel inset on each side. A frequency of 10^lgLow lands at
    // x0+8, and one `decades` higher lands at x0+w−8.
    return int(std::floor((w - 16) * (std::log10(std::fabs(f) + 1e-32) - lgLow) / decades + x0 + 8 + 0.5));
  };
  // yMax maps to y0 and yMin maps to y0+h−8.
  auto yAt = [&](double v) { return int(std::floor(k * (yMax - v) * (h - 8) + y0 + 0.5)); };
  TCanvas& c = *canvas;
  const TPen saved = c.pen;
  const TBrush savedBrush = c.brush;
  c.pen = {PURPLE, psSolid, 1};
  c.brush.style = bsClear;
  for (const TNetOptSettings::TXoPoint& p : o->xoPoint) {
    if (!p.inUse) continue;
    // Levels are clamped to ±1e6, so a huge gap value cannot overflow the int pixel conversion in
    // yAt.
    const double vu = std::clamp(p.gapUpper, -1e6, 1e6), vl = std::clamp(p.gapLower, -1e6, 1e6);
    const int x1 = xAt(p.f_ * (1 - p.fTol)), x2 = xAt(p.f_ * (1 + p.fTol));
    const int y1 = yAt(vu), y2 = yAt(vl);
    // With a gap window the box spans both levels; without one, only gapUpper is marked.
    if (p.gapInUse) {
      c.rectangle(x1, y1, x2, y2);
      continue;
    }
    c.moveTo(x1, y1);
    c.lineTo(x2, y1);
    c.moveTo(x1, y1 - TICK);
    c.lineTo(x1, y1 + TICK);
    c.moveTo(x2, y1 - TICK);
    c.lineTo(x2, y1 + TICK);
  }
  // Pen and brush go back to their saved values, so later drawing on the shared canvas is
  // unaffected.
  c.pen = saved;
  c.brush = savedBrush;
}

}  // namespace trevum
