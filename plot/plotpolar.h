#pragma once
// Level over angle: closed or half polar curves over dotted spokes every 15
// degrees and rings every 5 dB.
#include "plot/plotxybase.h"

namespace trevum {

class TPlotPolar : public TPlotXYBase {
 public:
  TPlotPolar(int worldWidth, int worldHeight);

  void mouseMove(int shift, int x, int y, TCanvas* image, std::string* statusPanel) override;
  void drawContent() override;
  void drawGrid();

 private:
  TPoint pointAt(double c, double r, double degrees) const;
};

}  // namespace trevum
