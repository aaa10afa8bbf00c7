#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "plot/plothooks.h"
#include "plot/plotpolar.h"
#include "plotfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// Requests the dialog hooks received; the hooks are removed again at the end.
struct HookRecorder {
  std::vector<TPlotDialogRequest> pens, callOuts;
  HookRecorder() {
    setPenDialogHook([this](const TPlotDialogRequest& r) {
      pens.push_back(r);
      return true;
    });
    setCallOutHook([this](const TPlotDialogRequest& r) {
      callOuts.push_back(r);
      return true;
    });
  }
  ~HookRecorder() {
    setPenDialogHook({});
    setCallOutHook({});
  }
};

// Pixel of a fraction of the image.
int px(double f) { return int(std::lround(f * IMAGE_W)); }
int py(double f) { return int(std::lround(f * IMAGE_H)); }

std::vector<TRecordingCanvas::Call> withPen(const PlotFixture& f, TRecordingCanvas::Op op, TColor color) {
  std::vector<TRecordingCanvas::Call> r;
  for (auto& c : f.rec.callsOf(op))
    if (c.pen.color == color) r.push_back(c);
  return r;
}

}  // namespace

TEST(PlotLegend, FifteenEntriesUseTheReducedFontAndHiddenCurvesKeepTheirEntry) {
  PlotFixture f;
  for (int i = 1; i < 14; ++i) f.addCurve(f.left, 70);
  f.addCurve(f.left, 60, clGreen).visible = false;  // the 15th
  f.left.curves[14] = nullptr;
  f.draw();  // 672 pixels wide: Arial 16 points, 21 world units
  auto names = f.rec.callsOf(TRecordingCanvas::TabbedTextOut);
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names[0].font.height, 21);
  EXPECT_EQ(f.plot.legendCount, 14);

  f.left.curves[14] = &f.series.back()->curve;
  f.draw();
  names = f.rec.callsOf(TRecordingCanvas::TabbedTextOut);
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(names[0].font.height, 17);  // trunc(16 * 5/6) = 13 points
  EXPECT_EQ(names[0].pts[1].x, 30);     // the tab stop
  EXPECT_EQ(names[0].bkMode, TRANSPARENT);
  EXPECT_EQ(f.rec.font.height, 21);  // restored
  EXPECT_EQ(f.rec.bkMode, OPAQUE);
  // The hidden curve: a marker and a line sample in the legend, no curve.
  EXPECT_EQ(withPen(f, TRecordingCanvas::LineTo, clGreen).size(), 1u);
  EXPECT_EQ(f.rec.callsOf(TRecordingCanvas::Rectangle).size(), 1u + 15u);  // the clear and the markers
  EXPECT_EQ(f.rec.callsOf(TRecordingCanvas::FocusRect).size(), 1u);
}

TEST(PlotLegend, BoxesArePulledBackIntoTheWorld) {
  PlotFixture f;
  f.plot.showTextBox = true;
  *f.plot.legendBox = {-0.5, 1.5, 0, 0};
  *f.plot.textBox = {2, -1, 0, 0};
  f.draw();
  EXPECT_EQ(f.plot.legendBox->left, 0);
  EXPECT_EQ(f.plot.legendBox->top, 0.99);
  EXPECT_GT(f.plot.legendBox->right, 0.09);
  EXPECT_EQ(f.plot.textBox->left, 0.95);
  EXPECT_EQ(f.plot.textBox->top, 0);
  // Corners without a number, as a damaged project file may hold.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  *f.plot.legendBox = {nan, nan, nan, nan};
  *f.plot.textBox = {nan, 0.5, nan, nan};
  f.draw();
  EXPECT_EQ(f.plot.legendBox->left, 0);
  EXPECT_EQ(f.plot.textBox->left, 0);
  *f.plot.textBox = {2, -1, 0, 0};
  f.draw();

  // An empty call-out is a silver outline 0.03 wide and 0.05 high.
  auto outlines = withPen(f, TRecordingCanvas::RoundRect, clSilver);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].pts[0], (TPoint{int(0.95 * WORLD_W), 0}));
  EXPECT_EQ(outlines[0].pts[2], (TPoint{10, 10}));
  EXPECT_NEAR(f.plot.textBox->right - f.plot.textBox->left, 0.03, 1.0 / WORLD_W);
  EXPECT_NEAR(f.plot.textBox->bottom - f.plot.textBox->top, 0.05, 1.0 / WORLD_H);

  // With text: measured, drawn on a transparent background inside a black outline.
  std::strcpy(f.plot.text, "Crossover\nat 2 kHz");
  *f.plot.textBox = {0.5, 0.5, 0, 0};
  f.draw();
  auto texts = f.rec.callsOf(TRecordingCanvas::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Crossover\nat 2 kHz");
  EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
  EXPECT_TRUE(withPen(f, TRecordingCanvas::RoundRect, clSilver).empty());
  const TPoint c0 = texts[0].pts[0];
  const TPoint c1 = texts[0].pts[1];
  bool outline = false;
  for (auto& r : f.rec.callsOf(TRecordingCanvas::RoundRect))
    outline |= r.pts[0] == TPoint{c0.x - 3, c0.y - 3} && r.pts[1] == TPoint{c1.x + 4, c1.y + 3};
  EXPECT_TRUE(outline);
  EXPECT_NEAR(f.plot.textBox->right, 0.5 + (c1.x - c0.x + 7.0) / WORLD_W, 1e-12);
}

// A call-out near the right or bottom edge moves in so all its text shows,
// and stays there when drawn again.
TEST(PlotLegend, ACallOutAtTheEdgeMovesInWholly) {
  PlotFixture f;
  f.plot.showTextBox = true;
  std::strcpy(f.plot.text, "Crossover point\nat 2 kHz, 24 dB/octave");
  for (TRectD corner : {TRectD{0.95, 0.3, 0, 0}, TRectD{0.3, 0.95, 0, 0}, TRectD{0.95, 0.95, 0, 0}}) {
    *f.plot.textBox = corner;
    f.draw();
    auto texts = f.rec.callsOf(TRecordingCanvas::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    const TPoint c0 = texts[0].pts[0], c1 = texts[0].pts[1];
    // The outline around the text ends inside the world.
    EXPECT_GE(c0.x - 3, 0);
    EXPECT_LE(c1.x + 4, WORLD_W);
    EXPECT_LE(c1.y + 3, WORLD_H);
    const TRectD placed = *f.plot.textBox;
    EXPECT_LT(placed.left + placed.top, corner.left + corner.top);
    f.draw();
    EXPECT_EQ(f.plot.textBox->left, placed.left);
    EXPECT_EQ(f.plot.textBox->top, placed.top);
  }
}

TEST(PlotMouse, DragsMoveTheOwnersBoxes) {
  PlotFixture f;
  TRectD legend{0.5, 0.5, 0, 0}, callOut{0.2, 0.2, 0, 0};
  char text[TPlot1::TEXT_SIZE] = "";
  f.plot.setBoxes(&legend, &callOut, text);
  f.plot.showTextBox = true;
  f.draw();

  // A grab beside the markers, then a move by a tenth of the image.
  f.plot.mouseDown(nullptr, {}, mbLeft, ssLeft, px(legend.left + 0.06), py(legend.top + 0.005), &f.rec);
  ASSERT_TRUE(f.plot.draggingLegend);
  f.rec.calls.clear();
  f.plot.mouseMove(ssLeft, px(legend.left + 0.16), py(legend.top + 0.105), &f.rec, nullptr);
  EXPECT_NEAR(legend.left, 0.6, 1.5 / IMAGE_W);
  EXPECT_NEAR(legend.top, 0.6, 1.5 / IMAGE_H);
  EXPECT_FALSE(f.rec.calls.empty());  // redrawn
  f.plot.mouseUp();
  EXPECT_FALSE(f.plot.draggingLegend);
  f.plot.mouseMove(ssLeft, 10, 10, &f.rec, nullptr);
  EXPECT_NEAR(legend.left, 0.6, 1.5 / IMAGE_W);

  f.plot.mouseDown(nullptr, {}, mbLeft, ssLeft, px(0.21), py(0.21), &f.rec);
  ASSERT_TRUE(f.plot.draggingText);
  f.plot.mouseMove(ssLeft, px(0.31), py(0.41), &f.rec, nullptr);
  EXPECT_NEAR(callOut.left, 0.3, 1.5 / IMAGE_W);
  EXPECT_NEAR(callOut.top, 0.4, 1.5 / IMAGE_H);
  f.plot.mouseUp();

  // A click on no box moves the legend's corner there.
  f.plot.mouseDown(nullptr, {}, mbLeft, ssLeft, px(0.8), py(0.1), &f.rec);
  EXPECT_NEAR(legend.left, 0.8, 1.0 / IMAGE_W);
  EXPECT_NEAR(legend.top, 0.1, 1.0 / IMAGE_H);
  EXPECT_FALSE(f.plot.draggingLegend);
}

TEST(PlotMouse, MarkerClicksOpenThePenDialogAndRightClicksTheEditorOrTheReference) {
  PlotFixture f;
  TCurve& second = f.addCurve(f.left, 80, clBlue);
  f.plot.showTextBox = true;
  *f.plot.legendBox = {0.5, 0.5, 0, 0};
  f.draw();
  const TRectD b = *f.plot.legendBox;
  const double row = (b.bottom - b.top) / 3;
  {
    HookRecorder hooks;
    f.plot.mouseDown(nullptr, {}, mbLeft, ssLeft, px(b.left + 0.01), py(b.top + 2 * row), &f.rec);
    ASSERT_EQ(hooks.pens.size(), 1u);
    EXPECT_EQ(hooks.pens[0].pen, &second.pen);
    EXPECT_EQ(hooks.pens[0].at, (TPoint{px(b.left + 0.01), py(b.top + 2 * row)}));
    EXPECT_FALSE(f.plot.draggingLegend);
    // On the marker column above the first entry: no entry 0, a drag instead.
    f.plot.mouseDown(nullptr, {}, mbLeft, ssLeft, px(b.left + 0.01), py(b.top + 0.1 * row), &f.rec);
    EXPECT_EQ(hooks.pens.size(), 1u);
    EXPECT_TRUE(f.plot.draggingLegend);
    f.plot.mouseUp();

    const TRectD t = *f.plot.textBox;
    f.plot.mouseDown(nullptr, {}, mbRight, ssRight, px(t.left + 0.01), py(t.top + 0.01), &f.rec);
    ASSERT_EQ(hooks.callOuts.size(), 1u);
    EXPECT_EQ(hooks.callOuts[0].text, f.plot.text);
    EXPECT_EQ(hooks.callOuts[0].textSize, 1000);
    EXPECT_FALSE(f.plot.refActive);
  }
  // Without a registered dialog a marker click opens nothing.
  f.plot.mouseDown(nullptr, {}, mbLeft, ssLeft, px(b.left + 0.01), py(b.top + 2 * row), &f.rec);
  EXPECT_FALSE(f.plot.draggingLegend);

  // Right clicks elsewhere set the reference at the tracked cursor, then clear it.
  f.plot.mouseMove(0, 300, 200, nullptr, nullptr);
  f.plot.mouseDown(nullptr, {}, mbRight, ssRight, 300, 200, &f.rec);
  EXPECT_TRUE(f.plot.refActive);
  EXPECT_DOUBLE_EQ(f.plot.refLevel, (200.0 / IMAGE_H * WORLD_H - 0.1 * WORLD_H) / (0.8 * WORLD_H - 8));
  f.plot.mouseDown(nullptr, {}, mbRight, ssRight, 300, 200, &f.rec);
  EXPECT_FALSE(f.plot.refActive);
  EXPECT_EQ(f.plot.refLevel, 0);
}

TEST(PlotMouse, BoxesAnOwnerTookAway) {
  PlotFixture f;
  f.plot.setBoxes(nullptr, nullptr, nullptr);  // as after the project that held them is gone
  f.plot.showTextBox = true;
  f.draw();
  EXPECT_NE(f.plot.legendBox, nullptr);
  EXPECT_NE(f.plot.text, nullptr);
  EXPECT_TRUE(f.rec.callsOf(TRecordingCanvas::DrawText).empty());
  HookRecorder hooks;
  f.plot.mouseDown(nullptr, {}, mbRight, ssRight, px(0.96), py(0.02), &f.rec);
  EXPECT_TRUE(hooks.callOuts.empty());
  EXPECT_TRUE(f.plot.refActive);
}

// Records the clip rectangle each line was drawn under.
struct ClipRecorder : TRecordingCanvas {
  std::vector<std::pair<TColor, TRect>> lines;
  void lineTo(int x, int y) override {
    lines.emplace_back(pen.color, clipRect());
    TRecordingCanvas::lineTo(x, y);
  }
};

TEST(PlotCurves, SetLayersOrderTheSetsAndOnlyPolarSetsAreUnclipped) {
  PlotFixture f;
  f.plot.curves[1] = &f.right;
  f.left.layer = 2;  // red, over
  f.right.layer = 1;
  f.addCurve(f.right, 0, clBlue);
  ClipRecorder rec;
  rec.size = {IMAGE_W, IMAGE_H};
  f.plot.drawToImage(rec, 336, 234, 100, 50);  // a region: the clip follows its origin
  int firstRed = -1, firstBlue = -1;
  for (int i = 0; i < int(rec.lines.size()); ++i) {
    if (rec.lines[i].first == clRed && firstRed < 0) firstRed = i;
    if (rec.lines[i].first == clBlue && firstBlue < 0) firstBlue = i;
  }
  ASSERT_GE(firstRed, 0);
  ASSERT_GE(firstBlue, 0);
  EXPECT_LT(firstBlue, firstRed);
  const double sx = 336.0 / WORLD_W, sy = 234.0 / WORLD_H;
  const double ox = 0.1 * WORLD_W, oy = 0.1 * WORLD_H, w = 0.8 * WORLD_W, h = 0.8 * WORLD_H;
  const TRect clip{int((ox + 8.5) * sx) + 100, int((oy + 0.5) * sy) + 50, int((ox + w - 7.5) * sx) + 100,
                   int((oy + h - 7.5) * sy) + 50 + 5};
  EXPECT_EQ(rec.lines[firstRed].second, clip);
  EXPECT_EQ(rec.lines[firstBlue].second, clip);
  EXPECT_EQ(rec.clipRect(), TRect{});  // removed for the legend

  // Within a set, curve layers order the curves whatever their slots.
  PlotFixture g;
  g.left.curves[0]->layer = 1;
  g.addCurve(g.left, 60, clBlue);
  g.draw();
  const auto all = g.rec.callsOf(TRecordingCanvas::LineTo);
  auto first = [&](TColor c) {
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].pen.color == c) return i;
    return all.size();
  };
  EXPECT_LT(first(clBlue), first(clRed));

  // A polar set is drawn without the clip.
  TPlotPolar polar(WORLD_W, WORLD_H);
  std::vector<double> angles(91);
  for (int i = 0; i < 91; ++i) angles[i] = -90 + 2 * i;
  TCurves set;
  set.polar = true;
  set.yMin = -30;
  set.yMax = 0;
  Series s(91, -10);
  set.add(&s.curve);
  polar.freq = angles.data();
  polar.curves[0] = &set;
  ClipRecorder prec;
  prec.size = {IMAGE_W, IMAGE_H};
  polar.drawToImage(prec);
  int polarLines = 0;
  for (auto& [color, clipRect] : prec.lines)
    if (color == clRed) {
      ++polarLines;
      EXPECT_EQ(clipRect, TRect{});
    }
  EXPECT_EQ(polarLines, 90 + 1);  // the curve and the legend's sample
}

// Texts grow with the window's height only as far as its width keeps room
// for them: a tall window draws them no larger than one of the world's shape
// and the same width, where the frequency labels were laid out to fit.
TEST(PlotTargets, TextsOfATallWindowFollowItsWidth) {
  for (int width : {300, 672, 900}) {
    PlotFixture f;
    f.draw(width, width * WORLD_H / WORLD_W);
    const double fitting = f.rec.font.height * double(width) / WORLD_W;
    for (int height : {width, 2 * width, 4 * width}) {
      f.draw(width, height);
      const double pixels = f.rec.font.height * double(height) / WORLD_H;
      // Both heights are whole world units: half a unit at either scale.
      EXPECT_NEAR(pixels, fitting, 0.5 * height / WORLD_H + 0.5 * width / WORLD_W) << width << " x " << height;
    }
    // A wide window keeps the height's scale.
    f.draw(width, width / 4);
    EXPECT_LT(f.rec.font.height * double(width / 4) / WORLD_H, fitting) << width;
  }
}

TEST(PlotTargets, FontsByTargetAndTheCurveSetsStayTheOwners) {
  struct Case {
    int width;
    const char* font;
    int height;
  } cases[] = {{900, "Arial", 19}, {672, "Arial", 21}, {450, "Times New Roman", 27}, {300, "Times New Roman", 23}};
  for (const Case& c : cases) {
    PlotFixture f;
    f.draw(c.width, 300);
    EXPECT_EQ(f.rec.font.name, c.font) << c.width;
    EXPECT_EQ(f.rec.font.height, c.height) << c.width;
  }
  PlotFixture f;
  f.rec.size = {900, 600};
  f.plot.drawToImage(f.rec, 300, 200, 10, 10);  // a region of a wide image: the image's width chooses
  EXPECT_EQ(f.rec.font.height, 19);
  EXPECT_EQ(f.rec.viewportOrg(), (TPoint{10, 10}));
  f.plot.drawToBitmap(f.rec);
  EXPECT_EQ(f.rec.font.height, 21);
  EXPECT_EQ(f.rec.viewportOrg(), (TPoint{0, 0}));
  f.plot.prepareImage(f.rec);
  EXPECT_EQ(f.rec.font.height, 16);

  // A plot deletes no curve set: sets owned elsewhere outlive it.
  {
    TPlotXY owner(WORLD_W, WORLD_H);
    owner.curves = {&f.left, &f.right, nullptr};
  }
  EXPECT_EQ(f.left.curves[0], &f.series[0]->curve);
}
