#pragma once
// The small response plot that filter and device blocks draw inside their
// symbol in simulate mode: the project's grid over its display range, the
// level set ranged to what lies in view, drawn into a bitmap that fills the
// symbol's frame. The plot owns its two sets; the curves stay the block's.
#include <memory>

#include "model/curve.h"
#include "plot/plotxy.h"

namespace trevum {

class TGenSettings;
class TImageCanvas;

class TSymbolPlot : public TPlotXY {
 public:
  // World of 240 × 200 times the component's scale, no legend; the level set
  // (layer 2, "dB") on the left axis, the phase set (layer 1, "deg",
  // −180 … 180) on the right.
  explicit TSymbolPlot(int scale);
  ~TSymbolPlot() override;

  TCurves magnitude;
  TCurves phase;

  // The ranges of a draw: x over the display range; the level set over the
  // grid points from the last one below fLow (0 if none) to the last one
  // below fHigh (the point count if none), its lower end 1 dB lower.
  void fitTo(const TGenSettings& s);
  // fitTo, then the plot into a bitmap of the frame (pixels of c) less one
  // pixel each side, copied one pixel inside its top-left corner. The
  // canvas's own state is left as it was.
  void drawInFrame(TCanvas& c, const TRect& frame, const TGenSettings& s);

 private:
  std::unique_ptr<TImageCanvas> bitmap_;  // kept between draws of one size
};

}  // namespace trevum
