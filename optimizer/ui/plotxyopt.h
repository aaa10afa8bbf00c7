#pragma once
// The optimizer window's plot: target, simulation, impedance and phase
// curves, and over them a box per crossover point in use: the frequency
// window f·(1 ± tolerance) across, the gap's level window up and down.
#include "plot/plotxy.h"

namespace trevum {

class TNetOpt;

class TPlotXYOpt : public TPlotXY {
 public:
  static constexpr int WORLD_WIDTH = 961;
  static constexpr int WORLD_HEIGHT = 691;
  // Half the length of a crossover point's tick without a gap window.
  static constexpr int TICK = 10;
  static constexpr TColor PURPLE = 0x800080;

  TPlotXYOpt(int worldWidth, int worldHeight, TNetOpt* owner);

  void drawToImage(TCanvas& image, int width = -1, int height = -1, int x = 0, int y = 0) override;

  TNetOpt* owner;

 private:
  void drawCrossoverBoxes();
};

}  // namespace trevum
