#include <gtest/gtest.h>

#include <vector>

#include "plot/plotpolar.h"
#include "plotfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

struct PolarFixture {
  TPlotPolar plot{WORLD_W, WORLD_H};
  std::vector<double> angles;
  TCurves set;
  std::unique_ptr<Series> level;
  TRecordingCanvas rec;

  explicit PolarFixture(bool fullCircle = false) {
    const int n = fullCircle ? 181 : 91;
    for (int i = 0; i < n; ++i) angles.push_back((fullCircle ? -180 : -90) + 2 * i);
    level = std::make_unique<Series>(n, -10);
    level->curve.shift = fullCircle;
    set.polar = true;
    set.unit = "dB";
    set.yMin = -27;
    set.yMax = 3;
    set.add(&level->curve);
    plot.freq = angles.data();
    plot.curves[0] = &set;
    rec.size = {IMAGE_W, IMAGE_H};
  }
  void draw() {
    rec.calls.clear();
    plot.drawToImage(rec);
  }
  std::vector<TRecordingCanvas::Call> spokes() const {
    std::vector<TRecordingCanvas::Call> r;
    for (auto& c : rec.callsOf(TRecordingCanvas::LineTo))
      if (c.pen == TPen{clSilver, psDot, 1}) r.push_back(c);
    return r;
  }
  std::vector<std::string> ringLabels() const {
    std::vector<std::string> r;
    for (auto& c : rec.callsOf(TRecordingCanvas::TextOut))
      if (c.pts[0].x == 100 && c.flags == unsigned(TA_RIGHT | TA_BASELINE)) r.push_back(c.text);
    return r;
  }
};

}  // namespace

TEST(PlotPolar, RingsEveryFiveDecibelsWithAnUnlabelledOuterRing) {
  PolarFixture p;
  p.draw();
  const auto rings = p.rec.callsOf(TRecordingCanvas::Polyline);
  ASSERT_EQ(rings.size(), 7u);  // 5 (at the outer radius), 0, -5, ... -25
  EXPECT_EQ(rings[0].pts.size(), 91u);
  EXPECT_EQ(rings[0].pts[45], (TPoint{371, 346}));  // 0 degrees on the outer ring, to the right
  EXPECT_EQ(p.ringLabels(), (std::vector<std::string>{"0.0", "-5.0", "-10.0", "-15.0", "-20.0", "-25.0"}));
  const auto labels = p.rec.callsOf(TRecordingCanvas::TextOut);
  EXPECT_EQ(labels[0].pts[0], (TPoint{100, 66 + 10}));  // the top of the 0 dB ring
  bool unit = false, mark = false;
  for (auto& t : labels) {
    unit |= t.text == "dB" && t.pts[0] == TPoint{36, 44};
    mark |= t.text == "Trevum 6" && t.pts[0] == TPoint{10, 656 + 27} && t.flags == unsigned(TA_LEFT | TA_BASELINE);
  }
  EXPECT_TRUE(unit);
  EXPECT_TRUE(mark);

  // Below zero the rings start at 0, drawn at the outer radius without a label.
  p.set.yMax = -3;
  p.set.yMin = -33;
  p.draw();
  EXPECT_EQ(p.rec.callsOf(TRecordingCanvas::Polyline).size(), 7u);
  EXPECT_EQ(p.ringLabels(), (std::vector<std::string>{"-5.0", "-10.0", "-15.0", "-20.0", "-25.0", "-30.0"}));
}

TEST(PlotPolar, SpokesOfHalfAndFullCircles) {
  PolarFixture half;
  half.draw();
  auto s = half.spokes();
  ASSERT_EQ(s.size(), 13u);
  EXPECT_EQ(s[0].pts[0], (TPoint{104, 345}));
  EXPECT_EQ(s[6].pts[1], (TPoint{371, 346}));  // 0 degrees

  PolarFixture full(true);
  full.draw();
  s = full.spokes();
  ASSERT_EQ(s.size(), 25u);
  EXPECT_EQ(s[0].pts[0], (TPoint{392, 345}));  // 0.3 of the world width further right
  EXPECT_EQ(full.rec.callsOf(TRecordingCanvas::Polyline)[0].pts.size(), 181u);
}

TEST(PlotPolar, WithoutAnglesOrCurvesAndOnEmptyRanges) {
  PolarFixture p;
  p.plot.freq = nullptr;
  p.draw();
  ASSERT_EQ(p.rec.calls.size(), 1u);  // the clear
  EXPECT_EQ(p.rec.calls[0].op, TRecordingCanvas::Rectangle);

  p.plot.freq = p.angles.data();
  p.plot.curves[0] = nullptr;
  p.plot.showTextBox = true;
  p.draw();
  EXPECT_TRUE(p.rec.callsOf(TRecordingCanvas::LineTo).empty());
  EXPECT_TRUE(p.rec.callsOf(TRecordingCanvas::Polyline).empty());
  const auto texts = p.rec.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Trevum 6");
  EXPECT_EQ(p.rec.callsOf(TRecordingCanvas::RoundRect).size(), 1u);  // the call-out box

  // Ranges without rings: each draw ends.
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> ranges[] = {{-10, -10}, {0, inf}, {-inf, 0}, {-1e300, 1e300}, {5, -5}};
  for (auto [lo, hi] : ranges) {
    PolarFixture q;
    q.set.yMin = lo;
    q.set.yMax = hi;
    q.draw();
    EXPECT_LE(q.rec.callsOf(TRecordingCanvas::Polyline).size(), 2000u);
  }
}
