// The cone-excursion graph of the shipped box templates: its value range
// holds every point the plot draws between its frequency limits, so the
// excursion's peak shows inside the frame, where the box puts it: at the
// lowest frequencies for the closed box (flat below resonance) and on the
// hump above the port's tuning for the bass reflex.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/group.h"
#include "platform/imagewidget.h"
#include "platform/messages.h"
#include "plot/plotxy.h"
#include "tests/common/shellfixture.h"
#include "tools/templates/templates.h"

namespace trevum::testing {
namespace {

// The highest value the plot draws of a curve between fLow and fHigh: the
// grid points inside, and where the lines to the points just outside cross
// the plot's edges (the frequency axis is logarithmic).
struct Drawn {
  double top = -1e300, bottom = 1e300, topAt = 0;
  int topIndex = -1;
};
Drawn drawn(const TCurve& c, const double* f, double fLow, double fHigh) {
  Drawn d;
  auto take = [&](double v, double at, int index) {
    if (v > d.top) d = {v, d.bottom, at, index};
    d.bottom = std::min(d.bottom, v);
  };
  const int s = c.stride();
  for (int i = 0; i + s < c.count(); i += s) {
    const int j = i + s;
    if (f[j] < fLow || f[i] > fHigh) continue;
    auto at = [&](double x) {
      const double t = (std::log(x) - std::log(f[i])) / (std::log(f[j]) - std::log(f[i]));
      return c.values[i] + t * (c.values[j] - c.values[i]);
    };
    if (f[i] >= fLow) take(c.values[i], f[i], i);
    else take(at(fLow), fLow, -1);
    if (f[j] <= fHigh) take(c.values[j], f[j], j);
    else take(at(fHigh), fHigh, -1);
  }
  return d;
}

class ConeExcursionGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TTrevumMainForm>();
    templates = form->projects;
    ASSERT_EQ(templates->nickName, "Templates");
    form->filterComboBoxChange(0);
    ASSERT_EQ(form->currentProject, templates);
    form->graph->show();
  }
  void TearDown() override { form.reset(); }
  // Only the driver of the template designed by wizard `type` shows its excursion.
  TCurve* showOnly(int type) {
    TComponentBase* shown = nullptr;
    for (TComponentBase* c : templates->components->all)
      if (TComponentGroup* g = asGroup(c); g && g->wizardType == type) shown = g->findLoudspeaker("Box load", false);
    for (TComponentBase* c : templates->components->all)
      if (bool* flag = c->coneExcursionFlag()) *flag = c == shown;
    return shown ? shown->graphCurve(TGraphCurve::coneExcursion, 0) : nullptr;
  }

  ShellEnv env;
  ShippedFiles shipped;
  std::unique_ptr<TTrevumMainForm> form;
  TGenFilter* templates = nullptr;
};

TEST_F(ConeExcursionGraph, TheRangeHoldsEveryDrawnPointAndThePeakShowsWhereTheBoxPutsIt) {
  const struct {
    const char* what;
    int type;
    double fLow, fHigh;
    std::uint8_t step;
    double peakFrom, peakTo;  // where the highest drawn point lies
  } cases[] = {
      {"closed box, flat below resonance", 7, 20, 20000, 0, 20, 22},
      {"bass reflex", 8, 20, 20000, 0, 20, 22},
      {"bass reflex, its hump above the port's tuning", 8, 40, 200, 0, 45, 70},
      {"bass reflex on a linear grid", 8, 20, 20000, 1, 20, 20},
      {"band-pass II, its two humps", 12, 30, 150, 2, 35, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCurve* curve = showOnly(c.type);
    ASSERT_NE(curve, nullptr);
    TGenSettings& s = *templates->settings;
    s.currentRange->fLow = c.fLow;
    s.currentRange->fHigh = c.fHigh;
    s.currentRange->fStep = c.step;
    s.buildFrequencyGrid();
    sendMessage(form->handle(), WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);

    const TCurves& set = *form->plots[PLOT_CONE_EXCURSION].left;
    ASSERT_EQ(set.curves[0], curve);
    ASSERT_EQ(set.curves[1], nullptr);
    const Drawn d = drawn(*curve, s.freq, c.fLow, c.fHigh);
    EXPECT_LE(d.top, set.yMax);
    EXPECT_GE(d.bottom, set.yMin);
    EXPECT_GE(d.topAt, c.peakFrom);
    EXPECT_LE(d.topAt, c.peakTo);

    // The peak's grid point, drawn inside the frame, carries the curve's ink.
    TGraph& g = *form->graph;
    g.setActivePage(PLOT_CONE_EXCURSION);
    g.redraw();
    // A hump inside the limits peaks on a grid point; a peak at the lowest
    // frequency lies where the line from the point below crosses the edge.
    if (c.peakFrom <= c.fLow) continue;
    ASSERT_GE(d.topIndex, 0);
    auto& plot = static_cast<TPlotXY&>(*g.plots[PLOT_CONE_EXCURSION]);
    TImageCanvas& image = g.images[PLOT_CONE_EXCURSION]->canvas();
    ASSERT_EQ(plot.canvas, &image);
    const int x0 = int(plot.originX), y0 = int(plot.originY), w = int(plot.plotWidth), h = int(plot.plotHeight);
    const double y = (set.yMax - d.top) / (set.yMax - set.yMin) * (h - 8) + y0 + 0.5;
    const TPoint at = image.toDevice(int((w - 16) * plot.xPos[std::size_t(d.topIndex)] + x0 + 8 + 0.5), int(y));
    EXPECT_GE(at.y, image.toDevice(0, y0).y);
    const QImage& img = image.image();
    const QRgb ink = qRgb(colorR(curve->pen.color), colorG(curve->pen.color), colorB(curve->pen.color));
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx)
        found = img.valid(at.x + dx, at.y + dy) && (img.pixel(at.x + dx, at.y + dy) & 0xffffff) == (ink & 0xffffff);
    // The legend is drawn over the curves at the top left.
    const TRectD& lb = *form->plots[PLOT_CONE_EXCURSION].legendBox;
    const bool underLegend = at.x <= lb.right * img.width() + 2 && at.y <= lb.bottom * img.height() + 2;
    EXPECT_TRUE(found || underLegend) << "peak at " << at.x << "," << at.y;
  }
}

}  // namespace
}  // namespace trevum::testing
