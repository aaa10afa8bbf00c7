#pragma once
// A page canvas that also keeps the ink of every text apart, to find texts
// that cover each other on a drawn page: each text is drawn again alone on
// a small canvas and its dark pixels are marked on the page with the
// text's number, so two texts that cover each other show as pixels marked
// twice. What a filled shape is drawn over is hidden, as a box panel hides
// the parts it stands for. A wrapped text that does not fit its rectangle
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
  InkCanvas(int w, int h) : TImageCanvas(w, h), width_(w), height_(h), owner_(std::size_t(w) * std::size_t(h), -1) {}

  std::vector<std::string> texts;
  std::set<std::pair<int, int>> clashes;
  std::vector<std::string> unfit;

  // Each pair of texts that cover each other, and each text cut by its
  // rectangle, in words.
  std::vector<std::string> faults() const {
    std::vector<std::string> v;
    for (const auto& [a, b] : clashes)
      v.push_back("\"" + texts[std::size_t(a)] + "\" and \"" + texts[std::size_t(b)] + "\" cover each other");
    for (const std::string& t : unfit) v.push_back("\"" + t + "\" does not fit its rectangle");
    return v;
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
    mark(alone.image(), left, top, std::string(text));
  }
  int drawText(TRect& r, std::string_view text, unsigned format) override {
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
    mark(alone.image(), r.left - MARGIN, r.top - MARGIN, std::string(text));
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
  void hide(const TRect& r) {
    for (int y = std::max(0, r.top); y < std::min(height_, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(width_, r.right); ++x)
        owner_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = -1;
  }
  void mark(const QImage& img, int left, int top, const std::string& text) {
    const int me = int(texts.size());
    texts.push_back(text);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int px = left + x, py = top + y;
        if (px < 0 || py < 0 || px >= width_ || py >= height_ || qGray(img.pixel(x, y)) > 128) continue;
        int& o = owner_[std::size_t(py) * std::size_t(width_) + std::size_t(px)];
        if (o >= 0 && o != me) clashes.insert({o, me});
        o = me;
      }
  }
  int width_, height_;
  std::vector<int> owner_;
};

}  // namespace trevum::testing
