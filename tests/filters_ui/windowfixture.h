#pragma once
// Driving a block window through its named controls on a recording main
// window: what was posted, typed values, list choices and grid cells.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTableWidget>

#include <string>
#include <vector>

#include "filters/ui/gsconfig.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/compd.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {

inline std::string cellText(const QTableWidget* grid, int col, int row) {
  return grid->item(row, col)->text().toStdString();
}

// Unregisters the filter windows that registerFilterWindows() put up.
inline void unregisterFilterWindows() {
  for (const char* name : {"TGsConfig", "TZephDSPBiQuadConfig", "THpLpWizard"}) registerComponentWindow(name, {});
}

// A project on a 100-point grid with one block of the kind `code`, whose
// window `open` opens through the registry as a click does.
template <class Block, class Window, int code>
struct BlockWindowTest : ::testing::Test {
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;
  Block* block = nullptr;
  QPointer<Window> w;

  BlockWindowTest() {
    setLogGrid(pr.settings(), 10, 20000, 100);
    block = pr.template add<Block>(code);
    registerFilterWindows();
  }
  ~BlockWindowTest() override {
    delete w.data();
    unregisterFilterWindows();
  }
  void open(const char* name) {
    block->compute(pr.settings().jOmega);
    ASSERT_TRUE(openWindowFor(*block, name, nullptr, {40, 30}));
    w = dynamic_cast<Window*>(pr.mf.openComponentDialog.data());
    ASSERT_NE(w, nullptr);
    flush();
  }
  std::vector<std::uintptr_t> flush() { return postedCodes(pr.mf.target); }
  // Closed, the window is freed and neither the main window nor the block keeps it.
  void closeAndExpectFreed() {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
    EXPECT_TRUE(block->notifyWnd.isNull());
  }
  std::string cell(int col, int row) const { return cellText(w->componentList, col, row); }
};

}  // namespace trevum::testing
