/*
 * Plots one response record as level and phase curves. The constructor points the two curves at
 * the arrays it is given. `show` sets both axes from the current settings and draws into an image
 * widget. Each mouse method hands the event to the plot and then repaints the image.
 */
#include "devices/ui/responseplot.h"

#include <algorithm>

#include "model/gensettings.h"
#include "model/globals.h"
#include "platform/imagewidget.h"

namespace trevum {

// Only the pointers are kept, so the arrays must outlive the plot. Each curve is in its own set,
// and the level set is on a higher layer than the phase set.
TResponsePlot::TResponsePlot(TGenSettings* s, double* m, double* p) : TPlotXY(WORLD_W, WORLD_H) {
  xUnit = "Hz";
  if (s) freq = s->freq;
  mag.values = m;
  mag.name = "Mag";
  mag.pen = TPen{clRed, psSolid, 3};
  mag.layer = 4;
  phase.values = p;
  phase.name = "Phase";
  phase.pen = TPen{clBlue, psDot, 1};
  phase.layer = 4;
  magSet.layer = 2;
  magSet.unit = "dB";
  magSet.add(&mag);
  phaseSet.layer = 1;
  phaseSet.unit = "deg";
  phaseSet.add(&phase);
  curves[0] = &magSet;
  curves[1] = &phaseSet;
}

// For example, an autoranged top of 6 dB with head room 10 and range 50 gives a level axis from 16
// down to -34 dB.
void TResponsePlot::show(const TGenSettings& s, TImageWidget& image) {
  int from, to;
  shownIndexes(s, from, to);
  freq = s.freq;
  fLow = s.currentRange->fLow;
  fHigh = s.currentRange->fHigh;
  magSet.autoRange(from, to);
  magSet.yMax += s.spl.headRoom;
  magSet.yMin = magSet.yMax - s.spl.range;
  phaseSet.yMin = -180;
  phaseSet.yMax = 180;
  drawToImage(image.canvas());
  image.refresh();
}

std::string TResponsePlot::imageMouseMove(TImageWidget& image, int shift, int x, int y) {
  std::string text;
  mouseMove(shift, x, y, &image.canvas(), &text);
  image.refresh();
  return text;
}

void TResponsePlot::imageMouseDown(TImageWidget& image, QObject* owner, int button, int shift, int x, int y) {
  mouseDown(owner, HWND(owner), button, shift, x, y, &image.canvas(), &image);
  image.refresh();
}

void TResponsePlot::imageMouseUp(TImageWidget& image) {
  mouseUp();
  image.refresh();
}

}  // namespace trevum
