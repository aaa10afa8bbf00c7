/*
 * Measures and draws plot series whose values stay in their owners' arrays. A curve takes its
 * point count and stride from its own fields or, when they are -1, from the global grid. It widens
 * a caller's y range with the values it plots and draws itself on a canvas, either across a
 * rectangular plot or around a polar centre, putting the canvas pen back afterwards. A TCurves set
 * seeds its range, lets every visible curve widen it, and keeps its curves in fixed slots.
 */
#include "model/curve.h"

#include <cmath>

#include "model/globals.h"

namespace trevum {

TCurve::TCurve(int nPoints, int step) : nPoints(nPoints), step(step) {}

int TCurve::count() const { return nPoints == -1 ? getNumPoints() : nPoints; }
int TCurve::stride() const {
  int s = step == -1 ? getPointStep() : step;
  // A step below 1 becomes 1, so the loops over the grid always advance.
  return s < 1 ? 1 : s;
}

void TCurve::range(double& min, double& max, int from, int to) const {
  if (!values) return;
  const int n = count(), s = stride();
  for (int i = 0; i < n; i += s) {
    // Only indexes from..to widen the range. min and max are not reset, so several curves
    // accumulate into one range. NaN values fail both comparisons and never count.
    if (i < from || i > to) continue;
    if (values[i] > max) max = values[i];
    if (values[i] < min) min = values[i];
  }
}

namespace {
// Pixel coordinates stay far inside the int range: a position beyond it (a huge
// value, or one whose arithmetic overflowed) is clamped, and one without a
// number (NaN) has no pixel at all.
constexpr double PIXEL_LIMIT = 1e6;
bool toPixel(double v, int& out) {
  if (std::isnan(v)) return false;
  if (v > PIXEL_LIMIT) v = PIXEL_LIMIT;
  if (v < -PIXEL_LIMIT) v = -PIXEL_LIMIT;
  out = int(std::trunc(v));
  return true;
}
}  // namespace

void TCurve::draw(TCanvas& c, int x0, int y0, int w, int h, const double* x, double yMin, double yMax,
                  bool logarithmic, bool polar) const {
  if (!x || !values) return;
  const TPen saved = c.pen;
  // The 1e-32 keeps k finite when yMax equals yMin.
  const double k = 1.0 / (yMax - yMin + 1e-32);
  const int n = count();
  // A value or position that is not finite breaks the line: the next point is moved to.
  if (polar) {
    const double cx = x0 + (shift ? 0.6 * w : 0.0);
    c.pen = pen;
    bool started = false;
    for (int i = 0; i < n; ++i) {
      const double v = values[i];
      const double r = maxOf(0, k * (v - yMin)) * 0.5;
      const double th = x[i] * (1.0 / 180.0) * 3.14159265359;
      int X, Y;
      if (!std::isfinite(v) || !std::isfinite(x[i]) || !toPixel(std::cos(th) * r / 0.9 * w + cx + 0.5, X) ||
          !toPixel((0.5 - r * std::sin(th)) * h + y0 + 0.5, Y)) {
        started = false;
        continue;
      }
      X += 8;
      if (!started) c.moveTo(X, Y);
      else c.lineTo(X, Y);
      started = true;
    }
    c.pen = saved;
    return;
  }
  const int s = stride();
  const double lnRange = logarithmic ? std::log(yMax / yMin) : 0.0;
  auto pointOf = [&](int i, int& X, int& Y) {
    const double v = values[i];
    if (!std::isfinite(v) || !std::isfinite(x[i])) return false;
    // On the log scale v = yMax lands on y0 + 0.5 and v = yMin on y0 + h − 7.5. Across the plot x
    // runs from x0 + 8.5 at 0 to x0 + w − 7.5 at 1.
    const double t = logarithmic ? (1 - std::log(v / yMin) / lnRange) * (h - 8) + y0 + 0.5
                                 : k * (yMax - v) * (h - 8) + y0 + 0.5;
    return toPixel((w - 16) * x[i] + x0 + 8 + 0.5, X) && toPixel(t, Y);
  };
  int X, Y;
  // If point 0 has no pixel, have stays false and the first drawable point is moved to instead of
  // joined.
  bool have = n > 0 && pointOf(0, X, Y);
  if (have) c.moveTo(X, Y);
  for (int i = 0; i < n; i += s) {
    const double v = values[i];
    c.pen = v < validMin || v > validMax || std::isnan(v) ? outPen : pen;
    if (!pointOf(i, X, Y)) {
      have = false;
      continue;
    }
    // Points outside firstIndex..lastIndex are moved to, so that stretch of the curve shows no
    // line.
    if (!have || i < firstIndex || i > lastIndex) c.moveTo(X, Y);
    else c.lineTo(X, Y);
    have = true;
  }
  c.pen = saved;
}

void TCurves::autoRange(int from, int to) {
  yMin = 1e32;
  yMax = -1e32;
  for (TCurve* c : curves)
    if (c && c->visible) c->range(yMin, yMax, from, to);
  // When no visible curve has a value in from..to, the seeds stay crossed and the range falls back
  // to 0..1.
  if (yMin > yMax) {
    yMin = 0;
    yMax = 1;
  }
}

bool TCurves::add(TCurve* c) {
  for (auto& slot : curves)
    if (!slot) {
      slot = c;
      return true;
    }
  return false;
}

}  // namespace trevum
