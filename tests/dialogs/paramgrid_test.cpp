// The parameter grid as the box, port, passive-radiator and horn windows
// show it: rows by the component's state, visible optimise boxes, popups
// from the value column only, the right-button release row by row, and the
// arrow keys, which step the value, run the window's follow-up and have the
// project solved and redrawn at once without a message to the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <functional>

#include "dialogs/abrconfig.h"
#include "dialogs/boxconfig.h"
#include "dialogs/hornconfig.h"
#include "dialogs/paramgrid.h"
#include "dialogs/portconfig.h"
#include "tests/common/clippedtexts.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/compd.h"
#include "widgets/compdialog.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

void press(TParamGrid* g, Qt::Key key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(g->componentList, &e);
}

void rightRelease(TParamGrid* g, int y) {
  const QPoint at(70, y);
  QMouseEvent e(QEvent::MouseButtonRelease, at, g->componentList->viewport()->mapToGlobal(at), Qt::RightButton,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(g->componentList->viewport(), &e);
}

std::vector<bool> shownBoxes(const TParamGrid* g) {
  std::vector<bool> shown;
  for (TICheckBox* b : g->optCb) shown.push_back(b->isVisibleTo(g));
  return shown;
}

struct GridCase {
  const char* window;
  std::function<TComponentBase*(BoxSideRig&)> component;
  std::function<TBoxSideWindow*(BoxSideRig&)> open;
  // Rows as opened, and after the switch that changes them.
  int rows, rowsAfter;
  std::function<void(BoxSideRig&, TBoxSideWindow*)> toggle;
  std::vector<bool> boxes;
  // The row the arrow test steps, its parameter, the factor of one Right
  // step (0: the additive step of 0.1), and the dependent the step moves.
  int row;
  std::function<TComp&(BoxSideRig&)> param;
  double factor;
  std::function<double(BoxSideRig&)> dependent;
};

// Each window's grid shows its longest names, values and units whole and
// sits inside the window.
TEST(ParamGrid, TextsWholeInTheFourWindows) {
  const std::function<TBoxSideWindow*(BoxSideRig&)> opens[] = {
      [](BoxSideRig& r) -> TBoxSideWindow* {
        r.box->data.V.val = 0.1;  // 100 litres
        return r.open<TBoxConfig>(r.box, "TBoxConfig");
      },
      [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<TPortConfig>(r.port, "TPortConfig"); },
      [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<TAbrConfig>(r.abr, "TAbrConfig"); },
      [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<THornConfig>(r.horn, "THornConfig"); }};
  for (const auto& open : opens) {
    BoxSideRig rig;
    TBoxSideWindow* w = open(rig);
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(w->windowTitle().toStdString());
    EXPECT_EQ(clippedOf(clippedTextsOnEveryPage(*w), "componentList"), std::vector<std::string>{});
  }
}

TEST(ParamGrid, RulesOfTheFourWindows) {
  const GridCase cases[] = {
      {"box", [](BoxSideRig& r) { return r.box; },
       [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<TBoxConfig>(r.box, "TBoxConfig"); }, 4, 4, nullptr,
       {true, true, true, true}, 0, [](BoxSideRig& r) -> TComp& { return r.box->data.V; }, 1.05,
       // A box step retunes its port through the box's compute.
       [](BoxSideRig& r) { return r.port->data.Fb.val; }},
      {"port", [](BoxSideRig& r) { return r.port; },
       [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<TPortConfig>(r.port, "TPortConfig"); }, 4, 3,
       [](BoxSideRig&, TBoxSideWindow* w) { choose(static_cast<TPortConfig*>(w)->refNum, 0); },
       {true, false, false, false}, 0, [](BoxSideRig& r) -> TComp& { return r.port->data.length; }, 1.05,
       [](BoxSideRig& r) { return r.port->data.Fb.val; }},
      {"radiator", [](BoxSideRig& r) { return r.abr; },
       [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<TAbrConfig>(r.abr, "TAbrConfig"); }, 8, 7,
       [](BoxSideRig&, TBoxSideWindow* w) { choose(static_cast<TAbrConfig*>(w)->refNum, 0); },
       {true, true, true, false, false, false, false, false}, 6,
       [](BoxSideRig& r) -> TComp& { return r.abr->data.fp; }, 1.05,
       [](BoxSideRig& r) { return r.abr->data.Mmp.val; }},
      {"horn", [](BoxSideRig& r) { return r.horn; },
       [](BoxSideRig& r) -> TBoxSideWindow* { return r.open<THornConfig>(r.horn, "THornConfig"); }, 7, 5,
       [](BoxSideRig&, TBoxSideWindow* w) { static_cast<THornConfig*>(w)->isConical->click(); }, {}, 5,
       [](BoxSideRig& r) -> TComp& { return r.horn->data->flareRate; }, 0,
       [](BoxSideRig& r) { return r.horn->data->mArea.val; }},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.window);
    BoxSideRig rig;
    TComponentBase* comp = c.component(rig);
    CircuitForm& mf = static_cast<CircuitForm&>(*comp->mainForm());
    TBoxSideWindow* w = c.open(rig);
    ASSERT_NE(w, nullptr);
    TParamGrid* g = w->grid;
    EXPECT_EQ(g->rows(), c.rows);
    EXPECT_EQ(shownBoxes(g), c.boxes);
    EXPECT_EQ(g->currentColumn(), 1);
    EXPECT_EQ(comp->notifyWnd.data(), static_cast<QObject*>(w));

    // Popups: a double click only in the value column; a right release only over a row.
    g->componentListDblClick(1, 0);
    g->componentListDblClick(1, 2);
    EXPECT_EQ(popupOf<TCompDialog>(w), nullptr);
    g->componentListDblClick(1, 1);
    auto* value = popupOf<TCompDialog>(w);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->param, static_cast<TBoxComponentBase*>(comp)->params[1]);
    EXPECT_EQ(value->notifyWindow.data(), static_cast<QObject*>(w));
    EXPECT_EQ(value->row, 1);
    EXPECT_TRUE(mf.paramPopups.empty());
    delete value;
    g->setCurrent(2, 1);
    rightRelease(g, c.rows * TParamGrid::ROW_HEIGHT + 3);
    EXPECT_EQ(boundsPopupOf(w), nullptr);
    EXPECT_EQ(g->currentRow(), 2);
    rightRelease(g, TParamGrid::ROW_HEIGHT);  // the top edge of row 1
    auto* popup = boundsPopupOf(w);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->param, static_cast<TBoxComponentBase*>(comp)->params[1]);
    EXPECT_EQ(g->currentRow(), 1);
    delete popup;

    // Arrow keys: nothing outside the value column, a step inside it.
    g->setCurrent(c.row, 0);
    const double before = c.param(rig).val;
    press(g, Qt::Key_Right);
    EXPECT_EQ(c.param(rig).val, before);
    g->setCurrent(c.row, 1);
    const double dependent = c.dependent(rig);
    mf.graphUpdates = mf.schematicUpdates = 0;
    press(g, Qt::Key_Right);
    if (c.factor > 0)
      EXPECT_NEAR(c.param(rig).val, before * c.factor, 1e-12 * before);
    else
      EXPECT_NEAR(c.param(rig).val, before + 0.1, 1e-12);
    EXPECT_NE(c.dependent(rig), dependent);
    EXPECT_EQ(g->currentRow(), c.row);
    EXPECT_EQ(g->componentList->item(c.row, 1)->text().toStdString(), paramValueText(c.param(rig)));
    EXPECT_TRUE(comp->project->modified);
    EXPECT_EQ(mf.graphUpdates, 1);
    EXPECT_EQ(mf.schematicUpdates, 1);
    EXPECT_TRUE(rig.posts().empty());
    press(g, Qt::Key_Left);
    if (c.factor > 0)
      EXPECT_NEAR(c.param(rig).val, before, 1e-12 * before);
    else
      EXPECT_NEAR(c.param(rig).val, before, 1e-12);

    // The switch that changes the rows.
    if (c.toggle) {
      c.toggle(rig, w);
      EXPECT_EQ(g->rows(), c.rowsAfter);
    }
    w->close();
    EXPECT_EQ(comp->notifyWnd.data(), nullptr);
  }
}

}  // namespace
}  // namespace trevum::testing
