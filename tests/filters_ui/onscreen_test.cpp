// The filter blocks' windows and the wizard photographed on a real X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "filters/analogsections.h"
#include "filters/biquadblock.h"
#include "filters/gscomponent.h"
#include "filters/hplpalignment.h"
#include "filters/ui/gsconfig.h"
#include "filters/ui/hplpwizard.h"
#include "filters/ui/zephconfig.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/filters_ui/windowfixture.h"

namespace trevum::testing {
namespace {

// Photographs the transfer-function window on several type pages, the wizard over it, and the
// biquad block's window, writing each picture as a PNG in the working directory.
TEST(FilterWindowsOnScreen, WindowsArePhotographed) {
  // Photographs need a real X display, so any other Qt platform skips the test.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;
  // A 200-point grid, twice the fixture's 100.
  setLogGrid(pr.settings(), 10, 20000, 200);
  auto* gs = pr.add<TGsComponent>(COMP_GS);
  gs->current().gsType = 1;
  gs->selectSection();
  gs->computeResponse();
  // The biquad's parameter list is rebuilt after its subtype and order are set, and only then
  // computed, so the list matches subtype 2.
  auto* bq = pr.add<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD);
  bq->biQuadType = 2;
  bq->Nf = 2;
  bq->updateParamList();
  bq->compute(pr.settings().jOmega);
  registerFilterWindows();

  ASSERT_TRUE(openWindowFor(*gs, "TGsConfig", nullptr, {40, 40}));
  QPointer<TGsConfig> g = dynamic_cast<TGsConfig*>(pr.mf.openComponentDialog.data());
  ASSERT_FALSE(g.isNull());
  bool wizardShot = false;
  // The wizard runs modally, so the click at 828 blocks until reject(); this zero-delay timer
  // scripts it from inside that loop. If no wizard is found, wizardShot stays false and the check
  // at 829 fails.
  QTimer::singleShot(0, [&] {
    auto* wiz = g->findChild<THpLpWizard*>();
    if (!wiz) return;
    choose(wiz->alignment, ALIGN_LINKWITZ);
    // Linkwitz offers orders 2, 4, 6 and 8, so item 1 is order 4, as checked at 830.
    choose(wiz->N, 1);
    wiz->applyBtn->click();
    wizardShot = photograph(wiz, QDir::currentPath() + "/trevum_hplp_wizard.png");
    wiz->reject();
  });
  g->wizardBtn->click();
  EXPECT_TRUE(wizardShot);
  EXPECT_EQ(gs->lpHp().current().N, 4);
  EXPECT_TRUE(photograph(g, QDir::currentPath() + "/trevum_gsconfig_hp.png"));
  choose(g->gsType, 11);
  choose(g->biQuadType, 2);
  EXPECT_TRUE(photograph(g, QDir::currentPath() + "/trevum_gsconfig_biquad.png"));
  choose(g->gsType, 10);
  EXPECT_TRUE(photograph(g, QDir::currentPath() + "/trevum_gsconfig_polezero.png"));
  choose(g->gsType, 12);
  EXPECT_TRUE(photograph(g, QDir::currentPath() + "/trevum_gsconfig_fir.png"));
  // Deleting frees the window at once, before the next block's window opens.
  delete g.data();

  ASSERT_TRUE(openWindowFor(*bq, "TZephDSPBiQuadConfig", nullptr, {60, 60}));
  QPointer<TZephDSPBiQuadConfig> z = dynamic_cast<TZephDSPBiQuadConfig*>(pr.mf.openComponentDialog.data());
  ASSERT_FALSE(z.isNull());
  EXPECT_TRUE(photograph(z, QDir::currentPath() + "/trevum_biquad_window.png"));
  delete z.data();
  // Clears the three window names registered at 813.
  unregisterFilterWindows();
}

}  // namespace
}  // namespace trevum::testing
