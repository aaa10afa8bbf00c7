#pragma once
// Driving a block window through its named controls on a recording main
// window: what was posted, typed values, list choices and grid cells.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/editnum.h"
#include "filters/ui/gsconfig.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

// Delivers what was posted and hands back the main window's messages since the last call.
inline std::vector<std::uintptr_t> flushPosts(RecordingMainForm& mf) {
  QCoreApplication::sendPostedEvents();
  std::vector<std::uintptr_t> codes;
  for (const auto& m : mf.target.received)
    if (m.msg == WM_VALUE_CHANGED) codes.push_back(m.wParam);
  mf.target.received.clear();
  return codes;
}

// Typed text committed with Enter.
inline void typeInto(TEditNum* e, const QString& text) {
  e->setText(text);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(e, &press);
}

// The user's choice of item i.
inline void choose(QComboBox* l, int i) {
  l->setCurrentIndex(i);
  emit l->activated(i);
}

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
    w = dynamic_cast<Window*>(pr.mf.openComponentDialog);
    ASSERT_NE(w, nullptr);
    flush();
  }
  std::vector<std::uintptr_t> flush() { return flushPosts(pr.mf); }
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
