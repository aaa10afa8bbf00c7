/*
 * Tests the baffle component: its defaults and saved block, its report and panel texts, how units
 * that another component places on the baffle are drawn, and its clicks, extent and useless sizes.
 * UnitsOnBaffle feeds marks in through baffleMarks. Each test draws to a recording canvas and
 * checks the calls made.
 */
#include "acoustics/baffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "tests/common/componentfixture.h"

namespace trevum {
namespace {

using testing::RecordingMainForm;
using testing::TestProject;

// A component that puts units on the baffle it names.
struct UnitsOnBaffle : TComponentBase, TBaffleUser {
  // A user-note kind with no pins; only its baffleMarks matters here.
  explicit UnitsOnBaffle(TGenFilter* p) : TComponentBase(COMP_USER_NOTE, 0, COMPONENT_SCALE, p) {}
  std::vector<TBaffleMark> units;
  // It appends rather than replaces, so the marks of several users add up.
  void baffleMarks(const TBaffleComponent&, std::vector<TBaffleMark>& marks) const override {
    marks.insert(marks.end(), units.begin(), units.end());
  }
};

// The kind part of a saved baffle block, one line per entry; the "<END>" entry is swapped below
// for the end-of-string marker.
const char* const KIND_PART[] = {
    "  {",
    "   nickName=",
    "Front",
    "   <END> ",
    "   W=3.000000000e-01",
    "   H=6.000000000e-01",
    "   D=2.500000000e-01",
    "   xo=1.500000000e-01",
    "   yo=4.500000000e-01",
    "   posX=2.000000000e+00",
    "   posY=7.500000000e-01",
    "   posZ=1.250000000e+00",
    "   obsY=1.200000000e+00",
    "   obsPhiX=-1.500000000e+01",
    "   nearBoundaryFc=8.000000000e+02",
    "   enableNearBoundary=1",
    "   enableDiffract=0",
    "   reflCoeff=6.000000000e-01",
    "  }",
    " }",
};

TEST(Baffle, NewBaffleAndItsBlock) {
  TestProject<> tp;
  auto b = tp.make<TBaffleComponent>(COMP_BAFFLE);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->nickName, "Baffle/Near-boundary 1");
  EXPECT_EQ(b->nPins, 0);
  // Rotating a baffle leaves rot at 0.
  b->rotate();
  EXPECT_EQ(b->rot, 0);
  EXPECT_EQ(kindTraits(COMP_BAFFLE).lists, unsigned(LIST_BAFFLES));

  // Every key of the kind part is read and written back to the letter.
  std::string common = testing::saved(*b);
  // Keeps only the common part of the saved block, up to the opening brace of the kind part.
  common = common.substr(0, common.find("  {"));
  std::string block = common;
  for (std::string l : KIND_PART) block += (l == "   <END> " ? "   " + std::string(END_OF_STRING) + " " : l) + "\r\n";
  testing::expectWrittenBackAsRead(*tp.p, COMP_BAFFLE, block);

  // A block without kind keys keeps every default.
  TBaffleComponent read(COMPONENT_SCALE, tp.p.get());
  // An empty kind block.
  testing::loadFrom(read, common + "  {\r\n  }\r\n }\r\n");
  EXPECT_EQ(testing::saved(read), testing::saved(*b));
}

TEST(Baffle, ReportAndPanelTexts) {
  TestProject<RecordingMainForm> tp;
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  b->enableDiffract = false;
  b->report();
  // With diffraction off and near-boundary at its default, nothing is reported.
  EXPECT_TRUE(tp.mf.report.empty());
  b->enableDiffract = true;
  b->enableNearBoundary = true;
  b->report();
  const std::vector<std::string> want = {
      "Baffle/Near-boundary 1",
      " Diffraction simulation",
      "  Dim.       H = 1000.0, W = 500.0, D = 400.0 [mm]",
      "  Origin.    X = 250.0, Y = 400.0 [mm]",
      " Near boundary simulation",
      "  Baffle pos X = 1.50, Y = 0.50, Z = 1.00 [m]",
      "  Obs. point Y = 1.00m, horiz angle = 30deg",
      "  LP cutoff  1.0kHz",
      "  Refl coeff 0.80",
  };
  EXPECT_EQ(tp.mf.report, want);

  // With both models off the panel shows only the name besides its views.
  b->enableDiffract = b->enableNearBoundary = false;
  TRecordingCanvas cv;
  b->draw(cv, false);
  const auto texts = cv.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, b->nickName);
}

TEST(Baffle, UnitCrossingTheEdgeIsDrawnRed) {
  TestProject<> tp;
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  auto* user = new UnitsOnBaffle(tp.p.get());
  // One unit sits at the origin and one at W − xo, the right edge in origin-relative terms, so its
  // 0.05 radius crosses the edge.
  user->units = {{0, 0, 0.05}, {b->W - b->xo, 0, 0.05}};
  tp.add(user);
  TRecordingCanvas cv;
  b->draw(cv, false);
  std::vector<TColor> circles;
  // Blue ellipses are left out of the count.
  for (const auto& c : cv.callsOf(TRecordingCanvas::Ellipse))
    if (c.pen.color != clBlue) circles.push_back(c.pen.color);
  // The two units, then the listener of the boundary view.
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[0], clBlack);
  EXPECT_EQ(circles[1], clRed);
}

TEST(Baffle, TurnedUnitsAreEllipsesThatNeverShowRed) {
  TestProject<> tp;
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  auto* user = new UnitsOnBaffle(tp.p.get());
  // Across the right edge, half as wide as high, not flagged.
  TBaffleMark m{b->W - b->xo, 0, 0.05};
  m.scaleX = 0.5;
  m.flagOutside = false;
  user->units = {m};
  tp.add(user);
  TRecordingCanvas cv;
  b->draw(cv, false);
  const auto ellipses = cv.callsOf(TRecordingCanvas::Ellipse);
  ASSERT_GE(ellipses.size(), 1u);
  const auto& e = ellipses[0];
  EXPECT_EQ(e.pen.color, clBlack);
  // G = min(50·6·0.45 / (H + D/4), (65·6 − 10)·0.45 / (W + D/4)) pixels per metre.
  const double G = std::min(50 * 6 * 0.45 / (b->H + b->D / 4), (65 * 6 - 10) * 0.45 / (b->W + b->D / 4));
  // Each radius adds 1.01 before truncation, and scaleX halves the horizontal one.
  const int rx = int(0.5 * G * 0.05 + 1.01), ry = int(G * 0.05 + 1.01);
  ASSERT_EQ(e.pts.size(), 2u);
  EXPECT_EQ(e.pts[1].x - e.pts[0].x, 2 * rx);
  EXPECT_EQ(e.pts[1].y - e.pts[0].y, 2 * ry);
}

TEST(Baffle, ClicksExtentAndDegenerateSizes) {
  TestProject<> tp;
  testing::WindowLog log({"TBaffleConfig"});
  TBaffleComponent* b = tp.add<TBaffleComponent>(COMP_BAFFLE);
  b->pt[0] = {10, 20};
  b->layout();
  const int x = b->bounds.left + 5, y = b->bounds.top + 5;
  b->page = 1;
  // Page 1 takes no left click.
  EXPECT_FALSE(b->leftClick(testing::CONTROL, x, y));
  b->page = 0;
  // A right click left of the bounds is refused; one inside them makes exactly one config window
  // request, for this component.
  EXPECT_FALSE(b->rightClick(testing::CONTROL, b->bounds.left - 5, y));
  EXPECT_TRUE(b->rightClick(testing::CONTROL, x, y));
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].component, b);

  // The rectangle starts inverted, so extendRect's result is the block's extent alone.
  TRect r{1000, 1000, 0, 0};
  b->extendRect(r, false);
  EXPECT_EQ(r, (TRect{10, 20, 72, 73}));

  // Sizes of no use draw a panel of finite width; the stored values stay.
  for (double h : {0.0, -1.0, 1e300}) {
    b->H = h;
    // D takes the opposite sign, so each pass pairs one bad height with one bad depth.
    b->D = -h;
    TRecordingCanvas cv;
    b->draw(cv, false);
    EXPECT_GT(b->bounds.right, b->bounds.left);
    EXPECT_LT(b->bounds.right, 1000000);
    // Drawing leaves the stored height as it was.
    EXPECT_EQ(b->H, h);
  }
}

}  // namespace
}  // namespace trevum
