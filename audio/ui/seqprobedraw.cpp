/*
 * Paints the measurement window's pictures from a TMeasureEngine's state onto TCanvas objects,
 * reading the engine and never changing it. pix clamps every computed coordinate. FreqAxis and
 * OhmAxis map frequency and impedance logarithmically onto pixels, and curve joins the grid points
 * a predicate accepts. A TCurveSet states which curves paintCurveSet draws and in which pens; the
 * SPL and impedance painters differ only in the set and the y mappings they pass.
 * paintFrequencyFrame clears both canvases, so on the frequency page it comes first and the axes
 * and curves are drawn over it.
 */
#include "audio/ui/seqprobedraw.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/numtext.h"

namespace trevum {

namespace {

constexpr TColor clLime = rgb(0, 255, 0);
constexpr TColor clYellow = rgb(255, 255, 0);
// Axis loops never run longer than this, whatever a damaged setting says.
constexpr int MAX_AXIS_LINES = 1000;

// A pixel coordinate from a value that may be huge or not a number.
int pix(double v) {
  // The negated comparison also catches NaN, which lands at -1000000 with very negative values
  // instead of reaching an undefined int conversion.
  if (!(v > -1e6)) return -1000000;
  if (v > 1e6) return 1000000;
  return int(v);
}

void setPen(TCanvas& c, TColor color, int style = psSolid, int width = 1) { c.pen = TPen{color, style, width}; }

void frame(TCanvas& c, int w, int h) {
  setPen(c, clBlack);
  c.brush = TBrush{clWhite, bsClear};
  c.rectangle(0, 0, w, h);
}

void clear(TCanvas& c, int w, int h) {
  setPen(c, clBlack);
  c.brush = TBrush{clWhite, bsSolid};
  c.rectangle(0, 0, w, h);
}

void line(TCanvas& c, int x0, int y0, int x1, int y1) {
  c.moveTo(x0, y0);
  c.lineTo(x1, y1);
}

// Labels sit a fixed number of pixels left of the plot: a small font keeps them clear of it.
void text(TCanvas& c, int x, int y, const std::string& s) {
  c.font.height = 10;
  c.textAlign = TA_LEFT | TA_TOP;
  c.bkMode = TRANSPARENT;
  c.textOut(x, y, s);
}

// Frequencies to x on a plot of width w; invalid for a range that is no range.
struct FreqAxis {
  double w, fLow, span;
  // fHigh equal to fLow gives span 0, and a non-positive fLow gives a NaN or infinite span;
  // valid() rejects all of these.
  FreqAxis(double width, const TMeasSettings& s) : w(width), fLow(s.fLow), span(std::log(s.fHigh / s.fLow)) {}
  bool valid() const { return fLow > 0 && std::isfinite(span) && span > 0; }
  // Example: w 600, fLow 10, fHigh 20000 gives span ln 2000 ≈ 7.60; f 1000 gives 600 · ln 100 /
  // 7.60 ≈ 363.5.
  double x(double f) const { return w * std::log(f / fLow) / span; }
};

// Impedances to y on a logarithmic axis of height h.
struct OhmAxis {
  double h, minZ, span;
  OhmAxis(double height, const TMeasSettings& s) : h(height), minZ(s.minZ), span(std::log(s.maxZ / s.minZ)) {}
  bool valid() const { return minZ > 0 && std::isfinite(minZ) && std::isfinite(span) && span > 0; }
  // minZ maps to h (bottom) and maxZ to 0 (top); with minZ 1, maxZ 100 and h 200, z 10 gives y
  // 100.
  double y(double z) const { return h - h * std::log(z / minZ) / span; }
};

// One curve over the grid points that `drawn` accepts, joined in grid order.
template <class Y, class Drawn>
void curve(TCanvas& c, const FreqAxis& fx, const double* freq, Y y, Drawn drawn) {
  std::vector<TPoint> pts;
  pts.reserve(MEAS_POINTS);
  for (int i = 0; i < MEAS_POINTS; ++i)
    if (drawn(i)) pts.push_back({pix(fx.x(freq[i])), pix(y(i))});
  // No accepted points draws nothing; a lone point is set as a single pixel in the pen colour.
  if (pts.size() == 1) c.setPixel(pts[0].x, pts[0].y, c.pen.color);
  else if (pts.size() > 1) c.polyline(pts);
}

// Which points of graph g a merge uses: below the transition of the lower
// part, above it of the upper part.
bool usedByMerge(const TMeasSettings& s, const TMeasMerge& m, int g, int i) {
  // A point exactly at transitionFreq is used by neither graph.
  return g == 0 ? s.freq[i] < m.transitionFreq : s.freq[i] > m.transitionFreq;
}

// Phase ticks and labels at the plot's right edge, for -range..range degrees.
void phaseScale(TCanvas& back, TCanvas& plot, int w, int h, int range, int step) {
  setPen(plot, clBlack);
  for (int p = -range; p <= range; p += step) {
    // Example with range 180 and h 300: -180 gives y 300, 0 gives 150, +180 gives 0, so positive
    // phase is at the top.
    const int y = pix(h / 2.0 - double(h) * p / (2.0 * range));
    line(plot, w - 5, y, w, y);
    // Ticks go on the plot but labels on the background, so the labels add PLOT_LEFT and PLOT_TOP
    // to reach the same height.
    text(back, w + PLOT_LEFT + 9, PLOT_TOP + y - 6, cformat("%+3d", p));
  }
  text(back, w + PLOT_LEFT + 10, PLOT_TOP - 25, "deg");
}

// The curves of one or two graphs: the phase in dotted red; the magnitude in
// black, or while merging each graph whole in `unused` and its used points in
// black, or in red and blue (graph 1, graph 2) with the sum 3 pixels wide.
struct TCurveSet {
  int graphs = 1;
  bool merging = false, twoColours = false, sum = false, phase = true;
  TColor unused = clGray;
  // Each returns the y pixel for graph g at grid index i; sumY does the same for the summed curve.
  std::function<double(int g, int i)> magnitudeY, phaseY;
  std::function<double(int i)> sumY;
};

void paintCurveSet(TCanvas& plot, const FreqAxis& fx, const TMeasSettings& s, const TMeasMerge& m,
                   const TCurveSet& c) {
  if (!fx.valid()) return;
  plot.bkMode = TRANSPARENT;
  auto all = [](int) { return true; };
  // Phase is drawn before magnitude, so the magnitude curves lie on top.
  for (int g = 0; c.phase && g < c.graphs; ++g) {
    setPen(plot, clRed, psDot);
    auto y = [&](int i) { return c.phaseY(g, i); };
    if (c.merging) curve(plot, fx, s.freq, y, [&](int i) { return usedByMerge(s, m, g, i); });
    else curve(plot, fx, s.freq, y, all);
  }
  for (int g = 0; g < c.graphs; ++g) {
    auto y = [&](int i) { return c.magnitudeY(g, i); };
    if (c.merging) {
      // While merging, each graph is drawn whole in the unused colour, then its used points are
      // redrawn over it in black.
      setPen(plot, c.unused);
      curve(plot, fx, s.freq, y, all);
      setPen(plot, clBlack);
      curve(plot, fx, s.freq, y, [&](int i) { return usedByMerge(s, m, g, i); });
    } else {
      setPen(plot, c.twoColours ? (g == 0 ? clRed : clBlue) : clBlack);
      curve(plot, fx, s.freq, y, all);
    }
  }
  if (c.sum) {
    setPen(plot, clBlack, psSolid, 3);
    curve(plot, fx, s.freq, c.sumY, all);
  }
}

}  // namespace

// ---- time page ------------------------------------------------------------------

void paintTimeGraph(TCanvas& c, int w, int h, const TMeasureEngine& e) {
  clear(c, w, h);
  const TMeasSettings& s = e.settings;
  // Without a result, or with a window under one sample, the canvas stays cleared.
  if (!s.hasResult || s.windowLength < 1) return;
  const int n = std::min(s.windowLength, SPECTRUM_SIZE);
  // step uses the full windowLength while n is capped at SPECTRUM_SIZE, so a longer window fills
  // only part of the width.
  const double step = double(w) / s.windowLength;
  // Indices outside 0..CAPTURE_LIMIT read as zero, so a window reaching past the capture draws
  // flat there.
  auto sample = [&](int ch, long k) { return k >= 0 && k < CAPTURE_LIMIT ? e.impulse[ch][k] : 0.0; };

  // Starting the peaks at 1 keeps the scale finite on a silent capture.
  double peak[2] = {1, 1};
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < n; ++i) peak[ch] = std::max(peak[ch], std::fabs(sample(ch, long(e.impulseStart) + i)));
  // In impedance mode both traces use channel 0's scale.
  if (s.impedanceMode) peak[1] = peak[0];
  // The peak reaches 5/41 of the height: with h 410 that is 50 px, doubled to 100 px in the
  // single-trace layout.
  const double scale[2] = {(h / peak[0]) * 5 / 41, (h / peak[1]) * 5 / 41};

  const bool two = s.impedanceMode || s.twoChannel || e.calibrationView;
  std::vector<TPoint> pts(n);
  auto trace = [&](int ch, long from, double centre, double k, TColor color) {
    for (int i = 0; i < n; ++i) pts[i] = {pix(step * i + 1), pix(centre - sample(ch, from + i) * k)};
    setPen(c, color);
    c.polyline(pts);
  };
  // Channel 0 starts windowStart samples after the impulse start, while channel 1 always starts at
  // the impulse start.
  const long start = long(e.impulseStart) + s.windowStart;
  if (two) {
    trace(0, start, h / 4.0, scale[0], clBlack);
    trace(1, e.impulseStart, 3 * h / 4.0, scale[1], clBlue);
  } else {
    trace(0, start, h / 2.0, 2 * scale[0], clBlack);
  }

  auto ticks = [&](int every, int length, TColor color) {
    setPen(c, color);
    for (int i = 0; i < n; i += every) {
      const int x = pix(step * i + 1);
      // Only the black ticks have length 12, and those at multiples of 1000 samples grow to 20 px.
      const int len = length == 12 && i % 1000 == 0 ? 20 : length;
      line(c, x, h, x, h - len);
    }
  };
  // Finer ticks appear only on short windows: red every 5 samples up to 200, blue every 20 up to
  // 1000.
  if (n <= 200) ticks(5, 4, clRed);
  if (n <= 1000) ticks(20, 8, clBlue);
  ticks(100, 12, clBlack);
}

void paintLevelTrace(TCanvas& c, int w, int h, const TMeasureEngine& e) {
  clear(c, w, h);
  // The trace spans the sequence plus 1000 samples, and pts[0] anchors each channel at x 1 on its
  // centre line.
  const int span = e.settings.sequenceLength + 1000;
  std::vector<TPoint> pts(span + 1);
  for (int ch = 0; ch < 2; ++ch) {
    const double centre = ch == 0 ? h / 4.0 : 3 * h / 4.0;
    pts[0] = {1, pix(centre)};
    for (int l = 0; l < span; ++l) {
      const double v = e.captureSample(ch, long(e.analysisStart) + l - 5);
      // A sample of 65000 moves the trace h/2 from its centre; reading starts 5 samples before
      // analysisStart.
      pts[l + 1] = {pix(double(l) * w / span + 1), pix(centre - v * 0.5 * h / 65000)};
    }
    setPen(c, ch == 0 ? clBlack : clBlue);
    c.polyline(pts);
  }
}

// ---- level meters -----------------------------------------------------------------

void paintLevelMeter(TCanvas& c, int w, int h, int m, const TMeasureEngine& e) {
  // The meters show channel 1 (L) and channel 2 (R); the peaks are kept onset channel first.
  const bool swapped = e.settings.twoChannel && !e.settings.impedanceMode;
  const double peak = e.peakLevel[swapped ? 1 - m : m];
  // 0 dB is a peak of 23000 and a peak of 2300 gives -20 dB; the 1e-32 keeps log10 finite on a
  // zero peak.
  const double level = 20 * std::log10(peak / 23000 + 1e-32);
  c.brush = TBrush{clWhite, bsSolid};
  c.fillRect({0, 0, w, h});
  c.brush.color = clLime;
  // At 0 dB the green bar starts at 0.1h; each dB below lowers its top by 0.045h, so at -20 dB it
  // is empty.
  c.fillRect({2, pix((0.1 - std::min(0.0, level) * 0.9 * 0.05) * h), w - 2, h - 2});
  if (level > 0) {
    c.brush.color = clYellow;
    // Above 0 dB the yellow part rises 0.05h per dB from 0.1h; at +2 dB it reaches the clamp at 2
    // px.
    c.fillRect({2, pix(std::max(2.0, (0.1 - 0.05 * level) * h - 1)), w - 2, pix(0.1 * h - 1)});
  }
  // The red band tests peakLevel[0] whatever m is, so both meters show it together.
  if (e.peakLevel[0] > 29000) {
    c.brush.color = clRed;
    c.fillRect({2, 2, w - 2, 8});
  }
  setPen(c, clWhite);
  // White lines every 5% of the height; the twentieth falls on the bottom edge.
  for (int k = 1; k <= 20; ++k) {
    const int y = pix(0.05 * k * h);
    line(c, 0, y, w, y);
  }
  frame(c, w, h);
}

// ---- frequency page ---------------------------------------------------------------

void paintFrequencyFrame(TCanvas& back, int bw, int bh, TCanvas& plot, int w, int h, const TMeasSettings& s) {
  clear(back, bw, bh);
  clear(plot, w, h);
  const FreqAxis fx(w, s);
  if (!fx.valid()) return;
  plot.bkMode = TRANSPARENT;
  setPen(plot, clGray, psDot);
  // Lines for 10 to 90000 Hz are drawn regardless of range; those outside it get x below 0 or
  // beyond w.
  for (double decade = 10; decade <= 1e4; decade *= 10)
    for (int m = 1; m <= 9; ++m) {
      const int x = pix(fx.x(m * decade));
      line(plot, x, 0, x, h);
    }
  static const int labels[] = {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  bool first = true;
  for (int f : labels) {
    // Only the first label shown carries the "Hz" unit.
    if (!(s.fLow - 1 <= f && f < s.fHigh)) continue;
    const int x = pix(fx.x(f));
    // The label moves 3 px left per extra digit, centring it roughly on its line.
    text(back, PLOT_LEFT + x - 3 * int(std::log10(f + 1.0)) + 5, PLOT_TOP + h + 5, cformat(first ? "%dHz" : "%d", f));
    first = false;
  }
}

void paintSplAxes(TCanvas& back, TCanvas& plot, int w, int h, const TMeasureEngine& e) {
  const TMeasSettings& s = e.settings;
  const double range = s.levelRange, top = e.axisTop;
  if (!std::isfinite(top) || !std::isfinite(range) || range <= 0) return;
  // Example: a range of 50 dB gives 5 dB steps, and 100 dB gives 10 dB.
  const double step = range < 7.1 ? 0.5 : range < 15.1 ? 1 : range < 30.1 ? 2 : range < 70.1 ? 5 : 10;
  plot.bkMode = TRANSPARENT;
  // The first line lies at or above the top: top 95 with step 5 gives 100, then 95, 90 down to the
  // bottom.
  double v = std::trunc(top / step + 1) * step;
  for (int k = 0; k < MAX_AXIS_LINES && v > top - range; ++k, v -= step) {
    const int y = pix(h * (top - v) / range);
    setPen(plot, clGray, psDot);
    line(plot, 0, y, w, y);
    if (0 < y && y < h) {
      // Labels shift 6 px left per extra digit and 3 more for a minus sign.
      int x = PLOT_LEFT - 6 * int(std::max(0.0, std::log10(std::fabs(std::trunc(v)) + 0.001))) - 15;
      if (v < 0) x -= 3;
      text(back, x, y + PLOT_TOP - 6, cformat("%3.1f", v));
    }
  }
  text(back, 10, PLOT_TOP - 25, "dB");
  if (!s.hidePhase) phaseScale(back, plot, w, h, 180, 30);
}

void paintSplCurves(TCanvas& plot, int w, int h, const TMeasureEngine& e) {
  if (!e.curvesShown && !e.calibrationView) return;
  const TMeasSettings& s = e.settings;
  const TMeasMerge& m = e.merge;
  const double range = s.levelRange, bottom = e.axisTop - range;
  if (!(range > 0) || !std::isfinite(bottom)) return;
  const bool cal = e.calibrationView;
  TCurveSet set;
  set.graphs = m.active || cal ? 2 : 1;
  set.merging = m.active && !m.addMode && !cal;
  set.sum = m.active && m.addMode && !cal;
  set.twoColours = set.sum || cal;
  set.phase = !s.hidePhase && !set.sum && !cal;
  set.unused = clGray;
  // bottom maps to h and axisTop to 0.
  auto y = [=](double db) { return h - (h / range) * (db - bottom); };
  set.magnitudeY = [&](int g, int i) { return y(cal ? e.calDb[g][i] : e.splDb[g][i]); };
  // ±180 degrees spans the full height; the impedance phase below spans it with ±90.
  set.phaseY = [&](int g, int i) { return h / 2.0 - h * e.splPhase[g][i] / 360; };
  set.sumY = [&](int i) { return y(e.sumDb[i]); };
  paintCurveSet(plot, FreqAxis(w, s), s, m, set);
}

void paintImpedanceAxes(TCanvas& back, TCanvas& plot, int w, int h, const TMeasureEngine& e) {
  const TMeasSettings& s = e.settings;
  const OhmAxis zy(h, s);
  if (!zy.valid()) return;
  plot.bkMode = TRANSPARENT;
  setPen(plot, clGray, psDot);
  for (int k = -1; k <= 2; ++k)
    for (int m = 1; m <= 9; ++m) {
      const int y = h - pix(h * std::log(m * std::pow(10.0, k) / s.minZ) / zy.span + 0.5);
      line(plot, 0, y, w, y);
    }
  static const double labels[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
  for (double v : labels) {
    if (v < s.minZ || v > s.maxZ) continue;
    const int y = h - pix(h * std::log(v / s.minZ) / zy.span + 0.5);
    text(back, PLOT_LEFT - 6 * int(std::log10(v + 1)) - 10, PLOT_TOP + y - 6, cformat("%2.1f", v));
  }
  text(back, 10, PLOT_TOP - 25, "ohm");
  if (!s.hidePhase) phaseScale(back, plot, w, h, 90, 15);
}

void paintImpedanceCurves(TCanvas& plot, int w, int h, const TMeasureEngine& e) {
  if (!e.curvesShown) return;
  const TMeasSettings& s = e.settings;
  const TMeasMerge& m = e.merge;
  const OhmAxis zy(h, s);
  if (!zy.valid()) return;
  TCurveSet set;
  set.graphs = m.active ? 2 : 1;
  set.merging = m.active && !m.addMode;
  set.sum = set.twoColours = m.active && m.addMode;
  set.phase = !s.hidePhase && !set.sum;
  set.unused = clSilver;
  set.magnitudeY = [&](int g, int i) { return zy.y(e.zMag[g][i]); };
  set.phaseY = [&](int g, int i) { return h / 2.0 - h * e.zPhase[g][i] / 180; };
  set.sumY = [&](int i) { return zy.y(e.zSumMag[i]); };
  paintCurveSet(plot, FreqAxis(w, s), s, m, set);
}

// ---- cursor read-out ----------------------------------------------------------------

TCursorReadout cursorReadout(double x, double y, int w, int h, const TMeasureEngine& e) {
  const TMeasSettings& s = e.settings;
  TCursorReadout r;
  if (w < 1 || h < 1 || !FreqAxis(w, s).valid()) return r;
  // Inverts FreqAxis::x: x 0 gives fLow and x w gives fHigh.
  const double f = s.fLow * std::exp(std::log(s.fHigh / s.fLow) * x / w);
  // Coarser rounding at higher frequencies: 1234 Hz reads "1230 Hz" and 12345 Hz reads "12300 Hz".
  if (f < 100) r.freq = cformat("%2.1f Hz", f);
  else if (f < 1000) r.freq = cformat("%2.0f Hz", f);
  else if (f < 10000) r.freq = cformat("%2.0f Hz", std::round(f / 10) * 10);
  else r.freq = cformat("%2.0f Hz", std::round(f / 100) * 100);
  const double at = y / h;
  if (s.impedanceMode && !e.calibrationView) {
    if (!OhmAxis(h, s).valid()) return r;
    // Inverts OhmAxis::y: y h gives minZ and y 0 gives maxZ.
    const double z = s.minZ * std::pow(10.0, std::log10(s.maxZ / s.minZ) * (h - y) / h);
    r.level = cformat(z < 3 ? "%2.2f ohm" : z < 30 ? "%2.1f ohm" : "%2.0f ohm", z);
    // at 0 (top) reads +90 degrees and at 1 (bottom) -90.
    if (!s.hidePhase) r.phase = cformat("%+2.0f deg", 90 - at * 180);
  } else {
    // The level falls linearly from axisTop at the top by levelRange over the height.
    r.level = cformat("%2.1f dB", e.axisTop - at * s.levelRange);
    if (!s.hidePhase) r.phase = cformat("%+2.0f deg", 180 - at * 360);
  }
  return r;
}

}  // namespace trevum
