// The general-settings window: bound edits and their codes, the check lists,
// the handlers' modified flag, Save as default.
#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "acoustics/drivercomponent.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"
#include "filters/firsection.h"
#include "filters/gscomponent.h"
#include "model/componentarray.h"
#include "model/globals.h"
#include "model/passive.h"
#include "tests/app/settingsfixture.h"
#include "tests/common/clippedtexts.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

// Each case presets the opposite end of the current range, binds the window, and types a value
// that would leave the two ends under 100 Hz apart. The edited end is then pushed back to keep
// exactly 100 Hz. For example, with fHigh at 5000, typing 4950 into fLow stores and shows 4900.
// With fLow at 100, typing 150 into fHigh gives 200. fLowW shows two decimals where fLow shows
// none.
TEST_F(SettingsWindow, RangeEndsKeep100HzApartTheEditedEndGivingWay) {
  using R = TGenSettings::RangeSettings;
  // A case names the edit and the opposite field as pointers to members, so one loop can drive any
  // of the four edits against its partner.
  struct Case {
    TEditNum* TGenSettingsDialog::*edit;
    double R::*other;
    double otherValue;
    const char* typed;
    double R::*field;
    double stored;
    const char* shown;
  };
  const Case cases[] = {
      {&TGenSettingsDialog::fLow, &R::fHigh, 5000, "4950", &R::fLow, 4900, "4900"},
      {&TGenSettingsDialog::fHigh, &R::fLow, 100, "150", &R::fHigh, 200, "200"},
      {&TGenSettingsDialog::fLowW, &R::fHighW, 5000, "4950", &R::fLowW, 4900, "4900.00"},
      {&TGenSettingsDialog::fHighW, &R::fLowW, 100, "150", &R::fHighW, 200, "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The range is reset to its defaults on every pass, so one case's ends cannot carry into the
    // next.
    R& r = *s().currentRange;
    r = R{};
    r.*c.other = c.otherValue;
    // The window is rebound after the preset, so the edits start from the values just stored
    // rather than stale ones.
    w->bindControls();
    typeInto(w->*c.edit, c.typed);
    EXPECT_EQ(r.*c.field, c.stored);
    EXPECT_EQ((w->*c.edit)->text().toStdString(), c.shown);
    // The working range's grid follows at once.
    EXPECT_DOUBLE_EQ(s().freq[0], r.fLowW);
    // The tolerance scales with fHighW, leaving room for rounding in the grid's last point.
    EXPECT_NEAR(s().freq[r.nPoint - 1], r.fHighW, 1e-9 * r.fHighW);
  }
}

// maxZ is set below the minZ about to be typed.
TEST_F(SettingsWindow, MaxZStaysAboveMinZAndTheDisplayLengthWithinTheSamples) {
  s().impedance.maxZ = 30;
  w->bindControls();
  typeInto(w->minZ, "50");
  // Typing 50 into minZ with maxZ at 30 lifts maxZ to 51, one above the new minimum.
  EXPECT_EQ(s().impedance.maxZ, 51);
  EXPECT_EQ(w->maxZ->text().toStdString(), "51");

  s().timeDomain.N_ = 1024;
  s().timeDomain.ND = 1024;
  w->bindControls();
  // findText gives the index of the "256" entry, and the handler is called with it as a selection
  // would be. Dropping the sample count from 1024 to 256 pulls ND down with it.
  w->timedomainNChange(w->timedomainN->findText("256"));
  EXPECT_EQ(s().timeDomain.N_, 256);
  EXPECT_EQ(s().timeDomain.ND, 256);
  EXPECT_EQ(w->timedomainND->text().toStdString(), "256");
  // A display length of 2000 exceeds the 256 samples, so it is refused and ND keeps 256.
  typeInto(w->timedomainND, "2000");
  EXPECT_EQ(s().timeDomain.ND, 256);
}

// A refused value names the allowed range with the unit shown beside the box.
TEST_F(SettingsWindow, ARefusedValueNamesTheRangeWithTheRowsUnit) {
  // Each case holds the edit, an out-of-range text, and the exact refusal message expected for it.
  struct Case {
    TEditNum* TGenSettingsDialog::*edit;
    const char* typed;
    const char* hint;
  };
  const Case cases[] = {
      {&TGenSettingsDialog::fLowW, "30000", "Allowed: 0.01 to 10000 Hz"},
      {&TGenSettingsDialog::fHigh, "60000", "Allowed: 100 to 50000 Hz"},
      {&TGenSettingsDialog::nPoints, "5000", "Allowed: 50 to 1000 points"},
      {&TGenSettingsDialog::delComp, "200", "Allowed: 0 to 100 ms"},
      {&TGenSettingsDialog::minZ, "0", "Allowed: 0.1 to 10000 ohm"},
  };
  // The window is bound once, since a refused value changes nothing a later case would see.
  w->bindControls();
  for (const Case& c : cases) {
    TEditNum* e = w->*c.edit;
    // The text before typing is kept so the test can show that a refusal leaves the box as it was.
    const QString before = e->text();
    typeInto(e, c.typed);
    EXPECT_EQ(e->text(), before) << c.typed;
    // The refusal field holds the message naming the range. For minZ, typing 0 is under the 0.1
    // ohm minimum.
    EXPECT_EQ(e->refusal, c.hint);
  }
}

// Every caption, list caption and check box fits its text in the program's fonts.
TEST_F(SettingsWindow, NoTextIsCutOff) { EXPECT_EQ(clippedTextsOnEveryPage(*w), std::vector<std::string>{}); }

// Every page's tab is shown whole, without scroll arrows, inside the window.
TEST_F(SettingsWindow, EveryTabFitsTheWindowsWidth) {
  // The window is shown and events are processed, so the tab bar has laid out its tabs before
  // their rectangles are measured.
  w->show();
  QApplication::processEvents();
  QTabBar* bar = w->pages->tabBar();
  ASSERT_EQ(bar->count(), 10);
  const QRect last = bar->tabRect(bar->count() - 1);
  // The last tab's right edge is mapped into window coordinates. It must not pass the window's
  // width, or that tab would be clipped.
  EXPECT_LE(bar->mapTo(w, last.topRight()).x(), w->width());
  for (int i = 0; i < bar->count(); ++i)
    EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << i;
  // The bar's scroll arrows are QToolButton children, and they appear only when the tabs overflow.
  for (QToolButton* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
}

TEST_F(SettingsWindow, EachCodePostsItsBits) {
  // Each helper returns a deferred action that captures the control and text by value. The cases
  // can then be built up front and run one at a time in the loop.
  auto typed = [](TEditNum* e, const char* text) { return [=] { typeInto(e, text); }; };
  auto clicked = [](TICheckBox* b) { return [=] { b->click(); }; };
  struct Case {
    const char* control;
    std::function<void()> change;
    unsigned bits;
  };
  const Case cases[] = {
      {"splRange", typed(w->splRange, "50"), 2},
      {"maxZ", typed(w->maxZ, "40"), 2},
      {"phiX", typed(w->phiX, "10"), 19},
      {"ovPhiX", typed(w->ovPhiX, "10"), 18},
      {"tfNum1", typed(w->tfNum1, "2"), 26},
      {"showNodeNum", clicked(w->showNodeNum), 3},
      {"fs", typed(w->fs, "48000"), 31},
      {"polarFreq", typed(w->polarFreq, "500"), 18},
      {"fLow", typed(w->fLow, "30"), 3},
      {"fHighW", typed(w->fHighW, "40000"), 31},
      {"timedomainF", typed(w->timedomainF, "500"), 18},
      {"delComp", typed(w->delComp, "1"), 18},
      {"timedomainEnable", clicked(w->timedomainEnable), 18},
      {"refOffset", typed(w->refOffset, "3"), 2},
      {"showLegends", clicked(w->showLegends), 2},
      {"vIn", typed(w->vIn, "2"), 31},
      {"polarMapMargin", typed(w->polarMapMargin, "4"), 2},
      {"enableTermal", clicked(w->enableTermal), 31},
      {"voltageNode1", typed(w->voltageNode1, "3"), 31},
      {"nPoints", typed(w->nPoints, "200"), 30},
      {"tAmbient", typed(w->tAmbient, "30"), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // modified is cleared before each change, so the check after it shows that this control's
    // handler set the flag.
    project().modified = false;
    c.change();
    // Exactly one code must be posted per change: a second post or a missing one both fail.
    EXPECT_EQ(form.bits(), std::vector<unsigned>{c.bits});
    EXPECT_TRUE(project().modified);
  }
  // The delay compensation is typed in ms and kept in seconds.
  EXPECT_DOUBLE_EQ(project().delComp, 0.001);
}

// A lowered project rate brings the corners of the FIR blocks on it that lie
// above half of it down to that half, and says so at the rate's field; the
// open component window is told to show its values again. A raised rate
// moves nothing.
TEST_F(SettingsWindow, ALoweredRateBringsTheFirCornersOnItDownAndSaysSo) {
  TGenFilter& p = project();
  std::vector<TGsComponent*> blocks;
  // The helper creates a filter-block component and puts it in the project. It selects the section
  // for the given type, then sets the FIR section's rate source and low-pass corner. It records
  // the block so its nickname can be checked in the message.
  auto fir = [&](bool global, double fcLp, int type) {
    auto* g = static_cast<TGsComponent*>(createComponent(COMP_GS, &p));
    p.components->append(g);
    g->current().gsType = static_cast<signed char>(type);
    g->selectSection();
    auto& f = static_cast<FIR&>(g->sectionAt(TGsComponent::SEC_FIR));
    f.useGlobalFs = global;
    f.fcLp = fcLp;
    blocks.push_back(g);
    return &f;
  };
  FIR* above = fir(true, 24000, 12);
  FIR* within = fir(true, 10000, 12);
  FIR* ownRate = fir(false, 24000, 12);
  // This block uses type 1 instead of 12; the test expects its corner to stay unmoved.
  FIR* notActive = fir(true, 24000, 1);
  FIR* farAbove = fir(true, 200000, 12);
  p.components->rebuild();
  // The project rate starts at 48000, so typing 96000 next is a raise.
  s()._fs = 48000;
  w->bindControls();
  MessageTarget open;
  form.openComponentDialog = &open;
  auto corners = [&] {
    return std::vector<double>{above->fcLp, within->fcLp, ownRate->fcLp, notActive->fcLp, farAbove->fcLp};
  };

  typeInto(w->fs, "96000");
  // After a raise, every corner keeps its value.
  EXPECT_EQ(corners(), (std::vector<double>{24000, 10000, 24000, 24000, 200000}));
  EXPECT_EQ(w->fs->toolTip().toStdString(), "");

  typeInto(w->fs, "32000");
  // Lowering to 32000 gives a half-rate of 16000. The global-rate blocks at 24000 and 200000 drop
  // to 16000. The one at 10000 is already below, and the own-rate and type-1 blocks are left
  // alone.
  EXPECT_EQ(corners(), (std::vector<double>{16000, 10000, 24000, 24000, 16000}));
  // The tooltip lists the lowered blocks in creation order: the first and fifth.
  EXPECT_EQ(w->fs->toolTip().toStdString(), "fcLp of " + blocks[0]->nickName + ", " + blocks[4]->nickName +
                                                " lowered to 16000.0 Hz, half the sample rate");
  EXPECT_EQ(w->fs->refusal, "");
  // The lowered rate posts two full-update codes.
  EXPECT_EQ(form.bits(), (std::vector<unsigned>{UPDATE_MASK_ALL, UPDATE_MASK_ALL}));
  QCoreApplication::sendPostedEvents(&open);
  ASSERT_EQ(open.received.size(), 2u);
  for (const MessageTarget::Received& r : open.received) EXPECT_EQ(r.wParam, CHANGE_REFRESH);
  // The pointer is cleared because the local target dies at the end of the test.
  form.openComponentDialog = nullptr;
}

TEST_F(SettingsWindow, PointsAndTemperatureRebuildTheGridReloadDataAndCloseTheMergeTool) {
  struct Case {
    TEditNum* TGenSettingsDialog::*edit;
    const char* typed;
  };
  for (const Case& c : {Case{&TGenSettingsDialog::nPoints, "200"}, Case{&TGenSettingsDialog::tAmbient, "21.5"}}) {
    SCOPED_TRACE(c.typed);
    // Temperature and point count are reset on each pass, so the typed value is always a change
    // from a known state.
    s().tAmbient = 10;
    s().currentRange->nPoint = 500;
    w->bindControls();
    // The merge tool is parented to the form. The QPointer goes null once the widget is deleted,
    // which shows the tool was really closed, not just hidden.
    QPointer<QWidget> merge = new QWidget(&form);
    form.qovForm = merge;
    form.callLog.enabled = true;
    form.callLog.calls.clear();
    typeInto(w->*c.edit, c.typed);
    // Both edits post the same single code, 30.
    EXPECT_EQ(form.bits(), std::vector<unsigned>{30});
    EXPECT_EQ(std::count(form.callLog.calls.begin(), form.callLog.calls.end(), "reloadData"), 1);
    EXPECT_TRUE(merge.isNull());
    EXPECT_EQ(form.qovForm, nullptr);
    EXPECT_EQ(getNumPoints(), s().currentRange->nPoint);
    // The grid is rebuilt to the new point count, and its last point lands on fHighW.
    EXPECT_NEAR(s().freq[getNumPoints() - 1], s().currentRange->fHighW, 1e-6);
  }
  // The nPoints pass set 200, but the second pass reset it to 500, and typing the temperature
  // leaves the count alone.
  EXPECT_EQ(s().currentRange->nPoint, 500);
  // At 21.5 degrees the speed of sound is 331·sqrt(1 + 21.5/273), about 343.8 m/s. This shows the
  // typed temperature was applied.
  EXPECT_DOUBLE_EQ(getSpeedOfSound(), 331 * std::sqrt(1 + 21.5 / 273));
}

TEST_F(SettingsWindow, ImpedanceTotalRowIsHandledBeforeTheClickReturns) {
  // Unticking row 0 clears showTotal and posts code 26 during the click itself, with no event
  // processing in between.
  tick(w->impedanceShowList, 0, false);
  EXPECT_FALSE(s().impedance.showTotal);
  EXPECT_EQ(form.takeBits(), std::vector<unsigned>{26});
}

TEST_F(SettingsWindow, SummaryLinesPadOneDigitFrequenciesAndShowThreeDecimals) {
  // The second set gets a one-digit low end, a voltage with two decimals, and 300 points. This
  // exercises the padding and the three-decimal format.
  TGenSettings::RangeSettings& r = s().rangeSets[1];
  r.fLowW = 5;
  r.vIn = 2.83;
  r.nPoint = 300;
  w->fillRangeSets();
  // Set index 1 is labelled 2. The low end 5 is padded to " 5", and 2.83 V prints as 2.830V.
  EXPECT_EQ(w->rangeSet->itemText(1).toStdString(), "2 300pt 20-20000Hz ( 5-50000Hz) 2.830V");
  EXPECT_EQ(w->rangeSet->count(), 8);
}

// A radiation component without a source stands first in the radiator list;
// every later row still acts on the component it names.
TEST_F(SettingsWindow, SplRowsActOnTheComponentTheyName) {
  TGenFilter& p = project();
  auto add = [&](int code) {
    TComponentBase* c = createComponent(code, &p);
    p.components->append(c);
    return c;
  };
  // The order matters: a radiation block with no source comes first, then a driver, a radiation
  // block linked to it, and a measured driver.
  auto* lonely = static_cast<TRadiationComponent*>(add(COMP_RADIATION));
  auto* unit = add(COMP_TS_DRIVER);
  auto* rad = static_cast<TRadiationComponent*>(add(COMP_RADIATION));
  auto* measured = add(COMP_DRIVER);
  p.components->rebuild();
  // Linking rad to unit through refNum, resolving the link and rebuilding the network lets the row
  // show as "unit:rad".
  rad->refNum = unit->num;
  rad->resolveLinks(false);
  p.rebuildNetwork();
  // The unlinked block must head the radiator list. Otherwise the test would not show that later
  // rows keep pointing at the parts they name.
  ASSERT_EQ(p.components->radiators.indexOf(lonely), 0);

  // The unlinked block gets no row. The level list adds "Combined" and "Reference" ahead of the
  // named rows, so its row 2 is the first named part.
  const std::vector<std::string> named = {unit->nickName + ":" + rad->nickName, measured->nickName};
  std::vector<std::string> spl = {"Combined", "Reference"};
  spl.insert(spl.end(), named.begin(), named.end());
  EXPECT_EQ(rows(w->splShowList), spl);
  for (QListWidget* l : {w->splCombineList, w->phaseShowList, w->gDelayShowList}) EXPECT_EQ(rows(l), named);

  // The rows ticked off are level row 2, combine row 1, phase row 1 and group-delay row 0. These
  // are rad, measured, measured and rad in turn.
  tick(w->splShowList, 2, false);
  tick(w->splCombineList, 1, false);
  tick(w->phaseShowList, 1, false);
  tick(w->gDelayShowList, 0, false);
  EXPECT_FALSE(rad->showh[0]);
  EXPECT_FALSE(measured->combineR);
  EXPECT_FALSE(measured->showh[1]);
  EXPECT_FALSE(rad->showh[2]);
  // The unlinked block keeps all four flags set, so no row was shifted onto it.
  EXPECT_TRUE(lonely->showh[0] && lonely->combineR && lonely->showh[1] && lonely->showh[2]);
  EXPECT_TRUE(unit->showh[0] && rad->combineR && measured->showh[0]);

  // The measured driver's impedance never joins the total: no combine row.
  EXPECT_EQ(rows(w->impedanceCombineList), std::vector<std::string>{unit->nickName});
  // The excursion list holds the kinds that draw an excursion curve.
  EXPECT_EQ(rows(w->coneExShowList), std::vector<std::string>{unit->nickName});
  tick(w->coneExShowList, 0, false);
  // Unticking the driver's excursion row removes its excursion curve.
  EXPECT_EQ(unit->graphCurve(TGraphCurve::coneExcursion, 0), nullptr);
}

// Every handler changes something saved with the project: the project is
// marked modified, so closing asks.
TEST_F(SettingsWindow, HandlersMarkTheProjectModified) {
  // A small reference file is written so the browse handler has a real file to load.
  const std::string data = env.dataFile("reference.txt");
  ShellEnv::write(data, "10 80 0\r\n1000 90 0\r\n20000 85 0\r\n");
  struct Case {
    const char* handler;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"polarShowListClick", [&] { tick(w->polarShowList, 3, true); }},
      {"polarDirChange", [&] { w->polarDirChange(1); }},
      {"fStepChange", [&] { w->fStepChange(1); }},
      {"timedomainNChange", [&] { w->timedomainNChange(2); }},
      {"timedomainFsChange", [&] { w->timedomainFsChange(6); }},
      {"timedomainTypeChange", [&] { w->timedomainTypeChange(3); }},
      {"splShowIndividualChange", [&] { w->splShowIndividualChange(1); }},
      {"schemaPrintScaleChange", [&] { w->schemaPrintScaleChange(2); }},
      {"polarMapNormalizeChange", [&] { w->polarMapNormalizeChange(1); }},
      {"polarMapColorChange", [&] { w->polarMapColorChange(2); }},
      {"refBrowseClick",
       [&] {
         dialogs.queueFile(data);
         w->refBrowseClick();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    project().modified = false;
    // updateModified runs after clearing the flag, so the modified label starts hidden and its
    // showing again is caused by the handler.
    form.updateModified();
    c.run();
    form.bits();
    EXPECT_TRUE(project().modified);
    EXPECT_FALSE(form.modLabel->isHidden());
  }
  const TGenSettings& st = s();
  EXPECT_TRUE(st.polar.enableF[3]);
  EXPECT_EQ(st.polar.direction, 1);
  EXPECT_EQ(st.currentRange->fStep, 1);
  // Index 2 of the sample-count list gives 512, and index 6 of the rate list gives 48000.
  EXPECT_EQ(st.timeDomain.N_, 512);
  EXPECT_EQ(st.timeDomain.fs, 48000);
  // Time-domain type 3 brings the frequency edit into view, and map normalisation 1 shows the
  // margin edit.
  EXPECT_FALSE(w->timedomainF->isHidden());
  EXPECT_EQ(st.polar.mapNormalize, 1);
  EXPECT_FALSE(w->polarMapMargin->isHidden());
  EXPECT_EQ(st.ref.fileName, data);
  // The label shows at most the last 60 characters of the path.
  EXPECT_EQ(w->refFileName->text().toStdString(), rightChars(data, 60));

  // "No" is queued, so the close query returns false and the window stays open. The single message
  // counts one modified project.
  boxes.queue(IDNO);
  EXPECT_FALSE(form.FormCloseQuery());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "1 project(s) modified, close Trevum without saving?");
}

TEST_F(SettingsWindow, ADataFileNameWithAStarShowsDashes) {
  // A chosen name containing a star is shown as three dashes.
  dialogs.queueFile(env.dataFile("*.txt"));
  w->powerBrowseClick();
  EXPECT_EQ(w->powerFileName->text().toStdString(), "---");
  // A cancelled dialog leaves the stored reference name at "*.txt".
  dialogs.queueFile(std::nullopt);
  w->refBrowseClick();
  EXPECT_EQ(s().ref.fileName, "*.txt");
}

TEST_F(SettingsWindow, SavedDefaultsGoIntoEveryNewProject) {
  s().spl.range = 77;
  s().polar.direction = 1;
  s().rangeSets[2].nPoint = 321;
  // A successful save shows no message box.
  w->SaveasdefaultClick();
  EXPECT_TRUE(boxes.calls().empty());
  const std::string text = ShellEnv::read(env.dataFile(TGenSettingsDialog::DEFAULT_FILE));
  // The file starts with the settings block header, using CRLF line ends and a leading space
  // before each line.
  EXPECT_EQ(text.substr(0, 16), " GenSettings\r\n {");
  // The first newline sits right after the first CR, so lines end in CRLF and not in a bare LF.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);

  // A new project takes its settings from the saved defaults. This includes a range-set field, not
  // only top-level values.
  form.projNewMenuClick();
  const TGenSettings& fresh = *form.currentProject->settings;
  EXPECT_EQ(fresh.spl.range, 77);
  EXPECT_EQ(fresh.polar.direction, 1);
  EXPECT_EQ(fresh.rangeSets[2].nPoint, 321);
  // The window follows the new project.
  EXPECT_EQ(w->splRange->text().toStdString(), "77");

  // A file that cannot be written is reported.
  const QString path = QString::fromStdString(env.dataFile(TGenSettingsDialog::DEFAULT_FILE));
  // Putting a directory where the file goes makes the write fail. That failure has to produce
  // exactly one box with this caption.
  QFile::remove(path);
  QDir().mkpath(path);
  w->SaveasdefaultClick();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Save as default");
}

TEST_F(SettingsWindow, ClosedWindowIsFreedAndTheNextCommandMakesANewOne) {
  QPointer<TGenSettingsDialog> first = w;
  // Closing clears the form's pointer at once. The widget itself is freed only when deferred
  // deletes are processed.
  w->close();
  EXPECT_EQ(form.genSettingsDialog, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // The menu command builds a fresh window with all ten pages.
  form.settingsMenuClick();
  ASSERT_NE(form.genSettingsDialog, nullptr);
  EXPECT_EQ(form.genSettingsDialog->windowTitle(), "Settings");
  EXPECT_EQ(form.genSettingsDialog->pages->count(), 10);
}


// The window always edits the current project: after a switch and after the
// current project was closed (its fields freed), an edit lands in the new one.
TEST_F(SettingsWindow, EditsFollowTheCurrentProjectThroughSwitchAndClose) {
  TGenFilter* first = form.currentProject;
  form.projNewMenuClick();
  TGenFilter* second = form.currentProject;
  typeInto(w->splRange, "44");
  EXPECT_EQ(second->settings->spl.range, 44);
  // Index 3 of the filter list selects the first project here; the assert below confirms it.
  form.filterComboBoxChange(3);
  ASSERT_EQ(form.currentProject, first);
  typeInto(w->splRange, "55");
  EXPECT_EQ(first->settings->spl.range, 55);
  EXPECT_EQ(second->settings->spl.range, 44);
  form.filterComboBoxChange(4);
  // "Yes" confirms deleting the second project, which leaves the first one current.
  boxes.queue(IDYES);
  form.editDeleteFilterMenuClick();
  ASSERT_EQ(form.currentProject, first);
  typeInto(w->splRange, "66");
  // Setting text and calling DoExit commits the value through the leave-the-box path instead of
  // typing.
  w->tfNum0->setText("3");
  w->tfNum0->DoExit();
  EXPECT_EQ(first->settings->spl.range, 66);
  EXPECT_EQ(first->tfNum[0], 3);
}

// Grouping and pasting rebuild only the component lists: a row whose part has
// gone since the last fill refills the lists and touches nothing.
TEST_F(SettingsWindow, ARowWhosePartLeftTheCircuitRefillsTheLists) {
  TGenFilter& p = project();
  TComponentBase* g = createComponent(COMP_GENERATOR, &p);
  p.components->append(g);
  // Rebuilding the network fills the window's lists, so the generator gets a row.
  p.rebuildNetwork();
  ASSERT_EQ(rows(w->currentShowList), std::vector<std::string>{g->nickName});
  bool confirmed = true;
  p.removeComponent(g, true, confirmed);
  // Only the component list is rebuilt, not the window's lists, so the row still names a part that
  // is gone.
  p.components->rebuild();
  // Ticking the stale row refills the lists, which leaves them empty. No code is posted and no
  // part is touched.
  tick(w->currentShowList, 0, true);
  EXPECT_EQ(w->currentShowList->count(), 0);
  EXPECT_TRUE(form.bits().empty());
}

// A stored variant is a copy the window never edits: after a store the
// window still edits the project, and after a recall the recalled one.
TEST_F(SettingsWindow, StoredVariantsStayAsStoredWhileTheWindowEdits) {
  TGenFilter* p = form.currentProject;
  p->delComp = 0;
  w->bindControls();
  // The store copies the project into slot 1. Later typing must change the project but not that
  // copy.
  form.storeVariant(1, false);
  ASSERT_TRUE(p->sets[1]);
  typeInto(w->delComp, "2");
  EXPECT_DOUBLE_EQ(p->delComp, 0.002);
  EXPECT_DOUBLE_EQ(p->sets[1]->delComp, 0);

  // A recall makes a new current project. The window must follow it, while the copy in its slot
  // keeps 0.
  form.recallVariant(1);
  TGenFilter* recalled = form.currentProject;
  ASSERT_NE(recalled, nullptr);
  EXPECT_DOUBLE_EQ(recalled->delComp, 0);
  typeInto(w->delComp, "3");
  typeInto(w->tfNum0, "2");
  EXPECT_DOUBLE_EQ(recalled->delComp, 0.003);
  EXPECT_EQ(recalled->tfNum[0], 2);
  ASSERT_TRUE(recalled->sets[1]);
  EXPECT_DOUBLE_EQ(recalled->sets[1]->delComp, 0);
}

// As a user works: a project opened, two settings changed in the window,
// saved, and opened again by a later start.
TEST(SettingsWindowInUse, PolarDirectionAndPointsSurviveSaveAndReopen) {
  // Each block below owns its own form. Leaving the block destroys the form, just as a program
  // exit would.
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string fixture = env.dataFile("fixture.qel"), saved = env.dataFile("saved.qel");
  {
    TTrevumMainForm form;
    TGenFilter* p = form.currentProject;
    // One resistor gives the project a component count to check after reopening.
    p->components->append(createComponent(COMP_RESISTOR, p));
    p->rebuildNetwork();
    dialogs.queueFile(fixture);
    form.projSaveClick(form.projSaveCurrentAsMenu);
  }
  {
    TTrevumMainForm form;
    dialogs.queueFile(fixture);
    form.projOpenMenuClick();
    form.settingsMenuClick();
    TGenSettingsDialog* w = form.genSettingsDialog;
    ASSERT_NE(w, nullptr);
    w->polarDirChange(1);
    typeInto(w->nPoints, "250");
    // Posted updates are delivered to the form before checking that the component is still there
    // and the project shows as modified.
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(form.currentProject->components->all.count, 1);
    EXPECT_FALSE(form.modLabel->isHidden());
    dialogs.queueFile(saved);
    form.projSaveClick(form.projSaveCurrentAsMenu);
  }
  TTrevumMainForm form;
  dialogs.queueFile(saved);
  form.projOpenMenuClick();
  EXPECT_EQ(form.currentProject->settings->polar.direction, 1);
  // A third form reopens the saved file and finds both changes stored.
  EXPECT_EQ(form.currentProject->settings->currentRange->nPoint, 250);
}

// Each tab on a real display, photographed (the xvfb job).
TEST(OnScreen, SettingsWindowTabsArePhotographed) {
  // The photos need a real X display, so any other platform skips the test.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  TTrevumMainForm form;
  form.show();
  form.settingsMenuClick();
  TGenSettingsDialog* w = form.genSettingsDialog;
  ASSERT_NE(w, nullptr);
  QElapsedTimer clock;
  clock.start();
  // The test polls every 50 ms, for at most 10 seconds, until the window is exposed, so that a
  // grab captures painted pixels.
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());
  for (int i = 0; i < w->pages->count(); ++i) {
    w->pages->setCurrentIndex(i);
    // Each tab gets 200 ms of event processing to paint before it is grabbed.
    for (clock.restart(); clock.elapsed() < 200;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QImage tab = w->grab().toImage();
    ASSERT_FALSE(tab.isNull());
    // Photo files are numbered from 1 in tab order, in the current directory.
    EXPECT_TRUE(tab.save(shots + QString("/trevum_settings_tab%1.png").arg(i + 1)));
  }
}

}  // namespace
}  // namespace trevum::testing
