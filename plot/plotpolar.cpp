#include "plot/plotpolar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/constants.h"
#include "platform/numtext.h"

namespace trevum {

namespace {
constexpr int MAX_RINGS = 2000;
int toPixel(double v) { return int(std::clamp(std::trunc(v), -1e7, 1e7)); }
}  // namespace

TPlotPolar::TPlotPolar(int worldWidth, int worldHeight) : TPlotXYBase(worldWidth, worldHeight) {
  originX = 0.1 * worldWidth;
  originY = 0.05 * worldHeight;
  plotWidth = 0.5 * worldWidth;
  plotHeight = 0.9 * worldHeight;
  fLow = 10;
  fHigh = 20000;
}

TPoint TPlotPolar::pointAt(double c, double r, double degrees) const {
  const double a = degrees * PI / 180;
  return {toPixel(std::cos(a) * 0.5 * r / 0.9 * plotWidth + c + 0.5) + 8,
          toPixel((0.5 - std::sin(a) * 0.5 * r) * plotHeight + originY + 0.5)};
}

void TPlotPolar::drawContent() {
  if (!canvas || !freq) return;
  setPlotArea();
  drawGrid();
  TPlotXYBase::drawContent();
}

void TPlotPolar::drawGrid() {
  TCanvas& cv = *canvas;
  const TCurves* set = curves[0];
  const double yMin = set ? set->yMin : 0, yMax = set ? set->yMax : 0;
  // Nothing of an empty range or one without numbers.
  if (hasFirstCurve() && std::isfinite(yMin) && std::isfinite(yMax) && yMax > yMin) {
    const TCurve& first = *set->curves[0];
    const int n = first.shift ? 2 : 1;
    const double c = originX + (first.shift ? 0.6 * plotWidth : 0);
    const double k = 1 / (yMax - yMin + 1e-32);
    cv.pen = {clSilver, psDot, 1};
    for (int a = -90 * n; a <= 90 * n; a += 15) {
      cv.moveTo(int(c + 8), int(0.5 * plotHeight + originY));
      const TPoint p = pointAt(c, (yMax - yMin) * k, a);
      cv.lineTo(p.x, p.y);
    }
    const double s = yMax > 0 ? 5 * (std::trunc(0.2 * yMax) + 1) : -5 * std::trunc(-0.2 * yMax);
    const int count = std::max(0, first.count());
    std::vector<TPoint> ring(count);
    cv.textAlign = TA_RIGHT | TA_BASELINE;
    for (int i = 0; i < MAX_RINGS; ++i) {
      const double v = s - 5.0 * i;
      if (v < yMin) break;
      const double r = (std::min(v, yMax) - yMin) * k;
      for (int p = 0; p < count; ++p) ring[p] = pointAt(c, r, freq[p]);
      cv.polyline(ring);
      if (v <= yMax) {
        const int y = toPixel((0.5 - 0.5 * r) * plotHeight + originY + 0.5);
        cv.textOut(int(originX + 0.5) + 8 - 4, y + 10, cformat("%2.1f", v == 0 ? 0.0 : v));
      }
    }
    cv.textOut(int(originX - 60), int(originY + 10), "dB");
  }
  cv.textAlign = TA_LEFT | TA_BASELINE;
  cv.textOut(10, plotBottom + 27, "Trevum 6");
  cv.pen = {clBlack, psSolid, 1};
}

void TPlotPolar::mouseMove(int shift, int x, int y, TCanvas* image, std::string* statusPanel) {
  if (!freq) return;
  TPlot1::mouseMove(shift, x, y, image, statusPanel);
  if (statusPanel) *statusPanel = "---";
}

}  // namespace trevum
