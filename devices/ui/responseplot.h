#pragma once
// A device window's plot of one of its block's response records: the
// record's level ("Mag") on a dB axis and its phase on a ±180° axis over the
// project's grid, ranged like the project's SPL graph, drawn into an image
// whose mouse events it takes.
#include <string>

#include "model/curve.h"
#include "plot/plotxy.h"
#include "plot/shownrange.h"

class QObject;

namespace trevum {

class TGenSettings;
class TImageWidget;

class TResponsePlot : public TPlotXY {
 public:
  static constexpr int WORLD_W = 978, WORLD_H = 466;

  TResponsePlot(TGenSettings* settings, double* mag, double* phase);
  TResponsePlot(const TResponsePlot&) = delete;
  TResponsePlot& operator=(const TResponsePlot&) = delete;

  // The level axis from the curve's range inside the shown frequencies,
  // raised by the SPL graph's head room and spanning its range; then drawn.
  void show(const TGenSettings& s, TImageWidget& image);
  // The cursor read-out of a move over the image.
  std::string imageMouseMove(TImageWidget& image, int shift, int x, int y);
  void imageMouseDown(TImageWidget& image, QObject* owner, int button, int shift, int x, int y);
  void imageMouseUp(TImageWidget& image);

  TCurve mag, phase;
  TCurves magSet, phaseSet;
};

}  // namespace trevum
