// The biquad block's window through its named controls on a recording main
// window, and its arrow keys in the program's main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <algorithm>
#include <functional>

#include "filters/biquadblock.h"
#include "filters/ui/gsconfig.h"
#include "filters/ui/zephconfig.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/filters_ui/windowfixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

// Fixture for the biquad block's window; its helpers set the block's subtype, open the window by
// its class name and read back the parameter rows and coefficient text.
struct ZephWindow : BlockWindowTest<TZephDSPBiQuadComponent, TZephDSPBiQuadConfig, COMP_DSP_BIQUAD> {
  // Writes type and order straight into the block, then calls updateParamList so the block's
  // parameter rows follow the new subtype before a window is opened on it.
  void setSubType(int type, int order) {
    block->biQuadType = static_cast<signed char>(type);
    block->Nf = order;
    block->updateParamList();
  }
  void open() { BlockWindowTest::open("TZephDSPBiQuadConfig"); }
  std::vector<std::string> rowNames() const {
    std::vector<std::string> names;
    // Reads column 0 downward and stops at the first empty cell or after 16 rows; type 0 with
    // order 1 yields " gain", "  fo".
    for (int r = 0; r < 16 && !cell(0, r).empty(); ++r) names.push_back(cell(0, r));
    return names;
  }
  std::string coefficients() const { return w->biQuadCoeff->toPlainText().toStdString(); }
};

TEST_F(ZephWindow, OpensFromTheBlockAndIsFreedWhenClosed) {
  open();
  EXPECT_EQ(w->windowTitle(), "Analog/digital transfer function");
  EXPECT_EQ(w->size(), QSize(395, 320));
  EXPECT_EQ(block->notifyWnd.data(), static_cast<QObject*>(w.data()));
  EXPECT_EQ(w->biQuadType->count(), 5);
  EXPECT_EQ(w->foPre->text(), "fs");
  closeAndExpectFreed();
}

// Whoever cleared the block's notify link, the window takes it back when it
// is activated.
TEST_F(ZephWindow, ActivationMakesItTheBlocksNotifyWindowAgain) {
  open();
  block->notifyWnd = nullptr;
  // sendEvent delivers the activation synchronously, so the link can be checked on the next line
  // without running the event loop.
  QEvent on(QEvent::WindowActivate);
  QApplication::sendEvent(w.data(), &on);
  EXPECT_EQ(block->notifyWnd.data(), static_cast<QObject*>(w.data()));
}

// The schematic closes the window, then deletes the block, before the closed
// window is freed; a popup's late report must not reach the block either.
TEST_F(ZephWindow, AClosedWindowOutlivingItsBlockLeavesItAlone) {
  open();
  // A tool popup owned by the window; closing the window must hide it.
  QWidget* popup = new QWidget(w, Qt::Tool);
  popup->show();
  // Queued, so this popup report is only delivered by sendPostedEvents below, after the block has
  // been removed.
  postMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0);
  w->close();
  EXPECT_FALSE(popup->isVisible());
  bool confirmed = true;
  pr.p->removeComponent(block, true, confirmed);
  // Cleared so the fixture never touches the deleted block again.
  block = nullptr;
  QCoreApplication::sendPostedEvents();
  // Deferred deletes are flushed separately; w is a guarded pointer, so it reads null once the
  // closed window is freed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(flush().empty());
}

TEST_F(ZephWindow, RowsOrderSwitchAndPictureBySubType) {
  struct Case {
    int type, order;
    std::vector<std::string> rows;
    bool orderShown, firstOrderPicture;
  };
  // Only type 0 with order 1 shows the first-order picture and lacks a "b2" coefficient; types 2
  // to 4 hide the order choice.
  const Case cases[] = {
      {0, 1, {" gain", "  fo"}, true, true},
      {1, 2, {" gain", "  fo", "  Q"}, true, false},
      {2, 2, {" gain", "  fo", "  Q", "  K"}, false, false},
      {3, 1, {" gain", "  fo", "  K", "  S"}, false, false},
      {4, 2, {" gain", "  fo", "  K", "  S"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case builds a fresh window, so rows and pictures come from opening on that subtype
    // rather than from switching.
    delete w.data();
    setSubType(c.type, c.order);
    open();
    EXPECT_EQ(rowNames(), c.rows);
    EXPECT_EQ(w->biQuadN->isVisibleTo(w), c.orderShown);
    EXPECT_EQ(w->biQuadImage1->isVisibleTo(w), c.firstOrderPicture);
    EXPECT_EQ(w->biQuadImage2->isVisibleTo(w), !c.firstOrderPicture);
    EXPECT_EQ(coefficients().find("b2") != std::string::npos, !c.firstOrderPicture) << coefficients();
  }
  // "LP" to "Parametric EQ" by the list.
  delete w.data();
  setSubType(0, 1);
  open();
  // Picking index 2 in the type list must switch rows and picture in place and post one mask
  // update.
  choose(w->biQuadType, 2);
  EXPECT_EQ(block->biQuadType, 2);
  EXPECT_EQ(rowNames(), (std::vector<std::string>{" gain", "  fo", "  Q", "  K"}));
  EXPECT_TRUE(w->biQuadImage2->isVisibleTo(w));
  EXPECT_FALSE(w->biQuadN->isVisibleTo(w));
  EXPECT_EQ(flush(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  choose(w->biQuadType, 1);
  // Index 1 of the order list gives an order of 2.
  choose(w->biQuadN, 1);
  EXPECT_EQ(block->Nf, 2);
  EXPECT_EQ(rowNames(), (std::vector<std::string>{" gain", "  fo", "  Q"}));
  // One update for each of the two choices.
  EXPECT_EQ(flush(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
}

TEST_F(ZephWindow, GlobalRateShowsTheProjectsRateAndLocksTheField) {
  // Project and block rates differ so the field shows which of the two is in use.
  pr.settings()._fs = 96000;
  block->_fs = 44100;
  block->useGlobalFs = true;
  open();
  EXPECT_EQ(w->fo->text(), "96000.00");
  EXPECT_FALSE(w->fo->isEnabled());
  w->useGlobalFs->click();
  EXPECT_FALSE(block->useGlobalFs);
  EXPECT_TRUE(w->fo->isEnabled());
  EXPECT_EQ(w->fo->text(), "44100.00");
  typeInto(w->fo, "48000");
  EXPECT_EQ(block->_fs, 48000);
  // One update for the checkbox and one for the typed rate.
  EXPECT_EQ(flush(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
}

TEST_F(ZephWindow, CodesAndPosts) {
  open();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::uintptr_t> posts;
  };
  // The loop clears modified before each action, so every case must set it again on its own.
  const std::vector<Case> cases = {
      {"bypass", [&] { w->bypass->click(); }, {UPDATE_MASK_EDIT}},
      {"opt", [&] { w->opt->click(); }, {UPDATE_SCHEMATIC}},
      {"optimise box",
       [&] { sendMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_OPT_BOX, 0); },
       {UPDATE_MASK_EDIT, UPDATE_SCHEMATIC}},
      {"nickname", [&] { w->nickName->setText("eq1"), emit w->nickName->textEdited("eq1"); }, {3}},
      {"a dialog's own call", [&] { sendMessage(w, WM_VALUE_CHANGED, CHANGE_ALL, 0); }, {UPDATE_SCHEMATIC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pr.p->modified = false;
    c.act();
    EXPECT_EQ(flush(), c.posts);
    EXPECT_TRUE(pr.p->modified);
  }
  // Checked after the loop, since the cases' effects on the block accumulate.
  EXPECT_EQ(block->nickName, "eq1");
  EXPECT_TRUE(block->bypass);
  EXPECT_TRUE(block->optM);
}

TEST_F(ZephWindow, PopupEditRecomputesRefillsAndPostsOnce) {
  setSubType(2, 2);
  open();
  // Row 1 is the "  fo" row for subtype 2.
  emit w->componentList->cellDoubleClicked(1, 1);
  TCompDialog* d = popupOf<TCompDialog>(w.data());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->param, &block->fo);
  EXPECT_EQ(d->notifyWindow.data(), static_cast<QObject*>(w.data()));
  const std::string before = coefficients();
  typeInto(d->comp, "2500");
  // Typing posts the popup's report; this delivers it so the window recomputes and refills.
  QCoreApplication::sendPostedEvents();  // the popup's report reaches the window
  const std::vector<std::uintptr_t> posts = flush();
  EXPECT_EQ(cell(1, 1), "2500.00");
  EXPECT_NE(coefficients(), before);
  // Formatted as the window writes it, so the text must hold the block's recomputed b1.
  EXPECT_NE(coefficients().find(cformat("b1 = %2.10f", block->b[1])), std::string::npos);
  EXPECT_EQ(posts, std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  // The right button on the gain row: its bounds popup, limited.
  QTableWidget* g = w->componentList;
  // Called directly at the centre of the gain row's value cell, standing for a right-button
  // release there.
  w->componentListMouseUp(Qt::RightButton, g->visualRect(g->model()->index(0, 1)).center());
  TCompD* bounds = popupOf<TCompD>(w.data());
  ASSERT_NE(bounds, nullptr);
  EXPECT_EQ(bounds->param, &block->gain);
  EXPECT_EQ(bounds->val->maxValue, 1e10);
  // The bounds popup belongs to the window; nothing is recorded in the main window's parameter
  // popups.
  EXPECT_TRUE(pr.mf.paramPopups.empty());
}

}  // namespace
}  // namespace trevum::testing
