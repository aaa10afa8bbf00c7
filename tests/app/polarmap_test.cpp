// The polar map: its columns, its levels against the project's own total,
// the refusal in fast mode, the drawing on an image and the read-out.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/graphs/polarmap.h"
#include "platform/numtext.h"
#include "tests/common/componentfixture.h"
#include "tests/common/computationfixture.h"

namespace trevum::testing {
namespace {

constexpr double DEG = 3.14159265358979 / 180;

// Two radiators of known directivity: a cosine-like driver in the horizontal
// plane and a half-strength one that beams in the vertical plane, both rising
// with frequency so the columns differ.
struct MapProject {
  ComputedProject c;
  StandIn* horizontal;
  StandIn* vertical;
  explicit MapProject(int points = 100) : c(points, 10, 40000) {
    horizontal = c.standIn(COMP_DRIVER);
    horizontal->law = [](double phiX, double, double f) { return cplx((1.5 + std::cos(phiX * DEG)) * f / 1000); };
    vertical = c.standIn(COMP_KLIPPEL);
    vertical->law = [](double, double phiY, double f) { return cplx(0, (1 + std::cos(phiY * DEG)) * f / 2000); };
  }
  TPolarMapData& map(bool h) { return h ? *c.p().polarMapH : *c.p().polarMapV; }
};

double levelOf(cplx v) { return 20 * std::log10(std::abs(v) + 1e-32); }

TEST(PolarMap, ColumnsFollowTheDisplayRange) {
  // The display range picks the grid points below its ends.
  struct Case {
    int points, lowIndex, highIndex;  // fLow = f[lowIndex], fHigh = f[highIndex]
    int first, last, step;
    double columnWidth;
    int width;
  } cases[] = {
      {1000, 0, 999, 0, 998, 3, 600.0 / 332, int(332 * (600.0 / 332) + 120)},
      {100, 10, 50, 9, 49, 1, 15, 40 * 15 + 120},
      {100, 0, 99, 0, 98, 1, 600.0 / 98, int(98 * (600.0 / 98) + 120)},
  };
  for (const Case& k : cases) {
    ComputedProject c(k.points, 10, 40000);
    const double* f = c.settings().freq;
    c.settings().currentRange->fLow = f[k.lowIndex];
    c.settings().currentRange->fHigh = f[k.highIndex];
    ASSERT_TRUE(computePolarMap(c.p(), true));
    const TPolarMapData& m = *c.p().polarMapH;
    EXPECT_TRUE(m.computed);
    EXPECT_EQ(m.first, k.first) << k.points;
    EXPECT_EQ(m.last, k.last) << k.points;
    EXPECT_EQ(m.step, k.step) << k.points;
    EXPECT_DOUBLE_EQ(m.columnWidth, k.columnWidth) << k.points;
    EXPECT_EQ(polarMapWidth(m), k.width) << k.points;
    EXPECT_FALSE(c.p().polarMapV->computed);
  }
}

TEST(PolarMap, RowsFollowTheDirectivityAndOnAxisIsTheTotal) {
  MapProject mp;
  ComputedProject& c = mp.c;
  c.settings().polar.enablePolarDiffract = true;
  c.p().computeTotals();
  for (bool h : {true, false}) {
    mp.horizontal->offAxisCalls.clear();
    ASSERT_TRUE(computePolarMap(c.p(), h));
    const TPolarMapData& m = mp.map(h);
    for (int a : {0, 10, 30, 45, 60, 90}) {
      const double angle = 90 - 2 * a;
      for (int g : {0, 37, 99}) {
        const double f = c.settings().freq[g];
        const cplx sum =
            mp.horizontal->law(h ? angle : 0, h ? 0 : angle, f) + mp.vertical->law(h ? angle : 0, h ? 0 : angle, f);
        EXPECT_NEAR(m.level[g][a], levelOf(sum), 1e-9) << h << " " << a << " " << g;
      }
    }
    for (int g = 0; g < c.points(); ++g) EXPECT_NEAR(m.level[g][45], c.p().hMag[g], 1e-9) << g;
    // The diffraction switch comes from the polar settings and is cleared after each angle.
    ASSERT_EQ(mp.horizontal->offAxisCalls.size(), 91u);
    EXPECT_EQ(mp.horizontal->offAxisCalls[0].offAxisSwitch, 1);
    EXPECT_EQ(mp.horizontal->offAxisSwitch, 0);
  }
}

TEST(PolarMap, ExcludedRadiatorsStayOutAsInTheTotal) {
  // A Thiele/Small source counts through its radiation component's flag, as
  // in the total; a measured driver through its own.
  ComputedProject c(50);
  auto* ts = c.standIn(COMP_TS_DRIVER);
  auto* radiation = c.radiation(ts);
  radiation->law = [](double phiX, double, double) { return cplx(1 + std::cos(phiX * DEG)); };
  auto* driver = c.standIn(COMP_DRIVER);
  driver->law = [](double phiX, double, double) { return cplx(0.5 + 0.1 * phiX / 90); };
  struct Case {
    bool tsFlag, radiationFlag, driverFlag;
  } cases[] = {{true, false, true}, {false, true, true}, {true, true, false}};
  for (const Case& k : cases) {
    ts->combineR = k.tsFlag;
    radiation->combineR = k.radiationFlag;
    driver->combineR = k.driverFlag;
    c.p().computeTotals();
    ASSERT_TRUE(computePolarMap(c.p(), true));
    const TPolarMapData& m = *c.p().polarMapH;
    for (int g = 0; g < c.points(); ++g) ASSERT_NEAR(m.level[g][45], c.p().hMag[g], 1e-9) << g;
    const cplx at30 =
        (k.radiationFlag ? radiation->law(30, 0, 0) : cplx(0)) + (k.driverFlag ? driver->law(30, 0, 0) : cplx(0));
    EXPECT_NEAR(m.level[7][30], levelOf(at30 + 1e-32), 1e-9);
  }
}

TEST(PolarMap, PostsTheRecomputationAndRestoresQuickMode) {
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;
  setQuickMode(false);
  ASSERT_TRUE(computePolarMap(*pr.p, false));
  EXPECT_FALSE(getQuickMode());
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(pr.mf.target.received.size(), 1u);
  EXPECT_EQ(pr.mf.target.received[0].msg, WM_VALUE_CHANGED);
  EXPECT_EQ(pr.mf.target.received[0].wParam, 26u);
  // Nothing radiates: every level is the floor.
  EXPECT_NEAR(pr.p->polarMapV->level[0][45], levelOf(1e-32), 1e-9);
}

TEST(PolarMap, FastModeWarnsAndDrawsNothing) {
  MapProject mp;
  ASSERT_TRUE(computePolarMap(mp.c.p(), true));
  mp.horizontal->offAxisCalls.clear();
  setPointStep(5);
  EXPECT_FALSE(computePolarMap(mp.c.p(), false));
  ASSERT_EQ(mp.c.boxes.calls().size(), 1u);
  EXPECT_EQ(mp.c.boxes.calls()[0].caption, "Polar map");
  EXPECT_EQ(mp.c.boxes.calls()[0].text, "Cannot compute polar map when optimizer is in fastmode");
  EXPECT_FALSE(mp.c.p().polarMapV->computed);
  EXPECT_TRUE(mp.horizontal->offAxisCalls.empty());
  // The map computed before is not drawn either.
  TRecordingCanvas canvas;
  paintPolarMap(canvas, mp.map(true), mp.c.settings(), 410);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST(PolarMap, ColoursRunFromRedToBlueOrGrey) {
  struct Case {
    int mode;
    double d;
    int r, g, b;
  } cases[] = {
      {0, 0, 255, 45, 45},     {0, 5, 255, 45, 45},     {0, -20, 45, 45, 255},  {0, -40, 45, 45, 255},
      {0, -10, 45, 255, 45},   {0, -5, 255, 255, 45},   {0, -15, 45, 255, 255}, {1, 0, 0, 0, 0},
      {1, -20, 255, 255, 255}, {1, -10, 127, 127, 127}, {2, 0, 255, 255, 255},  {2, -20, 0, 0, 0},
      {7, -10, 127, 127, 127},
  };
  for (const Case& k : cases) {
    const TColor c = mapColour(k.mode, k.d);
    EXPECT_EQ(colorR(c), k.r) << k.mode << " " << k.d;
    EXPECT_EQ(colorG(c), k.g) << k.mode << " " << k.d;
    EXPECT_EQ(colorB(c), k.b) << k.mode << " " << k.d;
  }
}

TEST(PolarMap, LevelScaleByNormalisation) {
  // A map whose every level is `top`; the labels are those left of the colour bar.
  struct Case {
    int normalize;
    double top;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 33.2, {"30", "25", "20", "15"}},        {0, -3, {"-5", "-10", "-15", "-20"}},
      {1, 12, {"0", "-5", "-10", "-15"}},  // from the margin, 3 dB
      {2, 12, {" 0", "-5", "-10", "-15", "-20"}}, {3, 12, {}},
  };
  ComputedProject c(100);
  auto m = std::make_unique<TPolarMapData>();
  m->last = 10;
  m->columnWidth = 60;
  m->computed = true;
  for (const Case& k : cases) {
    for (auto& row : m->level) std::fill(std::begin(row), std::end(row), k.top);
    c.settings().polar.mapNormalize = std::uint8_t(k.normalize);
    c.settings().polar.mapMargin = 3;
    TRecordingCanvas canvas;
    paintPolarMap(canvas, *m, c.settings(), 410);
    std::vector<std::string> labels;
    for (const auto& call : canvas.callsOf(TRecordingCanvas::TextOut))
      if (call.pts[0].x == 30 && call.text != "dB") labels.push_back(call.text);
    EXPECT_EQ(labels, k.labels) << k.normalize << " " << k.top;
  }
}

// The pixel at the middle of column k, angle row a.
QColor cell(const QImage& img, const TPolarMapData& m, int k, int a) {
  return img.pixelColor(int(90 + (k + 0.5) * m.columnWidth), 25 + 4 * a);
}

TEST(PolarMap, DrawnOnAnImage) {
  MapProject mp;
  mp.vertical->law = [](double, double, double) { return cplx(0); };
  TGenSettings& s = mp.c.settings();
  s.currentRange->fLow = 20;
  s.currentRange->fHigh = 20000;
  ASSERT_TRUE(computePolarMap(mp.c.p(), true));
  const TPolarMapData& m = mp.map(true);
  const int count = (m.last - m.first) / m.step;
  ASSERT_GT(count, 10);

  // Each column at its own loudest angle (on axis) is the top colour; the
  // sides are 20 log10(2.5 / 1.5) = 4.4 dB down.
  s.polar.mapNormalize = 2;
  s.polar.mapColor = 0;
  TImageCanvas canvas(965, 410);
  paintPolarMap(canvas, m, s, 410);
  const QImage& img = canvas.image();
  for (int k : {0, count / 2, count - 1}) {
    EXPECT_EQ(cell(img, m, k, 45), QColor(255, 45, 45)) << k;
    const TColor side = mapColour(0, levelOf(1.5 / 2.5));
    EXPECT_EQ(cell(img, m, k, 0), QColor(colorR(side), colorG(side), colorB(side))) << k;
  }
  // Right of the map is white; the colour bar runs from blue at the bottom to red at the top.
  EXPECT_EQ(img.pixelColor(polarMapWidth(m) - 2, 200), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(45, 385), QColor(45, 45, 255));
  EXPECT_EQ(img.pixelColor(45, 25), QColor(255, 45, 45));

  // Relative to the map's maximum, the quiet low columns fade towards blue.
  s.polar.mapNormalize = 0;
  TImageCanvas whole(965, 410);
  paintPolarMap(whole, m, s, 410);
  EXPECT_EQ(cell(whole.image(), m, count - 1, 45), QColor(255, 45, 45));
  EXPECT_EQ(cell(whole.image(), m, 0, 45), QColor(45, 45, 255));
}

TEST(PolarMap, FrequencyLabelsWithinTheRange) {
  struct Case {
    double fLow, fHigh;
    bool ten, twentyK;
  } cases[] = {{10, 25000, true, true}, {11, 19500, true, false}, {12, 20000, false, false}};
  for (const Case& k : cases) {
    ComputedProject c(200, 5, 40000);
    c.settings().currentRange->fLow = k.fLow;
    c.settings().currentRange->fHigh = k.fHigh;
    ASSERT_TRUE(computePolarMap(c.p(), true));
    TRecordingCanvas canvas;
    paintPolarMap(canvas, *c.p().polarMapH, c.settings(), 410);
    std::vector<std::string> texts;
    for (const auto& call : canvas.callsOf(TRecordingCanvas::TextOut))
      if (call.pts[0].y == 390) texts.push_back(call.text);
    auto has = [&](const char* t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_EQ(has("10"), k.ten) << k.fLow;
    EXPECT_EQ(has("20k"), k.twentyK) << k.fHigh;
    EXPECT_TRUE(has("1k") && has("Hz")) << k.fLow;
  }
}

TEST(PolarMap, ReadOut) {
  MapProject mp;
  TGenSettings& s = mp.c.settings();
  s.currentRange->fLow = 10;
  s.currentRange->fHigh = 40000;
  ASSERT_TRUE(computePolarMap(mp.c.p(), true));
  const TPolarMapData& m = mp.map(true);
  const double* f = s.freq;
  // Outside the map: left of 90, right of 690, on or above the top line, below 385.
  for (TPoint p : {TPoint{89, 100}, TPoint{691, 100}, TPoint{300, 25}, TPoint{300, 10}, TPoint{300, 386}})
    EXPECT_EQ(polarMapReadout(m, f, p.x, p.y), "----") << p.x << "," << p.y;
  // The left edge at the bottom: the first column, -90 degrees.
  EXPECT_EQ(polarMapReadout(m, f, 90, 385),
            cformat("%2.1fHz %2.0fdeg %2.1fdB", f[m.first], -90.0, m.level[m.first][90]));
  // On axis in the middle of the range.
  const int k = m.first + int((m.last - m.first) * 0.5 + 0.5);
  const std::string mid = polarMapReadout(m, f, 390, 205);
  EXPECT_NE(mid.find(cformat(" 0deg %2.1fdB", m.level[k][45])), std::string::npos) << mid;

  // No grid point below the range's upper end: the right edge reads the last
  // grid point, not one past the tables.
  s.currentRange->fLow = 1;
  s.currentRange->fHigh = 5;
  ASSERT_TRUE(computePolarMap(mp.c.p(), true));
  EXPECT_EQ(m.last, mp.c.points());
  const int n = mp.c.points() - 1;
  EXPECT_EQ(polarMapReadout(m, f, 690, 205), cformat("%2.1fkHz %2.0fdeg %2.1fdB", f[n] / 1000, 0.0, m.level[n][45]));
}

TEST(PolarMapPage, ComputesDrawsReadsOutAndHandsOverItsImage) {
  MapProject mp;
  TPolarMapPage page(&mp.c.mf);
  std::string status;
  page.showStatus = [&](const std::string& s) { status = s; };
  QImage bitmap(961, 691, QImage::Format_RGB32);

  // Nothing computed: the image is hidden and nothing is handed over.
  page.drawActive();
  EXPECT_TRUE(page.imageWidget(true)->isHidden());
  EXPECT_FALSE(page.drawActiveInto(bitmap));
  EXPECT_EQ(bitmap.size(), QSize(961, 691));

  page.computeButton(true)->click();
  const TPolarMapData& m = mp.map(true);
  ASSERT_TRUE(m.computed);
  EXPECT_FALSE(page.imageWidget(true)->isHidden());
  EXPECT_EQ(page.imageWidget(true)->size(), QSize(polarMapWidth(m), 410));
  const QImage shown = page.shownImage(true);
  EXPECT_EQ(cell(shown, m, 3, 45), QColor(255, 45, 45));  // each column's loudest angle
  // In a page smaller than the map, the rest of it is scrolled to.
  page.resize(500, 300);
  page.show();
  QApplication::processEvents();
  auto* scroll = page.findChild<QScrollArea*>("PolarMapHorizontalScroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->widget(), page.imageWidget(true));
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), polarMapWidth(m) - scroll->viewport()->width());
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 410 - scroll->viewport()->height());
  page.hide();

  page.PolarMapHorizontalImageMouseMove(50, 100);
  EXPECT_EQ(status, "----");
  page.PolarMapHorizontalImageMouseMove(390, 205);
  EXPECT_EQ(status, polarMapReadout(m, mp.c.settings().freq, 390, 205));
  EXPECT_NE(status.find("deg"), std::string::npos);

  // Printing and copying take the drawn map at its own width.
  ASSERT_TRUE(page.drawActiveInto(bitmap));
  EXPECT_TRUE(bitmap == shown.convertToFormat(bitmap.format()));

  // The vertical map has not been computed.
  page.setCurrentIndex(1);
  EXPECT_FALSE(page.horizontalActive());
  EXPECT_TRUE(page.imageWidget(false)->isHidden());
  EXPECT_FALSE(page.drawActiveInto(bitmap));

  // In fast mode Compute only warns.
  setPointStep(5);
  page.computeButton(false)->click();
  EXPECT_FALSE(mp.map(false).computed);
  ASSERT_EQ(mp.c.boxes.calls().size(), 1u);
  EXPECT_EQ(mp.c.boxes.calls()[0].caption, "Polar map");
}

}  // namespace
}  // namespace trevum::testing
