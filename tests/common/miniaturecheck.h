#pragma once
// Where the miniature plot of a block's symbol puts a level at a frequency,
// worked out from the frequency plot's mapping rather than from its code:
// the plot's world is 240 × 200 times the scale, drawn into a bitmap of the
// symbol's frame less one pixel each side and placed one pixel inside it;
// positions run from L + 8 over W − 16 of the plot area (0.1 … 0.9 of the
// world), logarithmically from fLow to fHigh, and down from T over H − 8,
// from yMax to yMin.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/canvas.h"

namespace trevum::testing {

struct MiniatureMapping {
  TRect frame;  // the symbol's frame, pixels
  int scale;
  double fLow, fHigh, yMin, yMax;

  int bitmapW() const { return frame.width() - 2; }
  int bitmapH() const { return frame.height() - 2; }
  TPoint at(double f, double level) const {
    const double W = 240.0 * scale, H = 200.0 * scale;
    const double x = 0.1 * W + 8 + (0.8 * W - 16) * std::log10(f / fLow) / std::log10(fHigh / fLow);
    const double y = 0.1 * H + (0.8 * H - 8) * (yMax - level) / (yMax - yMin);
    return {frame.left + 1 + int(std::lround(x * bitmapW() / W)), frame.top + 1 + int(std::lround(y * bitmapH() / H))};
  }
  bool insideBitmap(int x, int y) const {
    return x > frame.left && x <= frame.left + bitmapW() && y > frame.top && y <= frame.top + bitmapH();
  }
};

inline bool hasColor(const QImage& img, int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return false;
  return img.pixelColor(x, y) == QColor(colorR(c), colorG(c), colorB(c));
}

// A pixel of the curve's colour within one pixel of p.
// `reach` pixels each way; a dashed curve needs the length of its gaps.
inline ::testing::AssertionResult curveNear(const QImage& img, TPoint p, TColor c, int reach = 1) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (hasColor(img, p.x + dx, p.y + dy, c)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no curve pixel near (" << p.x << ", " << p.y << ")";
}

// Pixels of the colour outside the miniature's bitmap.
inline int colorOutside(const QImage& img, const MiniatureMapping& m, TColor c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (!m.insideBitmap(x, y) && hasColor(img, x, y, c)) ++n;
  return n;
}

}  // namespace trevum::testing
