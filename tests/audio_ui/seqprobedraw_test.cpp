// The measurement window's pictures on the recording canvas and in pixels:
// axes, labels, curves and their colours, meters, time traces, read-out.
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "audio/ui/seqprobedraw.h"
#include "platform/numtext.h"
#include "tests/audio_ui/seqprobefixture.h"

namespace trevum::testing {
namespace {

using SeqProbeDraw = SeqProbeFixture;
using Op = TRecordingCanvas::Op;

constexpr TColor LIME = rgb(0, 255, 0), YELLOW = rgb(255, 255, 0);

TColor pixel(const QImage& img, int x, int y) {
  const QRgb c = img.pixel(x, y);
  return rgb(qRed(c), qGreen(c), qBlue(c));
}

std::vector<std::string> texts(const TRecordingCanvas& c) {
  std::vector<std::string> r;
  for (const auto& call : c.callsOf(Op::TextOut)) r.push_back(call.text);
  return r;
}

// Polylines of the plot as (colour, style, width).
std::vector<TPen> curvePens(const TRecordingCanvas& c) {
  std::vector<TPen> r;
  for (const auto& call : c.callsOf(Op::Polyline)) r.push_back(call.pen);
  return r;
}

TEST_F(SeqProbeDraw, DecibelStepFollowsTheRange) {
  struct Case {
    double range, step;
  } cases[] = {{40, 5}, {100, 10}, {5, 0.5}, {20, 2}, {12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    TRecordingCanvas back, plot;
    probe->settings.levelRange = c.range;
    probe->settings.hidePhase = true;
    probe->axisTop = 93.7;
    paintSplAxes(back, plot, 500, 400, *probe);
    std::vector<double> values;
    for (const std::string& t : texts(back))
      if (t != "dB") values.push_back(parseDouble(t));
    ASSERT_GE(values.size(), 3u);
    // The first label is the highest grid value below the top, then one step each.
    EXPECT_NEAR(values[0], std::floor(93.7 / c.step) * c.step, 1e-9);
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_NEAR(values[i - 1] - values[i], c.step, 1e-9);
    EXPECT_EQ(texts(back).back(), "dB");
  }
}

TEST_F(SeqProbeDraw, FrequencyLabelsAndPhaseScale) {
  TRecordingCanvas back, plot;
  paintFrequencyFrame(back, 600, 450, plot, 500, 380, probe->settings);
  const std::vector<std::string> want = {"20Hz", "50", "100", "200", "500", "1000", "2000", "5000", "10000"};
  EXPECT_EQ(texts(back), want);
  const auto calls = back.callsOf(Op::TextOut);
  // 1 kHz lies at half of 20 Hz to 20 kHz: log10(1001) is 3, so 9 pixels left, 5 right.
  EXPECT_EQ(calls[5].pts[0], (TPoint{PLOT_LEFT + int(500 * std::log(50.0) / std::log(1000.0)) - 9 + 5, PLOT_TOP + 385}));
  // Gray dotted lines from 10 Hz to 90 kHz: those outside the plot are cut by the image.
  int gridLines = 0;
  for (const auto& l : plot.callsOf(Op::LineTo)) gridLines += l.pen == TPen{clGray, psDot, 1};
  EXPECT_EQ(gridLines, 36);

  TRecordingCanvas back2, plot2;
  probe->axisTop = 90;
  paintSplAxes(back2, plot2, 500, 400, *probe);
  const std::vector<std::string> all = texts(back2);
  EXPECT_EQ(all.back(), "deg");
  EXPECT_EQ(std::count(all.begin(), all.end(), "+180"), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), "-180"), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), " +0"), 1);
}

TEST_F(SeqProbeDraw, ImpedanceAxisLabelsWithinTheRange) {
  TRecordingCanvas back, plot;
  probe->settings.minZ = 2;
  probe->settings.maxZ = 200;
  probe->settings.hidePhase = true;
  paintImpedanceAxes(back, plot, 500, 400, *probe);
  const std::vector<std::string> want = {"2.0", "5.0", "10.0", "20.0", "50.0", "100.0", "200.0", "ohm"};
  EXPECT_EQ(texts(back), want);
  // 20 ohm is half way up the logarithmic axis.
  EXPECT_EQ(back.callsOf(Op::TextOut)[3].pts[0].y, PLOT_TOP + 200 - 6);
}

TEST_F(SeqProbeDraw, NothingForAnAxisThatIsNoAxis) {
  struct Case {
    const char* name;
    double top, range, minZ, maxZ, fLow;
  } cases[] = {
      {"top not a number", NAN, 40, 1, 100, 20},
      {"top infinite", INFINITY, 40, 1, 100, 20},
      {"ohm minimum 0", 90, 40, 0, 100, 20},
      {"ohm minimum negative", 90, 40, -1, 100, 20},
      {"ohm maximum below minimum", 90, 40, 10, 5, 20},
      {"frequency range upside down", 90, 40, 1, 100, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMeasSettings& s = probe->settings;
    probe->axisTop = c.top;
    s.levelRange = c.range;
    s.minZ = c.minZ;
    s.maxZ = c.maxZ;
    s.fLow = c.fLow;
    probe->curvesShown = true;
    const bool ohmBad = !(c.minZ > 0 && c.maxZ > c.minZ), freqBad = c.fLow > s.fHigh, topBad = !std::isfinite(c.top);
    TRecordingCanvas back, plot;
    paintImpedanceAxes(back, plot, 500, 400, *probe);
    paintImpedanceCurves(plot, 500, 400, *probe);
    if (ohmBad) {
      EXPECT_TRUE(plot.calls.empty() && back.calls.empty());
    }
    TRecordingCanvas back2, plot2;
    paintSplAxes(back2, plot2, 500, 400, *probe);
    paintSplCurves(plot2, 500, 400, *probe);
    if (topBad) {
      EXPECT_TRUE(plot2.calls.empty() && back2.calls.empty());
    }
    if (freqBad) {
      EXPECT_TRUE(plot2.callsOf(Op::Polyline).empty());
    }
  }
  // A range from a damaged file: the grid loop stops early.
  TRecordingCanvas back, plot;
  probe->axisTop = 0;
  probe->settings.levelRange = 1e300;
  paintSplAxes(back, plot, 500, 400, *probe);
  EXPECT_LE(plot.callsOf(Op::LineTo).size(), 1000u + 13u);
}

TEST_F(SeqProbeDraw, CursorReadOut) {
  TMeasSettings& s = probe->settings;
  probe->axisTop = 91.5;
  const int w = 1000, h = 400;
  auto xOf = [&](double f) { return w * std::log(f / s.fLow) / std::log(s.fHigh / s.fLow); };
  struct Case {
    const char* name;
    bool impedance, hide;
    double x, y;
    const char *freq, *level, *phase;
  } cases[] = {
      {"left edge, top", false, false, 0, 0, "20.0 Hz", "91.5 dB", "+180 deg"},
      {"12345 Hz", false, false, xOf(12345), 100, "12300 Hz", "81.5 dB", "+90 deg"},
      {"4321 Hz", false, false, xOf(4321), 200, "4320 Hz", "71.5 dB", "+0 deg"},
      {"555 Hz", false, false, xOf(555.4), 400, "555 Hz", "51.5 dB", "-180 deg"},
      {"phase hidden", false, true, 0, 0, "20.0 Hz", "91.5 dB", ""},
      {"below 3 ohm", true, false, 0, 400 - 0.5 * std::log10(2.0) * 400, "20.0 Hz", "2.00 ohm", "-63 deg"},
      {"below 30 ohm", true, false, 0, 400 - 0.5 * std::log10(20.0) * 400, "20.0 Hz", "20.0 ohm", "+27 deg"},
      {"from 30 ohm", true, false, 0, 0, "20.0 Hz", "100 ohm", "+90 deg"},
      {"impedance, phase hidden", true, true, 0, 200, "20.0 Hz", "10.0 ohm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.impedanceMode = c.impedance;
    s.hidePhase = c.hide;
    const TCursorReadout r = cursorReadout(c.x, c.y, w, h, *probe);
    EXPECT_EQ(r.freq, c.freq);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.phase, c.phase);
  }
  // Axes that are no axes read nothing.
  s.impedanceMode = true;
  s.minZ = 0;
  EXPECT_EQ(cursorReadout(10, 10, w, h, *probe).level, "");
  s.fLow = s.fHigh;
  EXPECT_EQ(cursorReadout(10, 10, w, h, *probe).freq, "");
  s.minZ = 1;
  s.fLow = 20;
  // The window's fields, and emptied over the background.
  s.impedanceMode = false;
  s.hidePhase = false;
  probe->graphCursorMove(0, 0);
  EXPECT_EQ(probe->freqLabel->text(), "20.0 Hz");
  probe->noGraphCursor();
  EXPECT_TRUE(probe->freqLabel->text().isEmpty() && probe->yLabel1->text().isEmpty() &&
              probe->yLabel2->text().isEmpty());
}

TEST_F(SeqProbeDraw, LevelMeters) {
  struct Case {
    const char* name;
    double peak0, peak1;
    int limeTop;        // of the L meter
    int yellowTop;      // -1: none
    bool red;
  } cases[] = {
      {"full scale reaches the 10 % line", 23000, 23000, 12, -1, false},
      {"-40 dB is below the bottom", 230, 230, 239, -1, false},
      {"1 dB over", 23000 * std::pow(10.0, 0.05), 100, 12, 5, false},
      {"2 dB over reaches the top", 23000 * std::pow(10.0, 0.1), 100, 12, 2, false},
      {"at 29000 no mark", 29000, 100, 12, 2, false},
      {"above 29000 the mark", 29001, 100, 12, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->peakLevel[0] = c.peak0;
    probe->peakLevel[1] = c.peak1;
    TRecordingCanvas rec;
    paintLevelMeter(rec, METER_WIDTH, METER_HEIGHT, 0, *probe);
    int lime = -1, yellow = -1, red = 0;
    for (const auto& f : rec.callsOf(Op::FillRect)) {
      if (f.brush.color == LIME) lime = f.pts[0].y;
      if (f.brush.color == YELLOW) yellow = f.pts[0].y;
      red += f.brush.color == clRed;
    }
    EXPECT_EQ(lime, c.limeTop);
    EXPECT_EQ(yellow, c.yellowTop);
    // The mark follows the onset channel's peak on both meters.
    for (int m = 0; m < 2; ++m) {
      TImageCanvas img(METER_WIDTH, METER_HEIGHT);
      paintLevelMeter(img, METER_WIDTH, METER_HEIGHT, m, *probe);
      EXPECT_EQ(pixel(img.image(), 5, 4) == clRed, c.red) << m;
    }
  }
  // In pixels: full scale is lime just below the 10 % line, white above it.
  probe->peakLevel[0] = 23000;
  TImageCanvas img(METER_WIDTH, METER_HEIGHT);
  paintLevelMeter(img, METER_WIDTH, METER_HEIGHT, 0, *probe);
  EXPECT_EQ(pixel(img.image(), 5, 13), LIME);
  EXPECT_EQ(pixel(img.image(), 5, 11), clWhite);
  EXPECT_EQ(pixel(img.image(), 0, 60), clBlack);
}

TEST_F(SeqProbeDraw, MetersShowChannelOneLeftAlsoWhenTheOnsetIsChannelTwo) {
  probe->settings.setTwoChannel(true);
  probe->peakLevel[0] = 23000;  // onset channel: channel 2
  probe->peakLevel[1] = 230;
  TRecordingCanvas left, right;
  paintLevelMeter(left, METER_WIDTH, METER_HEIGHT, 0, *probe);
  paintLevelMeter(right, METER_WIDTH, METER_HEIGHT, 1, *probe);
  EXPECT_EQ(left.callsOf(Op::FillRect)[1].pts[0].y, 239);
  EXPECT_EQ(right.callsOf(Op::FillRect)[1].pts[0].y, 12);
}

TEST_F(SeqProbeDraw, CurveColoursByMode) {
  probe->curvesShown = true;
  probe->axisTop = 10;
  const TPen phase{clRed, psDot, 1}, black{clBlack, psSolid, 1}, gray{clGray, psSolid, 1},
      silver{clSilver, psSolid, 1}, red{clRed, psSolid, 1}, blue{clBlue, psSolid, 1}, sum{clBlack, psSolid, 3};
  struct Case {
    const char* name;
    bool impedance, active, add, calibration;
    std::vector<TPen> pens;
  } cases[] = {
      {"SPL", false, false, false, false, {phase, black}},
      {"SPL merge", false, true, false, false, {phase, phase, gray, black, gray, black}},
      {"SPL add", false, true, true, false, {red, blue, sum}},
      {"calibration", false, false, false, true, {red, blue}},
      {"impedance", true, false, false, false, {phase, black}},
      {"impedance merge", true, true, false, false, {phase, phase, silver, black, silver, black}},
      {"impedance add", true, true, true, false, {red, blue, sum}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->merge.active = c.active;
    probe->merge.addMode = c.add;
    probe->calibrationView = c.calibration;
    TRecordingCanvas plot;
    if (c.impedance) paintImpedanceCurves(plot, 500, 400, *probe);
    else paintSplCurves(plot, 500, 400, *probe);
    EXPECT_EQ(curvePens(plot), c.pens);
  }
  // Hidden phase: the magnitude only; not shown: nothing.
  probe->merge.active = probe->calibrationView = false;
  probe->settings.hidePhase = true;
  TRecordingCanvas plot;
  paintSplCurves(plot, 500, 400, *probe);
  EXPECT_EQ(curvePens(plot), std::vector<TPen>{black});
  probe->curvesShown = false;
  TRecordingCanvas none;
  paintSplCurves(none, 500, 400, *probe);
  paintImpedanceCurves(none, 500, 400, *probe);
  EXPECT_TRUE(none.calls.empty());
}

TEST_F(SeqProbeDraw, MergedCurveUsesEachPartOnItsSideOfTheTransition) {
  probe->curvesShown = true;
  probe->merge.active = true;
  probe->merge.transitionFreq = 1000;
  probe->axisTop = 10;
  TRecordingCanvas plot;
  paintSplCurves(plot, 1000, 400, *probe);
  const auto lines = plot.callsOf(Op::Polyline);
  ASSERT_EQ(lines.size(), 6u);
  const int xt = int(1000 * std::log(1000.0 / 20) / std::log(1000.0));
  // Black lower part ends below the transition, black upper part starts above it.
  EXPECT_LE(lines[3].pts.back().x, xt);
  EXPECT_GE(lines[5].pts.front().x, xt);
  EXPECT_EQ(lines[2].pts.size(), std::size_t(MEAS_POINTS));
}

TEST_F(SeqProbeDraw, LoopbackCurveInPixels) {
  probe->mainPage->setCurrentIndex(0);
  calibrate(0.5, 0.5);
  probe->mainPage->setCurrentIndex(1);
  measure(0.5, 0.5);
  // 0 dB under a top of 1 dB on a 40 dB range: 1/40 of the height down.
  const QImage& img = probe->freqPlot->image();
  const int h = img.height(), w = img.width();
  const int y = int(h - (h / 40.0) * (0 - (1 - 40)));
  for (double f : {150.0, 1500.0, 15000.0}) {
    const int x = int(w * std::log(f / 20) / std::log(1000.0));
    EXPECT_EQ(pixel(img, x, y), clBlack) << f;
    EXPECT_EQ(pixel(img, x, y + 3), clWhite) << f;
  }
  // The phase of 0 degrees: red dots on the middle line.
  int red = 0;
  for (int x = 1; x < w - 6; ++x) red += pixel(img, x, h / 2) == clRed;
  EXPECT_GT(red, w / 4);
  EXPECT_EQ(pixel(img, 0, 10), clBlack);  // the frame
}

TEST_F(SeqProbeDraw, TimePage) {
  TMeasSettings& s = probe->settings;
  probe->impulse[0][540] = 1000;
  probe->impulse[1][530] = -500;
  probe->impulseStart = 500;
  s.windowLength = 150;
  struct Case {
    const char* name;
    bool result, two;
    std::vector<TColor> traces;
    bool redTicks, blueTicks;
  } cases[] = {
      {"no result: frame only", false, false, {}, false, false},
      {"one channel", true, false, {clBlack}, true, true},
      {"two channels", true, true, {clBlack, clBlue}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.hasResult = c.result;
    s.twoChannel = c.two;
    TRecordingCanvas rec;
    paintTimeGraph(rec, 600, 400, *probe);
    std::vector<TColor> traces;
    for (const auto& p : rec.callsOf(Op::Polyline)) traces.push_back(p.pen.color);
    EXPECT_EQ(traces, c.traces);
    bool red = false, blue = false;
    for (const auto& l : rec.callsOf(Op::LineTo)) {
      red |= l.pen.color == clRed;
      blue |= l.pen.color == clBlue;
    }
    EXPECT_EQ(red, c.redTicks);
    EXPECT_EQ(blue, c.blueTicks);
    if (c.result) {
      // The peak of the channel: 5/41 of the height (twice that for one channel).
      const auto lines = rec.callsOf(Op::Polyline);
      const auto& pts = lines[0].pts;
      const int top = std::min_element(pts.begin(), pts.end(), [](TPoint a, TPoint b) { return a.y < b.y; })->y;
      EXPECT_EQ(top, c.two ? int(100 - 1000 * (400 / 1000.0) * 5 / 41) : int(200 - 2000 * (400 / 1000.0) * 5 / 41));
    }
  }
}

TEST_F(SeqProbeDraw, LevelTestShowsTheRawChannelsUntilTheNextRedraw) {
  makeCapture(0.5, 0.25, 300);
  probe->measureMode = false;
  captureDone();
  EXPECT_FALSE(probe->settings.hasResult);
  const QImage& img = probe->timeImage->image();
  int black = 0, blue = 0;
  for (int y = 1; y < img.height() - 1; ++y)
    for (int x = 1; x < img.width() - 1; ++x) {
      black += pixel(img, x, y) == clBlack;
      blue += pixel(img, x, y) == clBlue;
    }
  EXPECT_GT(black, 100);
  EXPECT_GT(blue, 100);
  // The excitation reaches a quarter of the height times its level: 0.5 * 30000 / 65000 * h / 2.
  probe->redraw();
  const QImage& after = probe->timeImage->image();
  for (int y = 1; y < after.height() - 1; ++y)
    for (int x = 1; x < after.width() - 1; ++x) ASSERT_EQ(pixel(after, x, y), clWhite) << x << "," << y;
}

TEST_F(SeqProbeDraw, LevelTraceReadsZeroOutsideTheCapture) {
  probe->nMLS->setCurrentIndex(4);
  probe->nMLSChange();
  std::fill(probe->capture.begin(), probe->capture.end(), std::int16_t(20000));
  probe->analysisStart = 0;
  TRecordingCanvas rec;
  paintLevelTrace(rec, 600, 400, *probe);
  const auto lines = rec.callsOf(Op::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  // Frames -5..-1 lie before the buffer: the trace stays on its centre line there.
  for (int l = 0; l <= 5; ++l) EXPECT_EQ(lines[0].pts[l].y, 100) << l;
  EXPECT_EQ(lines[0].pts[6].y, int(100 - 20000 * 0.5 * 400 / 65000));
  EXPECT_EQ(lines[1].pts[0].y, 300);
  EXPECT_EQ(lines[0].pts.size(), std::size_t(65536 + 1000 + 1));
}

}  // namespace
}  // namespace trevum::testing
