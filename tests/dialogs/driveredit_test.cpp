// The measured-data driver's window: the unit controls as the setup and the
// data files change them, its number fields, its codes, the setup commands
// and the project's driver set, data files written here and browsed in, the
// texts, the diffraction and heating choices, and the page file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "acoustics/baffle.h"
#include "acoustics/driver.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/speaker.h"
#include "dialogs/core/pagefile.h"
#include "dialogs/driveredit.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/data.h"
#include "model/driverset.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/dialogs/dialogfixture.h"

namespace trevum::testing {
namespace {

// Whether the window shows the control when its page and group are shown.
bool shown(const QWidget* c) { return !c->isHidden(); }

// Each test starts with a baffle named "Front" and a driver on the current page, plus one added
// driver set, with the project unmodified so a test can see what its own actions mark. The
// driver's window is opened through openEditor.
struct DriverEditTest : DialogTest {
  TDriverComponent* drv = nullptr;
  TBaffleComponent* baffle = nullptr;
  // Data files written by response and offAxisText go here and are removed with the fixture.
  QTemporaryDir dir;
  // File dialogs answer from what queueFile put in, and fileCalls keeps each request's filter,
  // start file and default extension.
  ScriptedDialogs dialogs;
  // Message boxes are recorded rather than shown; calls() gives each one's caption.
  ScriptedMessageBoxes boxes;

  DriverEditTest() {
    baffle = place<TBaffleComponent>(COMP_BAFFLE, {60, 30});
    baffle->nickName = "Front";
    drv = place<TDriverComponent>(COMP_DRIVER);
    // The new set's head is this driver, as the setup-command test asserts, so that set's dIndex
    // follows the driver's current setup.
    pr.p->driverSets->addSet();
    // The placing and the set both run before this, so the flag is cleared last.
    pr.p->modified = false;
    // Pages of an earlier test's window.
    std::remove(pr.settings().programPath(DRIVER_EDIT_PAGES.name()).c_str());
  }
  // Opening posts its own codes; taking them here lets a test's first posts() see only what the
  // test itself caused.
  TDriverEdit* openEditor() {
    auto* e = open<TDriverEdit>(drv, "TDriverEdit");
    posts();
    return e;
  }
  // The k-th unit of the current setup; tests use 0 and 1, and nothing checks k against the unit
  // count.
  TSpeaker& unit(int k) { return *drv->currentDriver->speaker[std::size_t(k)]; }
  std::string file(const char* name) { return (dir.path() + "/" + name).toStdString(); }

  // A response file: a flat level over the audio band; with `offAxis`, a
  // horizontal set at 30 degrees follows the on-axis lines.
  std::string response(const char* name, double level, bool offAxis = false) {
    std::string text;
    // Doubling from 5 Hz stops after 20480 Hz (5·2^12), so every file has 13 rows at the same
    // level.
    for (double f = 5; f < 40000; f *= 2) text += cformat("%g %g 0\n", f, level);
    if (offAxis) {
      // The marker line puts the 3 dB lower rows that follow into the file's off-axis data.
      text += "## EXTENDED DATA ## OFF AXIS 30.0,0.0\n";
      for (double f = 5; f < 40000; f *= 2) text += cformat("%g %g 0\n", f, level - 3);
    }
    const std::string path = file(name);
    EXPECT_TRUE(TextFile::saveBytes(path, text));
    return path;
  }
  // Off-axis data: two frequency blocks of horizontal and vertical rows.
  std::string offAxisText(const char* name) {
    const std::string path = file(name);
    // Two "F:" blocks, which is why the loaded off-axis data counts 2.
    EXPECT_TRUE(TextFile::saveBytes(path, "F: 1000\nH: 0:0 30:-2 60:-6\nV: 0:0 30:-3\nF: 5000\nH: 0:0 30:-5\nV: 0:0 30:-7\n"));
    return path;
  }
  // What the user's choice of `path` in the next file dialog does.
  void browseIn(QPushButton* browse, const std::optional<std::string>& path) {
    // The answer is queued before the click because the click asks the dialog at once; an empty
    // optional is a cancelled dialog.
    dialogs.queueFile(path);
    browse->click();
  }
};

TEST_F(DriverEditTest, OpensAtTheClickAsTheOneEditorAndFillsWithoutAnEdit) {
  // This stands in for an earlier driver editor held by the main window; opening must hide it and
  // take its place.
  QWidget held;
  pr.mf.driverEdit = &held;
  held.show();
  // 20·log10(1.995) ≈ 6.0, which is why the scaling field shows "6.0" in dB.
  drv->currentDriver->speaker[0]->scSPL = 1.995;
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Driver edit");
  EXPECT_FALSE(held.isVisible());
  EXPECT_EQ(pr.mf.driverEdit.data(), static_cast<QObject*>(w));
  EXPECT_FALSE(pr.p->modified);
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(w->driverList->count(), 1);
  EXPECT_EQ(w->driverList->currentText().toStdString(), drv->currentDriver->nickName);
  EXPECT_EQ(w->baffle->count(), 1);
  EXPECT_EQ(w->baffle->itemText(0), "Front");
  // The driver refers to no baffle yet, so the list has nothing selected.
  EXPECT_EQ(w->baffle->currentIndex(), -1);
  EXPECT_EQ(w->baffleListAdd->currentText(), "N/A");
  EXPECT_EQ(w->pages->currentIndex(), 0);
  EXPECT_EQ(w->dataPages->currentIndex(), 0);
  EXPECT_EQ(w->splFileName->text(), "Not in use");
  EXPECT_EQ(w->scSPL->text(), "6.0");

  // Closing frees the window only on the deferred delete that settle runs. After that, the main
  // window's two pointers are empty, and a single schematic-and-graphs post is left.
  w->close();
  settle();
  EXPECT_EQ(pr.mf.driverEdit.data(), nullptr);
  EXPECT_EQ(pr.mf.openComponentDialog.data(), nullptr);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS});
}

// One window taken through the unit cases in turn: what the unit controls
// show and allow after each step.
TEST_F(DriverEditTest, UnitControlsFollowTheUnitsAndTheirData) {
  // Unit 1 gets its scaling and files before the window opens, so unit 2 can show them while "As
  // drv 1" is checked.
  TSpeaker& first = unit(0);
  first.scSPL = 1.995;
  first.splData->load(response("one.txt", 90));
  first.impData->load(response("one.zma", 6));
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  const std::string own = response("two.txt", 80);
  const std::string ownImp = response("two.zma", 8);
  const std::string tfunc = response("tfunc.txt", -2);
  const std::string extended = response("extended.txt", 88, true);

  // What the controls should show after a step: the unit selector and the series/parallel buttons,
  // the selected unit, the "As drv 1" boxes, whether the SPL controls are enabled, the scaling
  // text and the SPL file.
  struct Shown {
    bool selector, connection;
    int unit;
    bool as1Shown, as1Checked, as1Enabled, splEnabled;
    const char* scaling;
    const char* splFile;  // the end of the name, or "Not in use"
    bool offAxisGroup;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    Shown shown;
  };
  // The steps run in order on one window, and each starts from the state the one before it left.
  const Step steps[] = {
      {"one unit", [] {}, {false, false, 0, false, false, false, true, "6.0", "one.txt", true}},
      {"two units: unit 1 stays selected", [&] { choose(w->nDriverUnits, 1); },
       {true, true, 0, false, false, false, true, "6.0", "one.txt", true}},
      {"unit 2 follows unit 1, disabled", [&] { choose(w->nDriverNum, 1); },
       {true, true, 1, true, true, false, false, "6.0", "one.txt", true}},
      {"back to one unit selects unit 1", [&] { choose(w->nDriverUnits, 0); },
       {false, false, 0, false, false, false, true, "6.0", "one.txt", true}},
      {"an own SPL file clears As drv 1",
       [&] {
         // Two units and unit 2 are chosen first, so the browsed file becomes unit 2's own rather
         // than unit 1's.
         choose(w->nDriverUnits, 1);
         choose(w->nDriverNum, 1);
         browseIn(w->splBrowse, own);
       },
       {true, true, 1, true, false, true, true, "0.0", "two.txt", true}},
      {"As drv 1 checked again shows unit 1's values", [&] { w->splAs1->click(); },
       {true, true, 1, true, true, true, false, "6.0", "one.txt", true}},
      {"an own transfer function clears it too", [&] { browseIn(w->tFuncBrowse, tfunc); },
       {true, true, 1, true, false, true, true, "0.0", "two.txt", true}},
      {"extended off-axis data of unit 1 hides the group",
       [&] {
         // Unit 1 is selected again so the extended file is loaded into unit 1.
         choose(w->nDriverNum, 0);
         browseIn(w->splBrowse, extended);
       },
       {true, true, 0, false, false, false, true, "6.0", "extended.txt", false}},
      {"unit 2's own data keeps its group", [&] { choose(w->nDriverNum, 1); },
       {true, true, 1, true, false, true, true, "0.0", "two.txt", true}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    const Shown& e = s.shown;
    EXPECT_EQ(shown(w->nDriverNum), e.selector);
    EXPECT_EQ(shown(w->ecSeries), e.connection);
    EXPECT_EQ(shown(w->ecParallel), e.connection);
    // The unit the window works on and the selector's index must agree at every step.
    EXPECT_EQ(w->selectedUnit(), e.unit);
    EXPECT_EQ(w->nDriverNum->currentIndex(), e.unit);
    EXPECT_EQ(shown(w->splAs1), e.as1Shown);
    EXPECT_EQ(shown(w->impAs1), e.as1Shown);
    // The state of the "As drv 1" box is asserted only when it is shown.
    if (e.as1Shown) {
      EXPECT_EQ(w->splAs1->isChecked(), e.as1Checked);
      EXPECT_EQ(w->splAs1->isEnabled(), e.as1Enabled);
    }
    // These follow the unit's own SPL data: they are enabled exactly when "As drv 1" is not in
    // force.
    for (QWidget* c : std::initializer_list<QWidget*>{w->scSPL, w->delay, w->splSmooth, w->dShape, w->radius,
                                                       w->height, w->tFuncPanel, w->enPhaseLag, w->offAxisModel})
      EXPECT_EQ(c->isEnabled(), e.splEnabled) << c->objectName().toStdString();
    EXPECT_EQ(w->scSPL->text().toStdString(), e.scaling);
    EXPECT_TRUE(w->splFileName->text().endsWith(e.splFile)) << w->splFileName->text().toStdString();
    EXPECT_EQ(shown(w->offAxisGroup), e.offAxisGroup);
    // The extended off-axis note and the off-axis group are never shown together.
    EXPECT_EQ(shown(w->extOffAxis), !e.offAxisGroup);
    EXPECT_EQ(shown(w->splSmooth), e.offAxisGroup);
    EXPECT_EQ(shown(w->enPhaseLag), e.offAxisGroup);
  }
  // The transfer function's own file checked its "Enable".
  EXPECT_TRUE(unit(1).tFuncEnable);
  EXPECT_TRUE(w->tFuncEnable->isChecked());
  EXPECT_TRUE(w->tFuncFileName->text().endsWith("tfunc.txt"));

  // Unit 2 with its own impedance but unit 1's sound pressure: the impedance
  // scaling and file are unit 2's.
  w->splAs1->click();
  ASSERT_TRUE(unit(1).splAs1);
  EXPECT_TRUE(w->impFileName->text().endsWith("one.zma"));
  browseIn(w->impBrowse, ownImp);
  EXPECT_FALSE(unit(1).impAs1);
  EXPECT_TRUE(w->impFileName->text().endsWith("two.zma"));
  EXPECT_TRUE(w->splFileName->text().endsWith("extended.txt"));
  EXPECT_TRUE(w->scImp->isEnabled());
  // The typed factor reaches unit 2 only; unit 1 keeps its factor of 1.
  typeInto(w->scImp, "2");
  EXPECT_EQ(unit(1).scImp, 2);
  EXPECT_EQ(unit(0).scImp, 1);
}

TEST_F(DriverEditTest, NumberFieldsShowTheirUnitsAndKeepTheirLimits) {
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  TSpeaker& u = unit(0);
  TDriver& d = *drv->currentDriver;
  // value points at the model field the typed text lands in. stored is in the model's units:
  // linear for dB, seconds for µs, metres for mm.
  struct Case {
    TEditNum* field;
    const char* typed;
    double* value;
    double stored;  // the old value when refused
    const char* shown;
  };
  // The cases run in order, so a refused case expects what the case before it left. For example,
  // "201" is refused after "0" stored 10^(0/20) = 1, and "1000.5" is refused after "1000" stored
  // 0.001 s.
  const Case cases[] = {
      {w->scSPL, "6", &u.scSPL, std::pow(10.0, 6 / 20.0), "6.0"},
      {w->scSPL, "0", &u.scSPL, 1, "0.0"},
      {w->scSPL, "201", &u.scSPL, 1, "0.0"},
      {w->delay, "-1000", &u.delay, -0.001, "-1000.0"},
      {w->delay, "1000", &u.delay, 0.001, "1000.0"},
      {w->delay, "1000.5", &u.delay, 0.001, "1000.0"},
      {w->dX, "-10000", &u.dX, -10, "-10000.0"},
      {w->dZ, "10001", &u.dZ, 0, "0.0"},
      {w->phiY, "-91", &u.phiY, 0, "0.0"},
      {w->radius, "25", &u.radius, 0.025, "25.0"},
      {w->scImp, "0.00001", &u.scImp, 1, "1.0"},
      {w->vcHeatCoeff, "0.5", &d.vcHeatCoeff, 0.005, "0.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field->objectName().toStdString()) + " " + c.typed);
    typeInto(c.field, c.typed);
    // Comparing within 1e-12 allows for the dB and unit conversions, such as 10^(6/20) = 1.99526….
    EXPECT_NEAR(*c.value, c.stored, 1e-12);
    EXPECT_EQ(c.field->text().toStdString(), c.shown);
  }
  // The Ctrl step of the delay is far below what the field shows: nothing
  // visible changes; the plain step is one microsecond.
  typeInto(w->delay, "0");
  // The Ctrl step must move the delay by less than 1e-13 s from zero, so the text stays "0.0".
  w->delay->KeyDown(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_NEAR(u.delay, 0, 1e-13);
  EXPECT_EQ(w->delay->text(), "0.0");
  // The plain step adds 1e-6 s, shown as "1.0" in microseconds.
  w->delay->KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_NEAR(u.delay, 1e-6, 1e-13);
  EXPECT_EQ(w->delay->text(), "1.0");

  // A heating per watt of 0.001 K/W or more replaces the fixed increment.
  typeInto(w->vcHeatIncrement, "40");
  typeInto(w->vcHeatKperW, "0.001");
  EXPECT_FALSE(w->vcHeatIncrement->isEnabled());
  EXPECT_EQ(w->vcHeatIncrement->text(), "---");
  typeInto(w->vcHeatKperW, "0");
  EXPECT_TRUE(w->vcHeatIncrement->isEnabled());
  EXPECT_EQ(w->vcHeatIncrement->text(), "40");
}

// Tab goes through the controls page by page, group by group, as they are laid out.
TEST_F(DriverEditTest, TabGoesThroughThePagesInTheirOrder) {
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  QStringList chain;
  QWidget* x = w;
  // The 500-step cap ends the walk even if the chain never comes back to the window.
  for (int i = 0; i < 500; ++i) {
    x = x->nextInFocusChain();
    if (x == w) break;
    // Only named controls that take Tab are kept. Qt's own "qt_"-named children and those named
    // "Scroll…" are left out, so the list holds only the window's controls.
    if ((x->focusPolicy() & Qt::TabFocus) && !x->objectName().isEmpty() && !x->objectName().startsWith("qt_") &&
        !x->objectName().startsWith("Scroll"))
      chain << x->objectName();
  }
  const QStringList expected = {
      "driverList", "newPreset", "clonePreset", "deletePreset", "pages",
      // "General"
      "dText", "baffleListAdd", "baffle", "nDriverUnits", "ecSeries", "ecParallel", "invert", "vcHeatEnable",
      "vcHeatIncrement", "vcHeatCoeff", "vcHeatKperW",
      // "Driver parameters"
      "nDriverNum", "dX", "dY", "dZ", "phiX", "phiY", "splAs1", "dataPages", "splFileName", "splBrowse", "scSPL",
      "splSmooth", "delay", "offAxisModel", "dShape", "radius", "height", "offAxisFileName", "offAxisBrowse",
      "enPhaseLag", "tFuncFileName", "tFuncBrowse", "tFuncOffset", "tFuncEnable", "impFileName", "impBrowse", "scImp",
      "impAs1"};
  EXPECT_EQ(chain, expected);
}

TEST_F(DriverEditTest, CodesMarkRecomputeAndPost) {
  // The impedance file is loaded so that zMag depends on scImp, and a recompute shows up as a
  // changed value.
  TSpeaker& u = unit(0);
  u.impData->load(response("imp.zma", 6));
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  struct Case {
    std::uint32_t code;
    bool modified, recomputed;
  };
  const Case cases[] = {
      {CHANGE_DRIVER_UNIT, true, false},
      {CHANGE_DRIVER_DATA, true, true},
      {CHANGE_DRIVER_HEATING, true, false},
      {CHANGE_REFRESH, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    pr.p->modified = false;
    // Doubling on every case makes the factor differ from what the last recompute used, so only a
    // re-read in this case can change zMag.
    u.scImp *= 2;
    const double before = drv->zMag()[0];
    // Every code posts the same three flags. Only CHANGE_DRIVER_DATA recomputes the impedance, and
    // only CHANGE_REFRESH leaves the project unmodified.
    sendMessage(w, WM_VALUE_CHANGED, c.code, 0);
    EXPECT_EQ(pr.p->modified, c.modified);
    EXPECT_EQ(drv->zMag()[0] != before, c.recomputed);
    EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS});
  }
}

TEST_F(DriverEditTest, SetupCommandsKeepTheListTheCurrentSetupAndTheDriverSet) {
  // 45 characters, so "Clone - " (8) plus the name makes 53, which the clone cuts to 49.
  drv->currentDriver->nickName = std::string(45, 'n');
  drv->currentDriver->speaker[0]->dX = 0.25;
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  // The driver set's head entry records which setup of the driver it uses.
  auto setIndex = [&] { return pr.p->driverSets->current->head->dIndex; };
  ASSERT_EQ(pr.p->driverSets->current->head->component, drv);

  w->newPreset->click();
  EXPECT_EQ(drv->driverCount(), 2);
  EXPECT_EQ(drv->dIndex, 1);
  EXPECT_EQ(drv->dCount, 2);
  // A new setup is named "New driver setup", and the component's name follows it; its dX of 0
  // shows "0.0".
  EXPECT_EQ(drv->currentDriver->nickName, "New driver setup");
  EXPECT_EQ(drv->nickName, "New driver setup");
  EXPECT_EQ(w->driverList->count(), 2);
  EXPECT_EQ(w->driverList->currentIndex(), 1);
  EXPECT_EQ(w->dX->text(), "0.0");
  EXPECT_EQ(setIndex(), 1);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  // Back to the first, and a clone of it: its values, its name cut to 49 bytes.
  choose(w->driverList, 0);
  EXPECT_EQ(drv->dIndex, 0);
  EXPECT_EQ(setIndex(), 0);
  // dX is kept in metres and shown in millimetres: 0.25 m shows "250.0".
  EXPECT_EQ(w->dX->text(), "250.0");
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  // Choosing the setup already current must post nothing.
  choose(w->driverList, 0);
  EXPECT_TRUE(posts().empty()) << "the current setup chosen again";
  w->clonePreset->click();
  EXPECT_EQ(drv->driverCount(), 3);
  EXPECT_EQ(drv->dIndex, 2);
  EXPECT_EQ(setIndex(), 2);
  EXPECT_EQ(drv->currentDriver->nickName, ("Clone - " + std::string(45, 'n')).substr(0, 49));
  EXPECT_EQ(drv->currentDriver->speaker[0]->dX, 0.25);
  // The clone is a new setup with the copied values, not the first setup itself.
  EXPECT_NE(drv->currentDriver, drv->firstDriver);
  EXPECT_EQ(w->dX->text(), "250.0");
  EXPECT_TRUE(posts().empty());

  // Delete of the third makes the second current at index 1; of the first,
  // the next one at index 0; the last one stays. The SPL graph, which shows
  // the units' own curves, never keeps a deleted unit's.
  pr.settings().spl.showIndividual = 1;
  pr.p->assignCurves();
  const TCurves& spl = *pr.mf.plots[PLOT_SPL].left;
  // After the delete this pointer is only compared by address, never read.
  const TCurve* goneCurve = drv->currentDriver->speaker[0]->hCurveMag.get();
  ASSERT_NE(std::find(spl.curves.begin(), spl.curves.end(), goneCurve), spl.curves.end());
  // Taken before any delete, so the next asserts can check which setup moves into the freed place.
  TDriver* second = drv->driverAt(1);
  w->deletePreset->click();
  EXPECT_EQ(std::find(spl.curves.begin(), spl.curves.end(), goneCurve), spl.curves.end());
  EXPECT_NE(std::find(spl.curves.begin(), spl.curves.end(), second->speaker[0]->hCurveMag.get()), spl.curves.end());
  EXPECT_EQ(drv->driverCount(), 2);
  EXPECT_EQ(drv->dIndex, 1);
  EXPECT_EQ(drv->currentDriver, second);
  EXPECT_EQ(setIndex(), 1);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  choose(w->driverList, 0);
  // The posts from choosing the first setup are taken so the delete's own posts are what follows.
  posts();
  w->deletePreset->click();
  EXPECT_EQ(drv->driverCount(), 1);
  EXPECT_EQ(drv->dIndex, 0);
  EXPECT_EQ(drv->currentDriver, second);
  EXPECT_EQ(drv->firstDriver, second);
  EXPECT_EQ(w->driverList->count(), 1);
  EXPECT_EQ(w->driverList->currentText(), "New driver setup");
  posts();
  pr.p->modified = false;
  // Deleting the only setup is refused: the count stays 1, the project unmodified, and nothing is
  // posted.
  w->deletePreset->click();
  EXPECT_EQ(drv->driverCount(), 1);
  EXPECT_FALSE(pr.p->modified);
  EXPECT_TRUE(posts().empty());
}

TEST_F(DriverEditTest, DataFilesBrowsedInWithTheirFilters) {
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  TSpeaker& u = unit(0);
  const std::string spl = response("spl.frd", 87), imp = response("imp.zma", 7), tf = response("tf.txt", 3);
  const std::string offText = offAxisText("off.txt");

  struct Case {
    QPushButton* browse;
    std::optional<std::string> chosen;
    const char* filter;
    std::function<bool()> loaded;
    QLineEdit* shown;
    std::vector<std::uintptr_t> posts;
  };
  // Each filter lists "description|patterns" pairs. The impedance case posts solve and totals,
  // while SPL and the transfer function also post schematic and graphs. Loading the flat 87 file
  // gives 87 at index 10, and the 7 Ω file with a factor of 1 gives a zMag of 7.
  const Case cases[] = {
      {w->splBrowse, spl, "Measured data (*.txt *.frd)|*.txt;*.frd|Text file (*.txt)|*.txt|FRD (*.frd)|*.frd|All files (*.*)|*.*",
       [&] { return u.splData->valid && std::abs(u.splData->mag[10] - 87) < 1e-6; }, w->splFileName,
       {UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS}},
      {w->impBrowse, imp, "Measured data (*.txt *.zma)|*.txt;*.zma|Text file (*.txt)|*.txt|ZMA (*.zma)|*.zma|All files (*.*)|*.*",
       [&] { return u.impData->valid && std::abs(drv->zMag()[10] - 7) < 1e-6; }, w->impFileName,
       {UPDATE_SOLVE | UPDATE_TOTALS}},
      {w->tFuncBrowse, tf, "Text file (*.txt)|*.txt|All files (*.*)|*.*",
       [&] { return u.tFuncData->valid && u.tFuncEnable; }, w->tFuncFileName,
       {UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    pr.p->modified = false;
    // Cancelled: nothing changes.
    browseIn(c.browse, std::nullopt);
    EXPECT_FALSE(pr.p->modified);
    EXPECT_TRUE(posts().empty());
    EXPECT_EQ(c.shown->text(), "Not in use");
    browseIn(c.browse, c.chosen);
    EXPECT_EQ(dialogs.fileCalls().back().filter, c.filter);
    EXPECT_TRUE(c.loaded());
    // These paths are short enough that the field shows them whole.
    EXPECT_EQ(c.shown->text().toStdString(), *c.chosen);
    EXPECT_TRUE(pr.p->modified);
    EXPECT_EQ(posts(), c.posts);
  }
  // The next dialog starts at the file chosen before.
  browseIn(w->splBrowse, std::nullopt);
  EXPECT_EQ(dialogs.fileCalls().back().fileName, spl);
  // A file that cannot be read: not in use.
  browseIn(w->splBrowse, file("missing.txt"));
  EXPECT_FALSE(u.splData->valid);
  EXPECT_EQ(w->splFileName->text(), "Not in use");
  posts();

  // Off-axis data: the model decides the format and the dialog.
  choose(w->offAxisModel, 1);
  EXPECT_EQ(u.offAxisModel, 1);
  EXPECT_TRUE(shown(w->offAxisFileName));
  EXPECT_FALSE(shown(w->radius));
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS});
  browseIn(w->offAxisBrowse, offText);
  EXPECT_EQ(dialogs.fileCalls().back().filter, "Measured data (*.txt *.frd)|*.txt;*.frd|Text file (*.txt)|*.txt|FRD (*.frd)|*.frd|All files (*.*)|*.*");
  EXPECT_TRUE(u.offAxis->loaded);
  EXPECT_EQ(u.offAxis->count, 2);
  EXPECT_EQ(w->offAxisFileName->text().toStdString(), offText);
  choose(w->offAxisModel, 2);
  browseIn(w->offAxisBrowse, offText);
  EXPECT_EQ(dialogs.fileCalls().back().filter, "Praxis polar format (*.pxd)|*.pxd|All files (*.*)|*.*");
  EXPECT_EQ(dialogs.fileCalls().back().defaultExt, "pxd");
  EXPECT_EQ(dialogs.fileCalls().back().fileName, offText);
  choose(w->offAxisModel, 0);
  EXPECT_FALSE(shown(w->offAxisFileName));
  EXPECT_TRUE(shown(w->radius));

  // A long name shows its last 70 characters.
  const std::string deep = (dir.path() + "/" + QString(80, 'd') + ".txt").toStdString();
  ASSERT_TRUE(TextFile::saveBytes(deep, "100 80 0\n1000 80 0\n"));
  browseIn(w->splBrowse, deep);
  EXPECT_EQ(w->splFileName->text().toStdString(), deep.substr(deep.size() - 70));
}

TEST_F(DriverEditTest, ListsTextsAndSwitches) {
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  TDriver& d = *drv->currentDriver;
  TSpeaker& u = unit(0);

  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool()> done;
    std::vector<std::uintptr_t> posts;
  };
  // Each case starts unmodified and must mark the project. In the description case, 150 'a's, a
  // CRLF and 47 'b's make 199 characters. The typed name is cut to 49 characters and posts nothing
  // yet.
  const Case cases[] = {
      {"mode", [&] { choose(w->baffleListAdd, 2); }, [&] { return drv->dType == 2; }, {UPDATE_MASK_EDIT}},
      {"baffle", [&] { choose(w->baffle, 0); }, [&] { return d.baffleRef == baffle->num; },
       {UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS}},
      {"smoothing", [&] { choose(w->splSmooth, 3); }, [&] { return u.splData->splSmoooth == 3; },
       {UPDATE_SCHEMATIC | UPDATE_TOTALS}},
      {"rectangular", [&] { choose(w->dShape, 1); },
       [&] { return u.splData->dShape == 1 && w->radiusLabel->text() == "Width" && shown(w->height); },
       {UPDATE_SCHEMATIC | UPDATE_TOTALS}},
      {"circular", [&] { choose(w->dShape, 0); },
       [&] { return w->radiusLabel->text() == "Radius" && !shown(w->height); },
       {UPDATE_SCHEMATIC | UPDATE_TOTALS}},
      {"parallel", [&] { w->ecParallel->click(); }, [&] { return d.elConn == 1; },
       {UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS}},
      {"series", [&] { w->ecSeries->click(); }, [&] { return d.elConn == 0; },
       {UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS}},
      {"invert", [&] { w->invert->click(); }, [&] { return d.invert; }, {UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS}},
      {"description", [&] { w->dText->setPlainText(QString(150, 'a') + "\n" + QString(100, 'b')); },
       [&] { return d.dText == std::string(150, 'a') + "\r\n" + std::string(47, 'b'); }, {UPDATE_SCHEMATIC}},
      {"name typed", [&] {
         // Qt emits textEdited only for user edits, not for setText, so the signal is emitted by
         // hand as typing would.
         w->driverList->lineEdit()->setText(QString(60, 'x'));
         emit w->driverList->lineEdit()->textEdited(w->driverList->currentText());
       },
       [&] { return d.nickName == std::string(49, 'x'); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pr.p->modified = false;
    c.act();
    EXPECT_TRUE(c.done());
    EXPECT_TRUE(pr.p->modified);
    EXPECT_EQ(posts(), c.posts);
  }
  // The typed name reaches the list and the curves when the list drops down or is left.
  w->driverList->showPopup();
  EXPECT_EQ(w->driverList->itemText(0).toStdString(), std::string(49, 'x'));
  w->driverList->hidePopup();
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS});
  // Leaving the list names the component and its magnitude curve, "<name>, mag".
  w->driverListExit();
  EXPECT_EQ(drv->nickName, std::string(49, 'x'));
  EXPECT_EQ(drv->hCurveMag->name, std::string(49, 'x') + ", mag");
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS});

  // Losing activation commits typed numbers and the list's text.
  w->dY->setText("12");
  w->driverList->lineEdit()->setText("Woofer");
  w->FormDeactivate();
  EXPECT_DOUBLE_EQ(u.dY, 0.012);
  EXPECT_EQ(d.nickName, "Woofer");
  EXPECT_EQ(drv->hCurveMag->name, "Woofer, mag");

  // Heating switched on while the project's thermal modelling is off: told where.
  w->vcHeatEnable->click();
  EXPECT_TRUE(drv->vcHeatEnable);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Thermal modeling");
  w->vcHeatEnable->click();
  pr.settings().power->enable = true;
  w->vcHeatEnable->click();
  EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST_F(DriverEditTest, PagesComeBackAtTheNextOpening) {
  TDriverEdit* w = openEditor();
  ASSERT_NE(w, nullptr);
  w->pages->setCurrentIndex(1);
  w->dataPages->setCurrentIndex(1);
  // The pages are written to the page file when the window closes, and settle lets that close
  // finish.
  w->close();
  settle();
  EXPECT_EQ(DRIVER_EDIT_PAGES.read(pr.settings()), (TPageFile::TPages{1, 1}));
  // The constructor removed any page file left from an earlier test, so {1, 1} can only come from
  // this window.
  w = openEditor();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pages->currentIndex(), 1);
  EXPECT_EQ(w->dataPages->currentIndex(), 1);
}

TEST_F(DriverEditTest, PagesAreKeptWhenTheDriverIsDeletedUnderTheWindow) {
  QPointer<TDriverEdit> w = openEditor();
  ASSERT_FALSE(w.isNull());
  w->pages->setCurrentIndex(1);
  w->dataPages->setCurrentIndex(1);
  bool confirmed = true;
  // Removing the driver closes its window; once freed, the window must still have saved its pages.
  pr.p->removeComponent(drv, true, confirmed);
  settle();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(DRIVER_EDIT_PAGES.read(pr.settings()), (TPageFile::TPages{1, 1}));
}

}  // namespace
}  // namespace trevum::testing
