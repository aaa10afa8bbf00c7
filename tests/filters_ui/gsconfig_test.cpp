// The transfer-function block's window, driven through its named controls on
// a recording main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "filters/analogsections.h"
#include "filters/digitalsections.h"
#include "filters/firsection.h"
#include "filters/gscomponent.h"
#include "filters/hplpalignment.h"
#include "filters/importedsection.h"
#include "filters/polysection.h"
#include "filters/ui/gsconfig.h"
#include "filters/ui/hplpwizard.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/savefailures.h"
#include "tests/filters_ui/windowfixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

struct GsWindow : BlockWindowTest<TGsComponent, TGsConfig, COMP_GS> {
  void open() { BlockWindowTest::open("TGsConfig"); }
  void chooseType(int type) { choose(w->gsType, type); }
  LpHpData& lp() { return block->lpHp().current(); }
  void setCutOffs(double f0) {
    for (int k = 0; k < 4; ++k) lp().fc[k]->val = f0 * (k + 1);
  }
  void expectCutOffs(double f0) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(lp().fc[k]->val, f0 * (k + 1), 1e-9 * f0) << k;
  }
};

TEST_F(GsWindow, OpensFromTheBlockAndIsFreedWhenClosed) {
  open();
  EXPECT_EQ(w->windowTitle(), "Analog/digital transfer function");
  EXPECT_EQ(block->notifyWnd.data(), static_cast<QObject*>(w.data()));
  EXPECT_EQ(w->gsType->count(), GS_TYPE_COUNT);
  // Without "Use fc multiplier" the multiplier cannot be edited.
  EXPECT_FALSE(w->fcMult->isEnabled());
  EXPECT_FALSE(w->optFcMult->isEnabled());
  EXPECT_TRUE(pr.mf.missingWindows.empty());

  closeAndExpectFreed();
}

// Every type's page through the layout check: no name or number cut, no
// control over another, nothing past the window's edge.
TEST_F(GsWindow, EveryTypesPageFits) {
  block->biQuadD().current().biQuadType = 5;  // the pole shifter's taller grid
  block->biQuadD().updateParamList();
  open();
  w->show();
  std::vector<std::string> found;
  for (int type = 0; type < GS_TYPE_COUNT; ++type) {
    chooseType(type);
    QCoreApplication::processEvents();
    for (const std::string& c : clippedTexts(*w)) found.push_back(gsTypeName(type + 1) + ": " + c);
  }
  std::string all;
  for (const std::string& f : found) all += "\n  " + f;
  EXPECT_TRUE(found.empty()) << all;
}

// The pole-zero page lists the gain and all sixteen values, the last zero's
// radius in the grid's last row with its box beside it.
TEST_F(GsWindow, PoleZeroPageListsEveryValue) {
  open();
  chooseType(10);
  PoleZeroDData& d = block->poleZeroD().current();
  d.zR[3]->val = 0.25;
  w->fillGrid();
  EXPECT_EQ(cell(0, 1), "  P[1] F");
  EXPECT_EQ(cell(0, 16), "  Z[4] r");
  EXPECT_EQ(cell(1, 16), "0.25000000");
  EXPECT_TRUE(w->boxes[16]->isVisibleTo(w));
  EXPECT_EQ(w->boxes[16]->ref, &d.zR[3]->opt);
}

TEST_F(GsWindow, SwitchingTheTypeKeepsEverySectionsValues) {
  lp().fc[0]->val = 1234;
  open();
  const std::string lpValue = cell(1, 1);
  chooseType(2);  // peak/notch
  EXPECT_EQ(block->current().gsType, 2);
  EXPECT_NE(cell(1, 1), lpValue);
  EXPECT_FALSE(w->nLpHp->isVisibleTo(w));
  EXPECT_FALSE(w->wizardBtn->isVisibleTo(w));
  block->peakNotch().current().fo.val = 777;
  chooseType(0);
  EXPECT_EQ(cell(1, 1), lpValue);
  EXPECT_EQ(lp().fc[0]->val, 1234);
  EXPECT_TRUE(w->nLpHp->isVisibleTo(w));
  chooseType(2);
  EXPECT_EQ(block->peakNotch().current().fo.val, 777);
  EXPECT_TRUE(pr.p->modified);
  // Each switch recomputes and tells the main window once.
  EXPECT_EQ(flush(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
}

TEST_F(GsWindow, MultiplierRescalesTheCutOffsOnlyWhenUsed) {
  struct Case {
    bool use;
    double factor;
  };
  for (Case c : {Case{true, 2}, Case{false, 1}}) {
    SCOPED_TRACE(c.use);
    delete w.data();
    lp().N = 8;
    lp().fcMult = 1000;
    lp().useFcMult = true;
    setCutOffs(100);
    open();
    EXPECT_TRUE(w->fcMult->isEnabled());
    // Switched off, the field stays open and edits the multiplier alone.
    if (!c.use) w->useFcMult->click();
    EXPECT_EQ(lp().useFcMult, c.use);
    expectCutOffs(100);
    flush();
    typeInto(w->fcMult, "2000");
    EXPECT_EQ(lp().fcMult, 2000);
    expectCutOffs(100 * c.factor);
    EXPECT_EQ(flush(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  }
}

// The section's multiplier changes behind the window (the wizard, the
// optimizer's joint move); a later popup edit must not rescale.
TEST_F(GsWindow, MultiplierChangedElsewhereIsTakenOnRefill) {
  struct Case {
    const char* by;
    void (*refill)(TGsConfig&);
  };
  const Case cases[] = {
      {"wizard", [](TGsConfig& g) { g.fillGrid(), g.showSection(false); }},
      {"optimizer", [](TGsConfig& g) { sendMessage(&g, WM_VALUE_CHANGED, CHANGE_REFRESH, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    delete w.data();
    lp().fcMult = 1000;
    lp().useFcMult = true;
    setCutOffs(100);
    open();
    lp().fcMult = 2000;
    setCutOffs(200);
    c.refill(*w);
    EXPECT_EQ(w->fcMultCopy, 2000);
    // A value popup of the grid reports with code 2.
    lp().fc[1]->val = 500;
    sendMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0);
    EXPECT_EQ(lp().fcMult, 2000);
    EXPECT_EQ(lp().fc[0]->val, 200);
    EXPECT_EQ(lp().fc[1]->val, 500);
    EXPECT_EQ(lp().fc[3]->val, 800);
  }
}

TEST_F(GsWindow, GlobalRateShowsTheProjectsRateAndLocksTheField) {
  pr.settings()._fs = 48000;
  block->current().gsType = 11;
  block->selectSection();
  block->biQuadD().current()._fs = 44100;
  block->biQuadD().current().useGlobalFs = true;
  open();
  EXPECT_TRUE(w->groupB->isVisibleTo(w));
  EXPECT_EQ(w->foPre->text(), "fs");
  EXPECT_EQ(w->fo->text(), "48000.00");
  EXPECT_FALSE(w->fo->isEnabled());
  w->useGlobalFs->click();
  EXPECT_FALSE(block->biQuadD().current().useGlobalFs);
  EXPECT_TRUE(w->fo->isEnabled());
  EXPECT_EQ(w->fo->text(), "44100.00");
}

TEST_F(GsWindow, CodesAndPosts) {
  open();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::uintptr_t> posts;
  };
  const std::vector<Case> cases = {
      {"value edit", [&] { sendMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0); }, {UPDATE_MASK_EDIT}},
      {"bypass", [&] { w->bypass->click(); }, {UPDATE_MASK_EDIT}},
      {"multiplier or popup", [&] { sendMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0); }, {UPDATE_MASK_EDIT}},
      {"opt", [&] { w->opt->click(); }, {UPDATE_SCHEMATIC}},
      {"optimise box",
       [&] { sendMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_OPT_BOX, 0); },
       {UPDATE_MASK_EDIT, UPDATE_SCHEMATIC}},
      {"order", [&] { w->nLpHp->setCurrentIndex(3), emit w->nLpHp->activated(3); }, {UPDATE_MASK_EDIT}},
      {"nickname", [&] { w->nickName->setText("xo"), emit w->nickName->textEdited("xo"); }, {3}},
      {"optimizer refresh", [&] { sendMessage(w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pr.p->modified = false;
    c.act();
    EXPECT_EQ(flush(), c.posts);
    EXPECT_TRUE(pr.p->modified);
  }
  EXPECT_EQ(block->nickName, "xo");
  EXPECT_EQ(lp().N, 4);
  EXPECT_TRUE(block->optM);
  EXPECT_TRUE(block->current().bypass);
}

TEST_F(GsWindow, ArrowKeyStepsTheRowAndRefillsWithoutAPost) {
  pr.p->rebuildNetwork();
  pr.p->editMode = false;
  open();
  const double before = lp().fc[0]->val;
  w->componentList->setCurrentCell(1, 1);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(w->componentList, &right);
  EXPECT_GT(lp().fc[0]->val, before);
  w->fillGrid();
  const std::string shown = cell(1, 1);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_TRUE(flush().empty());
  // Not in the value column: nothing.
  w->componentList->setCurrentCell(1, 0);
  const double after = lp().fc[0]->val;
  QApplication::sendEvent(w->componentList, &right);
  EXPECT_EQ(lp().fc[0]->val, after);
  EXPECT_EQ(cell(1, 1), shown);
}

// The wizard, modal over the window, scripted once it runs.
TEST_F(GsWindow, WizardAppliesAnAlignmentAndRefreshesTheWindow) {
  struct Seen {
    QString caption;
    QPoint at;
    QStringList linkwitzOrders, butterworthOrders;
    std::vector<std::uintptr_t> posts;
  } seen;
  lp().useFcMult = true;
  setCutOffs(100);
  lp().Q[3]->val = 9;
  block->current().gsType = 1;
  block->selectSection();
  open();
  ASSERT_TRUE(w->wizardBtn->isVisibleTo(w));
  flush();
  auto orders = [](QComboBox* l) {
    QStringList items;
    for (int i = 0; i < l->count(); ++i) items << l->itemText(i);
    return items;
  };
  QTimer::singleShot(0, [&] {
    auto* wiz = w->findChild<THpLpWizard*>();
    if (!wiz) return;
    seen.caption = wiz->windowTitle();
    seen.at = wiz->pos();
    seen.butterworthOrders = orders(wiz->N);
    choose(wiz->alignment, ALIGN_LINKWITZ);
    seen.linkwitzOrders = orders(wiz->N);
    choose(wiz->alignment, ALIGN_CHEBYSHEV_050);
    choose(wiz->N, 1);
    typeInto(wiz->fc, "2000");
    wiz->applyBtn->click();
    wiz->applyBtn->click();
    seen.posts = flush();
    wiz->reject();
  });
  w->wizardBtn->click();
  EXPECT_EQ(seen.caption, "HP filter wizard");
  EXPECT_EQ(seen.at, w->pos() + w->wizardBtn->pos());
  EXPECT_EQ(seen.butterworthOrders, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(seen.linkwitzOrders, (QStringList{"2", "4", "6", "8"}));
  EXPECT_EQ(seen.posts, (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
  EXPECT_EQ(lp().N, 2);
  EXPECT_EQ(lp().fcMult, 2000);
  EXPECT_NEAR(lp().fc[0]->val, 2000 / 0.866, 1e-9);
  EXPECT_EQ(lp().Q[0]->val, 0.864);
  EXPECT_EQ(lp().fc[1]->val, 200);
  EXPECT_EQ(lp().Q[3]->val, 9);
  EXPECT_TRUE(pr.p->modified);
  // The window shows the new order and, with the multiplier on, fc as a ratio.
  EXPECT_EQ(w->nLpHp->currentIndex(), 1);
  EXPECT_EQ(w->fcMultCopy, 2000);
  EXPECT_EQ(cell(1, 1), cformat("%1.4f", 1 / 0.866));
  // A later popup edit (code 2) does not rescale what the wizard wrote.
  sendMessage(w, WM_VALUE_CHANGED, CHANGE_BLOCK_POPUP, 0);
  EXPECT_NEAR(lp().fc[0]->val, 2000 / 0.866, 1e-9);
  EXPECT_EQ(lp().fc[1]->val, 200);

  // A low-pass block's wizard says so.
  chooseType(0);
  QTimer::singleShot(0, [&] {
    if (auto* wiz = w->findChild<THpLpWizard*>()) {
      seen.caption = wiz->windowTitle();
      wiz->reject();
    }
  });
  w->wizardBtn->click();
  EXPECT_EQ(seen.caption, "LP filter wizard");
}

// The right button over a row opens that row's bounds popup, reporting here.
TEST_F(GsWindow, RightClickOpensTheBoundsPopupOfTheRow) {
  open();
  QTableWidget* g = w->componentList;
  const QPoint row3 = g->visualRect(g->model()->index(3, 1)).center();
  w->componentListMouseUp(Qt::LeftButton, row3);
  EXPECT_EQ(popupOf<TCompD>(w.data()), nullptr);
  w->keepNotify = false;
  w->componentListMouseUp(Qt::RightButton, row3);
  QPointer<TCompD> d = popupOf<TCompD>(w.data());
  ASSERT_FALSE(d.isNull());
  EXPECT_EQ(d->param, lp().fc[1].get());
  EXPECT_EQ(d->notifyWindow.data(), static_cast<QObject*>(w.data()));
  EXPECT_EQ(d->row, 3);
  const QPoint cell = g->viewport()->mapToGlobal(g->visualRect(g->model()->index(3, 0)).topLeft());
  EXPECT_EQ(d->pos(), cell);
  EXPECT_EQ(d->val->maxValue, lp().fc[1]->hardMax) << "not limited";
  EXPECT_EQ(g->currentRow(), 3);
  EXPECT_TRUE(w->keepNotify);
  EXPECT_TRUE(pr.mf.paramPopups.empty()) << "the window's own, not the main window's";
  delete d.data();
  // The gain row's popup is limited; a row past the order opens nothing.
  w->componentListMouseUp(Qt::RightButton, g->visualRect(g->model()->index(0, 1)).center());
  d = popupOf<TCompD>(w.data());
  ASSERT_FALSE(d.isNull());
  EXPECT_EQ(d->val->minValue, 1e-10);
  EXPECT_EQ(d->val->maxValue, 1e10);
  delete d.data();
  w->componentListMouseUp(Qt::RightButton, g->visualRect(g->model()->index(12, 1)).center());
  EXPECT_EQ(popupOf<TCompD>(w.data()), nullptr);
  EXPECT_FALSE(w->keepNotify);
}

TEST_F(GsWindow, ResponseCheckListFollowsTheOptimiseSwitch) {
  open();
  ASSERT_EQ(w->optList->count(), 2);
  EXPECT_EQ(w->optList->item(0)->text(), "Transfer func.");
  EXPECT_FALSE(w->optList->isEnabled());
  w->opt->click();
  EXPECT_TRUE(w->optList->isEnabled());
  flush();
  pr.p->modified = false;
  const bool before = block->optToImpedance;
  w->optList->item(1)->setCheckState(before ? Qt::Unchecked : Qt::Checked);
  EXPECT_EQ(block->optToImpedance, !before);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(flush(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});
  // Refilling by the window is no click.
  w->showSection(false);
  EXPECT_TRUE(flush().empty());
}

// A deactivation lets the block's notify link go; activated again, the window
// takes it back, so value popups of the block's grid in the main window's
// list report here and the window shows what they change.
TEST_F(GsWindow, ActivationMakesItTheBlocksNotifyWindowAgain) {
  open();
  QEvent off(QEvent::WindowDeactivate), on(QEvent::WindowActivate);
  QApplication::sendEvent(w.data(), &off);
  EXPECT_EQ(block->notifyWnd.data(), nullptr);
  QApplication::sendEvent(w.data(), &on);
  EXPECT_EQ(block->notifyWnd.data(), static_cast<QObject*>(w.data()));
  ASSERT_TRUE(block->gridDblClick(1, 0, 0, nullptr, true));
  ASSERT_FALSE(pr.mf.paramPopups.empty());
  EXPECT_EQ(pr.mf.paramPopups.back().notifyWindow.data(), static_cast<QObject*>(w.data()));
}

TEST_F(GsWindow, DoubleClickOpensThePopupThatReportsToTheWindow) {
  open();
  emit w->componentList->cellDoubleClicked(1, 0);
  EXPECT_EQ(popupOf<TCompDialog>(w.data()), nullptr);
  emit w->componentList->cellDoubleClicked(1, 1);
  TCompDialog* d = popupOf<TCompDialog>(w.data());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->param, lp().fc[0].get());
  EXPECT_EQ(d->notifyWindow.data(), static_cast<QObject*>(w.data()));
  EXPECT_TRUE(pr.mf.paramPopups.empty()) << "the window's own, not the main window's";
  EXPECT_FALSE(w->keepNotify);
  // The popup's edit: one recompute and refill, one post.
  typeInto(d->comp, "3210");
  QCoreApplication::sendPostedEvents();  // the popup's report reaches the window
  EXPECT_EQ(flush(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  EXPECT_EQ(lp().fc[0]->val, 3210);
  EXPECT_NE(cell(1, 1).find("3210"), std::string::npos) << cell(1, 1);
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

struct BiQuadWindow : GsWindow {
  BiQuadD& bq() { return block->biQuadD(); }
  BiQuadDData& d() { return bq().current(); }
  void openBiQuad() {
    block->current().gsType = 11;
    block->selectSection();
    open();
  }
  std::string coefficients() const { return w->biQuadCoeff->toPlainText().toStdString(); }
};

TEST_F(BiQuadWindow, InfListsTheUnquantisedCoefficients) {
  d().biQuadType = 0;
  d().Nf = 2;
  d().nBits = 16;
  bq().updateParamList();
  openBiQuad();
  EXPECT_EQ(w->biQuadNbits->currentIndex(), 1);
  const std::string quantised = coefficients();
  choose(w->biQuadNbits, 0);
  EXPECT_EQ(d().nBits, -1);
  char line[80];
  std::snprintf(line, sizeof line, "b1 = %2.10f", bq().b[1]);
  EXPECT_NE(coefficients().find(line), std::string::npos) << coefficients();
  EXPECT_NE(coefficients(), quantised);
  EXPECT_NE(coefficients().find("a2 = "), std::string::npos);
  EXPECT_EQ(flush(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
}

TEST_F(BiQuadWindow, SubTypeChangesRowsOrderSwitchAndPicture) {
  d().biQuadType = 0;
  d().Nf = 1;
  bq().updateParamList();
  openBiQuad();
  EXPECT_TRUE(w->biQuadN->isVisibleTo(w));
  EXPECT_TRUE(w->biQuadImage1->isVisibleTo(w));
  EXPECT_FALSE(w->biQuadImage2->isVisibleTo(w));
  EXPECT_EQ(coefficients().find("b2"), std::string::npos);
  const std::string lpRows = cell(0, 1) + cell(0, 2) + cell(0, 3);
  choose(w->biQuadType, 2);  // "Parametric EQ"
  EXPECT_EQ(d().biQuadType, 2);
  EXPECT_FALSE(w->biQuadN->isVisibleTo(w));
  EXPECT_FALSE(w->biQuadImage1->isVisibleTo(w));
  EXPECT_TRUE(w->biQuadImage2->isVisibleTo(w));
  EXPECT_NE(cell(0, 1) + cell(0, 2) + cell(0, 3), lpRows);
  EXPECT_NE(coefficients().find("b2"), std::string::npos);
  choose(w->biQuadType, 0);
  choose(w->biQuadN, 1);
  EXPECT_EQ(d().Nf, 2);
  EXPECT_TRUE(w->biQuadImage2->isVisibleTo(w));
}

// Chosen in the type list, the biquad lists the coefficients of its design
// at once, not those of a pass-through.
TEST_F(BiQuadWindow, ChosenTypeListsItsDesignsCoefficients) {
  d().biQuadType = 0;
  d().Nf = 2;
  bq().updateParamList();
  open();
  ASSERT_EQ(block->current().gsType, 0);
  chooseType(11);
  ASSERT_NE(bq().b[1], 0.0);
  char line[80];
  std::snprintf(line, sizeof line, "g  = %2.8f\nb1 = %2.10f", bq().g, bq().b[1]);
  EXPECT_EQ(coefficients().rfind(line, 0), 0u) << coefficients();
  std::snprintf(line, sizeof line, "a2 = %2.10f", bq().a[2]);
  EXPECT_NE(coefficients().find(line), std::string::npos) << coefficients();
}

// Qval from a file selects log2(Qval) + 0.1 within the six items.
TEST_F(BiQuadWindow, QvalSelectsItsItemWithinTheList) {
  const std::pair<int, int> cases[] = {{1, 0}, {4, 2}, {32, 5}, {3, 1}, {1000, 5}, {0, 0}, {-8, 0}};
  for (auto [qval, item] : cases) {
    SCOPED_TRACE(qval);
    d().Qval = qval;
    delete w.data();
    openBiQuad();
    EXPECT_EQ(w->biQuadQval->currentIndex(), item);
  }
  choose(w->biQuadQval, 3);
  EXPECT_EQ(d().Qval, 8);
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

struct FirExport : GsWindow {
  ScriptedDialogs dialogs;
  ScriptedMessageBoxes boxes;
  QTemporaryDir dir;
  FIR& fir() { return static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR)); }
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  std::string exported(const std::string& p) {
    dialogs.queueFile(p);
    w->firExportBtn->click();
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(FirExport, WritesFloatsOrLinesAndWarnsWhenItCannot) {
  block->current().gsType = 12;
  block->selectSection();
  open();
  ASSERT_EQ(fir().N, 513);
  fir().taps[0] = 0.25;
  fir().taps[512] = -1.5e-3;
  EXPECT_TRUE(w->groupG->isVisibleTo(w));

  const std::string bin = exported(path("taps.bin"));
  ASSERT_EQ(bin.size(), 2052u);
  EXPECT_EQ(bin.substr(0, 4), std::string("\x00\x00\x80\x3e", 4));  // 0.25f, little-endian
  const std::string text = exported(path("taps.txt"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 513);
  EXPECT_EQ(text.substr(0, 13), "2.50000e-01\r\n");
  EXPECT_NE(text.find("-1.50000e-03"), std::string::npos);
  ASSERT_EQ(dialogs.fileCalls().size(), 2u);
  EXPECT_EQ(dialogs.fileCalls()[0].defaultExt, "txt");
  EXPECT_TRUE(boxes.calls().empty());

  exported(path("missing/taps.bin"));
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Export filter coefficients");
  // Cancelled: nothing written, nothing said.
  w->firExportBtn->click();
  EXPECT_EQ(boxes.calls().size(), 1u);
}

// On a full disk neither export reports success: the box names the file and
// an older export of the same name stays whole.
TEST_F(FirExport, AFullDiskIsReportedAndTheOldFileStays) {
  block->current().gsType = 12;
  block->selectSection();
  open();
  test::FullDisk disk;
  for (const char* name : {"taps.bin", "taps.txt"}) {
    SCOPED_TRACE(name);
    const std::string file = disk.at(name);
    ASSERT_TRUE(TextFile::saveBytes(file, "older"));
    boxes.clear();
    disk.fill();
    const std::string after = exported(file);
    disk.release();
    EXPECT_EQ(after, "older") << (disk.mounted() ? "full tmpfs" : "file-size limit");
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, "Cannot write " + file);
  }
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

TEST_F(GsWindow, ResponseFileSettingsOfTheImportedSectionAndTheFir) {
  for (int type : {9, 12}) {
    SCOPED_TRACE(type);
    delete w.data();
    block->current().gsType = static_cast<signed char>(type);
    block->selectSection();
    open();
    EXPECT_TRUE(w->groupE->isVisibleTo(w));
    EXPECT_EQ(w->targetFileName->text(), "---");
    w->tFuncAddSub->setCurrentIndex(1);
    emit w->tFuncAddSub->activated(1);
    typeInto(w->tFuncOffset, "-6");
    EXPECT_EQ(flush(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
  }
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  EXPECT_TRUE(fir.added.subtract);
  EXPECT_EQ(fir.added.offset, -6);
  auto& imported = static_cast<TFuncImported&>(block->sectionAt(TGsComponent::SEC_TFUNC_IMPORTED)).current();
  EXPECT_TRUE(imported.subtract);
  EXPECT_EQ(imported.offset, -6);
  // A chosen name is shown as it is.
  fir.added.tFunc->fName = "/data/target.txt";
  w->showSection(false);
  EXPECT_EQ(w->targetFileName->text(), "/data/target.txt");
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

TEST_F(GsWindow, PolynomialTextsAndFirDesignValues) {
  block->current().gsType = 7;
  block->selectSection();
  open();
  EXPECT_TRUE(w->groupD->isVisibleTo(w));
  EXPECT_FALSE(w->useGlobalFs->isVisibleTo(w));
  EXPECT_EQ(w->foPre->text(), "fo");
  w->bCoeffs->setPlainText("1 0");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(w->bCoeffs, &out);
  auto& poly = static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)).current();
  EXPECT_EQ(poly.bCoeffsS, "1 0");
  EXPECT_EQ(flush(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  chooseType(12);
  flush();
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  EXPECT_TRUE(w->groupG->isVisibleTo(w));
  EXPECT_EQ(w->firWin->count(), FIR::WINDOW_COUNT);
  typeInto(w->firN, "1025");
  EXPECT_EQ(fir.N, 1025);
  w->firWin->setCurrentIndex(2);
  emit w->firWin->activated(2);
  EXPECT_EQ(fir.firWinType, 2);
  EXPECT_EQ(flush(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
}

// The FIR's order stays odd however it is given, its hint says how, and the
// cut-off fields name their unit when they refuse a value.
TEST_F(GsWindow, FirOrderStaysOddAndRefusalsNameTheirUnits) {
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  fir.N = 512;  // as an older file may hold it
  block->current().gsType = 12;
  block->selectSection();
  open();
  EXPECT_EQ(fir.N, 512);
  EXPECT_NE(w->firN->toolTip().indexOf("an even order becomes the next odd one"), -1);
  struct Step {
    const char* typed;  // or null: the key
    int key;
    int order;
  };
  const Step steps[] = {{"1024", 0, 1025}, {"1025", 0, 1025}, {"4096", 0, 4097}, {"34", 0, 35},
                        {nullptr, Qt::Key_Up, 37},  {nullptr, Qt::Key_Down, 35}, {"32", 0, 35}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed ? s.typed : "key");
    if (s.typed)
      typeInto(w->firN, s.typed);
    else
      w->firN->KeyDown(s.key, Qt::NoModifier);
    EXPECT_EQ(fir.N, s.order);
    EXPECT_EQ(w->firN->text().toStdString(), std::to_string(s.order));
  }
  EXPECT_EQ(w->firN->refusal, "Allowed: 33 to 4097");
  // Another field's change leaves an even order from a file alone.
  delete w.data();
  fir.N = 512;
  open();
  typeInto(w->firFcLP, "2000");
  EXPECT_EQ(fir.N, 512);

  typeInto(w->firFcHP, "300000");
  EXPECT_EQ(w->firFcHP->refusal, "Allowed: 0 to 200000 Hz");
  typeInto(w->firFcLP, "0");
  EXPECT_EQ(w->firFcLP->refusal, "Allowed: 1 to 24000 Hz");
}

// The FIR's upper corner goes up to half the sample rate in use, its own or
// the project's, and follows that rate when it changes.
TEST_F(GsWindow, FirCornerAboveHalfTheSampleRateIsRefused) {
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  pr.settings()._fs = 44100;
  block->current().gsType = 12;
  block->selectSection();
  open();
  ASSERT_EQ(fir._fs, 48000);
  struct Step {
    const char* typed;
    double fcLp;
    const char* refusal;
  };
  auto check = [&](const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.typed);
      typeInto(w->firFcLP, s.typed);
      EXPECT_EQ(fir.fcLp, s.fcLp);
      EXPECT_EQ(w->firFcLP->refusal, s.refusal);
    }
  };
  check({{"30000", 1000, "Allowed: 1 to 24000 Hz"}, {"24000", 24000, ""}, {"24000.1", 24000, "Allowed: 1 to 24000 Hz"}});
  // The project's rate, lower: the corner comes down with it.
  w->useGlobalFs->click();
  ASSERT_TRUE(fir.useGlobalFs);
  check({{"23000", 22050, "Allowed: 1 to 22050 Hz"}, {"22050", 22050, ""}});
  // Its own rate again, raised.
  w->useGlobalFs->click();
  typeInto(w->fo, "96000");
  check({{"40000", 40000, ""}, {"48001", 40000, "Allowed: 1 to 48000 Hz"}});
  // The arrow keys stop at the edge.
  typeInto(w->firFcLP, "47995");
  w->firFcLP->KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(fir.fcLp, 48000);
}

// A rate lowered in the window, its own or by the global switch, brings a
// corner above half of it down to that half and says so on the corner's
// field; a raised rate, or a corner within the new half, moves nothing. A
// corner a file holds above half its rate (a high-pass to the last bin)
// stays until the rate is lowered.
TEST_F(GsWindow, LoweringTheRateBringsTheFirCornerDownAndSaysSo) {
  auto& fir = static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR));
  pr.settings()._fs = 44100;
  fir.fcLp = 200000;
  block->current().gsType = 12;
  block->selectSection();
  open();
  typeInto(w->firN, "1025");
  EXPECT_EQ(fir.fcLp, 200000) << "kept from the file";
  EXPECT_EQ(w->firFcLP->toolTip().toStdString(), "");
  struct Step {
    const char* what;
    std::function<void()> act;
    double fcLp;
    const char* told;  // the corner field's hint after it
  } steps[] = {
      {"own rate lowered", [&] { typeInto(w->fo, "40000"); }, 20000,
       "fcLp lowered to 20000.0 Hz, half the sample rate"},
      {"own rate raised", [&] { typeInto(w->fo, "96000"); }, 20000, ""},
      {"corner typed", [&] { typeInto(w->firFcLP, "30000"); }, 30000, ""},
      {"lowered, the corner within", [&] { typeInto(w->fo, "60000"); }, 30000, ""},
      {"the lower project rate", [&] { w->useGlobalFs->click(); }, 22050,
       "fcLp lowered to 22050.0 Hz, half the sample rate"},
      // The general settings lower it, bring the corner down and tell there;
      // the window shows both.
      {"the project's rate lowered elsewhere",
       [&] {
         pr.settings()._fs = 32000;
         EXPECT_EQ(limitFirCornersToProjectRate(*pr.p), std::vector<std::string>{block->nickName});
         sendMessage(w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
       },
       16000, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    w->firFcLP->setToolTip("");
    s.act();
    EXPECT_EQ(fir.fcLp, s.fcLp);
    EXPECT_EQ(w->firFcLP->text().toStdString(), cformat("%1.1f", s.fcLp));
    EXPECT_EQ(w->firFcLP->toolTip().toStdString(), s.told);
  }
  EXPECT_EQ(w->fo->text().toStdString(), "32000.00");
  EXPECT_EQ(w->firFcLP->refusal, "") << "told, not refused";
}

}  // namespace
}  // namespace trevum::testing
