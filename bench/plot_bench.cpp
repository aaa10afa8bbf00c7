// The graph window's sixteen plots drawn into the images of its tabs, and the
// SPL plot into a bitmap.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/curve.h"
#include "platform/canvas.h"
#include "plot/plotpolar.h"
#include "plot/plotxy.h"

namespace {

using namespace trevum;

// World sizes are what each plot is built with, and image sizes are the tab images drawn into.
// Each XY curve has 1000 points.
constexpr int WORLD_W = 961, WORLD_H = 691, IMAGE_W = 672, IMAGE_H = 469, POINTS = 1000;
// Only these indices get their own setup. Every other index becomes a log-frequency plot with two
// level curves.
constexpr int POLAR_PLOT = 13, SPL_PLOT = 0, IMPEDANCE_PLOT = 2, TIME_PLOT = 9;

// Text needs a GUI application; made once, offscreen, and kept to the end.
void guiApplication() {
  if (QGuiApplication::instance()) return;
  // The last argument 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QGuiApplication keeps references to argc and argv, so they are static and outlive it. The
  // application object is never deleted.
  static int argc = 1;
  static char name[] = "trevum_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// One plot of the graph window with its curves and their values.
struct GraphPlot {
  std::unique_ptr<TPlotXYBase> plot;
  std::vector<double> x;
  std::vector<std::vector<double>> values;
  std::vector<std::unique_ptr<TCurve>> curves;
  TCurves left, right;

  explicit GraphPlot(int index) {
    if (index == POLAR_PLOT) makePolar();
    else makeXY(index);
  }
  // Each curve points into its own buffer in the values vector. Growing the outer vector moves the
  // inner vectors without moving their data, so earlier pointers stay valid. With seed 0, level 80
  // and swing 10, point i gets 80 + 10·sin(i/40).
  TCurve& add(TCurves& set, int n, double level, double swing, int seed) {
    values.emplace_back(n);
    for (int i = 0; i < n; ++i) values.back()[i] = level + swing * std::sin(i / (40.0 + 7 * seed) + seed);
    curves.push_back(std::make_unique<TCurve>(n, 1));
    TCurve& c = *curves.back();
    c.values = values.back().data();
    c.pen = {rgb(40 * seed % 256, 90, 200 - 9 * seed % 200), psSolid, 1};
    c.name = "Curve " + std::to_string(seed);
    set.add(&c);
    return c;
  }
  void makeXY(int index) {
    auto p = std::make_unique<TPlotXY>(WORLD_W, WORLD_H);
    x.resize(POINTS);
    if (index == TIME_PLOT) {
      for (int i = 0; i < POINTS; ++i) x[i] = 0.02 * i;
      p->logX = false;
      p->fLow = 0;
      p->fHigh = 20;
      p->xUnit = "ms";
    } else {
      // The points are spaced evenly on a log scale. Point 0 is 10 Hz and point 999 is 10·2000 =
      // 20000 Hz.
      for (int i = 0; i < POINTS; ++i) x[i] = 10 * std::pow(2000.0, double(i) / (POINTS - 1));
      p->fLow = 10;
      p->fHigh = 20000;
      p->xUnit = "Hz";
    }
    // The SPL plot carries 20 level curves and also a phase curve on the right axis.
    const int n = index == SPL_PLOT ? 20 : 2;
    for (int k = 0; k < n; ++k) add(left, POINTS, 80 - k, 10, k);
    left.yMin = 50;
    left.yMax = 100;
    left.unit = "dB";
    if (index == IMPEDANCE_PLOT) {
      p->logY = true;
      left.yMin = 1;
      left.yMax = 1000;
    }
    if (index == SPL_PLOT) {
      add(right, POINTS, 0, 170, 21);
      right.yMin = -180;
      right.yMax = 180;
      right.unit = "deg";
      p->curves[1] = &right;
    }
    p->freq = x.data();
    p->curves[0] = &left;
    plot = std::move(p);
  }
  void makePolar() {
    auto p = std::make_unique<TPlotPolar>(WORLD_W, WORLD_H);
    // There are 181 angles from −180 to 180 in steps of 2.
    for (int i = 0; i < 181; ++i) x.push_back(-180 + 2 * i);
    // Ten curves on the left set, each marked as shifted.
    for (int k = 0; k < 10; ++k) add(left, 181, -12, 8, k).shift = true;
    left.polar = true;
    left.layer = 2;
    left.yMin = -30;
    left.yMax = 1;
    left.unit = "dB";
    p->freq = x.data();
    p->curves[0] = &left;
    plot = std::move(p);
  }
};

void BM_GraphPlotToImage(benchmark::State& state) {
  guiApplication();
  GraphPlot g(int(state.range(0)));
  TImageCanvas image(IMAGE_W, IMAGE_H);
  for (auto _ : state) {
    g.plot->drawToImage(image);
    benchmark::ClobberMemory();
  }
}
// Every plot index from 0 to 15 runs as its own case.
BENCHMARK(BM_GraphPlotToImage)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond);

// All sixteen, each into its own image, as a refresh of every tab.
void BM_AllGraphPlots(benchmark::State& state) {
  guiApplication();
  std::vector<std::unique_ptr<GraphPlot>> plots;
  std::vector<std::unique_ptr<TImageCanvas>> images;
  for (int i = 0; i < 16; ++i) {
    plots.push_back(std::make_unique<GraphPlot>(i));
    images.push_back(std::make_unique<TImageCanvas>(IMAGE_W, IMAGE_H));
  }
  for (auto _ : state) {
    // Each plot draws into its own image, so no image is shared between plots within an iteration.
    for (int i = 0; i < 16; ++i) plots[i]->plot->drawToImage(*images[i]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AllGraphPlots)->Unit(benchmark::kMillisecond);

void BM_SplPlotToBitmap(benchmark::State& state) {
  guiApplication();
  GraphPlot g(SPL_PLOT);
  // The bitmap is made at the world size the plot was built with, not at the tab image size.
  TImageCanvas bitmap(WORLD_W, WORLD_H);
  for (auto _ : state) {
    g.plot->drawToBitmap(bitmap);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SplPlotToBitmap)->Unit(benchmark::kMicrosecond);

}  // namespace
