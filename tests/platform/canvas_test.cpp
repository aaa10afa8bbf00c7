#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <limits>
#include <string>
#include <vector>

#include "platform/canvas.h"

using namespace trevum;

namespace {

bool isBackground(TImageCanvas& c, int x, int y) { return (c.image().pixel(x, y) & 0xffffff) == 0xffffff; }
bool isColor(TImageCanvas& c, int x, int y, TColor col) {
  QRgb p = c.image().pixel(x, y);
  return qRed(p) == colorR(col) && qGreen(p) == colorG(col) && qBlue(p) == colorB(col);
}
// Painted pixels of a row (or column) as text, '#' painted and '.' not.
std::string row(TImageCanvas& c, int y, int x0, int x1) {
  std::string s;
  for (int x = x0; x <= x1; ++x) s += isBackground(c, x, y) ? '.' : '#';
  return s;
}
std::string column(TImageCanvas& c, int x, int y0, int y1) {
  std::string s;
  for (int y = y0; y <= y1; ++y) s += isBackground(c, x, y) ? '.' : '#';
  return s;
}
int paintedCount(TImageCanvas& c) {
  int n = 0;
  for (int y = 0; y < c.image().height(); ++y)
    for (int x = 0; x < c.image().width(); ++x) n += !isBackground(c, x, y);
  return n;
}

}  // namespace

TEST(RecordingCanvas, RecordsPointsAndTheStateOfEachCall) {
  TRecordingCanvas c;
  c.pen = {clRed, psDash, 2};
  c.moveTo(1, 2);
  c.lineTo(10, 20);
  c.pen.color = clBlue;
  c.lineTo(-5, 7);
  c.brush = {clGreen, bsSolid};
  c.rectangle(0, 0, 4, 3);
  c.textAlign = TA_RIGHT | TA_BASELINE;
  c.textOut(3, 4, "ab");
  c.setPixel(1, 1, clGray);

  ASSERT_EQ(c.calls.size(), 6u);
  EXPECT_EQ(c.calls[0].op, TRecordingCanvas::MoveTo);
  auto lines = c.callsOf(TRecordingCanvas::LineTo);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pts, (std::vector<TPoint>{{1, 2}, {10, 20}}));
  EXPECT_EQ(lines[0].pen, (TPen{clRed, psDash, 2}));
  EXPECT_EQ(lines[1].pts, (std::vector<TPoint>{{10, 20}, {-5, 7}}));  // from the current position
  EXPECT_EQ(lines[1].pen.color, clBlue);
  EXPECT_EQ(c.penPos(), (TPoint{-5, 7}));
  auto rects = c.callsOf(TRecordingCanvas::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].pts, (std::vector<TPoint>{{0, 0}, {4, 3}}));
  EXPECT_EQ(rects[0].brush.color, clGreen);
  auto texts = c.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "ab");
  EXPECT_EQ(texts[0].flags, unsigned(TA_RIGHT | TA_BASELINE));
  EXPECT_EQ(c.callsOf(TRecordingCanvas::SetPixel)[0].color, clGray);

  // Fixed metrics; measuring draws nothing.
  c.font.height = 10;
  EXPECT_EQ(c.textExtent("abc").cx, 3 * c.charWidth);
  EXPECT_EQ(c.textExtent("abc\r\nde").cy, 20);
  TRect r{5, 5, 6, 6};
  EXPECT_EQ(c.drawText(r, "abcd", DT_CALCRECT), 10);
  EXPECT_EQ(r, (TRect{5, 5, 5 + 4 * c.charWidth, 15}));
  EXPECT_TRUE(c.callsOf(TRecordingCanvas::DrawText).empty());
}

TEST(ImageCanvas, LinesLeaveOutTheirLastPixel) {
  struct Case {
    TPoint from, to;
    std::vector<TPoint> on, off;
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, {{0, 0}, {5, 0}, {9, 0}}, {{10, 0}, {0, 1}}},
      {{10, 3}, {0, 3}, {{10, 3}, {1, 3}}, {{0, 3}}},
      {{4, 0}, {4, 6}, {{4, 0}, {4, 5}}, {{4, 6}}},
      {{0, 0}, {5, 5}, {{0, 0}, {2, 2}, {4, 4}}, {{5, 5}}},
      {{3, 3}, {4, 3}, {{3, 3}}, {{4, 3}}},  // a one-pixel line
  };
  for (const Case& k : cases) {
    TImageCanvas c(20, 20);
    c.moveTo(k.from.x, k.from.y);
    c.lineTo(k.to.x, k.to.y);
    for (TPoint p : k.on) EXPECT_TRUE(isColor(c, p.x, p.y, clBlack)) << p.x << "," << p.y;
    for (TPoint p : k.off) EXPECT_TRUE(isBackground(c, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(c.penPos(), k.to);
  }
  // Exactly ten pixels for the horizontal line, none for a zero-length one.
  TImageCanvas c(20, 4);
  c.moveTo(0, 1);
  c.lineTo(10, 1);
  EXPECT_EQ(row(c, 1, 0, 12), "##########...");
  EXPECT_EQ(paintedCount(c), 10);
  c.lineTo(10, 1);
  EXPECT_EQ(paintedCount(c), 10);

  // A polyline joins its segments and leaves out only its last point.
  TImageCanvas p(20, 20);
  p.moveTo(7, 7);
  p.polyline({{0, 0}, {5, 0}, {5, 5}});
  EXPECT_EQ(row(p, 0, 0, 6), "######.");
  EXPECT_EQ(column(p, 5, 0, 5), "#####.");
  EXPECT_EQ(p.penPos(), (TPoint{7, 7}));  // a polyline leaves the current position alone
}

TEST(ImageCanvas, StyledPensAndFarAwayPoints) {
  // Dots: 3 on, 3 off; the gaps take the background colour when it is opaque.
  TImageCanvas c(30, 4);
  c.pen.style = psDot;
  c.bkColor = clRed;
  c.moveTo(0, 1);
  c.lineTo(14, 1);
  std::string opaque;
  for (int x = 0; x < 15; ++x) opaque += isColor(c, x, 1, clBlack) ? '#' : isColor(c, x, 1, clRed) ? 'r' : '.';
  EXPECT_EQ(opaque, "###rrr###rrr##.");
  c.bkMode = TRANSPARENT;
  c.moveTo(0, 2);
  c.lineTo(14, 2);
  EXPECT_EQ(row(c, 2, 0, 14), "###...###...##.");
  // A polyline carries the pattern on round its corners.
  c.polyline({{20, 0}, {24, 0}, {24, 3}});
  EXPECT_EQ(row(c, 0, 20, 24), "###..");
  EXPECT_EQ(column(c, 24, 0, 3), "..#.");

  // Lines from far outside still hit the right pixels.
  TImageCanvas f(20, 20);
  f.moveTo(-100000000, 5);
  f.lineTo(100000000, 5);
  EXPECT_EQ(row(f, 5, 0, 19), std::string(20, '#'));
  f.moveTo(-100000000, -100000000);
  f.lineTo(100000000, 100000000);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(isColor(f, i, i, clBlack)) << i;
  f.setMapMode(MM_ANISOTROPIC);
  f.setWindowExt(1, 1);
  f.setViewportExt(1000, 1000);
  f.moveTo(0, 1000000);
  f.lineTo(0, -1000000);
  EXPECT_EQ(column(f, 0, 0, 19), std::string(20, '#'));
  EXPECT_EQ(paintedCount(f), 20 + 19 + 18);  // less the crossings
}

TEST(ImageCanvas, ChainedLineToKeepsOneDashPatternAndMoveToRestartsIt) {
  // A curve is a chain of short lineTo calls: drawn in 3-pixel steps it must
  // look as the same line drawn at once, not solid because every step
  // restarts the pattern.
  for (int style : {int(psDash), int(psDot), int(psDashDot), int(psDashDotDot)}) {
    TImageCanvas whole(130, 4), steps(130, 4);
    whole.pen.style = steps.pen.style = style;
    whole.bkMode = steps.bkMode = TRANSPARENT;
    whole.moveTo(0, 1);
    whole.lineTo(120, 1);
    steps.moveTo(0, 1);
    for (int x = 3; x <= 120; x += 3) steps.lineTo(x, 1);
    const std::string want = row(whole, 1, 0, 120);
    EXPECT_NE(want.find('.'), 119u) << style;  // the style has gaps inside the line
    EXPECT_EQ(row(steps, 1, 0, 120), want) << style;

    // A moveTo, even to the chain's end, or a new pen starts the pattern afresh.
    steps.moveTo(0, 2);
    steps.lineTo(2, 2);
    steps.moveTo(2, 2);
    steps.lineTo(8, 2);
    EXPECT_EQ(row(steps, 2, 2, 7), row(whole, 1, 0, 5)) << style;
    steps.moveTo(0, 3);
    steps.lineTo(2, 3);
    steps.pen.color = clRed;
    steps.lineTo(8, 3);
    EXPECT_EQ(row(steps, 3, 2, 7), row(whole, 1, 0, 5)) << style;
  }

  // Wide dashed pens carry their pattern too.
  TImageCanvas whole(130, 9), steps(130, 9);
  whole.pen = steps.pen = TPen{clBlack, psDash, 3};
  whole.moveTo(4, 4);
  whole.lineTo(124, 4);
  steps.moveTo(4, 4);
  for (int x = 7; x <= 124; x += 3) steps.lineTo(x, 4);
  const std::string want = row(whole, 4, 0, 129);
  EXPECT_NE(want.find("#."), std::string::npos);
  EXPECT_EQ(row(steps, 4, 0, 129), want);
}

TEST(ImageCanvas, RectangleOutlineLeavesOutRightAndBottom) {
  TImageCanvas c(10, 10);
  c.brush.style = bsClear;
  c.rectangle(2, 2, 6, 6);
  EXPECT_EQ(row(c, 2, 0, 7), "..####..");
  EXPECT_EQ(row(c, 5, 0, 7), "..####..");
  EXPECT_EQ(row(c, 3, 0, 7), "..#..#..");
  EXPECT_EQ(row(c, 6, 0, 7), "........");
  EXPECT_EQ(column(c, 2, 0, 7), "..####..");
  EXPECT_EQ(column(c, 6, 0, 7), "........");
  EXPECT_EQ(paintedCount(c), 12);

  // With a brush the inside is filled, still within 2..5.
  TImageCanvas f(10, 10);
  f.brush = {clRed, bsSolid};
  f.rectangle(2, 2, 6, 6);
  EXPECT_TRUE(isColor(f, 3, 3, clRed));
  EXPECT_TRUE(isColor(f, 4, 4, clRed));
  EXPECT_TRUE(isColor(f, 2, 2, clBlack));
  EXPECT_TRUE(isColor(f, 5, 5, clBlack));
  EXPECT_EQ(paintedCount(f), 16);

  // fillRect fills left/top inclusive, right/bottom exclusive.
  TImageCanvas g(10, 10);
  g.brush.color = clBlue;
  g.fillRect({1, 1, 4, 3});
  EXPECT_EQ(row(g, 1, 0, 5), ".###..");
  EXPECT_EQ(column(g, 1, 0, 4), ".##..");
  EXPECT_EQ(paintedCount(g), 6);
}

TEST(ImageCanvas, AnisotropicMapping) {
  TImageCanvas c(120, 120);
  c.setMapMode(MM_ANISOTROPIC);
  c.setWindowExt(1000, 1000);
  c.setViewportExt(100, 100);
  EXPECT_EQ(c.toDevice(500, 500), (TPoint{50, 50}));
  EXPECT_DOUBLE_EQ(c.scaleX(), 0.1);
  c.setPixel(500, 500, clRed);
  EXPECT_TRUE(isColor(c, 50, 50, clRed));

  c.setWindowOrg(100, 0);
  c.setViewportOrg(10, 20);
  EXPECT_EQ(c.toDevice(600, 500), (TPoint{60, 70}));
  // y upwards: a negative viewport extent.
  c.setWindowOrg(0, 0);
  c.setViewportOrg(0, 100);
  c.setViewportExt(100, -100);
  EXPECT_EQ(c.toDevice(0, 0), (TPoint{0, 100}));
  EXPECT_EQ(c.toDevice(1000, 1000), (TPoint{100, 0}));
  // A zero window extent does not divide by zero.
  c.setWindowExt(0, 0);
  (void)c.toDevice(5, 5);

  // In MM_TEXT the origins still move the drawing, at one pixel per unit.
  TImageCanvas t(20, 20);
  t.setViewportOrg(5, 6);
  EXPECT_EQ(t.toDevice(1, 1), (TPoint{6, 7}));
  t.setPixel(0, 0, clRed);
  EXPECT_TRUE(isColor(t, 5, 6, clRed));
}

TEST(ImageCanvas, ClippingKeepsPixelsOutsideUntouched) {
  TImageCanvas c(30, 30);
  c.setClipRect({10, 10, 20, 20});
  c.textOut(0, 0, "WWWWWWWW");  // its opaque background is clipped too
  c.brush.color = clRed;
  c.fillRect({0, 0, 30, 30});
  c.moveTo(0, 15);
  c.lineTo(30, 15);
  c.brush.style = bsClear;
  c.rectangle(5, 5, 25, 25);
  c.setPixel(2, 2, clBlack);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
      if (!inside) {
        ASSERT_TRUE(isBackground(c, x, y)) << x << "," << y;
      }
    }
  EXPECT_TRUE(isColor(c, 10, 10, clRed));
  EXPECT_TRUE(isColor(c, 19, 19, clRed));
  EXPECT_TRUE(isColor(c, 12, 15, clBlack));

  // An empty clip rectangle turns clipping off.
  c.setClipRect({});
  c.setPixel(2, 2, clBlack);
  EXPECT_TRUE(isColor(c, 2, 2, clBlack));
}

TEST(ImageCanvas, ThinWorldPensAreOneDevicePixel) {
  for (int width : {0, 1}) {
    TImageCanvas c(100, 100);
    c.setMapMode(MM_ANISOTROPIC);
    c.setWindowExt(10, 10);
    c.setViewportExt(100, 100);  // ten pixels per unit
    c.pen.width = width;
    c.moveTo(1, 5);
    c.lineTo(8, 5);
    EXPECT_EQ(column(c, 40, 45, 55), ".....#.....") << "width " << width;
    EXPECT_EQ(paintedCount(c), 70) << "width " << width;
  }
  // Wider pens scale with the mapping and never vanish.
  TImageCanvas w(100, 100);
  w.setMapMode(MM_ANISOTROPIC);
  w.setWindowExt(10, 10);
  w.setViewportExt(100, 100);
  w.pen.width = 2;
  w.moveTo(1, 5);
  w.lineTo(8, 5);
  int thick = 0;
  for (int y = 0; y < 100; ++y) thick += !isBackground(w, 40, y);
  EXPECT_EQ(thick, 20);

  TImageCanvas s(100, 100);
  s.setMapMode(MM_ANISOTROPIC);
  s.setWindowExt(1000, 1000);
  s.setViewportExt(100, 100);  // a tenth of a pixel per unit
  s.pen.width = 5;
  s.moveTo(100, 500);
  s.lineTo(800, 500);
  int visible = 0;
  for (int y = 0; y < 100; ++y) visible += !isBackground(s, 40, y);
  EXPECT_EQ(visible, 1);
}

TEST(ImageCanvas, TextUsesTheMetricCompatibleFonts) {
  ASSERT_TRUE(QFontDatabase::families().contains("Liberation Sans"));
  ASSERT_TRUE(QFontDatabase::families().contains("Liberation Serif"));
  TImageCanvas c(200, 60);
  c.font.height = 20;
  TSize arial = c.textExtent("Loudspeaker 123");
  c.font.name = "Liberation Sans";
  TSize liberation = c.textExtent("Loudspeaker 123");
  EXPECT_EQ(arial.cx, liberation.cx);
  EXPECT_EQ(arial.cy, liberation.cy);
  EXPECT_GT(arial.cx, 60);
  EXPECT_LT(arial.cx, 200);
  c.font.name = "Times New Roman";
  TSize times = c.textExtent("Loudspeaker 123");
  c.font.name = "Liberation Serif";
  EXPECT_EQ(times.cx, c.textExtent("Loudspeaker 123").cx);
  EXPECT_NE(times.cx, arial.cx);

  c.font.name = "Arial";
  c.bkMode = TRANSPARENT;
  c.textOut(10, 10, "Hello");
  int dark = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      QRgb p = c.image().pixel(x, y);
      if (qGray(p) < 100) {
        ++dark;
        // top-left aligned: the text lies right of and below its point
        if (x < 10 || y < 10 || y > 10 + 25) ++outside;
      }
    }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(outside, 0);
}

TEST(ImageCanvas, TextAlignmentAndCurrentPosition) {
  TImageCanvas c(200, 60);
  c.font.height = 20;
  c.bkMode = TRANSPARENT;
  auto inkBounds = [&](int& x0, int& x1) {
    x0 = 1000, x1 = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
        if (qGray(c.image().pixel(x, y)) < 128) x0 = std::min(x0, x), x1 = std::max(x1, x);
  };
  c.textAlign = TA_RIGHT | TA_TOP;
  c.textOut(100, 10, "Mid");
  int x0, x1;
  inkBounds(x0, x1);
  EXPECT_LE(x1, 100);
  EXPECT_GT(x0, 60);

  // DrawText: measuring gives the advance width; centred text lies around the middle.
  TImageCanvas d(200, 60);
  d.font.height = 20;
  TRect m{10, 10, 10, 10};
  int h = d.drawText(m, "Centre", DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(m.width(), d.textWidth("Centre"));
  EXPECT_EQ(m.height(), h);
  EXPECT_GE(h, 20);
  EXPECT_EQ(paintedCount(d), 0);  // measuring draws nothing
  TRect box{0, 0, 200, 60};
  d.bkMode = TRANSPARENT;
  d.drawText(box, "Centre", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int lo = 1000, hi = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(d.image().pixel(x, y)) < 128) lo = std::min(lo, x), hi = std::max(hi, x);
  EXPECT_NEAR((lo + hi) / 2.0, 100, 4);

  // With TA_UPDATECP the text starts at the current position, which moves on.
  TImageCanvas u(200, 60);
  u.font.height = 20;
  u.textAlign = TA_LEFT | TA_TOP | TA_UPDATECP;
  u.moveTo(50, 10);
  int w = u.textWidth("Ab");
  u.textOut(0, 0, "Ab");
  EXPECT_EQ(u.penPos(), (TPoint{50 + w, 10}));
  bool leftOfStart = false;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 45; ++x) leftOfStart |= qGray(u.image().pixel(x, y)) < 128;
  EXPECT_FALSE(leftOfStart);
}

TEST(ImageCanvas, DegenerateAndHugeShapesAreSafe) {
  TImageCanvas c(20, 20);
  c.ellipse(5, 5, 5, 5);
  c.ellipse(5, 5, 6, 5);
  c.rectangle(3, 3, 3, 8);
  c.polygon({});
  c.polygon({{1, 1}});
  c.polyline({});
  c.fillRect({5, 5, 2, 2});
  c.moveTo(-2000000000, -2000000000);
  c.lineTo(2000000000, 2000000000);
  c.setMapMode(MM_ANISOTROPIC);
  c.setWindowExt(1, 1);
  c.setViewportExt(1000000, 1000000);
  c.rectangle(-100000, -100000, 100000, 100000);
  TRect r{0, 0, 0, 0};
  c.drawText(r, "", DT_CALCRECT);
  c.textOut(2000000000, 0, "far");
  c.polygon({{-100000, -100000}, {100000, 0}, {0, 100000}});
  c.ellipse(-100000, -100000, 100000, 100000);
  c.font.height = std::numeric_limits<int>::min();  // a damaged height draws, within limits
  c.textOut(0, 0, "x");
  c.setMapMode(MM_TEXT);
  c.textAlign = TA_UPDATECP;
  c.moveTo(std::numeric_limits<int>::max() - 1, 0);
  c.textOut(0, 0, "wide text");
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  c.stretchImage({0, 0, 0, 0}, img);
  SUCCEED();

  TImageCanvas e(20, 20);
  e.ellipse(2, 2, 12, 8);
  EXPECT_GT(paintedCount(e), 0);
  for (int y = 0; y < 20; ++y) {
    EXPECT_TRUE(isBackground(e, 12, y));  // right and bottom edges excluded
  }
  for (int x = 0; x < 20; ++x) EXPECT_TRUE(isBackground(e, x, 8));
}

TEST(CanvasTabbedText, TabsAdvanceToTheNextStopAndAlignmentAppliesToTheWhole) {
  TRecordingCanvas c;  // 7 units a character
  EXPECT_EQ(c.tabbedTextExtent("ab\tcd", 30).cx, 30 + 14);
  EXPECT_EQ(c.tabbedTextExtent("abcde\tx", 30).cx, 60 + 7);  // 35 is past the first stop
  EXPECT_EQ(c.tabbedTextExtent("ab\tcd", 0).cx, 28);         // no stops: tabs take no room

  // The shared form draws the pieces left-aligned from the text's start.
  c.textAlign = TA_RIGHT | TA_BOTTOM;
  c.TCanvas::tabbedTextOut(100, 50, "ab\tcd", 30);
  auto texts = c.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].pts[0], (TPoint{56, 50}));
  EXPECT_EQ(texts[1].pts[0], (TPoint{86, 50}));
  EXPECT_EQ(texts[1].flags, unsigned(TA_BOTTOM));
  EXPECT_EQ(c.textAlign, unsigned(TA_RIGHT | TA_BOTTOM));
}

TEST(ImageCanvas, RoundRectLeavesItsCornersAndFocusRectInvertsEveryOtherPixel) {
  TImageCanvas c(40, 30);
  c.pen = {clBlack, psSolid, 1};
  c.brush = {clRed, bsSolid};
  c.roundRect(5, 5, 35, 25, 10, 10);
  EXPECT_TRUE(isBackground(c, 5, 5));     // rounded away
  EXPECT_TRUE(isColor(c, 20, 5, clBlack));  // top edge
  EXPECT_TRUE(isColor(c, 20, 24, clBlack)); // bottom edge, the last row left out
  EXPECT_TRUE(isBackground(c, 20, 25));
  EXPECT_TRUE(isColor(c, 20, 15, clRed));

  TImageCanvas f(20, 10);
  f.drawFocusRect({2, 2, 12, 8});
  EXPECT_EQ(row(f, 2, 0, 13), "..#.#.#.#.#...");
  EXPECT_TRUE(isColor(f, 2, 2, clBlack));
  f.drawFocusRect({2, 2, 12, 8});  // drawn twice it is gone
  EXPECT_EQ(paintedCount(f), 0);
  f.drawFocusRect({-100000000, -5, 100000000, 5});  // far beyond the image: cut, no overflow
}
