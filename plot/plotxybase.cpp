/*
 * Draws and handles the shared parts of curve-set plots. drawContent draws each set by layer
 * inside a clipped plot area, then the call-out box and the legend. drawLegend and drawTextBox lay
 * out their boxes in fractions of the world and write the drawn extents back into legendBox and
 * textBox. mouseDown tests clicks against those same fractional boxes, so its row picking depends
 * on legendCount from the last legend draw. Curve sets are held by pointer and are never deleted
 * here.
 */
#include "plot/plotxybase.h"

#include <algorithm>
#include <cmath>

#include "plot/drawcurves.h"
#include "plot/plothooks.h"

namespace trevum {

namespace {
// Layers 0 to MAX_LAYER, both included, are drawn, so a set whose layer lies outside that range is
// never drawn.
constexpr int MAX_LAYER = 10;
constexpr int LEGEND_TAB = 30;
// From this many legend entries on, the legend font drops to 5/6 of its size.
constexpr int REDUCED_FONT_ENTRIES = 15;

// A box's corner kept in the world; one without a number (from a damaged file) goes to 0.
double clampCorner(double v, double high) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, high); }

// The test is half-open across and closed from top to bottom, in fractions of the world.
bool inside(const TRectD& r, double fx, double fy) {
  return r.left <= fx && fx < r.right && r.top <= fy && fy <= r.bottom;
}
}  // namespace

TPlotXYBase::TPlotXYBase(int worldWidth, int worldHeight) : TPlot1(worldWidth, worldHeight) {}

// originX sits at a tenth of the world width, for example 24 in a world 240 wide. The edges are
// truncated to whole units.
void TPlotXYBase::setPlotArea() {
  originX = 0.1 * worldWidth;
  plotLeft = int(originX);
  plotTop = int(originY);
  plotRight = int(originX + plotWidth);
  plotBottom = int(originY + plotHeight);
}

// Each non-null curve decrements k, and the curve that brings it to 0 is returned. Null sets and
// empty slots are skipped, and a k of 0 or less, or past the count, yields nullptr.
TCurve* TPlotXYBase::legendCurve(int k) const {
  for (const TCurves* set : curves) {
    if (!set) continue;
    for (TCurve* c : set->curves)
      if (c && --k == 0) return c;
  }
  return nullptr;
}

void TPlotXYBase::drawContent() {
  if (!canvas) return;
  TCanvas& c = *canvas;
  const TPoint vp = c.viewportOrg();
  // The clip is in device pixels: world edges are scaled and shifted by the viewport origin, inset
  // 8.5 world units on the left and 7.5 on the right, and the bottom is lowered 5 pixels after
  // scaling.
  const TRect clip{int((originX + 8.5) * scaleX) + vp.x, int((originY + 0.5) * scaleY) + vp.y,
                   int((originX + plotWidth - 7.5) * scaleX) + vp.x,
                   int((originY + plotHeight - 7.5) * scaleY) + vp.y + 5};
  // Only set 0 is checked; a polar plot draws without a clip and with the raw x values.
  const bool polar = curves[0] && curves[0]->polar;
  if (!polar) c.setClipRect(clip);
  const int x0 = int(originX), y0 = int(originY), w = int(plotWidth), h = int(plotHeight);
  // Layers run from low to high, so a higher layer paints over a lower one; within a layer the
  // sets go 0, 1, 2.
  for (int layer = 0; layer <= MAX_LAYER; ++layer)
    for (int i = 0; i < NUM_SETS; ++i) {
      const TCurves* set = curves[i];
      if (!set || set->layer != layer) continue;
      // The polar path passes logY to every set, while the frequency path passes it only to set 0,
      // the left-axis set.
      if (polar) drawCurves(*set, c, x0, y0, w, h, freq, logY);
      else drawCurves(*set, c, x0, y0, w, h, xPos.data(), i == 0 && logY);
    }
  c.setClipRect({});
  if (showTextBox) drawTextBox();
  if (showLegend) drawLegend();
}

void TPlotXYBase::drawLegend() {
  if (!canvas) return;
  TCanvas& c = *canvas;
  const int savedSize = fontSize();
  c.bkMode = TRANSPARENT;
  std::vector<const TCurve*> entries;
  for (const TCurves* set : curves)
    if (set)
      for (const TCurve* cv : set->curves)
        if (cv) entries.push_back(cv);
  const int n = int(entries.size());
  if (n >= REDUCED_FONT_ENTRIES) setFontSize(int(savedSize * 0.8333333333333334));
  // Row height is a fraction of the world height, taken from a sample string in the current font.
  const double rowH = c.textHeight("Test of text") / worldHeight;
  int widest = 0;
  for (const TCurve* cv : entries) widest = std::max(widest, c.tabbedTextExtent(cv->name, LEGEND_TAB).cx);
  // The widest tabbed name plus 20 units; another 0.09 for the marker and the line is added below.
  const double wFrac = (widest + 20) / worldWidth;
  legendCount = n;
  legendRow_ = rowH;

  // legendBox is rewritten on each draw so that mouseDown tests the box as drawn. A corner with no
  // number or out of range is pulled into [0, 0.99].
  TRectD& b = *legendBox;
  b.left = clampCorner(b.left, 0.99);
  b.top = clampCorner(b.top, 0.99);
  b.right = b.left + wFrac + 0.09;
  // The box holds one row per entry plus a spare row and a margin, so 3 entries at rowH 0.04 give
  // a height of 0.17.
  b.bottom = b.top + n * rowH + rowH + 0.01;

  if (n > 0) {
    c.pen = {clBlack, psSolid, 1};
    c.textAlign = TA_LEFT | TA_BOTTOM;
    c.roundRect(worldX(b.left), worldY(b.top), worldX(b.right), worldY(b.bottom), 10, 10);
    c.drawFocusRect({worldX(b.left + 0.009 - 0.2 * rowH), worldY(b.top + 0.01),
                     worldX(b.left + 0.011 + 0.2 * rowH) + 2, worldY(b.bottom - 0.01)});
    const int r = int(0.2 * rowH * worldWidth);
    const int mx = worldX(b.left + 0.01);
    for (int k = 1; k <= n; ++k) {
      const double y = b.top + k * rowH;
      const int Y = worldY(y);
      c.rectangle(mx - r, Y - r, mx + r + 1, Y + r + 1);
      c.pen = entries[k - 1]->pen;
      c.moveTo(worldX(b.left + 0.02), Y);
      c.lineTo(worldX(b.left + 0.07), Y);
      c.pen = {clBlack, psSolid, 1};
      c.tabbedTextOut(worldX(b.left + 0.08), worldY(y + 0.5 * rowH), entries[k - 1]->name, LEGEND_TAB);
    }
  }
  c.bkMode = OPAQUE;
  setFontSize(savedSize);
}

void TPlotXYBase::drawTextBox() {
  if (!canvas || !textBox) return;
  TCanvas& c = *canvas;
  TRectD& b = *textBox;
  b.left = clampCorner(b.left, 0.95);
  b.top = clampCorner(b.top, 0.95);
  b.right = b.left + 0.03;
  b.bottom = b.top + 0.05;
  c.pen = {clBlack, psSolid, 1};
  const TRect R{worldX(b.left), worldY(b.top), worldX(b.right), worldY(b.bottom)};
  TRect drawn = R;
  const std::string_view t = textView();
  if (!t.empty()) {
    TRect C{R.left, R.top, R.right + int(0.03 * worldWidth), R.bottom + int(0.05 * worldHeight)};
    c.textAlign = TA_LEFT | TA_TOP;
    // DT_CALCRECT only measures, widening C to fit the text; below it is kept at least 20 units
    // each way.
    c.drawText(C, t, DT_LEFT | DT_CALCRECT);
    C.right = std::max(C.right, C.left + 20);
    C.bottom = std::max(C.bottom, C.top + 20);
    // A box that would run past the plot's right or bottom edge moves in,
    // its corner with it, so all of the text shows (never past the left or top).
    const int dx = std::clamp(C.right + 4 - int(worldWidth), 0, std::max(0, C.left - 3));
    const int dy = std::clamp(C.bottom + 3 - int(worldHeight), 0, std::max(0, C.top - 3));
    if (dx > 0 || dy > 0) {
      C = {C.left - dx, C.top - dy, C.right - dx, C.bottom - dy};
      b.left = double(R.left - dx) / worldWidth;
      b.top = double(R.top - dy) / worldHeight;
    }
    // The frame adds 3 units on the left, top and bottom and 4 on the right.
    drawn = {C.left - 3, C.top - 3, C.right + 4, C.bottom + 3};
    c.roundRect(drawn.left, drawn.top, drawn.right, drawn.bottom, 10, 10);
    c.bkMode = TRANSPARENT;
    c.drawText(C, t, DT_LEFT);
    c.bkMode = OPAQUE;
    c.textAlign = TA_LEFT | TA_BOTTOM;
  } else {
    // A placeholder that can still be clicked.
    c.pen.color = clSilver;
    c.roundRect(R.left, R.top, R.right, R.bottom, 10, 10);
    c.pen.color = clBlack;
  }
  // The stored box takes the drawn frame's size, so later clicks hit exactly what is shown.
  b.right = b.left + drawn.width() / worldWidth;
  b.bottom = b.top + drawn.height() / worldHeight;
}

void TPlotXYBase::mouseDown(QObject* owner, HWND notifyWindow, int button, int shift, int x, int y,
                            TCanvas* image, QObject* control) {
  // A device with no size would make the fractions below divide by zero.
  if (deviceWidth <= 0 || deviceHeight <= 0) return;
  const double fx = double(x) / deviceWidth, fy = double(y) / deviceHeight;
  TPlotDialogRequest request;
  request.owner = owner;
  request.notifyWindow = notifyWindow;
  request.control = control;
  request.at = {x, y};
  const bool onText = textBox && inside(*textBox, fx, fy);
  if (button == mbLeft) {
    TRectD& b = *legendBox;
    if (inside(b, fx, fy)) {
      draggingLegend = true;
      // The row height is rebuilt from the box: its height divided by legendCount + 1, matching
      // how drawLegend laid it out.
      const double row = (b.bottom - b.top) / (legendCount + 1);
      // u and v are the offsets from the marker column and from the box top, measured in rows.
      const double u = (fx - b.left - 0.01) / row, v = (fy - b.top) / row;
      const int k = int(v + 0.5);
      // A marker counts as hit within 0.3 rows of its centre both ways. With 3 entries in a box
      // 0.17 high, a row is 0.0425, and fy = top + 0.085 gives v = 2 and k = 2.
      const bool onMarker = std::fabs(u) < 0.3 && std::fabs(v - k) < 0.3;
      // k is checked against the legend count, so row 0 and the spare row pick nothing.
      TCurve* hit = onMarker && k >= 1 && k <= legendCount ? legendCurve(k) : nullptr;
      if (hit) {
        request.pen = &hit->pen;
        openPenDialog(request);
        // Opening the pen dialog ends the drag that this click began.
        draggingLegend = false;
      } else {
        // These offsets keep the corner at the same distance from the pointer while dragging.
        legendDragX = b.left - fx;
        legendDragY = b.top - fy;
      }
    } else if (onText) {
      textDragX = textBox->left - fx;
      textDragY = textBox->top - fy;
      draggingText = true;
    } else if (x >= 0 && x <= deviceWidth && y >= 0 && y <= deviceHeight) {
      b.left = fx;
      b.top = fy;
      legendDragX = legendDragY = 0;
      if (image) drawToImage(*image);
    }
  } else if (button == mbRight) {
    if (onText && text) {
      request.text = text;
      request.textSize = TEXT_SIZE;
      openCallOutEditor(request);
    } else if (refActive) {
      refActive = false;
      refLevel = 0;
    } else {
      // The level is the cursor's place within the plot height. cursorY 0.5, worldHeight 200,
      // originY 20 and plotHeight 168 give (100 − 20) / 160 = 0.5.
      refLevel = (cursorY * worldHeight - originY) / (plotHeight - 8);
      refActive = true;
    }
  }
}

}  // namespace trevum
