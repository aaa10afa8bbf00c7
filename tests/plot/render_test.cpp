// Curves drawn into an image land where the plot's mapping puts their values.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "plot/plotpolar.h"
#include "plotfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// A pixel of the colour within one pixel of the world point (x, y).
bool colourNear(TImageCanvas& img, double x, double y, TColor c) {
  const int dx = int(std::lround(x * IMAGE_W / WORLD_W)), dy = int(std::lround(y * IMAGE_H / WORLD_H));
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const int px = dx + i, py = dy + j;
      if (px < 0 || py < 0 || px >= img.image().width() || py >= img.image().height()) continue;
      const QRgb p = img.image().pixel(px, py);
      if (qRed(p) == colorR(c) && qGreen(p) == colorG(c) && qBlue(p) == colorB(c)) return true;
    }
  return false;
}

}  // namespace

TEST(PlotRender, FrequencyCurvePixelsWhereTheMappingPutsThem) {
  PlotFixture f;
  f.plot.showLegend = false;
  for (int i = 0; i < 1000; ++i) f.series[0]->values[i] = 75 + 20 * std::sin(i / 80.0);
  TImageCanvas img(IMAGE_W, IMAGE_H);
  f.plot.drawToImage(img);
  // The plot area in whole world units, the usable width from 8 units in.
  const int x0 = int(0.1 * WORLD_W), y0 = int(0.1 * WORLD_H), w = int(0.8 * WORLD_W), h = int(0.8 * WORLD_H);
  const double decades = std::log10(2000.0);
  int checked = 0;
  // The last point lies on the clip's right edge, which it excludes.
  for (int i = 0; i < 999; i += 37) {
    const double pos = std::log10(f.freq[i] / 10) / decades;
    const double x = std::trunc((w - 16) * pos + x0 + 8 + 0.5);
    const double y = std::trunc((100 - f.series[0]->values[i]) / 50 * (h - 8) + y0 + 0.5);
    EXPECT_TRUE(colourNear(img, x, y, clRed)) << i;
    ++checked;
  }
  EXPECT_EQ(checked, 27);
  // The frame's corner is black; the white clear outside it.
  EXPECT_TRUE(colourNear(img, int(0.1 * WORLD_W), int(0.9 * WORLD_H), clBlack));
  EXPECT_EQ(img.image().pixel(IMAGE_W - 2, 2) & 0xffffff, 0xffffffu);
}

TEST(PlotRender, PolarCurvePixelsWhereTheMappingPutsThem) {
  TPlotPolar plot(WORLD_W, WORLD_H);
  plot.showLegend = false;
  std::vector<double> angles(91);
  for (int i = 0; i < 91; ++i) angles[i] = -90 + 2 * i;
  Series s(91, 0);
  for (int i = 0; i < 91; ++i) s.values[i] = -12 + 8 * std::cos(angles[i] * 3.14159265359 / 60);
  TCurves set;
  set.polar = true;
  set.yMin = -30;
  set.yMax = 0;
  set.add(&s.curve);
  plot.freq = angles.data();
  plot.curves[0] = &set;
  TImageCanvas img(IMAGE_W, IMAGE_H);
  plot.drawToImage(img);
  const int x0 = int(0.1 * WORLD_W), y0 = int(0.05 * WORLD_H), w = int(0.5 * WORLD_W), h = int(0.9 * WORLD_H);
  for (int i = 0; i < 91; i += 5) {
    const double r = (s.values[i] + 30) / 30, a = angles[i] * 3.14159265359 / 180;
    const double x = std::trunc(std::cos(a) * 0.5 * r / 0.9 * w + x0 + 0.5) + 8;
    const double y = std::trunc((0.5 - std::sin(a) * 0.5 * r) * h + y0 + 0.5);
    EXPECT_TRUE(colourNear(img, x, y, clRed)) << angles[i];
  }
}
