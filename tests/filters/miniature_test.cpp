// The miniature plot in the symbols of the transfer-function and biquad
// blocks: drawn in simulate mode only, one pixel inside the frame, over the
// display range with the level range of the grid points in view, and the
// curves where the frequency plot's mapping puts them.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <QImage>

#include "filters/biquadblock.h"
#include "plot/symbolplot.h"
#include "tests/common/miniaturecheck.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

struct Miniature : GsFixture {
  TZephDSPBiQuadComponent* bq = nullptr;
  Miniature() {
    bq = project.add<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD);
    for (TResponseBlock* b : blocks()) {
      b->pt[0] = {30, 20};
      b->layout();
    }
  }
  std::vector<TResponseBlock*> blocks() { return {block, bq}; }
  void computeAll() {
    block->computeResponse();
    bq->compute(settings().jOmega);
  }
};

// The 12 × 10 frame of a block at (30, 20) grid units.
constexpr TRect FRAME{(30 - 6) * COMPONENT_SCALE, (20 - 5) * COMPONENT_SCALE, (30 + 6) * COMPONENT_SCALE,
                      (20 + 5) * COMPONENT_SCALE};

TEST_F(Miniature, DrawnInSimulateModeOnlyOnePixelInsideTheFrame) {
  computeAll();
  for (TResponseBlock* b : blocks()) {
    TRecordingCanvas sim;
    b->draw(sim, false);
    const auto images = sim.callsOf(TRecordingCanvas::DrawImage);
    ASSERT_EQ(images.size(), 1u) << b->nickName;
    EXPECT_EQ(images[0].pts[0], (TPoint{FRAME.left + 1, FRAME.top + 1}));
    TRecordingCanvas edit;
    b->draw(edit, true);
    EXPECT_TRUE(edit.callsOf(TRecordingCanvas::DrawImage).empty());
  }
}

// Levels with a value at each end of the display range that only the
// range's own rule takes in.
TEST_F(Miniature, LevelRangeFromTheGridPointsInView) {
  setGrid({10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 40000});
  const std::vector<double> levels{50, -50, 12, 1, 7, 2, -4, 5, 0, -6, 8, -70};
  struct Case {
    double fLow, fHigh;
    int step;
    double yMin, yMax;
  };
  const Case cases[] = {
      {25, 15000, 1, -51, 12},  // from 20 Hz, the last point below fLow, to 10 kHz
      {20, 20000, 1, -51, 50},  // 20 Hz itself is not below fLow, nor 20 kHz below fHigh
      {60, 30000, 1, -7, 12},   // from 50 Hz to 20 kHz
      {120, 6000, 2, -5, 12},   // the last point below fLow on the stride is 50 Hz, not 100 Hz
      {1, 5, 1, -71, 50},       // nothing below either end: every point
      {1000, 100, 1, -1, 1},    // a range turned round takes no point
  };
  for (const Case& c : cases) {
    setPointStep(c.step);
    settings().currentRange->fLow = c.fLow;
    settings().currentRange->fHigh = c.fHigh;
    for (TResponseBlock* b : blocks()) {
      std::copy(levels.begin(), levels.end(), b->magDb);
      TRecordingCanvas sim;
      b->draw(sim, false);
      const TSymbolPlot& p = *b->plot;
      EXPECT_EQ(p.magnitude.yMin, c.yMin) << c.fLow << " " << c.fHigh;
      EXPECT_EQ(p.magnitude.yMax, c.yMax) << c.fLow << " " << c.fHigh;
      EXPECT_EQ(p.phase.yMin, -180);
      EXPECT_EQ(p.phase.yMax, 180);
      EXPECT_EQ(p.fLow, c.fLow);
      EXPECT_EQ(p.fHigh, c.fHigh);
      EXPECT_EQ(p.freq, settings().freq);
    }
  }
  // Levels without a number (a pole on the grid) still draw.
  setPointStep(1);
  settings().currentRange->fLow = 20;
  settings().currentRange->fHigh = 20000;
  block->magDb[4] = std::numeric_limits<double>::infinity();
  block->magDb[5] = std::numeric_limits<double>::quiet_NaN();
  block->phaseDeg[5] = -std::numeric_limits<double>::infinity();
  TImageCanvas img(400, 300);
  block->draw(img, false);
  EXPECT_EQ(block->plot->magnitude.yMin, -51);
}

// Each block's level and phase curves at grid points across the display
// range, on the image the schematic draws into.
TEST_F(Miniature, CurvesWhereTheFrequencyPlotPutsThem) {
  setLogGrid(settings(), 10, 40000, 200);
  settings().currentRange->fLow = 20;
  settings().currentRange->fHigh = 20000;
  block->lpHp().current().N = 2;
  bq->biQuadType = 2;  // a peak, so the curve has a top within the range
  bq->updateParamList();
  computeAll();
  for (TResponseBlock* b : blocks()) {
    TImageCanvas img(400, 300);
    b->draw(img, false);
    // The level range of the points from the last below 20 Hz to the last below 20 kHz.
    double lo = 1e300, hi = -1e300;
    int from = 0, to = getNumPoints();
    for (int i = 0; i < getNumPoints(); ++i) {
      if (settings().freq[i] < 20) from = i;
      if (settings().freq[i] < 20000) to = i;
    }
    for (int i = from; i <= to; ++i) {
      lo = std::min(lo, b->magDb[i]);
      hi = std::max(hi, b->magDb[i]);
    }
    const MiniatureMapping level{FRAME, COMPONENT_SCALE, 20, 20000, lo - 1, hi};
    const MiniatureMapping phase{FRAME, COMPONENT_SCALE, 20, 20000, -180, 180};
    for (int i = from + 1; i < to; i += 15) {
      const double f = settings().freq[i];
      EXPECT_TRUE(curveNear(img.image(), level.at(f, b->magDb[i]), clBlue)) << b->nickName << " " << f;
      // The phase curve is dashed: a point may fall in a gap.
      EXPECT_TRUE(curveNear(img.image(), phase.at(f, b->phaseDeg[i]), clRed, 4)) << b->nickName << " " << f;
    }
    EXPECT_EQ(colorOutside(img.image(), level, clBlue), 0);
    EXPECT_EQ(colorOutside(img.image(), level, clRed), 0);
  }
}

}  // namespace
}  // namespace trevum::testing
