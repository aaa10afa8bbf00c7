/*
 * Sizes and draws the symbol plot. fitTo takes the x values and the range from the settings and
 * ranges the level set over the points in view. drawInFrame calls fitTo before each draw into a
 * bitmap, which is recreated only when the frame's size changes.
 */
#include "plot/symbolplot.h"

#include <algorithm>

#include "model/gensettings.h"
#include "model/globals.h"

namespace trevum {

TSymbolPlot::TSymbolPlot(int scale) : TPlotXY(240 * scale, 200 * scale) {
  showLegend = false;
  magnitude.layer = 2;
  magnitude.unit = "dB";
  phase.layer = 1;
  phase.unit = "deg";
  phase.yMin = -180;
  phase.yMax = 180;
  curves[0] = &magnitude;
  curves[1] = &phase;
}

TSymbolPlot::~TSymbolPlot() = default;

void TSymbolPlot::fitTo(const TGenSettings& s) {
  const TGenSettings::RangeSettings& r = *s.currentRange;
  const int n = std::clamp(getNumPoints(), 0, MAX_POINTS), step = std::max(1, getPointStep());
  int from = 0, to = n;
  // This is the same scan as shownIndexes, run over the current range set.
  for (int i = 0; i < n; i += step) {
    if (s.freq[i] < r.fLow) from = i;
    if (s.freq[i] < r.fHigh) to = i;
  }
  freq = s.freq;
  fLow = r.fLow;
  fHigh = r.fHigh;
  magnitude.autoRange(from, to);
  magnitude.yMin -= 1.0;
}

void TSymbolPlot::drawInFrame(TCanvas& c, const TRect& frame, const TGenSettings& s) {
  // Losing one pixel on each side leaves the frame's border uncovered; a frame of 2 pixels or less
  // draws nothing.
  const int w = frame.width() - 2, h = frame.height() - 2;
  if (w <= 0 || h <= 0) return;
  if (!bitmap_ || bitmap_->deviceSize().cx != w || bitmap_->deviceSize().cy != h)
    bitmap_ = std::make_unique<TImageCanvas>(w, h);
  fitTo(s);
  drawToBitmap(*bitmap_);
  c.drawImage(frame.left + 1, frame.top + 1, bitmap_->image());
}

}  // namespace trevum
