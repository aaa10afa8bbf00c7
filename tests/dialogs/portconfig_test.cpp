// The port window: the grid row in use decides what is held (radius or
// area, length or tuning), the box list adds the tuning row, the factor
// fields' limits, the nonlinear warning, and what each code does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>
#include <cmath>

#include "dialogs/paramgrid.h"
#include "dialogs/portconfig.h"
#include "platform/msgbox.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

constexpr double WINDOW_PI = 3.14159265359;

struct PortConfigTest : ::testing::Test {
  BoxSideRig rig;
  TPortComponent& port = *rig.port;
  TPortConfig* w = rig.open<TPortConfig>(rig.port, "TPortConfig");

  // A value the popup wrote into the row's parameter, reported with CHANGE_POPUP_VALUE.
  void popupEdit(int row, double value) {
    w->grid->setCurrent(row, 1);
    port.params[std::size_t(row)]->val = value;
    rig.send(w, CHANGE_POPUP_VALUE);
  }
};

TEST_F(PortConfigTest, TheRowInUseDecidesWhatFollows) {
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Port configuration");
  EXPECT_EQ(port.editedRow, -1);
  EXPECT_EQ(w->refNum->itemText(0), "N/A");
  EXPECT_EQ(w->refNum->currentIndex(), 1);
  EXPECT_EQ(w->grid->rows(), 4);

  // Radius to area and back, with the window's π; the tuning follows.
  const double fb = port.data.Fb.val;
  popupEdit(1, 0.03);
  EXPECT_EQ(port.data.area.val, WINDOW_PI * 0.03 * 0.03);
  EXPECT_GT(port.data.Fb.val, fb);
  popupEdit(2, 0.005);
  EXPECT_EQ(port.data.radius.val, std::sqrt(0.005 / WINDOW_PI));
  EXPECT_EQ(rig.posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
  EXPECT_EQ(w->grid->componentList->item(1, 1)->text().toStdString(), paramValueText(port.data.radius));

  // A tuning gives the length that reaches it.
  popupEdit(3, 40);
  const double length = port.data.length.val;
  port.updateTuning();
  EXPECT_NEAR(port.data.Fb.val, 40, 1e-9);
  EXPECT_GT(length, 0.01);
  // One that a port of this width reaches only below 1 cm doubles the radius.
  const double r = port.data.radius.val, a = port.data.area.val;
  popupEdit(3, 400);
  EXPECT_GE(port.data.length.val, 0.01);
  const double doublings = std::log2(port.data.radius.val / r);
  EXPECT_GE(doublings, 1);
  EXPECT_NEAR(doublings, std::round(doublings), 1e-12);
  EXPECT_NEAR(port.data.area.val, a * std::pow(4, std::round(doublings)), 1e-12 * port.data.area.val);
  popupEdit(1, 0.025);
  popupEdit(3, 40);
  ASSERT_LT(port.data.length.val, 1);

  // A factor changed with the tuning row current holds the tuning; with the
  // length row current it holds the length (the end correction moves both).
  w->grid->setCurrent(3, 1);
  const double fbHeld = port.data.Fb.val, lengthBefore = port.data.length.val;
  typeInto(w->ecm, "1.5");
  EXPECT_EQ(port.data.ecm, 1.5);
  EXPECT_NEAR(port.data.Fb.val, fbHeld, 1e-9);
  EXPECT_NE(port.data.length.val, lengthBefore);
  typeInto(w->loss, "3");
  EXPECT_EQ(port.data.loss, 3);
  w->grid->setCurrent(0, 1);
  const double lengthHeld = port.data.length.val;
  typeInto(w->ecm, "2");
  EXPECT_EQ(port.data.length.val, lengthHeld);
  EXPECT_NE(port.data.Fb.val, fbHeld);
  // Factors below 1 are refused.
  typeInto(w->loss, "0.99");
  typeInto(w->ecm, "0.5");
  EXPECT_EQ(port.data.loss, 3);
  EXPECT_EQ(port.data.ecm, 2);

  // A popup or an arrow key marks the row as the one being edited; closing clears it.
  w->grid->componentListDblClick(2, 1);
  EXPECT_EQ(port.editedRow, 2);
  w->close();
  EXPECT_EQ(port.editedRow, -1);
  EXPECT_EQ(port.notifyWnd.data(), nullptr);
}

TEST_F(PortConfigTest, Codes) {
  rig.expectCodes(
      w, *rig.tp.p,
      {{CHANGE_PORT_EDIT, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_POPUP_VALUE, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_PORT_NONLIN, true, true, {UPDATE_MASK_ALL}},
       {CHANGE_BOXSIDE_OPT_BOX, true, false, {}},
       {CHANGE_REFRESH, true, false, {}}},
      [&](int k) { port.data.length.val = 0.1 * (1 + 0.1 * k); }, [&] { return port.admittance[5].imag(); });
}

TEST(PortConfig, ABoxChosenShowsTheTuningRowAndNonlinearModellingWarns) {
  BoxSideRig rig;
  TPortComponent& port = *rig.loosePort;
  auto* w = rig.open<TPortConfig>(&port, "TPortConfig");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->grid->rows(), 3);
  EXPECT_EQ(w->refNum->currentIndex(), 0);
  const double fb = port.data.Fb.val;
  choose(w->refNum, 1);
  EXPECT_EQ(port.refNum, rig.abrBox->num);
  EXPECT_EQ(w->grid->rows(), 4);
  EXPECT_NE(port.data.Fb.val, fb);
  EXPECT_EQ(w->grid->componentList->item(3, 2)->text(), "Hz");
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  choose(w->nUnits, 1);
  EXPECT_EQ(port.data.nUnits, 2);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  ScriptedMessageBoxes boxes;
  rig.other.settings().nonLinMod = 0;
  w->enableNonLin->click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Nonlinear modeling");
  EXPECT_EQ(boxes.calls()[0].text,
            "Nonlinear modeling must be enabled also in Settings dialog\nOpen Settings dialog and see Nonlinear/thermal "
            "modeling tab");
  EXPECT_TRUE(port.data.enableNonLin);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_ALL});
  // With the project's model on, or when switched off, no box.
  w->enableNonLin->click();
  rig.other.settings().nonLinMod = 1;
  w->enableNonLin->click();
  EXPECT_EQ(boxes.calls().size(), 1u);
}

}  // namespace
}  // namespace trevum::testing
