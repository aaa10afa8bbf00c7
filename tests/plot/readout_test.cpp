#include <gtest/gtest.h>

#include <cmath>

#include "plot/plotpolar.h"
#include "plotfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// The cursor at x fraction fx of the usable width and y fraction fy of the usable height.
void placeCursor(TPlotXY& p, double fx, double fy) {
  p.cursorX = (fx * (p.plotWidth - 16) + p.originX + 8) / p.worldWidth;
  p.cursorY = (fy * (p.plotHeight - 8) + p.originY) / p.worldHeight;
}
double fxOf(double f) { return std::log10(f / 10) / std::log10(2000.0); }

}  // namespace

TEST(PlotReadOut, PositionsToTexts) {
  struct Case {
    double fx, fy;
    double ref;  // reference level, 0: none
    const char* expected;
  } cases[] = {
      {fxOf(1000), 0.375, 0, "1000Hz 85.3dB  45deg"},  // " %3.0f": the phase pads to three places
      {fxOf(1000), 0.375, 0.25, "1000Hz REL:  -5.0dB -45deg"},
      {1.009, 0.375, 0, "21000Hz 85.3dB  45deg"},  // 1 % beyond the right edge still reads
      {1.02, 0.375, 0, "---"},                      // 2 % beyond does not
      {-0.02, 0.375, 0, "---"},
      {fxOf(1000), 1.02, 0, "---"},
      {fxOf(1000), -0.005, 0, "1000Hz 100.5dB 182deg"},
      {fxOf(12.345), 0.375, 0, "12.3Hz 85.3dB  45deg"},
  };
  PlotFixture f;
  f.left.yMin = 60.3;
  f.left.yMax = 100.3;
  f.plot.curves[1] = &f.right;
  f.addCurve(f.right, 0, clBlue);
  f.draw();
  for (const Case& c : cases) {
    placeCursor(f.plot, c.fx, c.fy);
    f.plot.refActive = c.ref > 0;
    f.plot.refLevel = c.ref;
    EXPECT_EQ(f.plot.readOut(), c.expected) << c.fx << " " << c.fy;
  }
}

TEST(PlotReadOut, LogarithmicValuesLinearTimesAndThePanel) {
  PlotFixture f;
  f.plot.logY = true;
  f.left.yMin = 1;
  f.left.yMax = 1000;
  f.left.unit = "Ohm";
  f.draw();
  placeCursor(f.plot, fxOf(100), 0.5);
  f.plot.refActive = true;  // a logarithmic value stays absolute
  f.plot.refLevel = 0.25;
  EXPECT_EQ(f.plot.readOut(), "100Hz REL:  31.6Ohm");

  f.plot.logY = false;
  f.plot.refActive = false;
  f.plot.refLevel = 0;
  f.plot.logX = false;
  f.plot.fLow = 0;
  f.plot.fHigh = 100;
  f.plot.xUnit = "ms";
  f.left.yMin = 0;
  f.left.yMax = 2;
  f.left.unit = "";
  placeCursor(f.plot, 0.5, 0.5);
  EXPECT_EQ(f.plot.readOut(), " 50ms 1.00");

  // Through the mouse: tracked without a button, shown in the panel.
  std::string panel = "old";
  f.plot.mouseMove(0, IMAGE_W / 2, IMAGE_H / 2, nullptr, &panel);
  EXPECT_NE(panel, "old");
  EXPECT_EQ(panel, f.plot.readOut());
  EXPECT_NEAR(f.plot.cursorX, 0.5, 1e-9);

  // Without a first curve nothing happens, not even tracking.
  f.left.curves[0] = nullptr;
  panel = "old";
  f.plot.mouseMove(0, 10, 10, nullptr, &panel);
  EXPECT_EQ(panel, "old");
  EXPECT_NEAR(f.plot.cursorX, 0.5, 1e-9);

  TPlotPolar polar(WORLD_W, WORLD_H);
  double angles[91] = {};
  polar.freq = angles;
  polar.mouseMove(0, 10, 10, nullptr, &panel);
  EXPECT_EQ(panel, "---");
}

TEST(PlotCurves, PositionsForTheLongestCurve) {
  // A time response longer than the first curve: no position beyond what the
  // grid gives, no read past the table.
  PlotFixture f;
  f.plot.logX = false;
  f.plot.fLow = 0;
  f.plot.fHigh = 200;
  std::vector<double> t(200);
  for (int i = 0; i < 200; ++i) t[i] = i;
  f.plot.freq = t.data();
  f.left.clear();
  f.addCurve(f.left, 70, clRed, 200);
  f.addCurve(f.left, 80, clBlue, 65536);
  f.draw();
  EXPECT_EQ(f.plot.xPos.size(), 65536u);
  int blue = 0;
  for (auto& c : f.rec.callsOf(TRecordingCanvas::LineTo)) blue += c.pen.color == clBlue;
  EXPECT_EQ(blue, 200 + 1);  // the first 200 points (the first line has no length), the legend's sample
}
