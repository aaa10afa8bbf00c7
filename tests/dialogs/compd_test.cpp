// The parameter popup on the parameters of a transfer-function block: fields
// by step mode, bounds that follow the value, the notify window's one post,
// the commit when it loses activation, and its opening by a grid's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <cmath>

#include "filters/analogsections.h"
#include "filters/gscomponent.h"
#include "model/genfilter.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/compd.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

struct CompDTest : ::testing::Test {
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;
  TGsComponent* block = nullptr;
  MessageTarget notify;
  QPointer<TCompD> d;

  CompDTest() {
    setLogGrid(pr.settings(), 10, 20000, 50);
    block = pr.add<TGsComponent>(COMP_GS);
    block->computeResponse();
  }
  ~CompDTest() override { delete d.data(); }
  TComp& fc() { return *block->lpHp().current().fc[0]; }
  void open(TComp& p) {
    d = new TCompD(nullptr, 30, 40, &p, &notify);
    d->show();
  }
  std::vector<std::uintptr_t> posts() { return postedCodes(notify); }
};

TEST_F(CompDTest, ValueOutsideTheBoundsMovesThemRecomputesAndPostsOnce) {
  fc().val = 1000;
  fc().minVal = 500;
  fc().maxVal = 2000;
  open(fc());
  EXPECT_EQ(d->windowTitle(), "fc[1]");
  EXPECT_EQ(d->unit->text(), "Hz");
  EXPECT_EQ(d->maxUnit->text(), "Hz");
  EXPECT_EQ(d->val->text(), "1000.0");
  const std::complex<double> before = block->response[20];
  typeInto(d->val, "300");
  EXPECT_EQ(fc().val, 300);
  EXPECT_EQ(fc().minVal, 300);
  EXPECT_EQ(d->minVal->text(), "300.0");
  EXPECT_EQ(fc().maxVal, 2000);
  EXPECT_NE(block->response[20], before);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{CHANGE_POPUP_VALUE});
  typeInto(d->val, "3000");
  EXPECT_EQ(fc().maxVal, 3000);
  EXPECT_EQ(fc().minVal, 300);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{CHANGE_POPUP_VALUE});

  // The bounds alone: written, nothing recomputed or posted.
  const std::complex<double> now = block->response[20];
  typeInto(d->minVal, "100");
  typeInto(d->maxVal, "5000");
  EXPECT_EQ(fc().minVal, 100);
  EXPECT_EQ(fc().maxVal, 5000);
  EXPECT_EQ(block->response[20], now);
  EXPECT_TRUE(posts().empty());
  EXPECT_FALSE(pr.p->modified);
}

TEST_F(CompDTest, FieldsFollowTheStepMode) {
  struct Case {
    int stepMode;
    const char* name;
    double val;
    const char* typed;
    double stored;   // after typing (the old value when refused)
    const char* shown;
  };
  const Case cases[] = {
      // Additive within the hard limits 1 .. 100000.
      {0, "f", 1000, "0.5", 1000, "1000.00"},
      // Decibels of a linear factor: 6 dB is 10^(6/20).
      {4, "gain", 1, "6", std::pow(10.0, 0.3), "6.00"},
      // The edit's own defaults: any value, six decimals.
      {1, "x", 2, "-1e99", -1e99, nullptr},
      {3, "x", 2, "0.125", 0.125, "0.125000"},
      // Step mode 5: a tiny "V" in the small-value format.
      {5, "V", 0.0005, "0.0004", 0.0004, "4.000e-04"},
      {5, "W", 0.0005, "0.25", 0.25, "0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepMode);
    TComp p(block, c.stepMode, c.name, c.val, 1e-10, 100000, "%1.2f", "%1.3e", "u", 1);
    if (c.stepMode == 0) p.hardMin = 1;
    delete d.data();
    open(p);
    typeInto(d->val, c.typed);
    EXPECT_NEAR(p.val, c.stored, 1e-9 * std::fabs(c.stored));
    if (c.shown) {
      EXPECT_EQ(d->val->text().toStdString(), c.shown);
    }
    if (c.stepMode == 1) {
      EXPECT_EQ(d->val->fmt, "%f");
    }
  }
  TComp gain(block, 4, "gain", 1, 1e-10, 1e10, "%1.2f", "", "dB", 1);
  delete d.data();
  open(gain);
  EXPECT_NEAR(d->maxVal->maxValue, 1e10, 1);
  EXPECT_EQ(d->maxVal->mode, TEditNum::modeMultiply);
}

TEST_F(CompDTest, LosingActivationCommitsTypedTextAndCloses) {
  fc().val = 1000;
  fc().minVal = 500;
  fc().maxVal = 2000;
  open(fc());
  d->val->setText("1500");
  d->minVal->setText("600");
  d->maxVal->setText("2500");
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(d, &deactivate);
  EXPECT_EQ(fc().val, 1500);
  EXPECT_EQ(fc().minVal, 600);
  EXPECT_EQ(fc().maxVal, 2500);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{CHANGE_POPUP_VALUE});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull());
}

// A section's right click: the popup the section describes, opened by the
// grid's window, owned by it and limited as described.
TEST_F(CompDTest, ASectionsBoundsPopupOpensAsDescribed) {
  QWidget owner;
  TParamPopup r;
  ASSERT_TRUE(block->section->boundsPopup(0, &notify, r));
  ASSERT_TRUE(openGridPopup(&owner, r, 0, {70, 80}));
  d = popupOf<TCompD>(&owner);
  ASSERT_FALSE(d.isNull());
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->pos(), QPoint(70, 80));
  EXPECT_EQ(d->param, &block->current().gain);
  EXPECT_EQ(d->notifyWindow.data(), static_cast<QObject*>(&notify));
  for (TEditNum* e : {d->val, d->minVal, d->maxVal}) {
    EXPECT_EQ(e->minValue, 1e-10);
    EXPECT_EQ(e->maxValue, 1e10);
  }
  // Not the one open component window.
  EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
  EXPECT_TRUE(pr.mf.paramPopups.empty());
}

}  // namespace
}  // namespace trevum::testing
