/*
 * Implements the world-to-device mapping and tab-expanded text shared by all canvases, plus two
 * canvases. The recording canvas stores each drawing call with the pen, brush, font and background
 * mode in effect. The image canvas draws into a QImage. Coordinates pass through window and
 * viewport origins in every mode, and are scaled by the extents only in anisotropic mode. The
 * image canvas draws one-pixel pens pixel by pixel, carrying a dash phase from segment to segment.
 * It hands wide pens, fills, text and images to a QPainter set up from the canvas state by
 * Painter. Segments with far-off endpoints are clipped before either path.
 */
#include "platform/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <climits>
#include <cmath>

namespace trevum {

// ---- mapping -------------------------------------------------------------

double TCanvas::scaleX() const {
  // A zero window extent gives scale 1 and so avoids a division by zero. A viewport of 500 over a
  // window of 1000 gives 0.5.
  if (mapMode_ != MM_ANISOTROPIC || winExt_.cx == 0) return 1.0;
  return double(vpExt_.cx) / double(winExt_.cx);
}
double TCanvas::scaleY() const {
  if (mapMode_ != MM_ANISOTROPIC || winExt_.cy == 0) return 1.0;
  return double(vpExt_.cy) / double(winExt_.cy);
}

// The origins apply in every mode (MM_TEXT scrolls with them too); only the
// anisotropic mode scales.
void TCanvas::toDeviceExact(double x, double y, double& dx, double& dy) const {
  // With winOrg.x 100, scale 0.5 and vpOrg.x 10, world x 300 maps to (300−100)·0.5+10 = 110.
  dx = (x - winOrg_.x) * scaleX() + vpOrg_.x;
  dy = (y - winOrg_.y) * scaleY() + vpOrg_.y;
}

TPoint TCanvas::toDevice(double x, double y) const {
  double dx, dy;
  toDeviceExact(x, y, dx, dy);
  // Clamped to ±1e7 before rounding, so huge values still fit an int.
  auto clampI = [](double v) { return int(std::lround(std::clamp(v, -1e7, 1e7))); };
  return {clampI(dx), clampI(dy)};
}

// ---- tabbed text ------------------------------------------------------------

namespace {
// Calls f(piece, offset) for each piece of text between tabs; a tab moves to the
// next multiple of tabStop. Returns the width and the tallest piece's height.
template <class F>
TSize forEachTabPiece(TCanvas& c, std::string_view text, int tabStop, F f) {
  // x is kept in 64 bits, so many wide pieces cannot overflow before the final clamp.
  long long x = 0;
  int h = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = text.find('\t', start);
    // The last piece runs to the end: "a\tb" gives "a", then "b", and a trailing tab gives an
    // empty last piece.
    std::string_view piece = text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    TSize s = c.textExtent(piece);
    f(piece, int(std::clamp<long long>(x, INT_MIN, INT_MAX)));
    h = std::max(h, s.cy);
    x += s.cx;
    if (tab == std::string_view::npos) break;
    // With tabStop 40, x 50 moves to 80 and x 80 moves to 120, so a tab always advances. A tabStop
    // of 0 or less makes a tab add nothing.
    if (tabStop > 0) x = (x / tabStop + 1) * tabStop;
    start = tab + 1;
  }
  return {int(std::clamp<long long>(x, INT_MIN, INT_MAX)), h};
}
}  // namespace

TSize TCanvas::tabbedTextExtent(std::string_view text, int tabStop) {
  return forEachTabPiece(*this, text, tabStop, [](std::string_view, int) {});
}

void TCanvas::tabbedTextOut(int x, int y, std::string_view text, int tabStop) {
  const unsigned saved = textAlign;
  // Keeps only the horizontal alignment bits, which are then compared with TA_CENTER and TA_RIGHT.
  const unsigned h = saved & 6;
  const int w = tabbedTextExtent(text, tabStop).cx;
  // The whole line is shifted once: text of width 100 centred at x 200 starts at 150.
  const long long x0 = h == TA_CENTER ? (long long)x - w / 2 : h == TA_RIGHT ? (long long)x - w : x;
  textAlign = saved & TA_BASELINE;  // pieces left-aligned from the text's start
  forEachTabPiece(*this, text, tabStop, [&](std::string_view piece, int offset) {
    // Empty pieces are not drawn, but their offsets still advance.
    if (!piece.empty()) textOut(int(std::clamp<long long>(x0 + offset, INT_MIN, INT_MAX)), y, piece);
  });
  textAlign = saved;
}

// ---- recording canvas ----------------------------------------------------

TRecordingCanvas::Call TRecordingCanvas::make(Op op) const {
  // Each record copies the pen, brush, font and background mode in effect at the time, so later
  // state changes do not alter earlier records.
  Call c;
  c.op = op;
  c.pen = pen;
  c.brush = brush;
  c.font = font;
  c.bkMode = bkMode;
  return c;
}

void TRecordingCanvas::moveTo(int x, int y) {
  TCanvas::moveTo(x, y);
  Call c = make(MoveTo);
  c.pts = {{x, y}};
  calls.push_back(c);
}
void TRecordingCanvas::lineTo(int x, int y) {
  // Records the segment from the previous position, then moves the position itself.
  Call c = make(LineTo);
  c.pts = {pos_, {x, y}};
  calls.push_back(c);
  pos_ = {x, y};
}
// Like the image canvas, polyline neither uses nor moves the position.
void TRecordingCanvas::polyline(const std::vector<TPoint>& pts) {
  Call c = make(Polyline);
  c.pts = pts;
  calls.push_back(c);
}
void TRecordingCanvas::polygon(const std::vector<TPoint>& pts) {
  Call c = make(Polygon);
  c.pts = pts;
  calls.push_back(c);
}
void TRecordingCanvas::rectangle(int l, int t, int r, int b) {
  Call c = make(Rectangle);
  c.pts = {{l, t}, {r, b}};
  calls.push_back(c);
}
void TRecordingCanvas::fillRect(const TRect& r) {
  Call c = make(FillRect);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  calls.push_back(c);
}
void TRecordingCanvas::ellipse(int l, int t, int r, int b) {
  Call c = make(Ellipse);
  c.pts = {{l, t}, {r, b}};
  calls.push_back(c);
}
void TRecordingCanvas::setPixel(int x, int y, TColor col) {
  Call c = make(SetPixel);
  c.pts = {{x, y}};
  c.color = col;
  calls.push_back(c);
}
void TRecordingCanvas::textOut(int x, int y, std::string_view text) {
  Call c = make(TextOut);
  c.pts = {{x, y}};
  c.text = std::string(text);
  c.flags = textAlign;
  calls.push_back(c);
}
// With DT_CALCRECT it only measures and records nothing. The right edge grows to fit but never
// shrinks, and the bottom is set to top plus the height.
int TRecordingCanvas::drawText(TRect& r, std::string_view text, unsigned format) {
  TSize s = textExtent(text);
  if (format & DT_CALCRECT) {
    r.right = std::max(r.right, r.left + s.cx);
    r.bottom = r.top + s.cy;
    return s.cy;
  }
  Call c = make(DrawText);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  c.text = std::string(text);
  c.flags = format;
  calls.push_back(c);
  return s.cy;
}
TSize TRecordingCanvas::textExtent(std::string_view text) {
  // A fixed-width measure: charWidth per character and |font.height| per line, with \r ignored.
  // "ab\ncde" gives 3·charWidth by two lines.
  int lines = 1, longest = 0, cur = 0;
  for (char ch : text) {
    if (ch == '\n') {
      ++lines;
      longest = std::max(longest, cur);
      cur = 0;
    } else if (ch != '\r') {
      ++cur;
    }
  }
  longest = std::max(longest, cur);
  auto limit = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  return {limit((long long)longest * charWidth), limit(lines * std::llabs((long long)font.height))};
}
void TRecordingCanvas::drawImage(int x, int y, const QImage&) {
  Call c = make(DrawImage);
  c.pts = {{x, y}};
  calls.push_back(c);
}
void TRecordingCanvas::stretchImage(const TRect& r, const QImage&) {
  Call c = make(StretchImage);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  calls.push_back(c);
}
void TRecordingCanvas::roundRect(int l, int t, int r, int b, int cw, int ch) {
  Call c = make(RoundRect);
  c.pts = {{l, t}, {r, b}, {cw, ch}};
  calls.push_back(c);
}
void TRecordingCanvas::drawFocusRect(const TRect& r) {
  Call c = make(FocusRect);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  calls.push_back(c);
}
void TRecordingCanvas::tabbedTextOut(int x, int y, std::string_view text, int tabStop) {
  Call c = make(TabbedTextOut);
  // tabStop is kept as the second point, so a reader can recover it.
  c.pts = {{x, y}, {tabStop, 0}};
  c.text = std::string(text);
  c.flags = textAlign;
  calls.push_back(c);
}
// Returns copies of the matching calls in recording order.
std::vector<TRecordingCanvas::Call> TRecordingCanvas::callsOf(Op op) const {
  std::vector<Call> r;
  for (const auto& c : calls)
    if (c.op == op) r.push_back(c);
  return r;
}

// ---- QImage canvas --------------------------------------------------------

namespace {

QColor toQ(TColor c) { return QColor(colorR(c), colorG(c), colorB(c)); }

// Maps a few font names to substitute families; any other name passes through unchanged.
QString familyFor(const std::string& name) {
  if (name == "Arial" || name == "Helvetica" || name == "MS Sans Serif") return QStringLiteral("Liberation Sans");
  if (name == "Times New Roman") return QStringLiteral("Liberation Serif");
  if (name == "Courier New") return QStringLiteral("Liberation Mono");
  return QString::fromStdString(name);
}

}  // namespace

// Pimpl state for the image canvas: the QImage plus the lineTo chaining state.
struct TImageCanvas::Impl {
  QImage image;
  // Where the last lineTo ended and its pen's style position there, so a
  // chain of lineTo calls keeps one dash pattern instead of restarting it
  // on every short segment.
  bool chained = false;
  TPoint chainEnd;
  TPen chainPen;
  double chainPhase = 0;
};

TImageCanvas::TImageCanvas(int width, int height, TColor background) : d_(new Impl) {
  // Sizes below 1 become 1, so the image is always valid; it starts filled with the background
  // colour.
  d_->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  d_->image.fill(toQ(background));
}

TImageCanvas::~TImageCanvas() { delete d_; }

QImage& TImageCanvas::image() { return d_->image; }
TSize TImageCanvas::deviceSize() const { return {d_->image.width(), d_->image.height()}; }

void TImageCanvas::setClipRect(const TRect& r) { TCanvas::setClipRect(r); }

namespace {

// Sets up a painter with the canvas state: device coordinates, clip, pen and brush.
struct Painter {
  QPainter p;
  // The clip applies only when it is a non-empty rectangle; an empty clip means no clipping.
  Painter(QImage& img, const TCanvas& c, bool withPen, bool withBrush) : p(&img) {
    const TRect& cl = c.clipRect();
    if (cl.right > cl.left && cl.bottom > cl.top) p.setClipRect(QRect(cl.left, cl.top, cl.width(), cl.height()));
    if (withPen && c.pen.style != psClear) {
      // World widths of 1 or less are cosmetic one-pixel pens.
      double w = c.pen.width * std::fabs(c.scaleX());
      QPen qp(toQ(c.pen.color));
      // A width of 0 makes Qt draw a one-pixel line whatever the transform. Wider pens use world
      // width times |scaleX|, at least 1: width 3 at scale 0.5 gives 1.5.
      qp.setWidthF(c.pen.width <= 1 ? 0.0 : std::max(1.0, w));
      qp.setCosmetic(c.pen.width <= 1);
      switch (c.pen.style) {
        case psDash: qp.setStyle(Qt::DashLine); break;
        case psDot: qp.setStyle(Qt::DotLine); break;
        case psDashDot: qp.setStyle(Qt::DashDotLine); break;
        case psDashDotDot: qp.setStyle(Qt::DashDotDotLine); break;
        default: qp.setStyle(Qt::SolidLine); break;
      }
      if (c.pen.width <= 1) {
        qp.setCapStyle(Qt::FlatCap);  // the cosmetic line leaves out its last pixel
      } else {
        qp.setCapStyle(Qt::RoundCap);  // wide pens end and join round, as geometric pens do
        qp.setJoinStyle(Qt::RoundJoin);
      }
      p.setPen(qp);
    } else {
      p.setPen(Qt::NoPen);
    }
    // A solid brush fills with its colour; bsClear fills nothing.
    if (withBrush && c.brush.style != bsClear) p.setBrush(toQ(c.brush.color));
    else p.setBrush(Qt::NoBrush);
  }
};

QFont qfont(const TCanvas& c) {
  QFont f(familyFor(c.font.name));
  // Limited, so a height read from a damaged file cannot ask for giant glyphs.
  double h = std::fabs(double(c.font.height)) * std::fabs(c.scaleY());
  int px = int(std::lround(std::clamp(h, 1.0, 4000.0)));
  f.setPixelSize(px);
  // Weights of 700 and above are bold, and all others are normal.
  f.setWeight(c.font.weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(c.font.italic);
  f.setUnderline(c.font.underline);
  return f;
}

}  // namespace

namespace {

struct Segment {
  double x0, y0, x1, y1;
};

// Cuts a device segment to a box (Liang-Barsky). False when nothing is inside.
bool clipSegment(Segment& s, double left, double top, double right, double bottom) {
  // t0 and t1 are the parts of the segment kept, from 0 at its start to 1 at its end. Each box
  // edge narrows them.
  double t0 = 0, t1 = 1;
  double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x0 - left, right - s.x0, s.y0 - top, bottom - s.y0};
  for (int i = 0; i < 4; ++i) {
    // p = 0 means parallel to this edge; the segment is wholly outside when q < 0.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  // A segment from (−2e6, 0) to (100, 0) against a left edge of −16 gets t0 ≈ 0.99994, so it now
  // starts near (−16, 0) and its end is unchanged.
  s = {s.x0 + t0 * dx, s.y0 + t0 * dy, s.x0 + t1 * dx, s.y0 + t1 * dy};
  return true;
}

// Device coordinates beyond this are cut to the image before drawing, so far
// away points neither overflow nor bend the visible part of a line.
constexpr double kFar = 1e6;

// Written negated so that NaN coordinates also count as far.
bool isFar(double x, double y) { return !(std::fabs(x) <= kFar && std::fabs(y) <= kFar); }

QPoint rounded(double x, double y) { return QPoint(int(std::lround(x)), int(std::lround(y))); }

}  // namespace

namespace {

// On/off runs of the cosmetic pen styles, in pixels.
std::vector<int> dashPattern(int style) {
  switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// Rounded a*i/n (halves up) for n > 0, exact in 64 bits for device sizes.
long long stepRound(long long i, long long d, long long n) {
  // Computes floor((2·i·d + n)/(2n)), which is i·d/n rounded with halves up. i=1, d=3, n=2 gives
  // 8/4 = 2 (1.5 up). i=1, d=−3, n=2 gives −4/4 = −1 (−1.5 up).
  long long num = 2 * i * d + n, den = 2 * n;
  long long q = num / den;
  // C++ division truncates toward zero, so a nonzero remainder with opposite signs is adjusted
  // down to the floor.
  if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
  return q;
}

// A one-pixel line drawn pixel by pixel as the Windows cosmetic pen draws it:
// from the first point up to, not including, the last; styled gaps take the
// background colour when the background mode is opaque. `phase` carries the
// style pattern from one segment of a polyline to the next.
class CosmeticLine {
 public:
  CosmeticLine(QImage& img, const TCanvas& c, long long phase) : img_(img) {
    box_ = QRect(0, 0, img.width(), img.height());
    const TRect& cl = c.clipRect();
    // The drawing box is the image cut to the clip rectangle.
    if (cl.right > cl.left && cl.bottom > cl.top) box_ &= QRect(cl.left, cl.top, cl.width(), cl.height());
    on_ = toQ(c.pen.color).rgb();
    off_ = toQ(c.bkColor).rgb();
    paintGaps_ = c.bkMode == OPAQUE;
    pattern_ = dashPattern(c.pen.style);
    for (int r : pattern_) period_ += r;
    // Brings any phase into 0..period−1, including negative ones: −3 with a period of 24 gives 21.
    phase_ = period_ > 0 ? ((phase % period_) + period_) % period_ : 0;
  }
  long long phase() const { return phase_; }

  void segment(QPoint a, QPoint b) {
    long long dx = b.x() - a.x(), dy = b.y() - a.y();
    // n steps along the major axis; step n itself, the end point, is never drawn.
    long long n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0 || box_.isEmpty()) return;
    // Only the steps whose major coordinate lies in the box are visited.
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    long long m0 = xMajor ? a.x() : a.y();
    long long dir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    long long lo = xMajor ? box_.left() : box_.top(), hi = xMajor ? box_.right() : box_.bottom();
    // A segment going right from x −50 into a box 0..99 starts at step 50 and ends at step 149, or
    // at n−1 if that is smaller.
    long long i0 = dir > 0 ? lo - m0 : m0 - hi, i1 = dir > 0 ? hi - m0 : m0 - lo;
    i0 = std::max(i0, 0LL);
    i1 = std::min(i1, n - 1);
    uchar* bits = img_.bits();
    const qsizetype bpl = img_.bytesPerLine();
    for (long long i = i0; i <= i1; ++i) {
      long long x = a.x() + stepRound(i, dx, n), y = a.y() + stepRound(i, dy, n);
      // The minor coordinate can still fall outside the box.
      if (x < box_.left() || x > box_.right() || y < box_.top() || y > box_.bottom()) continue;
      bool on = true;
      if (period_ > 0) {
        // The pattern position picks an on or off run. With psDash {18, 6}, position 20 falls in
        // the second run, so the pixel is off.
        long long k = (phase_ + i) % period_;
        int run = 0;
        for (std::size_t r = 0; r < pattern_.size(); ++r) {
          run += pattern_[r];
          if (k < run) {
            on = r % 2 == 0;
            break;
          }
        }
      }
      if (!on && !paintGaps_) continue;
      // Writes straight into the 32-bit pixel rows of the image, which was created as
      // Format_RGB32.
      reinterpret_cast<QRgb*>(bits + y * bpl)[x] = on ? on_ : off_;
    }
    // Advances by all n steps, including the ones clipped away, so the pattern continues correctly
    // into the next segment.
    phase_ = period_ > 0 ? (phase_ + n) % period_ : 0;
  }

 private:
  QImage& img_;
  QRect box_;
  QRgb on_, off_;
  bool paintGaps_;
  std::vector<int> pattern_;
  long long period_ = 0;
  long long phase_ = 0;
};

}  // namespace

// Draws the device polyline pts (unrounded) with the canvas pen, leaving out
// its last point, its style pattern starting `phase` pixels in; `phase`
// becomes the pattern's position at the end. Segments reaching far outside
// are first cut to the image.
void TImageCanvas::strokeDevice(const std::vector<std::pair<double, double>>& pts, double& phase) {
  if (pts.size() < 2 || pen.style == psClear) return;
  QImage& img = d_->image;
  const bool cosmetic = pen.width <= 1;
  // The margin is 16 plus the pen width in pixels, so the ends of cut segments and wide pens stay
  // outside the visible image.
  const double margin = 16 + std::fabs(pen.width * scaleX());
  const double left = -margin, top = -margin, right = img.width() + margin, bottom = img.height() + margin;
  // Cut and rounded segments.
  std::vector<std::pair<QPoint, QPoint>> segs;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    Segment sg{pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second};
    // A segment with a NaN end is dropped; its neighbours are still drawn, which splits the run.
    if (std::isnan(sg.x0) || std::isnan(sg.y0) || std::isnan(sg.x1) || std::isnan(sg.y1)) continue;
    // Only segments with a far endpoint are cut. Nearby ones are left for the pixel loop or
    // QPainter to clip.
    if (isFar(sg.x0, sg.y0) || isFar(sg.x1, sg.y1)) {
      if (!clipSegment(sg, left, top, right, bottom)) continue;
    }
    segs.emplace_back(rounded(sg.x0, sg.y0), rounded(sg.x1, sg.y1));
  }
  if (segs.empty()) return;
  // One-pixel pens take the pixel path, and the carried phase is returned through `phase`.
  if (cosmetic) {
    CosmeticLine line(img, *this, std::llround(phase));
    for (auto& sg : segs) line.segment(sg.first, sg.second);
    phase = double(line.phase());
    return;
  }
  // Wide pens: connected runs in one stroke, so the joints are round.
  Painter pp(img, *this, true, false);
  QPen wide = pp.p.pen();
  const double width = std::max(1.0, wide.widthF());
  if (wide.style() != Qt::SolidLine) {
    wide.setDashOffset(phase / width);  // the offset counts in pen widths
    pp.p.setPen(wide);
  }
  // The phase advances by the total length before drawing, ready for the next call.
  for (auto& sg : segs) phase += std::hypot(double(sg.second.x() - sg.first.x()), double(sg.second.y() - sg.first.y()));
  QPolygon run;
  for (auto& sg : segs) {
    // A new run starts wherever a segment does not begin at the previous end, for example after a
    // dropped segment, so no false joint is drawn across the gap.
    if (!run.isEmpty() && run.last() != sg.first) {
      if (run.size() >= 2) pp.p.drawPolyline(run);
      run.clear();
    }
    if (run.isEmpty()) run << sg.first;
    run << sg.second;
  }
  if (run.size() >= 2) pp.p.drawPolyline(run);
}

void TImageCanvas::lineTo(int x, int y) {
  std::vector<std::pair<double, double>> pts(2);
  toDeviceExact(pos_.x, pos_.y, pts[0].first, pts[0].second);
  toDeviceExact(x, y, pts[1].first, pts[1].second);
  Impl& d = *d_;
  // The pattern carries on only when this lineTo starts where the last one ended, with the same
  // pen. A moveTo, any other position or a pen change restarts it at 0.
  if (!d.chained || d.chainEnd != pos_ || d.chainPen != pen) d.chainPhase = 0;
  pos_ = {x, y};
  strokeDevice(pts, d.chainPhase);
  d.chained = true;
  d.chainEnd = pos_;
  d.chainPen = pen;
}

void TImageCanvas::moveTo(int x, int y) {
  TCanvas::moveTo(x, y);
  // moveTo breaks the chain, so the next lineTo starts its pattern afresh.
  d_->chained = false;
}

void TImageCanvas::polyline(const std::vector<TPoint>& pts) {
  // Windows' Polyline neither uses nor moves the current position.
  std::vector<std::pair<double, double>> dev(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) toDeviceExact(pts[i].x, pts[i].y, dev[i].first, dev[i].second);
  // Each polyline starts its pattern at 0.
  double phase = 0;
  strokeDevice(dev, phase);
}

void TImageCanvas::polygon(const std::vector<TPoint>& pts) {
  if (pts.size() < 2) return;
  Painter pp(d_->image, *this, true, true);
  QPolygon poly;
  for (auto& p : pts) {
    TPoint d = toDevice(p.x, p.y);
    poly << QPoint(d.x, d.y);
  }
  pp.p.drawPolygon(poly);
}

void TImageCanvas::rectangle(int l, int t, int r, int b) {
  TPoint a = toDevice(l, t), z = toDevice(r, b);
  int x0 = std::min(a.x, z.x), x1 = std::max(a.x, z.x), y0 = std::min(a.y, z.y), y1 = std::max(a.y, z.y);
  // A rectangle under one pixel in either direction draws nothing.
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  // Right and bottom edges exclusive: the outline covers x0..x1-1, y0..y1-1.
  if (brush.style != bsClear) {
    Painter pp(d_->image, *this, false, true);
    pp.p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), toQ(brush.color));
  }
  if (pen.style == psClear) return;
  if (pen.width <= 1) {
    // Closed outline on x0..x1-1, y0..y1-1, one style pattern all round.
    CosmeticLine line(d_->image, *this, 0);
    QPoint c[4] = {{x0, y0}, {x1 - 1, y0}, {x1 - 1, y1 - 1}, {x0, y1 - 1}};
    // A one-pixel-wide or one-pixel-high box is one segment from the first corner to one past the
    // far corner. Since the segment leaves out its end, it covers exactly y0..y1−1 or x0..x1−1.
    if (x1 - x0 == 1 || y1 - y0 == 1) {
      line.segment(c[0], c[2] + (x1 - x0 == 1 ? QPoint(0, 1) : QPoint(1, 0)));
      return;
    }
    for (int i = 0; i < 4; ++i) line.segment(c[i], c[(i + 1) % 4]);
  } else {
    Painter pp(d_->image, *this, true, false);
    // The half-pixel offset centres the pen on pixel columns x0 and x1−1 and rows y0 and y1−1.
    pp.p.drawRect(QRectF(x0 + 0.5, y0 + 0.5, x1 - x0 - 1, y1 - y0 - 1));
  }
}

void TImageCanvas::roundRect(int l, int t, int r, int b, int cw, int ch) {
  TPoint a = toDevice(l, t), z = toDevice(r, b);
  int x0 = std::min(a.x, z.x), x1 = std::max(a.x, z.x), y0 = std::min(a.y, z.y), y1 = std::max(a.y, z.y);
  if (x1 - x0 < 2 || y1 - y0 < 2) return;
  Painter pp(d_->image, *this, true, true);
  pp.p.setRenderHint(QPainter::Antialiasing, false);
  // The corner radii are half of cw and ch in device pixels, but never more than half the box.
  const double rx = std::min(0.5 * (x1 - x0), std::fabs(cw * scaleX()) / 2);
  const double ry = std::min(0.5 * (y1 - y0), std::fabs(ch * scaleY()) / 2);
  pp.p.drawRoundedRect(QRectF(x0 + 0.5, y0 + 0.5, x1 - x0 - 1, y1 - y0 - 1), rx, ry);
}

void TImageCanvas::drawFocusRect(const TRect& r) {
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  // The far edges become inclusive, so the outline lies on x0..x1 and y0..y1.
  int x0 = std::min(a.x, z.x), x1 = std::max(a.x, z.x) - 1, y0 = std::min(a.y, z.y), y1 = std::max(a.y, z.y) - 1;
  if (x1 < x0 || y1 < y0) return;
  QImage& img = d_->image;
  QRect box(0, 0, img.width(), img.height());
  if (clip_.right > clip_.left && clip_.bottom > clip_.top)
    box &= QRect(clip_.left, clip_.top, clip_.width(), clip_.height());
  // Walks the outline once, inverting every other pixel; the far edges are cut to
  // the image, so a huge rectangle costs no more than the image's own outline.
  long long k = 0;
  auto dot = [&](int x, int y) {
    // Every other pixel along the outline has its RGB bits inverted, so drawing the same rectangle
    // twice restores the image.
    if ((k++ & 1) == 0 && box.contains(x, y)) img.setPixel(x, y, img.pixel(x, y) ^ 0x00ffffff);
  };
  auto run = [&](int from, int to, auto&& at) {
    // Each edge is cut to −2..max(width, height)+2. The skipped pixels are still added to k, so
    // the alternation matches a full walk of the edge.
    int lo = std::max(from, -2), hi = std::min(to, std::max(img.width(), img.height()) + 2);
    k += std::max(0, lo - from);
    for (int i = lo; i <= hi; ++i) at(i);
    k += std::max(0, to - hi);
  };
  run(x0, x1, [&](int x) { dot(x, y0); });
  run(y0 + 1, y1, [&](int y) { dot(x1, y); });
  // The bottom edge is walked right to left and the left edge bottom to top, so the dots continue
  // in one direction around the outline.
  if (y1 > y0) run(x0, x1 - 1, [&](int i) { dot(x1 - 1 - (i - x0), y1); });
  if (x1 > x0) run(y0 + 1, y1 - 1, [&](int i) { dot(x0, y1 - 1 - (i - y0 - 1)); });
}

void TImageCanvas::fillRect(const TRect& r) {
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  int x0 = std::min(a.x, z.x), x1 = std::max(a.x, z.x), y0 = std::min(a.y, z.y), y1 = std::max(a.y, z.y);
  if (x1 <= x0 || y1 <= y0) return;
  Painter pp(d_->image, *this, false, false);
  pp.p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), toQ(brush.color));
}

void TImageCanvas::ellipse(int l, int t, int r, int b) {
  TPoint a = toDevice(l, t), z = toDevice(r, b);
  if (std::abs(z.x - a.x) < 1 || std::abs(z.y - a.y) < 1) return;
  Painter pp(d_->image, *this, true, true);
  pp.p.setRenderHint(QPainter::Antialiasing, false);
  pp.p.drawEllipse(QRectF(std::min(a.x, z.x) + 0.5, std::min(a.y, z.y) + 0.5, std::abs(z.x - a.x) - 1,
                          std::abs(z.y - a.y) - 1));
}

void TImageCanvas::setPixel(int x, int y, TColor c) {
  TPoint d = toDevice(x, y);
  const TRect& cl = clip_;
  // The clip applies only when its right edge exceeds its left edge; it is half-open on the right
  // and bottom.
  if (cl.right > cl.left && (d.x < cl.left || d.x >= cl.right || d.y < cl.top || d.y >= cl.bottom)) return;
  if (d.x >= 0 && d.y >= 0 && d.x < d_->image.width() && d.y < d_->image.height())
    d_->image.setPixel(d.x, d.y, toQ(c).rgb());
}

TSize TImageCanvas::textExtent(std::string_view text) {
  QFontMetrics fm(qfont(*this));
  QString s = QString::fromUtf8(text.data(), int(text.size())).remove(QChar('\r'));
  // Advance widths, as textOut moves by them; the longest line of several.
  int w = 0;
  // The width is the widest line's advance, since textOut moves by advances.
  for (const QString& l : s.split(QChar('\n'))) w = std::max(w, fm.horizontalAdvance(l));
  QRect br = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, s);
  double sx = std::fabs(scaleX()), sy = std::fabs(scaleY());
  // Device pixels are turned back into world units by dividing by the scale: 200 pixels at scale
  // 0.5 give 400.
  return {int(std::lround(w / (sx > 0 ? sx : 1))), int(std::lround(std::max(br.height(), fm.height()) / (sy > 0 ? sy : 1)))};
}

void TImageCanvas::textOut(int x, int y, std::string_view text) {
  QFont f = qfont(*this);
  QFontMetrics fm(f);
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  bool updateCp = textAlign & TA_UPDATECP;
  // TA_UPDATECP ignores x and y and writes from the current position.
  if (updateCp) x = pos_.x, y = pos_.y;  // the current position is the reference point
  TPoint d = toDevice(x, y);
  int w = fm.horizontalAdvance(s);
  int dx = 0, dy = 0;
  unsigned h = textAlign & 6;
  if (h == TA_CENTER) dx = -w / 2;
  else if (h == TA_RIGHT) dx = -w;
  // Qt draws from the baseline. TA_BOTTOM lifts the text by its descent, and top alignment lowers
  // it by its ascent.
  unsigned v = textAlign & 24;
  if (v == TA_BASELINE) dy = 0;
  else if (v == TA_BOTTOM) dy = -fm.descent();
  else dy = fm.ascent();
  Painter pp(d_->image, *this, false, false);
  pp.p.setFont(f);
  // escapement is in tenths of a degree counter-clockwise, while Qt rotates clockwise for positive
  // angles: 900 becomes −90.
  if (font.escapement != 0) {
    pp.p.translate(d.x, d.y);
    pp.p.rotate(-font.escapement / 10.0);
    d = {0, 0};
  }
  if (bkMode == OPAQUE) {
    // The opaque background spans the advance width and the full font height from the top of the
    // text.
    int top = d.y + dy - fm.ascent();
    pp.p.fillRect(QRect(d.x + dx, top, w, fm.height()), toQ(bkColor));
  }
  pp.p.setPen(toQ(font.color));
  pp.p.drawText(QPoint(d.x + dx, d.y + dy), s);
  if (updateCp) {
    // Moves past the text: right for left-aligned text, left for right-aligned.
    double sx = std::fabs(scaleX()) > 0 ? std::fabs(scaleX()) : 1;
    int ww = int(std::lround(w / sx));
    // Centred text leaves the current position where it was.
    long long nx = h == TA_RIGHT ? (long long)x - ww : h == TA_CENTER ? x : (long long)x + ww;
    pos_.x = int(std::clamp<long long>(nx, INT_MIN, INT_MAX));
  }
}

int TImageCanvas::drawText(TRect& r, std::string_view text, unsigned format) {
  QFont f = qfont(*this);
  QFontMetrics fm(f);
  QString s = QString::fromUtf8(text.data(), int(text.size())).remove(QChar('\r'));
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical alignment applies only to single-line text; other text is top-aligned.
  if (format & DT_SINGLELINE) flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  else flags |= Qt::AlignTop;
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  QRect qr(a.x, a.y, std::max(0, z.x - a.x), std::max(0, z.y - a.y));
  // A target of zero width is measured in a large box instead, so the text is not wrapped to
  // nothing.
  QRect br = fm.boundingRect(qr.width() > 0 ? qr : QRect(a.x, a.y, 100000, 100000), flags, s);
  double sy = std::fabs(scaleY()) > 0 ? std::fabs(scaleY()) : 1;
  double sx = std::fabs(scaleX()) > 0 ? std::fabs(scaleX()) : 1;
  // DT_CALCRECT only measures: it sets right and bottom in world units and draws nothing.
  if (format & DT_CALCRECT) {
    r.right = r.left + int(std::lround(br.width() / sx));
    r.bottom = r.top + int(std::lround(br.height() / sy));
    return int(std::lround(br.height() / sy));
  }
  Painter pp(d_->image, *this, false, false);
  // Drawing is cut to the target rectangle unless DT_NOCLIP is set.
  if (!(format & DT_NOCLIP)) pp.p.setClipRect(qr, Qt::IntersectClip);
  pp.p.setFont(f);
  if (bkMode == OPAQUE) pp.p.fillRect(br, toQ(bkColor));
  pp.p.setPen(toQ(font.color));
  pp.p.drawText(qr, flags, s);
  // Returns the text height in world units.
  return int(std::lround(br.height() / sy));
}

void TImageCanvas::drawImage(int x, int y, const QImage& img) {
  TPoint d = toDevice(x, y);
  Painter pp(d_->image, *this, false, false);
  pp.p.drawImage(QPoint(d.x, d.y), img);
}

void TImageCanvas::stretchImage(const TRect& r, const QImage& img) {
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  Painter pp(d_->image, *this, false, false);
  pp.p.drawImage(QRect(a.x, a.y, z.x - a.x, z.y - a.y), img);
}

}  // namespace trevum
