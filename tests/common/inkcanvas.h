#pragma once
// A page canvas that also keeps the ink of every text apart, to find texts
// that cover each other on a drawn page: each text is drawn again alone on
// a small canvas and its pixels are marked on the page with the text's
// number, its strokes apart from their soft edges, so a text whose strokes
// meet another's strokes or soft edges shows as a clash. What a filled
// shape is drawn over is hidden, as a box panel hides the parts it stands
// for; a text that such a shape hides only in part, or whose ink touches
// the shape, is cut by it. A wrapped text that does not fit its rectangle
// counts too.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/canvas.h"

namespace trevum::testing {

class InkCanvas : public TImageCanvas {
 public:
  InkCanvas(int w, int h)
      : TImageCanvas(w, h),
        width_(w),
        height_(h),
        stroke_(std::size_t(w) * std::size_t(h), -1),
        edge_(std::size_t(w) * std::size_t(h), -1) {}

  std::vector<std::string> texts;
  // Where each text was asked for: textOut's point, drawText's top-left.
  std::vector<TPoint> origins;
  std::set<std::pair<int, int>> clashes;
  std::set<int> cut;
  std::vector<std::string> unfit;

  // Each pair of texts that cover each other, each text a filled shape cuts,
  // and each text cut by its rectangle, in words.
  std::vector<std::string> faults() const {
    std::vector<std::string> v;
    for (const auto& [a, b] : clashes)
      v.push_back("\"" + texts[std::size_t(a)] + "\" and \"" + texts[std::size_t(b)] + "\" cover each other");
    for (int t : cut) v.push_back("\"" + texts[std::size_t(t)] + "\" is cut by a filled shape");
    for (const std::string& t : unfit) v.push_back("\"" + t + "\" does not fit its rectangle");
    return v;
  }

  // The text whose ink (a stroke or its soft edge) is at (x, y), -1 for none.
  int textAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    const std::size_t i = index(x, y);
    return stroke_[i] >= 0 ? stroke_[i] : edge_[i];
  }

  // White again, with no text.
  void clear() {
    image().fill(Qt::white);
    std::fill(stroke_.begin(), stroke_.end(), -1);
    std::fill(edge_.begin(), edge_.end(), -1);
    texts.clear();
    origins.clear();
    clashes.clear();
    cut.clear();
    unfit.clear();
    ink_.clear();
  }

  void textOut(int x, int y, std::string_view text) override {
    TImageCanvas::textOut(x, y, text);
    if (text.find_first_not_of(' ') == std::string_view::npos) return;
    const TSize e = textExtent(text);
    const unsigned h = textAlign & 6, v = textAlign & 24;
    const int left = (h == TA_RIGHT ? x - e.cx : h == TA_CENTER ? x - e.cx / 2 : x) - MARGIN;
    const int top = (v == TA_TOP ? y : y - e.cy) - MARGIN;
    TImageCanvas alone(e.cx + 2 * MARGIN, e.cy + 2 * MARGIN);
    alone.font = font;
    alone.textAlign = textAlign;
    alone.bkMode = TRANSPARENT;
    alone.textOut(x - left, y - top, text);
    mark(alone.image(), left, top, std::string(text), {x, y});
  }
  int drawText(TRect& r, std::string_view text, unsigned format) override {
    const TPoint asked{r.left, r.top};
    const int height = TImageCanvas::drawText(r, text, format);
    if (format & DT_CALCRECT) return height;
    TRect need{0, 0, r.width(), 0};
    TImageCanvas alone(std::max(1, r.width()) + 2 * MARGIN, std::max(1, r.height()) + 2 * MARGIN);
    alone.font = font;
    alone.drawText(need, text, format | DT_CALCRECT);
    if (need.height() > r.height()) unfit.emplace_back(text);
    TRect in{MARGIN, MARGIN, MARGIN + r.width(), MARGIN + r.height()};
    alone.bkMode = TRANSPARENT;
    alone.drawText(in, text, format);
    mark(alone.image(), r.left - MARGIN, r.top - MARGIN, std::string(text), asked);
    return height;
  }
  void polygon(const std::vector<TPoint>& pts) override {
    TImageCanvas::polygon(pts);
    if (brush.style == bsClear || pts.empty()) return;
    TRect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (TPoint p : pts)
      r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
    hide(r);
  }
  void rectangle(int l, int t, int r, int b) override {
    TImageCanvas::rectangle(l, t, r, b);
    if (brush.style != bsClear) hide({l, t, r, b});
  }

 private:
  static constexpr int MARGIN = 4;
  // Pixels darker than this are a stroke; lighter ones up to SOFT its soft edge.
  static constexpr int STROKE = 128, SOFT = 224;
  std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }
  // The shape covers what lies under it; a text it covers in part, or
  // whose strokes it touches, is cut.
  void hide(const TRect& r) {
    std::set<int> under;
    for (int y = std::max(0, r.top); y < std::min(height_, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(width_, r.right); ++x) {
        const std::size_t i = index(x, y);
        if (const int o = stroke_[i]; o >= 0) {
          under.insert(o);
          --ink_[std::size_t(o)];
        }
        stroke_[i] = edge_[i] = -1;
      }
    for (int o : under)
      if (ink_[std::size_t(o)] > 0) cut.insert(o);
    for (int y = std::max(0, r.top - 1); y < std::min(height_, r.bottom + 1); ++y)
      for (int x = std::max(0, r.left - 1); x < std::min(width_, r.right + 1); ++x)
        if (const int o = stroke_[index(x, y)]; o >= 0) cut.insert(o);
  }
  void mark(const QImage& img, int left, int top, const std::string& text, TPoint origin) {
    const int me = int(texts.size());
    texts.push_back(text);
    origins.push_back(origin);
    ink_.push_back(0);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int px = left + x, py = top + y;
        const int grey = qGray(img.pixel(x, y));
        if (px < 0 || py < 0 || px >= width_ || py >= height_ || grey > SOFT) continue;
        const std::size_t i = index(px, py);
        int& stroke = stroke_[i];
        int& edge = edge_[i];
        if (grey > STROKE) {
          if (stroke >= 0 && stroke != me) clashes.insert({stroke, me});
          if (stroke < 0) edge = me;
          continue;
        }
        for (int o : {stroke, edge})
          if (o >= 0 && o != me) clashes.insert({o, me});
        if (stroke >= 0 && stroke != me) --ink_[std::size_t(stroke)];
        if (stroke != me) ++ink_[std::size_t(me)];
        stroke = me;
        edge = -1;
      }
  }
  int width_, height_;
  std::vector<int> stroke_, edge_;
  std::vector<int> ink_;  // stroke pixels each text still owns
};

}  // namespace trevum::testing
