// The miniature plot in the symbols of the four device blocks: drawn in
// simulate mode only, filling the 16 × 12 box, its level curve where the
// frequency plot's mapping puts it over the display range.
#include <cmath>
#include <vector>

#include <QImage>

#include "devices/dspchannel.h"
#include "plot/symbolplot.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/miniaturecheck.h"

namespace trevum::testing {
namespace {

constexpr int KINDS[] = {COMP_DRIVERACK_XO, COMP_DRIVERACK_EQ, COMP_DCX2496, COMP_XTA_XO};

// The 16 × 12 box of a block at (30, 20) grid units.
constexpr TRect BOX{(30 - 8) * COMPONENT_SCALE, (20 - 6) * COMPONENT_SCALE, (30 + 8) * COMPONENT_SCALE,
                    (20 + 6) * COMPONENT_SCALE};

struct DeviceMiniature : ::testing::Test {
  GlobalsGuard globals;
  TestProject<RecordingMainForm> project;
  DeviceMiniature() { setLogGrid(project.settings(), 10, 40000, 200); }
  TDspChannelBlock* place(int code) {
    auto* b = project.add<TDspChannelBlock>(code);
    b->pt[0] = {30, 20};
    b->layout();
    return b;
  }
};

TEST_F(DeviceMiniature, LevelCurveInsideTheBoxInSimulateModeOnly) {
  TGenSettings& s = project.settings();
  s.currentRange->fLow = 50;
  s.currentRange->fHigh = 10000;
  // A 10 dB bump at 1 kHz half a decade wide, and far lower points outside
  // the view that only the one below fLow joins.
  std::vector<double> level(getNumPoints());
  for (int i = 0; i < getNumPoints(); ++i) {
    const double d = std::log10(s.freq[i] / 1000);
    level[i] = s.freq[i] < 45 || s.freq[i] >= 10000 ? -100 : 10 * std::exp(-4 * d * d);
  }
  int below = 0;
  while (s.freq[below + 1] < 50) ++below;
  level[below] = -20;
  for (int code : KINDS) {
    TDspChannelBlock* b = place(code);
    b->compute(s.jOmega);
    std::copy(level.begin(), level.end(), b->total.mag);

    TRecordingCanvas edit;
    b->draw(edit, true);
    EXPECT_TRUE(edit.callsOf(TRecordingCanvas::DrawImage).empty()) << code;
    TRecordingCanvas sim;
    b->draw(sim, false);
    const auto images = sim.callsOf(TRecordingCanvas::DrawImage);
    ASSERT_EQ(images.size(), 1u) << code;
    EXPECT_EQ(images[0].pts[0], (TPoint{BOX.left + 1, BOX.top + 1})) << code;
    EXPECT_EQ(b->plot->magnitude.yMin, -21) << code;
    EXPECT_NEAR(b->plot->magnitude.yMax, 10, 0.1) << code;

    TImageCanvas img(400, 300);
    b->draw(img, false);
    const MiniatureMapping m{BOX, COMPONENT_SCALE, 50, 10000, -21, b->plot->magnitude.yMax};
    for (int i = below + 1; s.freq[i] < 10000; i += 7)
      EXPECT_TRUE(curveNear(img.image(), m.at(s.freq[i], level[i]), clBlue)) << code << " " << s.freq[i];
    EXPECT_EQ(colorOutside(img.image(), m, clBlue), 0) << code;
  }
}

}  // namespace
}  // namespace trevum::testing
