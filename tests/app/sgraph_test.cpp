// The separate graph window: opened by its clone box, unticking it when
// closed, and dragging the project's legend box of its plot.
#include "model/genfilter.h"
#include "platform/imagewidget.h"
#include "tests/app/graphfixture.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

using SeparateGraphWindow = GraphWindow;

TEST_F(SeparateGraphWindow, TickingTheCloneBoxOpensAWindowWhoseCloseButtonUnticksIt) {
  g().setActivePage(PLOT_AIR_SPEED);
  TICheckBox* box = g().cloneBoxes[PLOT_AIR_SPEED];
  box->click();
  TSGraph* w = g().clones[PLOT_AIR_SPEED];
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Air speed");
  EXPECT_TRUE(box->isChecked());
  w->close();
  EXPECT_EQ(g().clones[PLOT_AIR_SPEED], nullptr);
  EXPECT_FALSE(g().cloneFlags[PLOT_AIR_SPEED]);
  EXPECT_FALSE(box->isChecked());
}

TEST_F(SeparateGraphWindow, ALegendDraggedInTheSeparateWindowMovesTheProjectsBox) {
  putCurve(PLOT_SPL, 80);
  tick(PLOT_SPL, true);
  TSGraph* w = g().clones[PLOT_SPL];
  ASSERT_NE(w, nullptr);
  w->draw();
  TRectD& box = form->currentProject->legend[PLOT_SPL];
  ASSERT_EQ(form->plots[PLOT_SPL].legendBox, &box);
  const QSize s = w->Image->size();
  const int x = int((box.left + 0.01) * s.width()) + 1, y = int((box.top + 0.01) * s.height()) + 1;
  const double left = box.left, top = box.top;
  w->ImageMouseDown(kButtonLeft, kShiftLeft, x, y);
  w->ImageMouseMove(kShiftLeft, x + 50, y + 40);
  EXPECT_NEAR(box.left, left + 50.0 / s.width(), 0.01);
  EXPECT_NEAR(box.top, top + 40.0 / s.height(), 0.01);
  // Released here, the drag ends: a later move with the button held moves nothing.
  w->ImageMouseUp();
  const double moved = box.left;
  w->ImageMouseMove(kShiftLeft, x + 90, y + 40);
  EXPECT_EQ(box.left, moved);
}

}  // namespace
}  // namespace trevum::testing
