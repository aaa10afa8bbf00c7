// A block window in the started program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "filters/biquadblock.h"
#include "filters/ui/zephconfig.h"
#include "model/genfilter.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"
#include "tests/common/shellfixture.h"
#include "tests/filters_ui/windowfixture.h"

namespace trevum::testing {
namespace {

// An arrow key solves, computes the totals and refreshes graphs, schematic
// and the emulator without a message.
TEST(BlockWindowKeys, ArrowKeyRefreshesEverythingOnce) {
  ShellEnv env;
  TTrevumMainForm form;
  registerFilterWindows();
  TGenFilter* p = form.currentProject;
  // The block is appended to the project's components and the network is rebuilt before its window
  // opens.
  auto* block = static_cast<TZephDSPBiQuadComponent*>(createComponent(COMP_DSP_BIQUAD, p));
  p->components->append(block);
  p->rebuildNetwork();
  p->editMode = false;
  form.emulatorDialog = new EmulatorStandIn(form);
  ASSERT_TRUE(openWindowFor(*block, "TZephDSPBiQuadConfig", nullptr, {20, 20}));
  auto* w = dynamic_cast<TZephDSPBiQuadConfig*>(form.openComponentDialog.data());
  ASSERT_NE(w, nullptr);
  // Posted events from opening the window are handled first, so the cleared log counts only what
  // the key causes.
  QCoreApplication::sendPostedEvents();
  form.callLog.enabled = true;
  form.callLog.calls.clear();
  // modified is cleared so that the check below shows the key set it.
  p->modified = false;
  w->componentList->setCurrentCell(0, 1);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(w->componentList, &right);
  // One right arrow in column 1 of row 0 raises the gain to 1.01. Its row shows 20·log10(1.01) ≈
  // 0.09 dB with two decimals.
  EXPECT_NEAR(block->gain.val, 1.01, 1e-12);
  EXPECT_EQ(cellText(w->componentList, 1, 0), cformat("%1.2f", 20 * std::log10(1.01)));
  EXPECT_TRUE(p->modified);
  const auto& calls = form.callLog.calls;
  // Each refresh step must run exactly once for the single key press.
  for (const char* step : {"assignCurves", "TEmulatorDialog::redesignFilters"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), step), 1) << step;
  // Outside the value column the key does nothing.
  w->componentList->setCurrentCell(0, 0);
  QApplication::sendEvent(w->componentList, &right);
  EXPECT_NEAR(block->gain.val, 1.01, 1e-12);
  // The window is deleted before the filter windows are unregistered.
  delete w;
  unregisterFilterWindows();
}

}  // namespace
}  // namespace trevum::testing
