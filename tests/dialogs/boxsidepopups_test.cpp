// The popups of a box-side grid: the bounds popup and the value popup, both
// opened by the window, each report CHANGE_POPUP_VALUE to it once, which
// brings the dependent rows up to date; a closed window is no longer the
// component's notify window, and closing it with a popup open leaves nothing
// dangling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <functional>

#include "dialogs/paramgrid.h"
#include "dialogs/portconfig.h"
#include "platform/numtext.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

TEST(BoxSidePopups, BoundsPopupReportsOnceAndTheTuningRowHolds) {
  BoxSideRig rig;
  auto* w = rig.open<TPortConfig>(rig.port, "TPortConfig");
  ASSERT_NE(w, nullptr);
  PopupReportCounter counter;
  w->installEventFilter(&counter);
  TParamGrid* g = w->grid;
  TParamPopup r;
  ASSERT_TRUE(rig.port->configBoundsPopup(3, w, r));
  ASSERT_TRUE(openGridPopup(w, r, 3, {10, 10}));
  g->setCurrent(3, 1);
  TCompD* popup = boundsPopupOf(w);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->param, &rig.port->data.Fb);
  const double length = rig.port->data.length.val;
  typeInto(popup->val, "45");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(rig.port->data.Fb.val, 45);
  EXPECT_NE(rig.port->data.length.val, length);
  EXPECT_EQ(g->componentList->item(0, 1)->text().toStdString(), paramValueText(rig.port->data.length));
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  // Closed with the popup open: the popup goes with it.
  popup->val->setText("50");
  QPointer<TCompD> alive = popup;
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(rig.port->notifyWnd.data(), nullptr);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(rig.posts().empty());
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

// The bounds popup on parameters of the box-side kinds: fields set up by the
// parameter's step mode and limited by its hard limits, the parameter's
// component recomputed, one report to the window that asked.
TEST(BoxSidePopups, BoundsPopupOnBoxSideParameters) {
  BoxSideRig rig;
  MessageTarget window;
  struct Case {
    TComp* param;
    const char* shown;
    double min, max;
    std::function<double()> computed;
  };
  rig.box->data.V.val = 0.0005;
  THornComponent& horn = *rig.horn;
  const Case cases[] = {
      // A volume below a litre in the small format.
      {&rig.box->data.V, "0.50000", 1e-7, 100, [&] { return rig.box->admittance[5].imag(); }},
      {&horn.data->flareRate, "0.100", -10, 10, [&] { return std::abs(horn.forwardFlowRatio[20]); }},
      {&rig.port->data.length, "10.00", 1e-6, 100, [&] { return rig.port->admittance[5].imag(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param->name);
    QWidget host;
    TCompD popup(&host, 10, 10, c.param, &window);
    EXPECT_EQ(popup.windowTitle().toStdString(), c.param->name);
    EXPECT_EQ(popup.val->text().toStdString(), c.shown);
    for (TEditNum* e : {popup.val, popup.minVal, popup.maxVal}) {
      EXPECT_EQ(e->minValue, c.min);
      EXPECT_EQ(e->maxValue, c.max);
      EXPECT_EQ(e->smallStep, 0.1);
      EXPECT_EQ(e->largeStep, 1);
      EXPECT_EQ(e->mode, TEditNum::modeAdd);
      EXPECT_EQ(e->scale, c.param->scale);
    }
    postedCodes(window);
    const double before = c.computed(), value = c.param->val;
    typeInto(popup.val, QString::fromStdString(cformat("%g", value * 1.5 * c.param->scale)));
    EXPECT_NEAR(c.param->val, value * 1.5, 1e-9 * std::fabs(value));
    EXPECT_NE(c.computed(), before);
    EXPECT_EQ(postedCodes(window), std::vector<std::uintptr_t>{2});
  }
}

}  // namespace
}  // namespace trevum::testing
