// The optimizer plot as drawn: the target over its include range only, and a
// box per crossover point in use.
#include "model/gensettings.h"
#include "optimizer/ui/netopt.h"
#include "platform/canvas.h"
#include "tests/common/windowdriver.h"
#include "tests/optimizer_ui/netoptfixture.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

using Calls = std::vector<TRecordingCanvas::Call>;

Calls drawn(TNetOpt* w, TColor color, int width, TRecordingCanvas::Op op) {
  TRecordingCanvas c;
  c.size = {900, 600};
  w->plot->showLegend = false;
  w->plot->drawToImage(c);
  Calls out;
  for (const auto& call : c.calls)
    if (call.op == op && call.pen.color == color && call.pen.width == width) out.push_back(call);
  return out;
}

// The last grid point below f.
int indexBelow(const TGenSettings& s, double f) {
  int idx = 0;
  for (int i = 0; i < getNumPoints(); ++i)
    if (s.freq[i] < f) idx = i;
  return idx;
}

TEST_F(OptimizerWindow, TheTargetIsDrawnOverItsIncludeRangeOnly) {
  TGenFilter* p = openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  form.netOptSettings->netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
  typeInto(w->fLowerInclude, "500");
  typeInto(w->fUpperInclude, "5000");
  const int from = indexBelow(*p->settings, 500), to = indexBelow(*p->settings, 5000);
  ASSERT_GT(from, 0);
  ASSERT_GT(to, from);
  const Calls target = drawn(w, clGray, 5, TRecordingCanvas::LineTo);
  // A curve's lines end at the points from its first index to its last.
  ASSERT_EQ(int(target.size()), to - from + 1);
  // Where the plot puts grid point i across its width.
  const TPlotXYOpt& plot = *w->plot;
  auto xOf = [&](int i) {
    return int(std::trunc((int(plot.plotWidth) - 16) * plot.xPos[std::size_t(i)] + int(plot.originX) + 8 + 0.5));
  };
  EXPECT_EQ(target.front().pts[1].x, xOf(from));
  EXPECT_EQ(target.back().pts[1].x, xOf(to));
  // The exclude range (1 to 2 Hz) lies below the grid: no more than the first point.
  for (const auto& line : drawn(w, clRed, 5, TRecordingCanvas::LineTo)) EXPECT_EQ(line.pts[0], line.pts[1]);
}

TEST_F(OptimizerWindow, CrossoverPointsInUseGetTheirBoxes) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  ASSERT_EQ(o.netOptTo, TNetOptSettings::TO_DRIVER_OUTPUT);
  o.xoPoint[0] = {1000, 0.1, 6, 1, true, true};
  o.xoPoint[1] = {1000, 0.1, 6, 1, true, false};
  o.xoPoint[2] = {1000, 0.2, 6, 1, false, true};  // not in use
  w->refresh();
  const Calls boxes = drawn(w, TPlotXYOpt::PURPLE, 1, TRecordingCanvas::Rectangle);
  const Calls lines = drawn(w, TPlotXYOpt::PURPLE, 1, TRecordingCanvas::LineTo);
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(lines.size(), 3u);
  const TPoint tl = boxes[0].pts[0], br = boxes[0].pts[1];
  EXPECT_LT(tl.x, br.x);
  // Without the gap: a line across the same frequencies at the upper level, ticks of 10 up and down.
  const int x1 = lines[0].pts[0].x, x2 = lines[0].pts[1].x, y = lines[0].pts[0].y;
  EXPECT_EQ(x1, tl.x);
  EXPECT_EQ(x2, br.x);
  EXPECT_EQ(lines[0].pts[1].y, y);
  EXPECT_EQ(lines[1].pts[0], (TPoint{x1, y - 10}));
  EXPECT_EQ(lines[1].pts[1], (TPoint{x1, y + 10}));
  EXPECT_EQ(lines[2].pts[0], (TPoint{x2, y - 10}));
  EXPECT_EQ(lines[2].pts[1], (TPoint{x2, y + 10}));
  // On the logarithmic axis 1000·(1 ± t) lies unevenly about 1000: the upper side is nearer.
  o.xoPoint[1].inUse = false;
  o.xoPoint[2].inUse = true;
  const Calls wide = drawn(w, TPlotXYOpt::PURPLE, 1, TRecordingCanvas::Rectangle);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_LT(wide[1].pts[0].x, tl.x);
  EXPECT_GT(wide[1].pts[1].x, br.x);
  const double mid = (tl.x + br.x) / 2.0;
  EXPECT_GT(mid, (wide[1].pts[0].x + wide[1].pts[1].x) / 2.0);
  // Outside the driver-output mode: none.
  o.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
  EXPECT_TRUE(drawn(w, TPlotXYOpt::PURPLE, 1, TRecordingCanvas::Rectangle).empty());
}

}  // namespace
}  // namespace trevum::testing
