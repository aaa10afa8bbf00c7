#pragma once
// The x-y plot: responses over a logarithmic or linear frequency axis, time
// responses on a linear one; the frame, the x axis, up to two value axes and
// the cursor read-out.
#include <string>

#include "plot/plotxybase.h"

namespace trevum {

class TPlotXY : public TPlotXYBase {
 public:
  TPlotXY(int worldWidth, int worldHeight);

  // Kept from the last draw for the read-out and for subclasses' marks.
  double lgLow = 0, lgHigh = 0, decades = 0, span = 0, pxX = 0;

  void mouseMove(int shift, int x, int y, TCanvas* image, std::string* statusPanel) override;
  void drawContent() override;

  void drawAxes();
  // The program's mark below the plot whose bottom is B, whole inside the world.
  void drawMark(int B);
  void drawXLine(double t);
  int drawMajorRow(double t, int axis);
  int drawMinorRow(double t, int axis);
  std::string formatFrequencyLabel(int exponent, int mantissa) const;
  // The read-out of the last tracked cursor position.
  std::string readOut();
  static void formatCursorValue(const TCurves& set, double fy, double refLevel, bool logarithmic, std::string& text);

 private:
  struct Axis {
    const TCurves* set = nullptr;
    double yMin = 0, yMax = 1, pxY = 0, yScale = 1;
    int digits = 0;  // e - g: picks the label format
  };
  bool wide() const { return deviceWidth > 200; }
  void computeXScale();
  void drawLogXAxis();
  void drawLinearXAxis();
  void drawValueAxis(int j);
  // Position of m * 10^d on the logarithmic x axis, and of t on the linear one.
  double logXAt(double m, int d) const;
  double linearXAt(double t) const;
  double rowY(double t, const Axis& a) const;
  TPen gridPen() const;

  int W = 0, H = 0;
  double xStep_ = 0, xScale_ = 1;
  int xDigits_ = 0;
  Axis axes_[2];
};

}  // namespace trevum
