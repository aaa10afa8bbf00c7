/*
 * Tests TCurve and TCurves by drawing onto a TRecordingCanvas, which records each MoveTo and
 * LineTo together with its pen and points. The recordings are compared with pixel coordinates
 * worked out by hand from the scaling formulas given in the tests' comments. The cases cover range
 * scans, auto-ranging, linear, logarithmic and polar mapping, pens for values out of range, the
 * index window, breaks at non-finite values, and clamping of huge values. A curve whose count or
 * stride is unset reads them from the grid globals each time, so the fixture puts those globals
 * back after every test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/curve.h"
#include "model/globals.h"

namespace trevum {
namespace {

// Fed to curves as values to check that a non-finite point produces no canvas call and that the
// next finite point starts a new stroke.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

using Op = TRecordingCanvas::Op;

// One recorded call reduced to its operation and the last of its points, which is enough to
// compare against hand-worked pixels.
struct Step {
  Op op;
  int x, y;
};

// Keeps the calls in recorded order, so each expectation lists the MoveTo and LineTo calls in the
// order the curve issued them.
std::vector<Step> steps(const TRecordingCanvas& c) {
  std::vector<Step> s;
  for (const auto& call : c.calls) s.push_back({call.op, call.pts.back().x, call.pts.back().y});
  return s;
}

// The ASSERT on the size ends the test before the loop could index past a shorter recording, and
// each mismatch reports its call index.
void expectSteps(const TRecordingCanvas& c, const std::vector<Step>& want) {
  std::vector<Step> got = steps(c);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].op, want[i].op) << "call " << i;
    EXPECT_EQ(got[i].x, want[i].x) << "call " << i;
    EXPECT_EQ(got[i].y, want[i].y) << "call " << i;
  }
}

// Curves follow the grid globals; every test leaves them at their defaults.
class CurveTest : public ::testing::Test {
 protected:
  // Several tests change the globals that count() and stride() fall back to, and a leftover value
  // would change how many points later curves draw.
  void TearDown() override {
    setNumPoints(1000);
    setPointStep(1);
  }

  // Plot origin (10, 20), size 116 x 108: the drawing area is 100 x 100 pixels
  // after the 16 and 8 pixel margins.
  static constexpr int X0 = 10, Y0 = 20, W = 116, H = 108;
  const TPen curvePen{clRed, psSolid, 2};
  const TPen canvasPen{clGreen, psDash, 1};

  // The curve keeps only a pointer into v, so v must outlive every draw of the returned curve;
  // count v.size() and stride 1 make the curve ignore the globals.
  TCurve makeCurve(std::vector<double>& v) {
    TCurve c(int(v.size()), 1);
    c.values = v.data();
    c.pen = curvePen;
    return c;
  }
};

TEST_F(CurveTest, CountAndStrideFollowTheGlobalsWhenUnset) {
  // An unset count and stride are looked up at each call, not fixed at construction, as the
  // changing globals below show.
  TCurve follow;  // -1, -1
  TCurve fixed(7, 3);
  setNumPoints(300);
  setPointStep(5);
  EXPECT_EQ(follow.count(), 300);
  EXPECT_EQ(follow.stride(), 5);
  setNumPoints(40);
  setPointStep(1);
  EXPECT_EQ(follow.count(), 40);
  EXPECT_EQ(follow.stride(), 1);
  EXPECT_EQ(fixed.count(), 7);
  EXPECT_EQ(fixed.stride(), 3);

  // Drawing follows the grid as it is now.
  std::vector<double> v = {1, 2, 3, 4, 5, 6};
  std::vector<double> x = {0, 0.2, 0.4, 0.6, 0.8, 1};
  follow.values = v.data();
  // With six values but three grid points, draw visits only the first three and makes three LineTo
  // calls, one for each point.
  setNumPoints(3);
  TRecordingCanvas c1;
  follow.draw(c1, X0, Y0, W, H, x.data(), 0, 10, false, false);
  EXPECT_EQ(c1.callsOf(Op::LineTo).size(), 3u);
  setNumPoints(6);
  TRecordingCanvas c2;
  follow.draw(c2, X0, Y0, W, H, x.data(), 0, 10, false, false);
  EXPECT_EQ(c2.callsOf(Op::LineTo).size(), 6u);
}

TEST_F(CurveTest, DefaultsOfACurve) {
  TCurve c;
  EXPECT_EQ(c.pen, (TPen{clBlack, psSolid, 1}));
  EXPECT_EQ(c.outPen, (TPen{clSilver, psDot, 1}));
  EXPECT_EQ(c.validMin, -1e100);
  EXPECT_EQ(c.validMax, 1e100);
  EXPECT_EQ(c.name, "---");
  EXPECT_EQ(c.firstIndex, 0);
  EXPECT_EQ(c.lastIndex, 1000);
  EXPECT_TRUE(c.visible);
  EXPECT_FALSE(c.shift);
}

TEST_F(CurveTest, RangeVisitsTheStrideWithinTheWindow) {
  std::vector<double> v = {5, -9, 1, 100, 2, NaN, 3, 50};
  TCurve c(8, 2);  // indexes 0, 2, 4, 6
  c.values = v.data();
  struct Row {
    int from, to;
    double min, max;
  } rows[] = {{0, 7, 1, 5}, {1, 7, 1, 3}, {2, 4, 1, 2}, {3, 3, 1e32, -1e32}, {6, 1000, 3, 3}};
  for (const Row& r : rows) {
    // range only widens the bounds passed in, so they are seeded inverted and come back unchanged
    // from an empty window.
    double mn = 1e32, mx = -1e32;
    c.range(mn, mx, r.from, r.to);
    EXPECT_EQ(mn, r.min) << r.from << ".." << r.to;
    EXPECT_EQ(mx, r.max) << r.from << ".." << r.to;
  }
  TCurve all(8, 1);
  all.values = v.data();
  double mn = 1e32, mx = -1e32;
  all.range(mn, mx, 0, 7);
  EXPECT_EQ(mn, -9);  // the NaN is passed over
  EXPECT_EQ(mx, 100);
}

TEST_F(CurveTest, AutoRangeOfTheVisibleCurves) {
  std::vector<double> a = {1, 2, 3, 4}, b = {-5, 0, 0, 8}, hidden = {-100, 100, 0, 0};
  TCurve ca(4, 1), cb(4, 1), ch(4, 1);
  ca.values = a.data();
  cb.values = b.data();
  ch.values = hidden.data();
  ch.visible = false;

  TCurves set;
  EXPECT_EQ(set.yMin, 0);
  EXPECT_EQ(set.yMax, 1);
  // Slots hold pointers and may be sparse, as slots 3 and 57 show; a hidden curve adds nothing,
  // and when nothing is found autoRange falls back to 0 and 1.
  set.curves[3] = &ch;
  set.autoRange(0, 3);
  EXPECT_EQ(set.yMin, 0);  // only hidden curves
  EXPECT_EQ(set.yMax, 1);

  set.curves[0] = &ca;
  set.curves[57] = &cb;
  set.autoRange(0, 3);
  EXPECT_EQ(set.yMin, -5);
  EXPECT_EQ(set.yMax, 8);
  // Over indexes 1..2, a gives 2 and 3 and b gives 0 and 0, so the range becomes 0..3.
  set.autoRange(1, 2);
  EXPECT_EQ(set.yMin, 0);
  EXPECT_EQ(set.yMax, 3);
  set.autoRange(3, 1);  // from > to
  EXPECT_EQ(set.yMin, 0);
  EXPECT_EQ(set.yMax, 1);
}

TEST_F(CurveTest, LinearScaleDrawsAtTheExpectedPixels) {
  // X = trunc(100·x + 10 + 8 + 0.5), Y = trunc((10 - v)/10·100 + 20 + 0.5).
  std::vector<double> v = {0, 2.5, 5, 7.5, 10};
  // Worked: x = 0.25 gives 25 + 18.5, truncated to 43; v = 2.5 gives 75 + 20.5, truncated to 95.
  std::vector<double> x = {0, 0.25, 0.5, 0.75, 1};
  TCurve c = makeCurve(v);
  TRecordingCanvas canvas;
  canvas.pen = canvasPen;
  c.draw(canvas, X0, Y0, W, H, x.data(), 0, 10, false, false);
  // The first point gets a MoveTo and also a LineTo to the same pixel, so five values make six
  // calls.
  expectSteps(canvas, {{Op::MoveTo, 18, 120},
                       {Op::LineTo, 18, 120},
                       {Op::LineTo, 43, 95},
                       {Op::LineTo, 68, 70},
                       {Op::LineTo, 93, 45},
                       {Op::LineTo, 118, 20}});
  for (const auto& call : canvas.callsOf(Op::LineTo)) EXPECT_EQ(call.pen, curvePen);
  // draw draws its lines with the curve's pen and gives the canvas its earlier pen back
  // afterwards.
  EXPECT_EQ(canvas.pen, canvasPen);  // restored

  // Another range: yMin -10, yMax 30.
  TRecordingCanvas other;
  c.draw(other, X0, Y0, W, H, x.data(), -10, 30, false, false);
  EXPECT_EQ(steps(other)[1].y, 95);  // v = 0: 30/40·100 + 20.5
  EXPECT_EQ(steps(other)[4].y, 76);  // v = 7.5: 22.5/40·100 + 20.5
}

TEST_F(CurveTest, LogarithmicScaleDrawsAtTheExpectedPixels) {
  // Y = trunc((1 - ln(v)/ln(1000))·100 + 20.5) over 1 .. 1000.
  std::vector<double> v = {1, 10, 100, 1000, std::sqrt(10.0)};
  // Worked: v = 10 sits a third of the way up the log scale, so 66.67 + 20.5 gives 87; sqrt(10)
  // sits a sixth of the way up, so 83.33 + 20.5 gives 103.
  std::vector<double> x = {0, 0.1, 0.2, 0.3, 0.4};
  TCurve c = makeCurve(v);
  TRecordingCanvas canvas;
  c.draw(canvas, X0, Y0, W, H, x.data(), 1, 1000, true, false);
  expectSteps(canvas, {{Op::MoveTo, 18, 120},
                       {Op::LineTo, 18, 120},
                       {Op::LineTo, 28, 87},
                       {Op::LineTo, 38, 53},
                       {Op::LineTo, 48, 20},
                       {Op::LineTo, 58, 103}});
}

TEST_F(CurveTest, OutOfRangeValuesUseTheOutPen) {
  std::vector<double> v = {1, 5, 1e101, 9, -2, 3};
  std::vector<double> x = {0, 0.2, 0.4, 0.6, 0.8, 1};
  TCurve c = makeCurve(v);
  c.validMin = 0;
  c.validMax = 8;
  TRecordingCanvas canvas;
  c.draw(canvas, X0, Y0, W, H, x.data(), 0, 10, false, false);
  // Each LineTo takes its pen from the value it draws to: outside validMin..validMax the curve
  // uses outPen.
  auto lines = canvas.callsOf(Op::LineTo);
  ASSERT_EQ(lines.size(), 6u);
  const TPen out{clSilver, psDot, 1};
  EXPECT_EQ(lines[0].pen, curvePen);
  EXPECT_EQ(lines[1].pen, curvePen);
  EXPECT_EQ(lines[2].pen, out);  // 1e101, far above the plot but still drawn
  EXPECT_LT(lines[2].pts[1].y, -1000);
  EXPECT_EQ(lines[3].pen, out);  // above validMax
  EXPECT_EQ(lines[4].pen, out);  // below validMin
  EXPECT_EQ(lines[5].pen, curvePen);

  // With the default valid range only the 1e101 is out.
  TCurve d = makeCurve(v);
  TRecordingCanvas c2;
  d.draw(c2, X0, Y0, W, H, x.data(), 0, 10, false, false);
  auto l2 = c2.callsOf(Op::LineTo);
  ASSERT_EQ(l2.size(), 6u);
  // Only the 1e101 exceeds the default validMax of 1e100; 9 and -2 are inside the default range.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l2[i].pen, i == 2 ? out : curvePen) << i;
}

TEST_F(CurveTest, PointsOutsideTheIndexWindowAreMovedOver) {
  std::vector<double> v = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> x = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  TCurve c = makeCurve(v);
  c.step = 2;  // indexes 0, 2, 4, 6, 8
  c.firstIndex = 2;
  c.lastIndex = 6;
  TRecordingCanvas canvas;
  // Index 0 lies before firstIndex and index 8 after lastIndex, so both become MoveTo calls that
  // draw nothing; only indexes 2, 4 and 6 are joined.
  c.draw(canvas, X0, Y0, W, H, x.data(), 0, 10, false, false);
  // X = trunc(100·x + 18.5), Y = trunc((10 - v)·10 + 20.5)
  expectSteps(canvas, {{Op::MoveTo, 18, 120},
                       {Op::MoveTo, 18, 120},
                       {Op::LineTo, 38, 100},
                       {Op::LineTo, 58, 80},
                       {Op::LineTo, 78, 60},
                       {Op::MoveTo, 98, 40}});
}

TEST_F(CurveTest, NonFiniteValuesBreakTheLine) {
  std::vector<double> v = {0, 5, NaN, 5, INF, 10, -INF, 0};
  std::vector<double> x = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  TCurve c = makeCurve(v);
  TRecordingCanvas canvas;
  c.draw(canvas, X0, Y0, W, H, x.data(), 0, 10, false, false);
  // NaN, INF and -INF produce no call, and the finite point after each one starts with a MoveTo,
  // e.g. v = 5 at x = 0.3 gives (48, 70).
  expectSteps(canvas, {{Op::MoveTo, 18, 120},
                       {Op::LineTo, 18, 120},
                       {Op::LineTo, 28, 70},
                       {Op::MoveTo, 48, 70},
                       {Op::MoveTo, 68, 20},
                       {Op::MoveTo, 88, 120}});

  // The first point itself not finite: the line starts at the next one.
  std::vector<double> w = {NaN, 5, 10};
  TCurve d = makeCurve(w);
  TRecordingCanvas c2;
  d.draw(c2, X0, Y0, W, H, x.data(), 0, 10, false, false);
  // When the first value is not finite there is no LineTo at the start, and the opening MoveTo
  // goes to the first finite point.
  expectSteps(c2, {{Op::MoveTo, 28, 70}, {Op::LineTo, 38, 20}});
}

TEST_F(CurveTest, HugeValuesAreClampedNotConverted) {
  std::vector<double> v = {1e300, -1e300, 5, std::numeric_limits<double>::max(), 5};
  std::vector<double> x = {0, 0.1, 0.2, 0.3, 1e300};
  TCurve c = makeCurve(v);
  // On both scales, 1e300 and the largest double must end up within 1e8 pixels rather than being
  // converted to int unchecked.
  for (bool log : {false, true}) {
    TRecordingCanvas canvas;
    // On the log scale the lower bound here is 1e-300, a small positive value; the test below
    // shows that a bound of zero draws no lines.
    c.draw(canvas, X0, Y0, W, H, x.data(), log ? 1e-300 : 0, 10, log, false);
    for (const auto& call : canvas.calls)
      for (const TPoint& p : call.pts) {
        EXPECT_LE(std::abs(p.x), 100000000);
        EXPECT_LE(std::abs(p.y), 100000000);
      }
    if (!log) {
      auto s = steps(canvas);
      ASSERT_EQ(s.size(), 6u);
      EXPECT_LT(s[1].y, -1000);  // 1e300 far above
      EXPECT_GT(s[2].y, 1000);   // -1e300 far below
      EXPECT_GT(s[5].x, 1000);   // x of 1e300 far right
    }
  }

  // A degenerate range (yMax = yMin) and a log range through zero draw nothing wrong.
  std::vector<double> w = {-1, 0, 3, 3, 1e-320};
  TCurve d = makeCurve(w);
  TRecordingCanvas c1, c2, c3;
  d.draw(c1, X0, Y0, W, H, x.data(), 3, 3, false, false);
  // On a log scale a yMin of 0 or -5 gives no LineTo at all.
  d.draw(c2, X0, Y0, W, H, x.data(), 0, 10, true, false);
  d.draw(c3, X0, Y0, W, H, x.data(), -5, 10, true, false);
  EXPECT_TRUE(c2.callsOf(Op::LineTo).empty());
  EXPECT_TRUE(c3.callsOf(Op::LineTo).empty());
  for (const auto& call : c1.calls) EXPECT_LE(std::abs(call.pts.back().y), 100000000);
}

TEST_F(CurveTest, NothingIsDrawnWithoutPositionsOrValues) {
  std::vector<double> v = {1, 2};
  std::vector<double> x = {0, 1};
  TCurve c = makeCurve(v);
  TRecordingCanvas canvas;
  // Null positions stop the Cartesian and the polar drawing before any call, and a curve whose
  // values were never set draws nothing, so the shared canvas stays empty.
  c.draw(canvas, X0, Y0, W, H, nullptr, 0, 10, false, false);
  c.draw(canvas, X0, Y0, W, H, nullptr, 0, 10, false, true);
  TCurve empty(2, 1);
  empty.draw(canvas, X0, Y0, W, H, x.data(), 0, 10, false, false);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(CurveTest, PolarCurveAroundItsCentre) {
  // r = (v - yMin)/(yMax - yMin)·0.5; X = trunc(cos θ·r/0.9·w + c + 0.5) + 8,
  // Y = trunc((0.5 - r·sin θ)·h + y0 + 0.5), with w = 180, h = 100, y0 = 20.
  std::vector<double> v = {10, 10, 10, 10, -5, 5};
  std::vector<double> deg = {0, 90, 180, 270, 45, 0};
  TCurve c = makeCurve(v);
  c.step = 3;  // the polar drawing visits every index regardless
  c.validMax = 1;  // and always uses the curve's pen
  const int x0 = 10, w = 180, h = 100;
  TRecordingCanvas canvas;
  canvas.pen = canvasPen;
  // Worked: v = 10 gives r = 0.5, which is 100 pixels, so at 0 degrees X = trunc(100 + 10.5) + 8 =
  // 118 and Y = trunc(50 + 20.5) = 70. The value -5 lies below yMin and lands on the centre (18,
  // 70), the same as r = 0. The value 5 gives 50 pixels and X = 68. The polar form opens with a
  // single MoveTo.
  c.draw(canvas, x0, Y0, w, h, deg.data(), 0, 10, false, true);
  // trunc cuts toward zero: -89.5 gives -89.
  expectSteps(canvas, {{Op::MoveTo, 118, 70},
                       {Op::LineTo, 18, 20},
                       {Op::LineTo, -81, 70},
                       {Op::LineTo, 18, 120},
                       {Op::LineTo, 18, 70},
                       {Op::LineTo, 68, 70}});
  for (const auto& call : canvas.callsOf(Op::LineTo)) EXPECT_EQ(call.pen, curvePen);
  EXPECT_EQ(canvas.pen, canvasPen);

  // Shifted: the centre moves right by 0.6·w = 108.
  c.shift = true;
  TRecordingCanvas shifted;
  c.draw(shifted, x0, Y0, w, h, deg.data(), 0, 10, false, true);
  expectSteps(shifted, {{Op::MoveTo, 226, 70},
                        {Op::LineTo, 126, 20},
                        {Op::LineTo, 26, 70},
                        {Op::LineTo, 126, 120},
                        {Op::LineTo, 126, 70},
                        {Op::LineTo, 176, 70}});
}

TEST_F(CurveTest, PolarCurveBreaksAtNonFiniteAndClampsHugeValues) {
  std::vector<double> v = {10, NaN, 10, INF, 1e300, 10};
  std::vector<double> deg = {0, 0, 90, 0, 0, 270};
  TCurve c = makeCurve(v);
  TRecordingCanvas canvas;
  // After the NaN and after the infinity the next finite point is a MoveTo. 1e300 is finite, so it
  // is clamped rather than skipped, and the last value is joined to it by a LineTo down to y = 120
  // at 270 degrees.
  c.draw(canvas, 10, Y0, 180, 100, deg.data(), 0, 10, false, true);
  auto s = steps(canvas);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].op, Op::MoveTo);
  EXPECT_EQ(s[1].op, Op::MoveTo);  // after the NaN
  EXPECT_EQ(s[1].x, 18);
  EXPECT_EQ(s[2].op, Op::MoveTo);  // after the infinity, at the clamped 1e300
  EXPECT_GT(s[2].x, 1000);
  EXPECT_LE(s[2].x, 100000000);
  EXPECT_EQ(s[3].op, Op::LineTo);
  EXPECT_EQ(s[3].y, 120);
}

}  // namespace
}  // namespace trevum
