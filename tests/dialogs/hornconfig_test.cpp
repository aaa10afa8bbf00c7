// The horn window: the profile drawn to scale (and nothing from a horn of no
// size), the conical switch, the dependent geometry after a popup's edit,
// and what each code does.
#include <gtest/gtest.h>

#include <QImage>
#include <QTableWidget>
#include <cmath>
#include <limits>

#include "dialogs/hornconfig.h"
#include "dialogs/paramgrid.h"
#include "model/constants.h"
#include "platform/canvas.h"
#include "platform/imagewidget.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

constexpr int W = THornConfig::IMAGE_WIDTH, H = THornConfig::IMAGE_HEIGHT;

// The points of the two contours: each starts with a move, then its lines.
struct Contours {
  std::vector<TPoint> upper, lower;
};
Contours contours(const TRecordingCanvas& cv) {
  Contours c;
  std::vector<TPoint>* at = nullptr;
  for (const auto& call : cv.calls) {
    if (call.op == TRecordingCanvas::MoveTo) at = at ? &c.lower : &c.upper;
    // A line is recorded from where it starts to where it ends.
    if ((call.op == TRecordingCanvas::MoveTo || call.op == TRecordingCanvas::LineTo) && at)
      at->push_back(call.pts.back());
  }
  return c;
}

TEST(HornProfile, ToScaleWithinThePicture) {
  BoxSideRig rig;
  THornComponent& h = *rig.horn;
  auto& d = *h.data;
  // A long narrow cone: the length spans W / 1.1 pixels at true proportions.
  d.isConical = true;
  d.length.val = 2;
  d.tArea.val = 0.001;
  d.mArea.val = 0.01;
  TRecordingCanvas cv;
  drawHornProfile(cv, W, H, h);
  ASSERT_EQ(cv.calls[0].op, TRecordingCanvas::Rectangle);
  Contours c = contours(cv);
  ASSERT_EQ(c.upper.size(), 51u);
  ASSERT_EQ(c.lower.size(), 51u);
  const int x0 = W / 20, yc = H / 2;
  const double xs = W / (1.1 * 2);
  EXPECT_EQ(c.upper.front(), (TPoint{x0, yc + int(std::sqrt(0.001 / PI) * xs + 0.5)}));
  EXPECT_NEAR(c.upper.back().x - x0, 0.98 * W / 1.1, 1);
  // Straight from throat to mouth, mirrored about the axis.
  const double rt = std::sqrt(0.001 / PI), rm = std::sqrt(0.01 / PI);
  for (std::size_t i = 1; i < c.upper.size(); ++i) {
    const double x = (c.upper[i].x - x0) / xs;
    EXPECT_NEAR(c.upper[i].y - yc, (rt + x * (rm - rt) / 2) * xs, 1.01);
    EXPECT_EQ(c.lower[i].y - yc, yc - c.upper[i].y);
  }

  // A short wide horn: its wider end spans H / 2.1 pixels each side, the length still W / 1.1.
  d.length.val = 0.1;
  d.tArea.val = 0.5;
  d.mArea.val = 0.01;
  cv.calls.clear();
  drawHornProfile(cv, W, H, h);
  c = contours(cv);
  EXPECT_EQ(c.upper.front().y - yc, int(H / 2.1 + 0.5));
  EXPECT_EQ(c.lower.front().y - yc, -int(H / 2.1 + 0.5));
  EXPECT_NEAR(c.upper.back().x - x0, 0.98 * W / 1.1, 1);

  // No length, no width, or no number: the cleared picture only.
  for (double length : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
    d.length.val = length;
    cv.calls.clear();
    drawHornProfile(cv, W, H, h);
    EXPECT_EQ(cv.calls.size(), 1u) << length;
  }
  d.length.val = 1;
  d.tArea.val = d.mArea.val = 0;
  cv.calls.clear();
  drawHornProfile(cv, W, H, h);
  EXPECT_EQ(cv.calls.size(), 1u);
}

TEST(HornConfig, ConicalSwitchPopupEditsAndCodes) {
  BoxSideRig rig;
  THornComponent& h = *rig.horn;
  auto* w = rig.open<THornConfig>(&h, "THornConfig");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Horn");
  EXPECT_EQ(rig.other.mf.driverEdit.data(), nullptr);
  EXPECT_TRUE(w->grid->optCb.empty());
  const QImage before = w->Image->canvas().image().copy();
  int inked = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) inked += before.pixel(x, y) != QColor(Qt::white).rgb();
  EXPECT_GT(inked, 100);

  // An area edit recomputes the flare rate, a flare-rate edit the mouth area.
  const double m = h.data->flareRate.val;
  w->grid->setCurrent(THornComponent::M_AREA, 1);
  h.data->mArea.val *= 2;
  rig.send(w, CHANGE_POPUP_VALUE);
  EXPECT_NE(h.data->flareRate.val, m);
  EXPECT_NE(w->Image->canvas().image(), before);
  const double mouth = h.data->mArea.val;
  w->grid->setCurrent(THornComponent::FLARE_RATE, 1);
  h.data->flareRate.val += 0.5;
  rig.send(w, CHANGE_POPUP_VALUE);
  EXPECT_NE(h.data->mArea.val, mouth);
  EXPECT_EQ(rig.posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));

  // Conical: two rows fewer, and back; the symbol's text follows, without
  // the flare values for a cone.
  h.showParam = true;
  const auto symbolShows = [&](const char* name) {
    TRecordingCanvas symbol;
    h.draw(symbol, false);
    for (const auto& call : symbol.callsOf(TRecordingCanvas::TextOut))
      if (call.text == name) return true;
    return false;
  };
  EXPECT_TRUE(symbolShows("flare rate"));
  w->isConical->click();
  EXPECT_TRUE(h.data->isConical);
  EXPECT_EQ(w->grid->rows(), 5);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  EXPECT_FALSE(symbolShows("flare rate"));
  EXPECT_FALSE(symbolShows("shape"));
  EXPECT_TRUE(symbolShows("length"));
  w->isConical->click();
  EXPECT_EQ(w->grid->rows(), 7);
  EXPECT_TRUE(symbolShows("flare rate"));
  EXPECT_TRUE(symbolShows("shape"));
  rig.posts();

  rig.expectCodes(
      w, *rig.other.p,
      {{CHANGE_HORN_SHAPE, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_POPUP_VALUE, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_REFRESH, true, false, {}}},
      [&](int k) { h.data->length.val = 2 * (1 + 0.1 * k); }, [&] { return std::abs(h.forwardFlowRatio[20]); });
  // The optimizer's refresh leaves the grid as it was.
  const QString shown = w->grid->componentList->item(0, 1)->text();
  h.data->length.val *= 3;
  rig.send(w, CHANGE_REFRESH);
  EXPECT_EQ(w->grid->componentList->item(0, 1)->text(), shown);

  // Registered until it closes, whatever takes the activation meanwhile.
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(w, &deactivate);
  EXPECT_EQ(h.notifyWnd.data(), static_cast<QObject*>(w));
  w->close();
  EXPECT_EQ(h.notifyWnd.data(), nullptr);
}

}  // namespace
}  // namespace trevum::testing
