// The optimizer window's controls: what each field is bound to and how, the
// handlers of the preset bar and of the settings pages, and the lists it fills.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "optimizer/ui/netopt.h"
#include "tests/common/windowdriver.h"
#include "tests/optimizer_ui/netoptfixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

// Walks the window's numeric fields by object name and checks each field's binding to the current
// preset: the address it edits, its printf format, its clamps, its add-mode steps, its display
// scale, and the change code it posts back to the window. A case with a small step of 0 takes its
// expected steps from valueSteps on the bound value as it is now, so those expectations move with
// the preset's contents.
TEST_F(OptimizerWindow, NumberFieldsAreBoundToTheCurrentPreset) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  ASSERT_NE(w, nullptr);
  TNetOptSettings& o = *form.netOptSettings;
  struct Case {
    const char* name;
    // A pointer into the live preset, so equality proves the field edits the settings themselves.
    double* ref;
    const char* fmt;
    double min, max;
    double small, large;  // 0: from the value's decade
    // The factor between the stored and the shown number: xoFreqTol stores 0.1 and, times 100
    // under "%2.0f", shows 10; boxTotalVolume shows its value times 1000.
    double scale;
    // The wParam the field sends with WM_VALUE_CHANGED; each case names the change code the window
    // receives for that field.
    unsigned code;
  };
  const Case cases[] = {
      {"hpFc", &o.hp.fc, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_TARGET},
      {"lpFc", &o.lp.fc, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_TARGET},
      {"slope", &o.slope, "%2.2f", -2, 2, 0.02, 0.2, 1, CHANGE_NETOPT_TARGET},
      {"level", &o.level_, "%2.2f", -200, 200, 0.2, 5, 1, CHANGE_NETOPT_TARGET},
      {"targetZOffset", &o.targetZOffset, "%2.2f", 0, 1000, 0.1, 1, 1, CHANGE_NETOPT_TARGET},
      {"fLowerInclude", &o.incl.fl, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_LOWER_BOUND},
      {"fLowerExclude", &o.excl.fl, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_LOWER_BOUND},
      {"fUpperInclude", &o.incl.fu, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_UPPER_BOUND},
      {"fUpperExclude", &o.excl.fu, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_UPPER_BOUND},
      {"pnF", &o.peq[0].f, "%2.1f", 1, 50000, 0, 0, 1, CHANGE_NETOPT_TARGET},
      {"pndB", &o.peq[0].dB, "%2.1f", -20, 20, 0.1, 1, 1, CHANGE_NETOPT_EQ_LEVEL},
      {"pnQ", &o.peq[0].Q, "%2.1f", 0.1, 20, 0.1, 1, 1, CHANGE_NETOPT_EQ_LEVEL},
      {"xoFreq", &o.xoPoint[0].f_, "%2.1f", 10, 50000, 0, 0, 1, CHANGE_NETOPT_XO_POINT},
      {"xoFreqTol", &o.xoPoint[0].fTol, "%2.0f", 0.01, 0.2, 0.01, 0.05, 100, CHANGE_NETOPT_XO_POINT},
      {"xoGap", &o.xoPoint[0].gap_, "%2.1f", 0, 10, 0.2, 1, 1, CHANGE_NETOPT_XO_POINT},
      {"xoGapTol", &o.xoPoint[0].gapTol, "%2.1f", 0.1, 3, 0.1, 0.5, 1, CHANGE_NETOPT_XO_POINT},
      {"zMin", &o.zMin.val, "%2.1f", 0, 1000, 0.2, 1, 1, CHANGE_NETOPT_TARGET},
      {"zMinFLower", &o.zMin.fl, "%2.1f", 1, 50000, 0.2, 1, 1, CHANGE_NETOPT_LOWER_BOUND},
      {"zMinFUpper", &o.zMin.fu, "%2.1f", 1, 50000, 0.2, 1, 1, CHANGE_NETOPT_UPPER_BOUND},
      {"boxTotalVolume", &o.boxTotalVolume, "%2.2f", 0, 10, 0.001, 0.01, 1000, CHANGE_NETOPT_UPPER_BOUND},
      {"phFLower", &o.phase.fl, "%2.1f", 1, 50000, 0.2, 1, 1, CHANGE_NETOPT_LOWER_BOUND},
      {"phFUpper", &o.phase.fu, "%2.1f", 1, 50000, 0.2, 1, 1, CHANGE_NETOPT_UPPER_BOUND},
      {"phDelay", &o.phase.delay, "%2.1f", -0.01, 0.01, 0.000001, 1e-14, 1e6, CHANGE_NETOPT_TARGET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // control() looks the child up by object name and also flags a miss, so a renamed widget fails
    // here with the case name from SCOPED_TRACE.
    auto* e = control<TEditNum>(w, c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ref, c.ref);
    EXPECT_EQ(e->fmt, c.fmt);
    EXPECT_EQ(e->minValue, c.min);
    EXPECT_EQ(e->maxValue, c.max);
    EXPECT_EQ(e->mode, TEditNum::modeAdd);
    if (c.small > 0) {
      EXPECT_EQ(e->smallStep, c.small);
      EXPECT_EQ(e->largeStep, c.large);
    } else {
      double small = 0, large = 0;
      // Computed now from the same helper and value, so this branch only proves that the field
      // took its steps from valueSteps, not any particular numbers.
      valueSteps(*c.ref, small, large);
      EXPECT_EQ(e->smallStep, small);
      EXPECT_EQ(e->largeStep, large);
    }
    EXPECT_EQ(e->scale, c.scale);
    EXPECT_EQ(e->notifyWindow.data(), w);
    EXPECT_EQ(e->notifyMessage, WM_VALUE_CHANGED);
    EXPECT_EQ(e->notifyWParam, c.code);
  }
}

TEST_F(OptimizerWindow, TheOrderFieldFollowsTheAlignment) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  struct Case {
    int align;
    bool lowPass;
    const char* fmt;
    double min, max, small, large;
    const char* label;
    bool dbPerOctave;
  };
  const Case cases[] = {
      {0, false, "%2.0f", 0, 8, 1, 1, "order", false}, {2, true, "%2.0f", 0, 8, 1, 1, "order", false},
      {3, false, "%2.1f", 0.1, 10, 0.1, 1, "Q", false}, {4, false, "%2.1f", 0, 100, 0.5, 2, "slope", true},
      {4, true, "%2.1f", -100, 0, 0.5, 2, "slope", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    // The combo is changed through the window, so the next assertion on a.align proves its handler
    // wrote the preset before rebinding.
    choose(c.lowPass ? w->lpAlign : w->hpAlign, c.align);
    const TNetOptSettings::TAlignment& a = c.lowPass ? o.lp : o.hp;
    TEditNum* qn = c.lowPass ? w->lpQN : w->hpQN;
    EXPECT_EQ(a.align, c.align);
    EXPECT_EQ(qn->fmt, c.fmt);
    EXPECT_EQ(qn->minValue, c.min);
    EXPECT_EQ(qn->maxValue, c.max);
    EXPECT_EQ(qn->smallStep, c.small);
    EXPECT_EQ(qn->largeStep, c.large);
    // Order cases check refInt and the others check ref, because the field edits either an int or
    // a double and only one of the two pointers is meant.
    if (c.align <= 2) {
      EXPECT_EQ(qn->refInt, &a.order);
    } else {
      EXPECT_EQ(qn->ref, c.align == 3 ? &a.Q : &a.slope);
    }
    EXPECT_EQ((c.lowPass ? w->lpQNPre : w->hpQNPre)->text().toStdString(), c.label);
    // The suffix label is visible exactly in the slope cases.
    EXPECT_EQ(!(c.lowPass ? w->lpQNPost : w->hpQNPost)->isHidden(), c.dbPerOctave);
  }
  // Typed, the order goes into the int and the target follows.
  choose(w->lpAlign, 0);
  // Typing "2" must land in the int order. The target is then recomputed, and its last grid point
  // (20 kHz, the end of the fixture's 20..20000 grid, a decade and more above the 1 kHz corner)
  // falls below -20.
  typeInto(w->lpQN, "2");
  EXPECT_EQ(o.lp.order, 2);
  EXPECT_LT(w->engine().target[getNumPoints() - 1], -20);
}

// Each checkbox must point at its preset flag. A code of 0 means the box has no notify window, so
// those switches change the preset without messaging the optimizer.
TEST_F(OptimizerWindow, CheckBoxesAreBoundWithTheirCodes) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  struct Case {
    const char* name;
    bool* ref;
    std::uint32_t code;  // 0: none
  };
  const Case cases[] = {
      {"hpEnable", &o.hp.enable, CHANGE_NETOPT_TARGET},
      {"lpEnable", &o.lp.enable, CHANGE_NETOPT_TARGET},
      {"targetEnable", &o.targetEnable, CHANGE_NETOPT_TARGET},
      {"targetZEnable", &o.targetEnable, CHANGE_NETOPT_TARGET},
      {"targetZOptPhase", &o.targetZOptPhase, CHANGE_NETOPT_TARGET},
      {"levelLock", &o.levelLock, CHANGE_NETOPT_TARGET},
      {"boxLockTotalVolume", &o.box.lockTotalVolume, CHANGE_NETOPT_TARGET},
      {"xoGapUse", &o.xoPoint[0].gapInUse, CHANGE_NETOPT_XO_POINT},
      {"pnOn", &o.peq[0].on, CHANGE_NETOPT_EQ_SWITCH},
      {"phEnable", &o.phase.enable_, CHANGE_NETOPT_EQ_SWITCH},
      {"phEnableImported", &o.phase.enableImported, CHANGE_NETOPT_EQ_SWITCH},
      {"liveUpdate", &o.liveUpdate, 0},
      {"fastIteration", &o.fast, 0},
      {"stepSizeAuto", &o.stepSizeAuto, 0},
      {"negInterference", &o.negInterference, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* b = control<TICheckBox>(w, c.name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ref, c.ref);
    if (c.code == 0) {
      EXPECT_EQ(b->notifyWindow.data(), nullptr);
    } else {
      EXPECT_EQ(b->notifyWindow.data(), w);
      EXPECT_EQ(b->notifyWParam, c.code);
    }
  }
  // The EQ switch enables the record's panel; the second record has its own.
  w->pnOn->click();
  EXPECT_TRUE(o.peq[0].on);
  EXPECT_TRUE(w->pnPanel->isEnabled());
  choose(w->pnN, 1);
  EXPECT_EQ(w->pnOn->ref, &o.peq[1].on);
  EXPECT_FALSE(w->pnPanel->isEnabled());
  // Type 0 turns the record's Q field into a slope field bound to peq[1].slope, capped at 12, with
  // the labels switched to "slope" and "dB/oct".
  choose(w->pnType, 0);
  EXPECT_EQ(o.peq[1].peqType, 0);
  EXPECT_EQ(w->pnQ->ref, &o.peq[1].slope);
  EXPECT_EQ(w->pnQ->maxValue, 12);
  EXPECT_EQ(w->pnQpre->text().toStdString(), "slope");
  EXPECT_EQ(w->pnQpost->text().toStdString(), "dB/oct");
}

// A typed bound that would cross its partner is clamped to one hertz short of it. The expected
// values imply partners of 16000 for incl.fu, 20 for zMin.fl and 20000 for phase.fu. For example,
// lower include typed as 20000 lands on 15999, and upper include typed as 100 then stops at 15999
// + 1. A value under the field's minimum, such as 0.5 against 1, is refused and excl.fu keeps its
// 2.
TEST_F(OptimizerWindow, RangeBoundsStayOneHertzApart) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  struct Case {
    TEditNum* field;
    const char* typed;
    double* moved;
    double expected;
  };
  const Case cases[] = {
      {w->fLowerInclude, "20000", &o.incl.fl, 15999},
      {w->fUpperInclude, "100", &o.incl.fu, 15999 + 1},
      {w->fUpperExclude, "0.5", &o.excl.fu, 2},  // refused: below the limits
      {w->zMinFUpper, "10", &o.zMin.fu, 21},
      {w->phFLower, "30000", &o.phase.fl, 19999},
  };
  for (const Case& c : cases) {
    // objectName is the trace because the cases carry widget pointers, not names.
    SCOPED_TRACE(c.field->objectName().toStdString());
    typeInto(c.field, c.typed);
    EXPECT_EQ(*c.moved, c.expected);
    // The field's text is rewritten from the stored value, so a clamp shows on screen as well as
    // in the preset.
    EXPECT_EQ(c.field->text().toStdString(), cformat(c.field->fmt.c_str(), c.expected));
  }
}

// The step slider and stepSize map both ways. Position 1 gives 0.1, 100 gives 0.001, and the
// starting position 81 matches the default 0.02. The group caption shows the step in percent with
// one decimal.
TEST_F(OptimizerWindow, StepSizeTrackBarAndLevelField) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  EXPECT_EQ(w->stepSize->value(), 81);
  EXPECT_EQ(w->stepGroup->title().toStdString(), "Step 2.0%");
  struct Case {
    int position;
    double step;
    const char* caption;
  };
  for (const Case& c : {Case{1, 0.1, "Step 10.0%"}, Case{100, 0.001, "Step 0.1%"}, Case{81, 0.02, "Step 2.0%"}}) {
    w->stepSize->setValue(c.position);
    // NEAR because the step is derived from the slider position in floating point.
    EXPECT_NEAR(o.stepSize, c.step, 1e-15) << c.position;
    EXPECT_EQ(w->stepGroup->title().toStdString(), c.caption);
  }
  // A new preset's precedence 1 lies past the bar's end: shown, never written.
  EXPECT_EQ(w->phPrecedence->value(), 100);
  // Showing the clamped bar did not write back, so the preset still holds 1. Only a move writes,
  // and position 51 gives 0.5.
  EXPECT_EQ(o.phase.precedence, 1);
  w->phPrecedence->setValue(51);
  EXPECT_DOUBLE_EQ(o.phase.precedence, 0.5);

  // Unlocked, the level is the fitted one and cannot be typed.
  EXPECT_FALSE(w->level->isEnabled());
  // The disabled field still displays the fitted level in its own "%2.2f" format.
  EXPECT_EQ(w->level->text().toStdString(), cformat("%2.2f", o.level_));
  // Locking enables the field, and a typed 3 then goes straight into level_.
  w->levelLock->click();
  EXPECT_TRUE(w->level->isEnabled());
  typeInto(w->level, "3");
  EXPECT_EQ(o.level_, 3);
}

// The presets form a linked list from netOptSettingsFirst through next. netOptSettings is the
// current node and netOptSettingsCount is the list's length. names() walks the list and listed()
// reads the combo, so comparing the two shows the combo mirrors the list.
TEST_F(OptimizerWindow, PresetsAreMadeDeletedClonedRenamedAndSwitched) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  auto names = [&] {
    std::vector<std::string> n;
    for (TNetOptSettings* s = form.netOptSettingsFirst; s; s = s->next) n.push_back(s->nickName);
    return n;
  };
  auto listed = [&] {
    std::vector<std::string> n;
    for (int i = 0; i < w->presetList->count(); ++i) n.push_back(w->presetList->itemText(i).toStdString());
    return n;
  };
  // Delete with one preset does nothing.
  w->deletePreset->click();
  EXPECT_EQ(form.netOptSettingsCount, 1);

  // A clone of "Preset" goes last, with every saved field and the defaults of the others.
  form.netOptSettings->slope = 1.5;
  form.netOptSettings->stepSize = 0.05;
  w->clonePreset->click();
  EXPECT_EQ(names(), (std::vector<std::string>{"Preset", "Clone - Preset"}));
  EXPECT_EQ(form.netOptSettings->nickName, "Clone - Preset");
  EXPECT_EQ(form.netOptSettings->slope, 1.5);
  // 0.05 was set just before cloning, yet the clone holds 0.02, the default seen in the step test,
  // so stepSize is not copied.
  EXPECT_EQ(form.netOptSettings->stepSize, 0.02);
  EXPECT_EQ(form.netOptSettingsCount, 2);
  EXPECT_EQ(listed(), names());
  // The clone becomes current, and the fields are rebound to it, as slope's ref shows.
  EXPECT_EQ(w->presetList->currentIndex(), 1);
  EXPECT_EQ(w->slope->ref, &form.netOptSettings->slope);

  // Typing renames the current preset at every key; Up reloads the list.
  w->presetList->lineEdit()->clear();
  QTest::keyClicks(w->presetList->lineEdit(), "Mid");
  EXPECT_EQ(form.netOptSettings->nickName, "Mid");
  QTest::keyClick(w->presetList->lineEdit(), Qt::Key_Up);
  // The combo items show "Mid" only after the Up reload, while the preset was already renamed key
  // by key.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Preset", "Mid"}));

  // New appends a default preset.
  w->newPreset->click();
  EXPECT_EQ(names(), (std::vector<std::string>{"Preset", "Mid", "Preset"}));
  // slope 0 shows that New starts from defaults and not from a copy of the current preset.
  EXPECT_EQ(form.netOptSettings->slope, 0);

  // Switching by the list; deleting another than the first makes its predecessor current.
  choose(w->presetList, 1);
  EXPECT_EQ(form.netOptSettings->nickName, "Mid");
  EXPECT_EQ(w->slope->ref, &form.netOptSettings->slope);
  // Deleting the middle node "Mid" leaves the first one current and drops the count from 3 to 2.
  w->deletePreset->click();
  EXPECT_EQ(names(), (std::vector<std::string>{"Preset", "Preset"}));
  EXPECT_EQ(form.netOptSettings, form.netOptSettingsFirst);
  EXPECT_EQ(form.netOptSettingsCount, 2);
  // Deleting the first makes the second first and current.
  TNetOptSettings* second = form.netOptSettingsFirst->next;
  w->deletePreset->click();
  EXPECT_EQ(form.netOptSettingsFirst, second);
  EXPECT_EQ(form.netOptSettings, second);
  EXPECT_EQ(form.netOptSettingsCount, 1);
  // Fields rebind to the surviving node, which is now both first and current.
  EXPECT_EQ(w->hpFc->ref, &second->hp.fc);

  // A long nickname is cut on the 49th character.
  const std::string longName(60, 'x');
  w->presetList->lineEdit()->clear();
  QTest::keyClicks(w->presetList->lineEdit(), QString::fromStdString(longName));
  // Of the 60 characters typed, the first 49 are kept.
  EXPECT_EQ(form.netOptSettings->nickName, longName.substr(0, 49));
}

// The optimize page lists the passive parts in component order, and ticking a row sets that part's
// optM.
TEST_F(OptimizerWindow, ListsOfTheOptimizePageAndTheCrossoverPoints) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  // The passive parts, by name, checked by their main switch.
  ASSERT_EQ(w->optList->count(), 2);
  EXPECT_EQ(w->optList->item(0)->text().toStdString(), "R1");
  EXPECT_EQ(w->optList->item(1)->text().toStdString(), "C1");
  tick(w->optList, 1, true);
  EXPECT_TRUE(form.currentProject->components->rlc[1]->optM);

  // Crossover points as their texts, with and without the gap.
  o.xoPoint[1].gapInUse = true;
  o.xoPoint[1].f_ = 2500;
  o.xoPoint[1].gap_ = 4.5;
  o.xoPoint[1].gapTol = 0.5;
  o.xoPoint[2].fTol = 0.05;
  // The preset fields were written directly, bypassing every handler, so the lists are rebuilt
  // from the preset here.
  w->updateFromProject(false);
  // Untouched points read "1000.0Hz+/-10%". The percent is fTol times 100, so point 2's 0.05 shows
  // 5%. The gap part appears only when gapInUse is set.
  EXPECT_EQ(w->xoPointList->item(0)->text().toStdString(), "1000.0Hz+/-10%");
  EXPECT_EQ(w->xoPointList->item(1)->text().toStdString(), "2500.0Hz+/-10%,4.5+/-0.5dB");
  EXPECT_EQ(w->xoPointList->item(2)->text().toStdString(), "1000.0Hz+/-5%");
  // Picking and ticking a point binds its fields and puts it in use.
  tick(w->xoPointList, 1, true);
  EXPECT_TRUE(o.xoPoint[1].inUse);
  EXPECT_EQ(w->selectedXoPoint, 1);
  EXPECT_EQ(w->xoFreq->ref, &o.xoPoint[1].f_);
  typeInto(w->xoGap, "3");
  EXPECT_EQ(w->xoPointList->item(1)->text().toStdString(), "2500.0Hz+/-10%,3.0+/-0.5dB");

  // The mode pages.
  w->optImpedance->click();
  EXPECT_EQ(o.netOptTo, TNetOptSettings::TO_IMPEDANCE);
  EXPECT_FALSE(w->targetZPage->isHidden());
  EXPECT_TRUE(w->targetSPLPage->isHidden());
  EXPECT_TRUE(w->driverList->isHidden());
  EXPECT_EQ(w->levelSet.unit, "ohm");
  w->optDriverOutput->click();
  EXPECT_FALSE(w->driverList->isHidden());
  EXPECT_FALSE(w->targetSPLPage->isHidden());
  EXPECT_EQ(w->levelSet.unit, "dB");
}

// The browse button takes its path from the scripted dialog queue. The file written here has 3 in
// its second column on both rows.
TEST_F(OptimizerWindow, ATargetFileIsChosenAndLoaded) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  TNetOptSettings& o = *form.netOptSettings;
  const std::string path = env.tempBase() + "target.txt";
  ASSERT_TRUE(TextFile::saveBytes(path, "20 3 0\n20000 3 0\n"));
  // Cancelled: nothing changes.
  dialogs.queueFile(std::nullopt);
  w->targetBrowse->click();
  // A cancel keeps the preset's "*.txt" and the "---" label.
  EXPECT_EQ(o.targetFileName, "*.txt");
  EXPECT_EQ(w->targetFileName->text().toStdString(), "---");
  dialogs.queueFile(path);
  w->targetBrowse->click();
  // A loaded file stores its path, turns targetEnable on and refreshes the checkbox.
  EXPECT_EQ(o.targetFileName, path);
  EXPECT_TRUE(o.targetEnable);
  EXPECT_TRUE(w->targetEnable->isChecked());
  EXPECT_EQ(w->targetFileName->text().toStdString(), path);
  // The loaded curve raises the target 3 above eqTarget, checked at a point inside the grid.
  EXPECT_NEAR(w->engine().target[10] - w->engine().eqTarget[10], 3, 1e-9);
  // A file that does not load leaves the flag as it was.
  o.targetEnable = false;
  dialogs.queueFile(env.tempBase() + "missing.txt");
  w->targetBrowse->click();
  EXPECT_FALSE(o.targetEnable);
}

TEST_F(OptimizerWindow, TheRealWindowComesFromTheToolsMenuAndFollowsTheChangeLoop) {
  openRcLowPass(form, cornerCapacitance());
  TNetOpt* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle().toStdString(), "Optimizer");
  // The menu produced the real optimizer class, with no window recorded as missing.
  EXPECT_TRUE(form.missingWindows.empty());
  // Shown again, not made again.
  w->hide();
  // A second menu click reuses form.netOpt and shows the hidden window again.
  form.optimizeMenuClick();
  EXPECT_EQ(form.netOpt, w);
  EXPECT_TRUE(w->isVisible());

  // The change loop refreshes it: a part added shows in its list.
  TGenFilter* p = form.currentProject;
  TComponentBase* r = createComponent(COMP_RESISTOR, p);
  r->pt[0] = {100, 100};
  p->components->append(r);
  p->rebuildNetwork();
  // After the network rebuild, the main form's WM_VALUE_CHANGED with UPDATE_MASK_EDIT reaches the
  // optimizer, whose list grows from 2 to 3.
  sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_EDIT, 0);
  EXPECT_EQ(w->optList->count(), 3);

  // While it runs the other tools are refused.
  capacitorOf(p)->optM = true;
  w->startStop->click();
  ASSERT_EQ(w->running, 1);
  // Cleared so that only the refusal from the tolerance tool is counted.
  boxes.clear();
  form.Toleranceanalysis1Click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Optimizer must be stopped");
  EXPECT_EQ(boxes.calls()[0].caption, "Tolerance analysis start");
  // The second click stops the run before the fixture is torn down.
  w->startStop->click();
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

// Radiation components linked to a driver are listed as "driver,own name", or as the driver's name
// alone when their own name is empty, in the order of the project's radiators.
TEST_F(OptimizerWindow, TheDriverListNamesRadiationAfterItsSource) {
  TGenFilter* p = openRcLowPass(form, cornerCapacitance());
  TComponentBase* driver = createComponent(COMP_TS_DRIVER, p);
  ASSERT_NE(driver, nullptr);
  driver->pt[0] = {60, 120};
  driver->nickName = "Woofer";
  p->components->append(driver);
  std::vector<TComponentBase*> radiation;
  for (const char* own : {"front", ""}) {
    TComponentBase* r = createComponent(COMP_RADIATION, p);
    ASSERT_NE(r, nullptr);
    // Spaced 20 apart so the two radiation parts take distinct grid points.
    r->pt[0] = {100 + 20 * int(radiation.size()), 120};
    r->nickName = own;
    p->components->append(r);
    radiation.push_back(r);
  }
  // Rebuilt once before linking so driver->num is read after the rebuild, then rebuilt again after
  // resolveLinks so the radiators list includes both parts.
  p->rebuildNetwork();
  for (TComponentBase* r : radiation) {
    r->refNum = driver->num;
    r->resolveLinks(false);
  }
  p->rebuildNetwork();
  // Set before the window opens, so the list is expected to start with row 1 checked.
  p->radiator[1] = true;
  TNetOpt* w = open();
  ASSERT_EQ(w->driverList->count(), p->components->radiators.count);
  std::vector<std::string> names;
  for (int i = 0; i < w->driverList->count(); ++i) names.push_back(w->driverList->item(i)->text().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Woofer,front", "Woofer"}));
  EXPECT_EQ(w->driverList->item(1)->checkState(), Qt::Checked);
  // A click sets the project's flag.
  tick(w->driverList, 0, true);
  EXPECT_TRUE(p->radiator[0]);
}

}  // namespace
}  // namespace trevum::testing
