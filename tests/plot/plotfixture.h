#pragma once
// A frequency plot of the graph window's world size with one curve set, drawn
// into a recording canvas the size of a graph tab's image.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/curve.h"
#include "platform/canvas.h"
#include "plot/plotxy.h"

namespace trevum::testing {

constexpr int WORLD_W = 961, WORLD_H = 691;
constexpr int IMAGE_W = 672, IMAGE_H = 469;

// A logarithmic grid of n points from f0 to f1.
inline std::vector<double> logGrid(int n, double f0, double f1) {
  std::vector<double> f(n);
  for (int i = 0; i < n; ++i) f[i] = f0 * std::pow(f1 / f0, double(i) / (n - 1));
  return f;
}

struct Series {
  std::vector<double> values;
  TCurve curve;
  Series(int n, double value, TColor color = clRed) : values(n, value), curve(n, 1) {
    curve.values = values.data();
    curve.pen = {color, psSolid, 1};
  }
};

struct PlotFixture {
  TPlotXY plot{WORLD_W, WORLD_H};
  std::vector<double> freq = logGrid(1000, 10, 20000);
  std::vector<std::unique_ptr<Series>> series;
  TCurves left, right;
  TRecordingCanvas rec;

  PlotFixture() {
    rec.size = {IMAGE_W, IMAGE_H};
    plot.freq = freq.data();
    plot.xUnit = "Hz";
    left.unit = "dB";
    left.yMin = 50;
    left.yMax = 100;
    right.unit = "deg";
    right.yMin = -180;
    right.yMax = 180;
    plot.curves[0] = &left;
    addCurve(left, 75);
  }
  TCurve& addCurve(TCurves& set, double value, TColor color = clRed, int n = 1000) {
    series.push_back(std::make_unique<Series>(n, value, color));
    set.add(&series.back()->curve);
    return series.back()->curve;
  }
  void draw(int width = IMAGE_W, int height = IMAGE_H) {
    rec.calls.clear();
    rec.size = {width, height};
    plot.drawToImage(rec);
  }
  int L() const { return plot.plotLeft; }
  int T() const { return plot.plotTop; }
  int R() const { return plot.plotRight; }
  int B() const { return plot.plotBottom; }
  // Texts drawn with their anchor's y (TextOut and tabbed text).
  std::vector<TRecordingCanvas::Call> textsAt(int y) const {
    std::vector<TRecordingCanvas::Call> r;
    for (auto& c : rec.calls)
      if ((c.op == TRecordingCanvas::TextOut || c.op == TRecordingCanvas::TabbedTextOut) && c.pts[0].y == y)
        r.push_back(c);
    return r;
  }
  std::vector<std::string> textsOf(const std::vector<TRecordingCanvas::Call>& calls) const {
    std::vector<std::string> r;
    for (auto& c : calls) r.push_back(c.text);
    return r;
  }
  // Vertical grid lines of the x axis: from the frame's top to one below its bottom.
  std::vector<int> xGridLines() const {
    std::vector<int> r;
    for (auto& c : rec.callsOf(TRecordingCanvas::LineTo))
      if (c.pts[0].y == T() && c.pts[1].y == B() + 1 && c.pts[0].x == c.pts[1].x) r.push_back(c.pts[0].x - L());
    return r;
  }
  bool hasText(const std::string& t) const {
    for (auto& c : rec.calls)
      if (c.text == t) return true;
    return false;
  }
};

}  // namespace trevum::testing
