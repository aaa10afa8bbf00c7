#pragma once
// The measurement window's pictures, painted from the engine's state onto any
// canvas: the time page, the level-test traces, the level meters, the
// frequency frame, the SPL and impedance axes and curves, and the cursor
// read-out. w and h are the size of the image painted on.
#include <string>

#include "audio/measureengine.h"
#include "platform/canvas.h"

namespace trevum {

// Offset of the plot inside the frequency background; the background's texts use it.
constexpr int PLOT_LEFT = 40;
constexpr int PLOT_TOP = 32;
// Size of the level meters as designed.
constexpr int METER_WIDTH = 11;
constexpr int METER_HEIGHT = 126;

void paintTimeGraph(TCanvas& c, int w, int h, const TMeasureEngine& e);
// The raw capture of a level test: both channels from the analysis start.
void paintLevelTrace(TCanvas& c, int w, int h, const TMeasureEngine& e);
// m = 0 the "L" meter (channel 1), 1 the "R" meter (channel 2).
void paintLevelMeter(TCanvas& c, int w, int h, int m, const TMeasureEngine& e);
// back is the background image (bw x bh), plot the plot inside it (w x h).
void paintFrequencyFrame(TCanvas& back, int bw, int bh, TCanvas& plot, int w, int h, const TMeasSettings& s);
void paintSplAxes(TCanvas& back, TCanvas& plot, int w, int h, const TMeasureEngine& e);
void paintSplCurves(TCanvas& plot, int w, int h, const TMeasureEngine& e);
void paintImpedanceAxes(TCanvas& back, TCanvas& plot, int w, int h, const TMeasureEngine& e);
void paintImpedanceCurves(TCanvas& plot, int w, int h, const TMeasureEngine& e);

// The texts of freqLabel, yLabel1 and yLabel2 for the mouse at (x, y) over a
// plot of w x h pixels.
struct TCursorReadout {
  std::string freq, level, phase;
};
TCursorReadout cursorReadout(double x, double y, int w, int h, const TMeasureEngine& e);

}  // namespace trevum
