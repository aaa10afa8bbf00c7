#pragma once
// A plot with curve sets: the drawing pass over the sets, the legend, the
// call-out box and the clicks on them. The frequency and polar plots add axes.
#include <array>
#include <vector>

#include "model/curve.h"
#include "plot/plot1.h"

namespace trevum {

class TPlotXYBase : public TPlot1 {
 public:
  static constexpr int NUM_SETS = 3;

  TPlotXYBase(int worldWidth, int worldHeight);

  const double* freq = nullptr;  // x values (frequencies, times or angles), not owned
  std::vector<double> xPos;      // each grid point's position across the usable width
  double fLow = 10, fHigh = 20000;
  std::string xUnit;
  // Set 0 on the left axis, set 1 on the right, set 2 on its own range without
  // an axis. Owned by whoever set them: the plot deletes none.
  std::array<TCurves*, NUM_SETS> curves{};
  bool logX = true;
  bool logY = false;
  bool refActive = false;
  double refLevel = 0;

  void mouseDown(QObject* owner, HWND notifyWindow, int button, int shift, int x, int y, TCanvas* image,
                 QObject* control = nullptr) override;
  void drawLegend() override;
  void drawTextBox() override;
  void drawContent() override;

  // The k-th curve (1-based) of the legend, counting the filled slots of sets 0, 1, 2.
  TCurve* legendCurve(int k) const;

 protected:
  // The plot area of a pass in whole world units.
  void setPlotArea();
  // Set 0 exists and its first slot holds a curve.
  bool hasFirstCurve() const { return curves[0] && curves[0]->curves[0]; }
  // Legend text height, as a fraction of the world height, of the last legend.
  double legendRow_ = 0;
};

}  // namespace trevum
