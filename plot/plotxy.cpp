#include "plot/plotxy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/drawcurves.h"
#include "platform/numtext.h"

namespace trevum {

namespace {
// Axis loops run by index: a range too narrow for its own step (t - m == t),
// or one without numbers, would otherwise never end.
constexpr int MAX_STEPS = 2000;

// An integer exponent of a finite or infinite double, kept in a sane range.
int exponentOf(double v) { return std::isnan(v) ? 0 : int(std::clamp(std::floor(v), -400.0, 400.0)); }

// The label format of an axis by its digits (e - g).
const char* labelFormat(int digits) {
  switch (digits) {
    case -1:
    case 0: return "%4.3f";
    case 1: return "%3.2f";
    case 2: return "%2.1f";
    default: return "%3.2f";
  }
}

// The read-out format of a value (and unit) by the exponent of its resolution.
const char* readOutFormat(int e, bool logAxis) {
  if (logAxis) {
    if (e == -3) return "%4.3f%s";
    if (e == 4) return "%3.0f%s";
  } else if (e == -4) {
    return "%4.4f%s";
  } else if (e == -3) {
    return "%3.3f%s";
  }
  switch (e) {
    case -2: return "%3.2f%s";
    case -1: return "%3.1f%s";
    case 0:
    case 1:
    case 2:
    case 3: return "%3.0f%s";
    default: return "%3.2E%s";
  }
}

double noNegativeZero(double v) { return v == 0 ? 0.0 : v; }

int toInt(double v) { return int(std::clamp(v, -1e9, 1e9)); }

// Exponent e of the largest magnitude and display exponent g (a multiple of 3).
void displayExponent(double maxAbs, double guard, int& e, int& g) {
  e = maxAbs >= 1 ? exponentOf(std::log10(maxAbs)) : -exponentOf(-std::log10(maxAbs + guard));
  g = 3 * (e / 3);
  if (maxAbs < 0.1) g -= 3;
}
}  // namespace

TPlotXY::TPlotXY(int worldWidth, int worldHeight) : TPlotXYBase(worldWidth, worldHeight) {
  fLow = 10;
  fHigh = 20000;
}

TPen TPlotXY::gridPen() const { return wide() ? TPen{rgb(128, 128, 128), psSolid, 1} : TPen{clSilver, psSolid, 1}; }

void TPlotXY::computeXScale() {
  lgLow = std::log10(std::fabs(fLow) + 1e-32);
  lgHigh = std::log10(std::fabs(fHigh) + 1e-32);
  decades = lgHigh - lgLow;
  span = fHigh - fLow;
  W = plotRight - plotLeft;
  H = plotBottom - plotTop;
  pxX = (W - 16) / (logX ? decades : span);
}

double TPlotXY::logXAt(double m, int d) const { return std::floor((std::log10(m) + d - lgLow) * pxX + 0.5) + 8; }
double TPlotXY::linearXAt(double t) const { return std::floor((t - fLow) * pxX + 0.5) + 8; }

void TPlotXY::drawContent() {
  if (!canvas || !freq || !hasFirstCurve()) return;
  setPlotArea();
  computeXScale();
  drawAxes();
  // As many positions as the longest curve; points beyond the first curve's
  // grid have no position and are not drawn.
  std::size_t longest = 0;
  for (const TCurves* set : curves)
    if (set)
      for (const TCurve* c : set->curves)
        if (c) longest = std::max<std::size_t>(longest, std::max(0, c->count()));
  xPos.assign(longest, std::numeric_limits<double>::quiet_NaN());
  const int n0 = std::max(0, curves[0]->curves[0]->count());
  for (int i = 0; i < n0; ++i)
    xPos[i] = logX ? (std::log10(std::fabs(freq[i]) + 1e-32) - lgLow) / decades : (freq[i] - fLow) / span;
  TPlotXYBase::drawContent();
}

void TPlotXY::drawMark(int B) {
  TCanvas& c = *canvas;
  const char* mark = "Trevum 6";
  const int height = c.textHeight(mark);
  if (B + 40 + height <= int(worldHeight)) {
    c.textOut(10, B + 40, mark);
    return;
  }
  // A world too low for it there: under the frequency labels, as high as the room left.
  const int top = B + 4 + height;
  const int room = std::max(1, int(worldHeight) - 1 - top);
  const TFont font = c.font;
  if (room < height) c.font.height = font.height < 0 ? -room : room;
  c.textOut(10, top, mark);
  c.font = font;
}

void TPlotXY::drawAxes() {
  TCanvas& c = *canvas;
  const int L = plotLeft, T = plotTop, R = plotRight, B = plotBottom;
  c.textAlign = TA_LEFT | TA_TOP;
  drawMark(B);
  c.pen = {clBlack, psSolid, 1};
  c.moveTo(L, T);
  c.lineTo(L, B);
  c.lineTo(R, B);
  c.lineTo(R, T);
  c.lineTo(L, T);
  c.moveTo(L, T);
  c.lineTo(L, T - 20);
  c.lineTo(L + 5, T - 10);
  c.lineTo(L - 5, T - 10);
  c.lineTo(L, T - 20);
  c.moveTo(R, B);
  c.lineTo(R + 20, B);
  c.lineTo(R + 10, B + 5);
  c.lineTo(R + 10, B - 5);
  c.lineTo(R + 20, B);
  c.pen = gridPen();
  if (logX) drawLogXAxis();
  else drawLinearXAxis();
  if (curves[0]) drawValueAxis(0);
  if (curves[1] && anyCurveVisible(curves[1])) drawValueAxis(1);
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.textOut(R + (H > 0 ? int(30.0 * W / H) : 0), B + 8, xUnit);
  c.pen = {clBlack, psSolid, 1};
}

std::string TPlotXY::formatFrequencyLabel(int d, int m) const {
  const double v = m * std::pow(10.0, d);
  switch (d) {
    case -2: return cformat("%3.2f", v);
    case -1: return cformat("%2.1f", v);
    case 0:
    case 1:
    case 2:
    case 3: return cformat("%1.0f", v);
    case 4:
      if (decades <= 3) return cformat("%1.0f", v);
      [[fallthrough]];
    default: return cformat("%1dE%1d", m, d);
  }
}

void TPlotXY::drawLogXAxis() {
  if (!(decades > 0) || !std::isfinite(lgLow) || !std::isfinite(lgHigh)) return;
  TCanvas& c = *canvas;
  const int L = plotLeft, T = plotTop, B = plotBottom;
  c.textAlign = TA_CENTER | TA_TOP;
  const bool labels = decades <= 10;
  bool firstLabel = true;
  for (int d = int(std::floor(lgLow)); d <= int(std::ceil(lgHigh)); ++d)
    for (int m = 1; m <= 9; ++m) {
      if (!wide() && m != 1 && m != 2 && m != 5) continue;
      const double xd = logXAt(m, d);
      if (xd < 8 || xd > W) continue;
      const int x = int(xd);
      if (x < W) {
        c.moveTo(L + x, T);
        c.lineTo(L + x, B + 1);
      }
      if (!labels) continue;
      std::string label;
      if (firstLabel) {
        if ((decades <= 10 && m <= 2) || (decades <= 7 && m == 5)) {
          label = formatFrequencyLabel(d, m) + " " + xUnit;
          firstLabel = false;
        }
      } else if (m == 1 || m == 5 || (m == 2 && decades <= 2)) {
        label = formatFrequencyLabel(d, m);
        c.moveTo(L + x, B);
        c.lineTo(L + x, B + 3);
      }
      if (!label.empty()) c.textOut(L + x, B + 4, label);
    }
}

void TPlotXY::drawLinearXAxis() {
  if (!(span > 0) || !std::isfinite(span) || !std::isfinite(pxX)) return;
  TCanvas& c = *canvas;
  int e, g;
  displayExponent(std::max(std::fabs(fLow), std::fabs(fHigh)), 0, e, g);
  xScale_ = std::pow(10.0, -g);
  xDigits_ = e - g;
  c.textAlign = TA_CENTER | TA_TOP;
  if (g != 0) c.textOut(plotRight, plotBottom + 25, cformat("*1.0E%1d", g));
  double s = std::pow(10.0, std::floor(std::log10(span)) - 1);
  const double n = span / s;
  if (n > 60) s *= 10;
  else if (n > 30) s *= 5;
  else if (n > 24) s *= 4;
  else if (n > 12) s *= 2;
  xStep_ = s;
  if (fLow * fHigh > 0) {
    const double k0 = std::floor(fLow / s);
    for (int i = 0; i < MAX_STEPS; ++i) {
      const double t = (k0 + i) * s;
      if (linearXAt(t) > W) break;
      drawXLine(t);
    }
  } else {
    for (int i = 0; i < MAX_STEPS; ++i) {
      const double t = i * s;
      if (linearXAt(t) > W) break;
      drawXLine(t);
    }
    if (-s > fLow)
      for (int i = 1; i < MAX_STEPS; ++i) {
        const double t = -i * s;
        if (linearXAt(t) < 8) break;
        drawXLine(t);
      }
  }
}

void TPlotXY::drawXLine(double t) {
  const double xd = linearXAt(t);
  if (!(xd >= 8 && xd <= W)) return;
  TCanvas& c = *canvas;
  const int L = plotLeft, T = plotTop, B = plotBottom, x = int(xd);
  if (x < W) {
    c.moveTo(L + x, T);
    c.lineTo(L + x, B + 1);
  }
  c.moveTo(L + x, B);
  c.lineTo(L + x, B + 3);
  c.textOut(L + x, B + 5, cformat(labelFormat(xDigits_), noNegativeZero(t * xScale_)));
}

double TPlotXY::rowY(double t, const Axis& a) const { return std::floor((a.yMax - t) * a.pxY + 0.5); }

void TPlotXY::drawValueAxis(int j) {
  TCanvas& c = *canvas;
  const TCurves& set = *curves[j];
  Axis& a = axes_[j];
  a.set = &set;
  a.yMin = set.yMin;
  a.yMax = set.yMax;
  const int L = plotLeft, T = plotTop, R = plotRight;
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.pen = gridPen();
  const bool finite = std::isfinite(a.yMin) && std::isfinite(a.yMax);
  if (finite) {
    const double ySpan = std::max(1e-12, a.yMax - a.yMin + 1e-12);
    int e, g;
    displayExponent(std::max(std::fabs(a.yMin), std::fabs(a.yMax)), 1e-12, e, g);
    a.yScale = std::pow(10.0, -g);
    a.digits = e - g;
    if (g != 0) c.textOut(j == 0 ? 3 : R + 10, T - 6, cformat("*1.0E%1d", g));
    c.textAlign = j == 0 ? TA_RIGHT | TA_BOTTOM : TA_LEFT | TA_BOTTOM;
    const char* fmt = labelFormat(a.digits);
    if (j == 0 && logY) {
      // No decades below or at zero, nor of an empty range.
      if (a.yMin > 0 && a.yMax > a.yMin) {
        const int dLow = int(std::log10(a.yMin)), dHigh = int(std::log10(a.yMax)) + 1;
        const double lr = std::log10(a.yMax / a.yMin);
        for (int d = dLow; d <= dHigh; ++d)
          for (int m = 1; m <= 9; ++m) {
            const double v = m * std::pow(10.0, d);
            if (v < a.yMin || v > a.yMax) continue;
            const int y = int((1 - std::log10(v / a.yMin) / lr) * (H - 8) + 0.5);
            c.pen = m == 1 ? TPen{rgb(128, 128, 128), psSolid, 1} : TPen{clSilver, psSolid, 1};
            c.moveTo(L - 3, T + y);
            c.lineTo(R + 1, T + y);
            if (m == 1 || m == 2 || m == 5) c.textOut(L - 10, T + y + 14, cformat(fmt, v * a.yScale));
          }
      }
    } else if (a.yMax > a.yMin) {
      a.pxY = (H - 8) / ySpan;
      double M = std::pow(10.0, std::floor(std::log10(ySpan)) - 1);
      const double n = ySpan / M;
      double q;  // minor rows per major step
      if (n > 40) {
        M *= 10;
        q = 5;
      } else if (n > 20) {
        M *= 5;
        q = 5;
      } else {
        M *= 5;
        q = 10;
      }
      const double m = M / q;
      auto row = [&](double t, int k) {
        if (std::fabs(k * M - t) < 0.9 * m) drawMajorRow(t, j);
        else drawMinorRow(t, j);
      };
      // Rows are whole multiples of the minor step, so 0 is exactly 0.
      if (a.yMax * a.yMin > 0) {
        const double top = std::ceil(a.yMax / M) * q;
        for (int i = 0; i < MAX_STEPS; ++i) {
          const double t = (top - i) * m;
          if (rowY(t, a) > H - 8) break;
          row(t, int(std::clamp(std::floor(t / M + 0.05), -1e9, 1e9)));
        }
      } else {
        for (int i = 0; i < MAX_STEPS; ++i) {
          const double t = i * m;
          if (!(rowY(t, a) > 0)) break;
          row(t, int(std::clamp(std::trunc(t / M + 0.05), -1e9, 1e9)));
        }
        if (-m > a.yMin)
          for (int i = 1; i < MAX_STEPS; ++i) {
            const double t = -i * m;
            if (!(rowY(t, a) <= H - 8)) break;
            row(t, int(std::clamp(std::trunc(t / M - 0.05), -1e9, 1e9)));
          }
      }
    }
  }
  if (j == 0) {
    c.textAlign = TA_RIGHT | TA_BOTTOM;
    c.textOut(L - 12, T - 20, set.unit);
  } else {
    c.textAlign = TA_LEFT | TA_BOTTOM;
    c.textOut(R + 10, T - 20, set.unit);
  }
}

int TPlotXY::drawMajorRow(double t, int j) {
  const Axis& a = axes_[j];
  const double yd = rowY(t, a);
  if (!(yd >= 0 && yd <= H - 8)) return toInt(yd);
  TCanvas& c = *canvas;
  const int L = plotLeft, T = plotTop, R = plotRight, y = int(yd);
  if (j == 0) {
    c.moveTo(L - 3, T + y);
    c.lineTo(R + 1, T + y);
    c.textOut(L - 10, T + y + 14, cformat(labelFormat(a.digits), noNegativeZero(t * a.yScale)));
  } else {
    c.moveTo(R - 2, T + y);
    c.lineTo(R + 3, T + y);
    if (y < H - 20) c.textOut(R + 10, T + y + 14, cformat(labelFormat(a.digits), noNegativeZero(t * a.yScale)));
  }
  return y;
}

int TPlotXY::drawMinorRow(double t, int j) {
  const Axis& a = axes_[j];
  const double yd = rowY(t, a);
  if (!wide() || !(yd > 0 && yd <= H - 8)) return toInt(yd);
  TCanvas& c = *canvas;
  const int L = plotLeft, T = plotTop, R = plotRight, y = int(yd);
  auto dash = [&](double x, int from, int to) {
    if (!(x >= 8 && x <= W)) return false;
    c.moveTo(L + int(x) + from, T + y);
    c.lineTo(L + int(x) + to, T + y);
    return true;
  };
  if (j == 1) {
    c.moveTo(R - 2, T + y);
    c.lineTo(R, T + y);
  } else if (logX) {
    if (decades > 0 && std::isfinite(lgLow) && std::isfinite(lgHigh)) {
      bool first = true;
      for (int d = int(std::floor(lgLow)); d <= int(std::ceil(lgHigh)); ++d)
        for (int m = 1; m <= 9; ++m) {
          if (m != 9 || decades <= 1.7) dash(logXAt(m + 0.5, d), -1, 2);
          const double xa = logXAt(m, d);
          if ((first || m == 1) && dash(xa, -2, 3)) first = false;
        }
    }
  } else if (span > 0 && xStep_ > 0) {
    const double k0 = std::floor(fLow / xStep_);
    for (int i = 0; i < MAX_STEPS; ++i) {
      const double t2 = (k0 + i) * xStep_, xa = linearXAt(t2);
      if (!(xa <= W)) break;
      dash(linearXAt(t2 + 0.5 * xStep_), -1, 2);
      dash(xa, -2, 3);
    }
  }
  return y;
}

void TPlotXY::formatCursorValue(const TCurves& set, double fy, double refLevel, bool logarithmic, std::string& text) {
  const double yMin = set.yMin, yMax = set.yMax;
  double v, r;
  if (!logarithmic) {
    v = yMax - (yMax - yMin) * fy;
    r = std::max(1e-12, 0.01 * (yMax - yMin));
    if (refLevel > 1e-32) v -= yMax - (yMax - yMin) * refLevel;
  } else {
    v = yMin * std::pow(10.0, std::log10(std::fabs(yMax / yMin) + 1e-32) * (1 - fy));
    r = v > 50 ? 1 : v > 5 ? 0.1 : 0.01;
  }
  text.append(" ").append(cformat(readOutFormat(exponentOf(std::log10(std::fabs(r) + 1e-32)), false), v, set.unit));
}

std::string TPlotXY::readOut() {
  const double fx = (cursorX * worldWidth - originX - 8) / (plotWidth - 16);
  if (!(fx >= -0.01 && fx <= 1.01)) return "---";
  computeXScale();
  double f, df;
  if (logX) {
    f = fLow * std::pow(10.0, fx * decades);
    df = fLow * std::pow(10.0, (fx + 0.01) * decades) - f;
  } else {
    f = fLow + fx * span;
    df = fLow + (fx + 0.01) * span - f;
  }
  const int e = exponentOf(std::log10(std::fabs(df) + 1e-32));
  if (logX && e >= 1 && e <= 4) f = std::floor(f / std::pow(10.0, e) + 0.5) * std::pow(10.0, e);
  std::string text = cformat(readOutFormat(e, logX), f, xUnit);
  const double fy = (cursorY * worldHeight - originY) / (plotHeight - 8);
  if (!(fy >= -0.01 && fy <= 1.0)) return "---";
  if (refActive) text += " REL: ";
  for (int j = 0; j < 2; ++j)
    if (curves[j] && anyCurveVisible(curves[j])) formatCursorValue(*curves[j], fy, refLevel, j == 0 && logY, text);
  return text;
}

void TPlotXY::mouseMove(int shift, int x, int y, TCanvas* image, std::string* statusPanel) {
  if (!freq || !hasFirstCurve()) return;
  TPlot1::mouseMove(shift, x, y, image, statusPanel);
  if (statusPanel) *statusPanel = readOut();
}

}  // namespace trevum
