// The Thiele/Small editor on the driver of a solvable vented box: its
// controls, what each notification code does to which modified flag, the
// file and import menus, the remembered popup row, the page file, and the
// Bl(x)/Cms(x) window it opens modally.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <string>

#include "acoustics/tsdriver.h"
#include "dialogs/blcmsedit.h"
#include "dialogs/core/pagefile.h"
#include "dialogs/paramgrid.h"
#include "dialogs/tsdriveredit.h"
#include "model/componentarray.h"
#include "model/gensettings.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/envguard.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

using S = TTSSpeaker;
using Posts = std::vector<std::uintptr_t>;

// Opens the editor on the rig's driver for every test. The project is activated and its flags
// cleared before the window opens, so each test starts with nothing modified and no posts pending.
struct TSDriverEditTest : ::testing::Test {
  BoxSideRig rig;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
  TTSDriverComponent* d = nullptr;
  TTSDriverEdit* w = nullptr;

  void SetUp() override {
    d = rig.d;
    rig.tp.p->activate();
    clean();
    w = rig.open<TTSDriverEdit>(d, "TTSDriverEdit");
    ASSERT_NE(w, nullptr);
  }
  // The unit the driver currently shows; the grid rows, the popups and the file menu all act on
  // it.
  TTSSpeaker& unit() { return *d->current; }
  TGenFilter& project() { return *rig.tp.p; }
  std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
  // Column 1 of a grid row is the value column; tests compare its text with paramValueText to see
  // whether the grid shows the unit's current value.
  QString cell(int row) const { return w->grid->componentList->item(row, 1)->text(); }
  // Nothing modified, nothing posted.
  void clean() {
    project().modified = false;
    // The units form a list linked through next, and each one's flag is cleared, so that
    // d->unitsModified() reads false afterwards.
    for (TTSSpeaker* u = d->units; u; u = u->next) u->modified = false;
    // Called only to take the pending posts; the result is dropped so that later checks see only
    // what the case itself posted.
    rig.posts();
  }
};

// Runs `inside` while the Bl(x)/Cms(x) window the editor opens is up, then closes it.
void whileBlCmsOpen(TTSDriverEdit* w, const std::function<void(TBlCmsEdit*)>& inside) {
  // The timer is armed before the click because the Bl(x)/Cms(x) window is application-modal: the
  // click returns only once that window is closed, and this zero-delay callback runs inside its
  // event loop. If no such child is found, `inside` never runs, so callers check a flag set inside
  // it.
  QTimer::singleShot(0, w, [w, inside] {
    // Only direct children are searched, since the window is created as a child of the editor.
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (auto* b = dynamic_cast<TBlCmsEdit*>(c)) {
        inside(b);
        b->close();
      }
  });
  w->editBlCmsBtnClick();
}

TEST_F(TSDriverEditTest, OpensOnTheUnitWithItsBoxes) {
  EXPECT_EQ(w->windowTitle(), "Loudspeaker unit");
  // 24 rows, and each value cell shows the same text that paramValueText gives for its parameter.
  EXPECT_EQ(w->grid->rows(), 24);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(cell(r).toStdString(), paramValueText(unit().param(r))) << r;
  // Optimise and fixed boxes as each row offers them; all 48 bound.
  for (auto [row, opt, fixed] : {std::tuple{S::RE, true, true}, {S::LE, true, false}, {S::FS, false, true},
                                 {S::XMAX, false, false}, {S::TMAX, true, true}}) {
    // Each tuple gives a row, then whether its optimise box and its fixed box are shown. The
    // boxes' ref pointers aim at the parameter's own opt and fixed fields, so a click writes
    // straight into the unit.
    SCOPED_TRACE(row);
    EXPECT_EQ(w->grid->optCb[std::size_t(row)]->isHidden(), !opt);
    EXPECT_EQ(w->fixedCb[std::size_t(row)]->isHidden(), !fixed);
    EXPECT_EQ(w->grid->optCb[std::size_t(row)]->ref, &unit().param(row).opt);
    EXPECT_EQ(w->fixedCb[std::size_t(row)]->ref, &unit().param(row).fixed);
  }
  EXPECT_TRUE(w->modifiedLabel->isHidden());
  EXPECT_EQ(w->driverList->count(), 1);
  // An unsaved unit is listed by its position counting from 1, followed by the name "*.unt".
  EXPECT_EQ(w->driverList->itemText(0), " 1 *.unt");
  EXPECT_EQ(w->manufacturer->text().toStdString(), unit().manufacturer);
  // The driver's notifyWnd points back to this editor, which is how the driver's changes reach the
  // window.
  EXPECT_EQ(d->notifyWnd.data(), static_cast<QObject*>(w));
}

// The longest texts of the grid, a volume of 100 litres among them, read in
// full in the program's fonts, and the grid stays inside its page.
TEST_F(TSDriverEditTest, GridShowsItsTextsWhole) {
  // 0.1 is set directly and the grid is refreshed by hand; the cell shows 100.0000, so the grid
  // converts this volume (0.1 m³ is 100 litres) and prints four decimals.
  unit().param(S::VAS).val = 0.1;
  w->refreshGrid();
  ASSERT_EQ(cell(S::VAS), "100.0000");
  w->outerPages->setCurrentIndex(1);
  // The filter names the grid, so an empty list means none of its cells is cut off on any page.
  EXPECT_EQ(clippedOf(clippedTextsOnEveryPage(*w), "componentList"), std::vector<std::string>{});
}

TEST_F(TSDriverEditTest, CasesOfTheWindow) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"Config by the number of units",
       [&] {
         // Entries in the configuration combo for 1 to 4 units: none for one unit, then 2, 2 and
         // 3. Choosing index n-1 sets nUnits to n.
         const int items[] = {0, 2, 2, 3};
         for (int n = 1; n <= 4; ++n) {
           choose(w->nUnits, n - 1);
           EXPECT_EQ(d->nUnits, n);
           EXPECT_EQ(w->config->count(), items[n - 1]) << n;
           EXPECT_EQ(w->config->isEnabled(), n > 1) << n;
         }
         EXPECT_TRUE(project().modified);
         // Each of the four choices posts UPDATE_MASK_EDIT once.
         EXPECT_EQ(rig.posts(), Posts(4, UPDATE_MASK_EDIT));
       }},
      {"4 to 3 units turns 2-2 into Series",
       [&] {
         // Index 3 means 4 units and config 2 is the 2-2 arrangement; dropping to 3 units resets
         // config to 0, which reads "Series".
         choose(w->nUnits, 3);
         choose(w->config, 2);
         EXPECT_EQ(d->config, 2);
         choose(w->nUnits, 2);
         EXPECT_EQ(d->config, 0);
         EXPECT_EQ(w->config->currentText(), "Series");
       }},
      {"a name over 38 characters is listed by its end",
       [&] {
         // Only the last 38 characters of a long name are listed after " 1 ". New then adds unit 2
         // and makes it current.
         unit().fileName = "/home/someone/loudspeakers/units/bass/woofer_of_the_left_box.unt";
         const QString name = QString::fromStdString(unit().fileName);
         w->fileNew->trigger();
         ASSERT_EQ(w->driverList->count(), 2);
         EXPECT_EQ(w->driverList->itemText(0), " 1 " + name.right(38));
         EXPECT_EQ(w->driverList->itemText(1), " 2 *.unt");
         EXPECT_EQ(w->driverList->currentIndex(), 1);
       }},
      {"switching units marks the project, not the unit",
       [&] {
         // Unit 2 from the case before is still current, so choosing index 0 switches back to unit
         // 1.
         choose(w->driverList, 0);
         EXPECT_EQ(d->dIndex, 0);
         EXPECT_TRUE(project().modified);
         EXPECT_FALSE(d->unitsModified());
         EXPECT_EQ(rig.posts(), Posts{UPDATE_MASK_EDIT});
       }},
      {"heating switched on while the project's thermal modelling is off",
       [&] {
         // The project's thermal setting is off, so switching heating on shows one "Thermal
         // modeling" box. The switch still takes effect, and it is saved with the project, not the
         // unit.
         boxes.clear();
         rig.tp.settings().power->enable = false;
         w->vcHeatEnable->click();
         EXPECT_TRUE(d->vcHeatEnable);
         ASSERT_EQ(boxes.calls().size(), 1u);
         EXPECT_EQ(boxes.calls()[0].caption, "Thermal modeling");
         EXPECT_TRUE(project().modified);
         EXPECT_FALSE(d->unitsModified());
       }},
      {"a heat coefficient of 0.001 K/W or more hides the increment",
       [&] {
         // The increment is typed first so that its value can be seen to survive. At 0.001 K/W the
         // field is disabled and shows "---"; at 0 it comes back showing 30, which the unit kept
         // all along.
         typeInto(w->vcHeatIncrement, "30");
         typeInto(w->vcHeatKperW, "0.001");
         EXPECT_FALSE(w->vcHeatIncrement->isEnabled());
         EXPECT_EQ(w->vcHeatIncrement->text(), "---");
         typeInto(w->vcHeatKperW, "0");
         EXPECT_TRUE(w->vcHeatIncrement->isEnabled());
         EXPECT_EQ(w->vcHeatIncrement->text(), "30");
         EXPECT_EQ(unit().vcHeatIncrement, 30);
       }},
      {"100 us of acoustic delay shows 34.0 mm",
       [&] {
         // 100 µs is stored as 1e-4 s. The displayed 34.0 mm equals 1e-4 s times 340 m/s.
         typeInto(w->acDelay, "100");
         EXPECT_DOUBLE_EQ(unit().acDelay, 1e-4);
         EXPECT_EQ(w->acDelayMm->text(), "34.0");
         // A delay change posts only totals, graphs and schematic, with no solve.
         EXPECT_EQ(rig.posts(), Posts{UPDATE_TOTALS | UPDATE_GRAPHS | UPDATE_SCHEMATIC});
       }},
      {"Compute is there only without Autocompute",
       [&] {
         // Earlier cases leave Autocompute on, which keeps the Compute button disabled until the
         // box is clicked.
         ASSERT_TRUE(unit().autoCompute);
         EXPECT_FALSE(w->computeMissing->isEnabled());
         w->autoCompute->click();
         EXPECT_FALSE(unit().autoCompute);
         EXPECT_TRUE(w->computeMissing->isEnabled());
       }},
      {"a fixed value is kept through Compute",
       [&] {
         // The fixed box writes straight into the parameter through its ref. FS and QTS are then
         // changed behind the grid's back, and Compute must keep FS at 33 while deriving a new
         // QTS.
         w->fixedCb[S::FS]->click();
         ASSERT_TRUE(unit().param(S::FS).fixed);
         unit().param(S::FS).val = 33;
         unit().param(S::QTS).val = 3;
         const int graphs = rig.tp.mf.graphUpdates;
         w->computeMissing->click();
         EXPECT_EQ(unit().value(S::FS), 33);
         EXPECT_NE(unit().value(S::QTS), 3);
         EXPECT_EQ(cell(S::QTS).toStdString(), paramValueText(unit().param(S::QTS)));
         // Solved and drawn at once, without a message.
         EXPECT_EQ(rig.tp.mf.graphUpdates, graphs + 1);
         EXPECT_TRUE(rig.posts().empty());
       }},
      {"Save asks for a name only while the unit has none",
       [&] {
         // "*.unt" is the name of a unit that has never been saved. Save therefore opens a dialog
         // offering that name; once the unit has a real path, Save writes without asking and
         // clears the unit's flag.
         unit().fileName = "*.unt";
         dialogs.queueFile(path("woofer.unt"));
         w->fileSave->trigger();
         ASSERT_EQ(dialogs.fileCalls().size(), 1u);
         const FileDialogCall& call = dialogs.fileCalls()[0];
         EXPECT_EQ(call.kind, FileDialogCall::Save);
         EXPECT_EQ(call.fileName, "*.unt");
         EXPECT_EQ(call.filter, "Trevum TS param files (*.unt)|*.UNT|All files (*.*)|*.*");
         EXPECT_EQ(unit().fileName, path("woofer.unt"));
         EXPECT_TRUE(QFile::exists(dir.path() + "/woofer.unt"));
         unit().modified = true;
         w->fileSave->trigger();
         EXPECT_EQ(dialogs.fileCalls().size(), 1u);
         EXPECT_FALSE(unit().modified);
         EXPECT_TRUE(w->modifiedLabel->isHidden());
       }},
  };
  // The cases run in order on one window and one driver. clean() resets only flags and posts, so
  // units, settings and values left by one case carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    c.run();
  }
}

// Each notification code is sent to the window on its own, and the test records which modified
// flag it raises, whether it recomputes, what it posts and whether the grid is redrawn.
TEST_F(TSDriverEditTest, EachCodeRaisesTheFlagOfWhereItsValueIsSaved) {
  struct Case {
    std::uint32_t code;
    bool unitFlag, projectFlag, recomputed;
    Posts posts;
    bool refreshed;
  };
  // Columns: the code; whether the unit is flagged; whether the project is flagged; whether the
  // impedance is recomputed; the posts expected; and whether the grid shows the new Re.
  const Case cases[] = {
      {CHANGE_TSDRIVER_GRID, false, true, true, {UPDATE_MASK_EDIT}, true},
      {CHANGE_POPUP_VALUE, true, false, true, {UPDATE_MASK_EDIT}, true},
      {CHANGE_TSDRIVER_DUAL_VC, true, false, true, {UPDATE_MASK_EDIT}, true},
      {CHANGE_TSDRIVER_OPTIMIZE, false, true, true, {UPDATE_MASK_EDIT}, true},
      {CHANGE_TSDRIVER_SHOW_PARAM, false, true, false, {UPDATE_SCHEMATIC}, true},
      {CHANGE_TSDRIVER_HEATING, true, false, true, {UPDATE_MASK_EDIT}, false},
      {CHANGE_TSDRIVER_HF_DELAY, true, false, true, {UPDATE_TOTALS | UPDATE_GRAPHS | UPDATE_SCHEMATIC}, false},
      {CHANGE_TSDRIVER_AUTO_COMPUTE, true, false, false, {}, false},
      {CHANGE_TSDRIVER_OPT_NONLIN, true, false, true, {UPDATE_MASK_ALL}, false},
      {CHANGE_REFRESH, false, false, false, {}, true},
      {CHANGE_TSDRIVER_FIXED_BOX, true, false, false, {}, true},
      {CHANGE_TSDRIVER_TOLERANCE, true, false, false, {}, false},
      {CHANGE_TSDRIVER_HEAT_SWITCH, false, true, true, {UPDATE_MASK_EDIT}, false},
  };
  // Autocompute is off so that any recompute seen comes from the code itself.
  unit().autoCompute = false;
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    clean();
    // One impedance sample stands in for the whole solution: it changes only if the driver is
    // recomputed.
    const std::complex<double> before = d->ze[5];
    // A new Re, neither computed nor shown yet.
    unit().param(S::RE).val = 6 + 0.1 * ++k;
    rig.send(w, c.code);
    EXPECT_EQ(unit().modified, c.unitFlag);
    EXPECT_EQ(w->modifiedLabel->isHidden(), !c.unitFlag);
    EXPECT_EQ(project().modified, c.projectFlag);
    EXPECT_EQ(d->ze[5] != before, c.recomputed);
    EXPECT_EQ(rig.posts(), c.posts);
    // The grid counts as refreshed only if its Re cell already shows the new value.
    EXPECT_EQ(cell(S::RE).toStdString() == paramValueText(unit().param(S::RE)), c.refreshed);
    // Cases that leave the grid stale get it redrawn here, so the next case starts from a grid
    // that matches the unit.
    if (!c.refreshed) w->refreshGrid();
  }
}

TEST_F(TSDriverEditTest, EveryUnitEditLeavesTheProjectAlone) {
  struct Case {
    const char* what;
    std::function<void()> edit;
  };
  // setText alone does not emit textEdited, so the signal is emitted by hand to make the window
  // react as if the text had been typed.
  auto typed = [](QLineEdit* e, const char* text) {
    e->setText(text);
    emit e->textEdited(text);
  };
  const Case cases[] = {
      {"manufacturer", [&] { typed(w->manufacturer, "Acme"); }},
      {"model", [&] { typed(w->model, "W8"); }},
      {"creep model", [&] { choose(w->creepModel, 2); }},
      {"dual voice coils", [&] { w->dualVc->click(); }},
      {"autocompute", [&] { w->autoCompute->click(); }},
      {"optimise box", [&] { w->grid->optCb[S::BL]->click(); }},
      {"fixed box", [&] { w->fixedCb[S::BL]->click(); }},
      {"tolerance box", [&] { w->tolEnable[0]->click(); }},
      {"tolerance limit", [&] { typeInto(w->tolUp[3], "20"); }},
      {"heating value", [&] { typeInto(w->vcHeatCoeff, "0.5"); }},
      {"mid/high frequency model", [&] { typeInto(w->hfFreq, "800"); }},
      {"acoustic delay", [&] { typeInto(w->acDelay, "50"); }},
      {"nonlinearity switch", [&] { w->enableBlCmsNonLin->click(); }},
      {"arrow step",
       [&] {
         w->grid->setCurrent(S::QMS, 1);
         // The right arrow on the current value cell steps Qms; it returns true when the grid
         // handles the key.
         EXPECT_TRUE(w->grid->componentListKeyDown(TComponentBase::VK_RIGHT));
       }},
      {"value popup", [&] { rig.send(w, CHANGE_POPUP_VALUE); }},
      {"Compute", [&] { w->computeMissingClick(); }},
      {"Bl(x) table",
       [&] {
         whileBlCmsOpen(w, [](TBlCmsEdit* b) {
           b->blMemo->setPlainText("0 7");
           b->validateBl->click();
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    c.edit();
    EXPECT_TRUE(d->unitsModified());
    EXPECT_FALSE(w->modifiedLabel->isHidden());
    EXPECT_FALSE(project().modified);
  }
  // The texts are cut to what the unit holds, at a whole character.
  typed(w->manufacturer, QString(60, QChar(0x00e9)).toUtf8().constData());
  EXPECT_EQ(unit().manufacturer, QString(49, QChar(0x00e9)).toStdString());
}

TEST_F(TSDriverEditTest, ThePopupRowDrivesAutocompute) {
  for (bool automatic : {true, false}) {
    SCOPED_TRACE(automatic);
    unit().autoCompute = automatic;
    // The popup belongs to the row that was current when it was opened by double-click.
    w->grid->setCurrent(S::QMS, 1);
    w->grid->componentListDblClick(S::QMS, 1);
    QPointer<TCompDialog> popup = popupOf<TCompDialog>(w);
    ASSERT_FALSE(popup.isNull());
    // The popup edits the Qms parameter itself and reports to the editor, not to the main window.
    EXPECT_EQ(popup->param, &unit().param(S::QMS));
    EXPECT_EQ(popup->notifyWindow.data(), static_cast<QObject*>(w));
    EXPECT_TRUE(rig.tp.mf.paramPopups.empty()) << "the window's own, not the main window's";
    // Another row is current when the popup reports: its message names the row.
    w->grid->setCurrent(S::RE, 1);
    const double rms = unit().value(S::RMS);
    // A Qms 1.5 times larger. Rms is derived from it only when Autocompute is on.
    typeInto(popup->comp, QString::number(unit().param(S::QMS).val * 1.5));
    // The popup's report is posted, so it is delivered here before the checks.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(unit().value(S::RMS) != rms, automatic);
    EXPECT_EQ(cell(S::QMS).toStdString(), paramValueText(unit().param(S::QMS)));
    // Deleted so that the next pass's popupOf cannot find this popup.
    delete popup.data();
  }
  // A row outside the grid computes nothing more, and harms nothing.
  unit().autoCompute = true;
  // Out-of-range rows -1 and 999 must be ignored without a crash; the unit flag left by the typed
  // values stays set.
  for (std::intptr_t row : {-1, 999}) sendMessage(w, WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, row);
  EXPECT_TRUE(unit().modified);
}

// Escape in a parameter's value popup takes nothing typed and tells the
// window nothing: the unit stays unmodified, so closing asks nothing of it.
TEST_F(TSDriverEditTest, EscapeInAValuePopupLeavesTheUnitUnmodified) {
  // Escape is pressed once on an untouched popup and once after "2.5" has been typed.
  for (const char* typed : {"", "2.5"}) {
    SCOPED_TRACE(typed);
    clean();
    const double qms = unit().value(S::QMS);
    w->grid->setCurrent(S::QMS, 1);
    w->grid->componentListDblClick(S::QMS, 1);
    QPointer<TCompDialog> popup = popupOf<TCompDialog>(w);
    ASSERT_FALSE(popup.isNull());
    if (*typed) popup->comp->setText(typed);
    QTest::keyClick(popup->comp, Qt::Key_Escape);
    // Posted messages are delivered first, then deferred deletions are run; only after both is the
    // popup's pointer checked for null.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull()) << "closed";
    EXPECT_EQ(unit().value(S::QMS), qms);
    EXPECT_FALSE(d->unitsModified());
    EXPECT_TRUE(w->modifiedLabel->isHidden());
    EXPECT_TRUE(rig.posts().empty());
  }
}

// Without Autocompute, values typed through the value popups are kept by
// Compute, and what depends on them is derived from them: a typed fs moves
// the moving mass before Bl is derived from the typed Qes.
TEST_F(TSDriverEditTest, ComputeKeepsTheTypedValuesAndDerivesFromThem) {
  // fillControls brings the window in line with Autocompute now being off.
  unit().autoCompute = false;
  w->fillControls(false);
  // The helper types a value through the row's popup. ASSERT failures inside a lambda return only
  // from the lambda, so each call is wrapped in ASSERT_NO_FATAL_FAILURE.
  auto type = [&](int row, const char* text) {
    w->grid->setCurrent(row, 1);
    w->grid->componentListDblClick(row, 1);
    QPointer<TCompDialog> popup = popupOf<TCompDialog>(w);
    ASSERT_FALSE(popup.isNull());
    typeInto(popup->comp, text);
    QCoreApplication::sendPostedEvents();
    delete popup.data();
  };
  // Cms, Re and Bl from before the typing; the expected derived values below are built from them.
  const double cms = unit().value(S::CMS), re = unit().value(S::RE), bl = unit().value(S::BL);
  ASSERT_NO_FATAL_FAILURE(type(S::FS, "800"));
  ASSERT_NO_FATAL_FAILURE(type(S::QMS, "2"));
  ASSERT_NO_FATAL_FAILURE(type(S::QES, "0.8"));
  // Nothing derived yet: the typed values wait for Compute.
  EXPECT_EQ(unit().value(S::BL), bl);
  // A popup that reports without a new value (its bounds changed) types nothing.
  w->grid->setCurrent(S::MMS, 1);
  w->grid->componentListDblClick(S::MMS, 1);
  delete popupOf<TCompDialog>(w);
  sendMessage(w, WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, S::MMS);
  // typedRows has one bit per typed row, indexed by the row number.
  EXPECT_EQ(unit().typedRows, (1u << S::FS) | (1u << S::QMS) | (1u << S::QES));

  w->computeMissing->click();
  EXPECT_EQ(unit().value(S::FS), 800);
  EXPECT_EQ(unit().value(S::QMS), 2);
  EXPECT_EQ(unit().value(S::QES), 0.8);
  // Mms comes from fs and the old Cms: ω = 2π·800 ≈ 5026.5 rad/s, and Mms = 1/(ω²·Cms). Bl then
  // comes from the typed Qes, Bl = √(Re·ω·Mms/0.8).
  const double omega = 2 * M_PI * 800, mms = 1 / (omega * omega * cms);
  EXPECT_NEAR(unit().value(S::MMS), mms, 1e-9 * mms);
  EXPECT_NEAR(unit().value(S::BL), std::sqrt(re * omega * mms / 0.8), 1e-6);
  EXPECT_EQ(cell(S::BL).toStdString(), paramValueText(unit().param(S::BL)));
  // Compute uses up the typed marks.
  EXPECT_EQ(unit().typedRows, 0u);
}

TEST_F(TSDriverEditTest, UnitFilesThroughTheFileMenu) {
  // New and Delete: one unit always stays.
  w->fileNew->trigger();
  EXPECT_EQ(w->driverList->count(), 2);
  EXPECT_EQ(d->dIndex, 1);
  EXPECT_TRUE(project().modified);
  EXPECT_EQ(rig.posts(), Posts{UPDATE_MASK_EDIT});
  // The first Delete takes the list from 2 units to 1. The second leaves the last unit in place,
  // yet still marks the project and posts.
  for (int expected : {1, 1}) {
    clean();
    w->fileDelete->trigger();
    EXPECT_EQ(w->driverList->count(), expected);
    EXPECT_TRUE(project().modified);
    EXPECT_EQ(rig.posts(), Posts{UPDATE_MASK_EDIT});
  }

  // Saved, opened in a fresh editor, saved again: the same bytes.
  unit().manufacturer = "Acme";
  unit().param(S::FS).val = 41.5;
  dialogs.queueFile(path("first.unt"));
  w->fileSaveAs->trigger();
  EXPECT_EQ(unit().fileName, path("first.unt"));
  // The first editor is closed, and a second opens on rig.single in the other project; opening the
  // file adds it as that driver's second unit.
  w->close();
  auto* other = rig.open<TTSDriverEdit>(rig.single, "TTSDriverEdit");
  ASSERT_NE(other, nullptr);
  dialogs.queueFile(path("first.unt"));
  other->fileOpen->trigger();
  EXPECT_EQ(dialogs.fileCalls().back().kind, FileDialogCall::Open);
  ASSERT_EQ(other->driverList->count(), 2);
  EXPECT_EQ(rig.single->current->manufacturer, "Acme");
  EXPECT_EQ(other->manufacturer->text(), "Acme");
  EXPECT_EQ(rig.single->current->value(S::FS), 41.5);
  EXPECT_TRUE(rig.other.p->modified);
  dialogs.queueFile(path("second.unt"));
  other->fileSaveAs->trigger();
  // Saving what was opened writes the same bytes, so the .unt format round-trips.
  EXPECT_EQ(readFile(path("second.unt")), readFile(path("first.unt")));
  // A cancelled dialog changes nothing.
  rig.other.p->modified = false;
  // No file is queued, so the scripted dialog is cancelled.
  other->fileOpen->trigger();
  EXPECT_EQ(other->driverList->count(), 2);
  EXPECT_FALSE(rig.other.p->modified);

  // A unit that cannot be written: told, and still modified.
  ASSERT_TRUE(TextFile::saveBytes(path("locked.unt"), "keep"));
  // The targets are a folder and a file made owner-read-only; neither can be written, and each
  // must produce the same box while the unit stays modified.
  QFile::setPermissions(dir.path() + "/locked.unt", QFile::ReadOwner);
  for (const std::string& target : {dir.path().toStdString(), path("locked.unt")}) {
    SCOPED_TRACE(target);
    boxes.clear();
    rig.single->current->modified = true;
    dialogs.queueFile(target);
    other->fileSaveAs->trigger();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Save TS parameters");
    EXPECT_EQ(boxes.calls()[0].text, "Could not write the unit file\n" + target);
    EXPECT_TRUE(rig.single->current->modified);
    EXPECT_FALSE(other->modifiedLabel->isHidden());
  }
  // The failed save left the locked file's bytes as they were.
  EXPECT_EQ(readFile(path("locked.unt")), "keep");
  other->close();
}

// The program's own unit (the shipped template woofer) is never written
// over: Save asks for a name as Save As does, and both dialogs start in the
// user's folder with only the shipped file's name filled in.
TEST_F(TSDriverEditTest, TheProgramsOwnUnitIsNeverWrittenOver) {
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/shipped") && QDir().mkpath(dir.path() + "/work"));
  const std::string shipped = path("shipped/woofer.unt");
  ASSERT_EQ(unit().saveUnt(shipped), 0);
  const std::string original = readFile(shipped);
  // The Restore guard clears the shipped folder when the test ends, even if an ASSERT returns
  // early.
  TGenSettings::shippedFolder = path("shipped");
  struct Restore {
    ~Restore() { TGenSettings::shippedFolder.clear(); }
  } restore;
  // The working folder comes from this environment variable only for the life of the guard, and
  // the dialogs start in it.
  EnvGuard working("TREVUM6WORKINGDIR", path("work"));

  unit().param(S::FS).val = 27;
  unit().modified = true;
  dialogs.queueFile(path("work/mine.unt"));
  w->fileSave->trigger();
  ASSERT_EQ(dialogs.fileCalls().size(), 1u);
  EXPECT_EQ(dialogs.fileCalls()[0].kind, FileDialogCall::Save);
  // The dialog offers only the bare name of the unit's shipped file, in the working folder, never
  // the shipped path itself.
  EXPECT_EQ(dialogs.fileCalls()[0].fileName, "woofer.unt");
  EXPECT_EQ(dialogs.fileCalls()[0].initialDir, path("work/"));
  EXPECT_EQ(unit().fileName, path("work/mine.unt"));
  EXPECT_FALSE(unit().modified);
  EXPECT_EQ(readFile(shipped), original);
  EXPECT_NE(readFile(path("work/mine.unt")), original);

  // Save As on the shipped unit, its name taken as it is offered: refused.
  unit().fileName = shipped;
  unit().modified = true;
  // A path through "../" that leads back to the shipped file is refused as well, so the check
  // resolves the path before comparing.
  for (const std::string& chosen : {shipped, path("shipped/../shipped/woofer.unt")}) {
    SCOPED_TRACE(chosen);
    boxes.clear();
    dialogs.queueFile(chosen);
    w->fileSaveAs->trigger();
    EXPECT_EQ(dialogs.fileCalls().back().fileName, "woofer.unt");
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Save TS parameters");
    EXPECT_EQ(boxes.calls()[0].text, "This unit file belongs to the program and is not written over:\n" + chosen +
                                         "\nSave the unit under a name of your own.");
    EXPECT_EQ(unit().fileName, shipped);
    EXPECT_TRUE(unit().modified);
    EXPECT_EQ(readFile(shipped), original);
  }

  // A unit of the user's own is saved in place and offered with its path.
  unit().fileName = path("work/mine.unt");
  const std::size_t asked = dialogs.fileCalls().size();
  w->fileSave->trigger();
  EXPECT_EQ(dialogs.fileCalls().size(), asked);
  EXPECT_FALSE(unit().modified);
  dialogs.queueFile(path("work/mine.unt"));
  w->fileSaveAs->trigger();
  EXPECT_EQ(dialogs.fileCalls().back().fileName, path("work/mine.unt"));
  EXPECT_EQ(dialogs.fileCalls().back().initialDir, path("work/"));
}

// File > Open of a unit file that is empty or missing adds no unit of
// defaults and says why; one cut short is added with what it held, and
// the user is told what it lacked.
TEST_F(TSDriverEditTest, OpeningAUnitFileThatIsNotWhole) {
  // The saved file holds Re 4.5. The cut copy ends just before the fs line, so fs and every line
  // after it are missing.
  unit().param(S::RE).val = 4.5;
  ASSERT_EQ(unit().saveUnt(path("whole.unt")), 0);
  const std::string whole = readFile(path("whole.unt"));
  ASSERT_TRUE(TextFile::saveBytes(path("empty.unt"), ""));
  ASSERT_TRUE(TextFile::saveBytes(path("cut.unt"), whole.substr(0, whole.find("  fs.val"))));
  struct Case {
    const char* name;
    std::string text;
    int units;
  };
  const Case cases[] = {
      {"empty.unt", "Could not open the unit file\n" + path("empty.unt") + "\nIt is empty, not a unit file.", 1},
      {"gone.unt", "Could not open the unit file\n" + path("gone.unt") + "\nIt is missing or cannot be read.", 1},
      {"cut.unt",
       "The unit file was not read whole:\n" + path("cut.unt") +
           "\ncut short (no closing \" }\"); no value for fs, Qms, Qes, Qts, Rms, Mmd, Mms, Cms, Vas, Sd, Bl, Pmax, "
           "Xmax, hg, lvc\nThe unit holds the values that were read; the rest are default values.",
       2},
  };
  // Each file produces one box. The empty and the missing files add no unit, while the cut file
  // adds a second one; the first unit's Re stays 4.5 throughout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    dialogs.queueFile(path(c.name));
    w->fileOpen->trigger();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Open TS parameters");
    EXPECT_EQ(boxes.calls()[0].text, c.text);
    EXPECT_EQ(w->driverList->count(), c.units);
    EXPECT_EQ(unit().value(S::RE), 4.5);
  }
  // The cut file's unit is current and named after it; its fs is the default of 50.
  EXPECT_EQ(unit().fileName, path("cut.unt"));
  EXPECT_EQ(unit().value(S::FS), 50);
}

TEST_F(TSDriverEditTest, ImportsThroughTheImportMenu) {
  // A text file with the header lines the importer looks for, followed by fs and re lines.
  const std::string praxis = path("woofer.txt");
  ASSERT_TRUE(TextFile::saveBytes(praxis, "Speaker T/S parameters\r\nMeasured by Praxis 1.0\r\n1\r\n2\r\n3\r\n4\r\n"
                                          "fs 41.5\r\nre 6.1\r\n"));
  dialogs.queueFile(praxis);
  w->importPraxis->trigger();
  ASSERT_EQ(dialogs.fileCalls().size(), 1u);
  EXPECT_EQ(dialogs.fileCalls()[0].filter, "Text files (*.txt)|*.TXT|All files (*.*)|*.*");
  EXPECT_EQ(unit().value(S::FS), 41.5);
  EXPECT_EQ(cell(S::FS).toStdString(), paramValueText(unit().param(S::FS)));
  // The unit takes the text file's name with .unt in place of .txt and is listed by the last 38
  // characters of that name.
  EXPECT_EQ(unit().fileName, path("woofer.unt"));
  EXPECT_EQ(w->driverList->itemText(0).toStdString(), " 1 " + rightChars(path("woofer.unt"), 38));
  EXPECT_TRUE(unit().modified);
  EXPECT_FALSE(w->modifiedLabel->isHidden());
  EXPECT_TRUE(project().modified);
  EXPECT_EQ(rig.posts(), Posts{UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS});

  // A refused file: its box, and nothing changed.
  clean();
  // "Measured by hand" in place of the expected header makes the importer refuse the file: one
  // box, and the unit, its name and the posts are left as they were.
  const std::string notPraxis = path("other.txt");
  ASSERT_TRUE(TextFile::saveBytes(notPraxis, "Speaker\r\nMeasured by hand\r\nfs 30\r\n"));
  dialogs.queueFile(notPraxis);
  w->importPraxis->trigger();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "TS parameter import");
  EXPECT_EQ(unit().value(S::FS), 41.5);
  EXPECT_EQ(unit().fileName, path("woofer.unt"));
  EXPECT_FALSE(unit().modified);
  EXPECT_TRUE(rig.posts().empty());

  // The previous version's files have their own dialog.
  w->Trevum525->trigger();
  EXPECT_EQ(dialogs.fileCalls().back().filter, "Trevum 5.25 and older .unt file (*.unt)|*.UNT");
}

// The pages chosen in one window are the ones the next window opens on, even when that window
// edits a different driver.
TEST_F(TSDriverEditTest, PagesComeBackAtTheNextOpening) {
  w->outerPages->setCurrentIndex(0);
  w->innerPages->setCurrentIndex(2);
  w->close();
  auto* again = rig.open<TTSDriverEdit>(rig.single, "TTSDriverEdit");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->outerPages->currentIndex(), 0);
  EXPECT_EQ(again->innerPages->currentIndex(), 2);
  again->outerPages->setCurrentIndex(1);
  again->innerPages->setCurrentIndex(1);
  again->close();
  auto* third = rig.open<TTSDriverEdit>(d, "TTSDriverEdit");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->outerPages->currentIndex(), 1);
  EXPECT_EQ(third->innerPages->currentIndex(), 1);
}

TEST_F(TSDriverEditTest, PagesAreKeptWhenTheDriverIsDeletedUnderTheWindow) {
  QPointer<TTSDriverEdit> window = w;
  w->outerPages->setCurrentIndex(0);
  w->innerPages->setCurrentIndex(2);
  bool confirmed = true;
  // Removing the driver deletes the editor with deferred deletion; the pages it showed must still
  // be written to the project's settings.
  project().removeComponent(d, true, confirmed);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(*project().settings), (TPageFile::TPages{0, 2}));
}

TEST_F(TSDriverEditTest, BlCmsWindowShowsTheAcceptedTables) {
  // Bl and Cms are set just before the window opens, so they become its nominal values.
  unit().param(S::BL).val = 6.0;
  unit().param(S::CMS).val = 0.002;
  bool ran = false;
  whileBlCmsOpen(w, [&](TBlCmsEdit* b) {
    ran = true;
    const S::NonLinModel& m = *unit().nonLin;
    EXPECT_EQ(b->windowTitle(), "Bl(x) & Cms(x) edit");
    EXPECT_EQ(b->windowModality(), Qt::ApplicationModal);
    // The window opens 100 pixels right of and below the editor.
    EXPECT_EQ(b->pos(), w->pos() + QPoint(100, 100));
    EXPECT_EQ(m.blNominal, 6.0);
    EXPECT_EQ(m.cmsNominal, 0.002);

    // Validate keeps the accepted lines, sorted, and marks the unit.
    b->blMemo->setPlainText("2 7.5\n0 6\n250 5\n1 0\n");
    b->validateBl->click();
    EXPECT_EQ(b->blMemo->toPlainText(), "0.00 \t6.000\n2.00 \t7.500\n");
    EXPECT_TRUE(unit().modified);
    // 1.2 is kept as 1.20000 and stored as 0.0012.
    b->cmsMemo->setPlainText("0 1.2");
    b->validateCms->click();
    EXPECT_EQ(b->cmsMemo->toPlainText(), "0.00 \t1.20000\n");

    // The flags only redisplay.
    struct Flag {
      TICheckBox* box;
      QGroupBox* group;
      QPlainTextEdit* memo;
      const char* caption;
      const char* text;
    };
    // Relative Bl: 6/6 is 1.000 and 7.5/6 is 1.250. Relative 1/Cms: (1/0.0012)/(1/0.002) = 1.6667.
    for (const Flag& f : {Flag{b->relBl, b->blGroup, b->blMemo, "Bl(x) rel. Bl @ 0mm", "0.00 \t1.000\n2.00 \t1.250\n"},
                          Flag{b->invCms, b->cmsGroup, b->cmsMemo, "1/Cms(x) rel. 1/Cms @ 0mm", "0.00 \t1.6667\n"}}) {
      SCOPED_TRACE(f.caption);
      // For Cms, the relative box is switched on before the inverse box so that both apply
      // together.
      if (f.box == b->invCms) b->relCms->click();
      f.box->click();
      EXPECT_EQ(f.group->title(), f.caption);
      EXPECT_EQ(f.memo->toPlainText(), f.text);
    }
    // With only the inverse left on, 1/Cms is shown in N/mm: 1/1.2 is 0.83333.
    b->relCms->click();
    EXPECT_EQ(b->cmsGroup->title(), "1/Cms(x) [N/mm]");
    EXPECT_EQ(b->cmsMemo->toPlainText(), "0.00 \t0.83333\n");
    // Display flags never change the stored tables.
    EXPECT_EQ(m.n_Bl_user, 2);
    EXPECT_EQ(m.blUser[1], 7.5);
    EXPECT_EQ(m.n_Cms_user, 1);
    EXPECT_DOUBLE_EQ(m.cmsUser[0], 0.0012);

    // Compute has everything recomputed and leaves the window open.
    rig.posts();
    b->computeBtn->click();
    EXPECT_EQ(rig.posts(), Posts{UPDATE_MASK_ALL});
    EXPECT_TRUE(b->isVisible());
  });
  EXPECT_TRUE(ran);
  // Closing the window leaves the editor showing the unit as modified.
  EXPECT_FALSE(w->modifiedLabel->isHidden());
}

}  // namespace
}  // namespace trevum::testing
