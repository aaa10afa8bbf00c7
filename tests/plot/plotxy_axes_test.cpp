#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "plotfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

using Calls = std::vector<TRecordingCanvas::Call>;

int logX(const PlotFixture& f, double v) {
  const double decades = std::log10(f.plot.fHigh / f.plot.fLow);
  return int(std::floor(std::log10(v / f.plot.fLow) * (f.R() - f.L() - 16) / decades + 0.5)) + 8;
}

// Short horizontal dashes inside the frame: the minor rows of the left axis.
int minorDashes(const PlotFixture& f) {
  int n = 0;
  for (auto& c : f.rec.callsOf(TRecordingCanvas::LineTo)) {
    const int len = c.pts[1].x - c.pts[0].x;
    if (c.pts[0].y == c.pts[1].y && c.pts[0].y > f.T() && c.pts[0].y < f.B() && (len == 3 || len == 5)) ++n;
  }
  return n;
}

}  // namespace

TEST(PlotXYAxis, LogarithmicAxisOfTheAudioRangeOnAWideTarget) {
  PlotFixture f;
  f.draw();
  const Calls labels = f.textsAt(f.B() + 4);
  EXPECT_EQ(f.textsOf(labels),
            (std::vector<std::string>{"10 Hz", "50", "100", "500", "1000", "5000", "1E4"}));
  const double at[] = {10, 50, 100, 500, 1000, 5000, 10000};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].pts[0].x, f.L() + logX(f, at[i])) << labels[i].text;
    EXPECT_EQ(labels[i].flags, unsigned(TA_CENTER | TA_TOP));
  }
  // A line at every m * 10^d from 10 to 20000, the first on the frame's usable edge.
  const std::vector<int> lines = f.xGridLines();
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines.front(), 8);
  EXPECT_EQ(lines.back(), logX(f, 20000));
  EXPECT_GT(minorDashes(f), 0);
  // The unit after the axis and the mark of the program.
  EXPECT_TRUE(f.hasText("Hz"));
  EXPECT_TRUE(f.hasText("Trevum 6"));
}

TEST(PlotXYAxis, NarrowTargetsManyDecadesAndTheTenKilohertzLabel) {
  PlotFixture f;
  f.draw(200, 140);  // not wide: 1-2-5 lines only and no minor rows
  EXPECT_EQ(f.xGridLines().size(), 11u);
  EXPECT_EQ(minorDashes(f), 0);

  struct Case {
    double fLow, fHigh;
    std::vector<std::string> labels;
  } cases[] = {
      {20, 20000, {"20 Hz", "50", "100", "500", "1000", "5000", "10000"}},  // three decades: written out
      {10, 1e6, {"10 Hz", "50", "100", "500", "1000", "5000", "1E4", "5E4", "1E5", "5E5", "1E6"}},
      {0.01, 1, {"0.01 Hz", "0.02", "0.05", "0.1", "0.2", "0.5", "1"}},  // two decades: m = 2 too
      {1e-3, 1e8, {}},                                           // more than ten decades: no labels
  };
  for (const Case& c : cases) {
    f.plot.fLow = c.fLow;
    f.plot.fHigh = c.fHigh;
    f.draw();
    EXPECT_EQ(f.textsOf(f.textsAt(f.B() + 4)), c.labels) << c.fLow << ".." << c.fHigh;
    EXPECT_FALSE(f.xGridLines().empty());
  }
}

TEST(PlotXYAxis, LinearAxisAroundZeroAlwaysHasTheZeroLine) {
  PlotFixture f;
  f.plot.logX = false;
  f.plot.fLow = -5;
  f.plot.fHigh = 5;
  f.plot.xUnit = "ms";
  f.draw();
  const Calls labels = f.textsAt(f.B() + 5);
  ASSERT_EQ(labels.size(), 11u);
  const int zero = int(std::floor(5 * (f.R() - f.L() - 16) / 10.0 + 0.5)) + 8;
  EXPECT_EQ(labels[0].text, "0.000");
  EXPECT_EQ(labels[0].pts[0].x, f.L() + zero);
  EXPECT_EQ(labels[5].text, "5.000");
  EXPECT_EQ(labels[6].text, "-1.000");

  // A span below 0.1 is shown in thousandths.
  f.plot.fLow = 0;
  f.plot.fHigh = 0.02;
  f.draw();
  EXPECT_TRUE(f.hasText("*1.0E-3"));
  EXPECT_TRUE(f.hasText("20.0"));
}

TEST(PlotXYValueAxis, ExponentTextAndZeroAsAMajorRow) {
  PlotFixture f;
  f.left.yMin = 0.01;
  f.left.yMax = 0.09;
  f.draw();
  const Calls exp = f.textsAt(f.T() - 6);
  ASSERT_EQ(exp.size(), 1u);
  EXPECT_EQ(exp[0].text, "*1.0E-3");
  EXPECT_EQ(exp[0].pts[0].x, 3);

  f.left.yMin = 1;
  f.left.yMax = 999;
  f.draw();
  EXPECT_TRUE(f.textsAt(f.T() - 6).empty());

  // Opposite signs: rows run from 0 both ways and 0 is major (a line across and a label).
  f.left.yMin = -25;
  f.left.yMax = 35;
  f.draw();
  const int H = f.B() - f.T();
  const int y0 = int(std::floor(35 * (H - 8) / (60 + 1e-12) + 0.5));
  bool line = false;
  for (auto& c : f.rec.callsOf(TRecordingCanvas::LineTo))
    line |= c.pts[0] == TPoint{f.L() - 3, f.T() + y0} && c.pts[1] == TPoint{f.R() + 1, f.T() + y0};
  EXPECT_TRUE(line);
  const Calls zero = f.textsAt(f.T() + y0 + 14);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].text, "0.00");
  EXPECT_EQ(zero[0].flags, unsigned(TA_RIGHT | TA_BOTTOM));
  EXPECT_TRUE(f.hasText("30.00"));
  EXPECT_TRUE(f.hasText("-20.00"));
}

TEST(PlotXYValueAxis, SecondAxisOnlyWhileItsSetHasAVisibleCurve) {
  PlotFixture f;
  f.plot.curves[1] = &f.right;
  TCurve& phase = f.addCurve(f.right, 0, clBlue);
  phase.visible = false;
  f.draw();
  auto unitAtRight = [&] {
    for (auto& c : f.textsAt(f.T() - 20))
      if (c.pts[0].x == f.R() + 10 && c.text == "deg" && c.flags == unsigned(TA_LEFT | TA_BOTTOM)) return true;
    return false;
  };
  EXPECT_FALSE(unitAtRight());
  phase.visible = true;
  f.draw();
  EXPECT_TRUE(unitAtRight());
  EXPECT_TRUE(f.hasText("-100.00") || f.hasText("-100.0"));
}

TEST(PlotXYValueAxis, LogarithmicLeftAxis) {
  PlotFixture f;
  f.plot.logY = true;
  f.left.yMin = 1;
  f.left.yMax = 1000;
  f.draw();
  int rows = 0;
  for (auto& c : f.rec.callsOf(TRecordingCanvas::LineTo))
    rows += c.pts[0].x == f.L() - 3 && c.pts[1].x == f.R() + 1;
  EXPECT_EQ(rows, 28);  // 1..9, 10..90, 100..900, 1000
}

// Ranges that have no rows or no lines: each draw ends, draws none and stays
// within the numbers (the sanitizers stop a conversion out of range).
TEST(PlotXYValueAxis, DegenerateRangesFinishWithoutRows) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double yMin, yMax;
    bool logY;
  } cases[] = {
      {1000, 1000, false}, {-600, -600, false}, {512, 512, false}, {0, inf, false},  {nan, 1, false},
      {-inf, inf, false},  {0, 10, true},       {-5, 10, true},    {10, 10, true},   {10, 1, true},
  };
  for (const Case& c : cases) {
    PlotFixture f;
    f.left.yMin = c.yMin;
    f.left.yMax = c.yMax;
    f.plot.logY = c.logY;
    f.draw();
    for (auto& t : f.rec.callsOf(TRecordingCanvas::TextOut))
      EXPECT_NE(t.pts[0].x, f.L() - 10) << c.yMin << ".." << c.yMax << " " << t.text;
  }
  // A narrow range far from zero: rows of a step the numbers can hardly tell apart.
  PlotFixture f;
  f.left.yMin = 1e20;
  f.left.yMax = 1e20 + 1e6;
  f.draw();
  SUCCEED();
}

TEST(PlotXYAxis, DegenerateXRangesFinishWithoutLines) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double fLow, fHigh;
    bool logX, lines;
  } cases[] = {
      {5, 5, false, false},   {nan, 10, false, false}, {0, inf, false, false},
      {10, 10, true, false},  {100, 10, true, false},  {0, inf, true, false},
      {1e300, 1e300 * (1 + 1e-15), false, true},  // a step near the numbers' resolution
  };
  for (const Case& c : cases) {
    PlotFixture f;
    f.plot.fLow = c.fLow;
    f.plot.fHigh = c.fHigh;
    f.plot.logX = c.logX;
    f.draw();
    EXPECT_EQ(!f.xGridLines().empty(), c.lines) << c.fLow << ".." << c.fHigh;
    std::string out;
    f.plot.mouseMove(0, 300, 200, nullptr, &out);  // the read-out too stays in range
  }
}

// The program's mark stays whole in worlds lower than the graph window's (the
// device and merge-tool plots), and where it always was in the graph window's.
TEST(PlotXYAxis, TheMarkStaysInsideTheWorld) {
  const struct {
    int w, h;
  } worlds[] = {{961, 691}, {978, 466}, {700, 520}};
  for (const auto& world : worlds) {
    SCOPED_TRACE(std::to_string(world.w) + "x" + std::to_string(world.h));
    PlotFixture f;
    TPlotXY plot(world.w, world.h);
    plot.freq = f.freq.data();
    plot.xUnit = "Hz";
    plot.curves[0] = &f.left;
    f.rec.size = {world.w / 2, world.h / 2};
    plot.drawToImage(f.rec);
    const TRecordingCanvas::Call* mark = nullptr;
    for (const auto& c : f.rec.calls)
      if (c.op == TRecordingCanvas::TextOut && c.text == "Trevum 6") mark = &c;
    ASSERT_NE(mark, nullptr);
    const int height = std::abs(mark->font.height);
    EXPECT_LE(mark->pts[0].y + height, world.h);
    EXPECT_GE(height, 6);
    if (world.h == 691) {
      EXPECT_EQ(mark->pts[0].y, plot.plotBottom + 40);
    }
    // Below the frequency labels.
    EXPECT_GE(mark->pts[0].y, plot.plotBottom + 4 + f.rec.textHeight("20 Hz"));
  }
}
