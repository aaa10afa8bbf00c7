// The data-merge tool's window offscreen: binding, commands, drops, copy and
// paste between the pages, the text export read back, and the baffle sketch.
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <complex>
#include <fstream>
#include <sstream>

#include "audio/datak.h"
#include "platform/dialogs_ui.h"
#include "platform/msgbox_ui.h"
#include "platform/numtext.h"
#include "tests/common/envguard.h"
#include "tests/audio_ui/qovfixture.h"

namespace trevum::testing {
namespace {

using QovForm = QovWindow;

// ---- binding -----------------------------------------------------------------------

struct BindCase {
  // The label SCOPED_TRACE prints with any failure in this case.
  const char* name;
  // When false, no near-field item is added, so the form binds with nothing selected.
  bool item;
  // Written into the item's baffleModel. Each case with an item expects the radio button whose
  // index equals this value: 0 no step, 1 simple step, 2 diffraction.
  int model;
  bool side;
  // Passed to bindControls. When false, the case first sets the radio buttons and the side box to
  // a known state, to see that binding leaves them alone.
  bool flag;
  // Expected: the checked radio button (-1 none), and what shows.
  int radio;
  bool group, stepRow, xRow, zRow, sideBox, sideChecked;
};

// Each case builds its own form, binds it and checks which controls are checked, enabled and
// shown, and what each number edit is bound to.
TEST_F(QovForm, BindControlsOnTheNearFieldPage) {
  const BindCase cases[] = {
      {"no item", false, 0, false, true, -1, false, false, false, false, false, false},
      {"no baffle step", true, 0, false, true, 0, false, false, false, false, false, false},
      {"simple step", true, 1, false, true, 1, true, true, false, false, false, false},
      {"diffraction, front", true, 2, false, true, 2, true, false, true, false, true, false},
      {"diffraction, side", true, 2, true, true, 2, true, false, false, true, true, true},
      // Without the flag the radio buttons and the box stay as the user left them.
      {"side, flag clear", true, 2, true, false, 0, true, false, false, true, true, false},
  };
  // One file serves every case: a flat 80 dB at -20 degrees.
  const std::string file = flat("a.txt", 80, -20);
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form per case, so no checked button or bound edit from the case before carries over.
    // The old form is destroyed when the unique_ptr is reassigned.
    form = std::make_unique<TQovForm>(nullptr, &mf);
    TQovForm& w = *form;
    TAddData* item = nullptr;
    if (c.item) {
      w.add->addItem(file);
      item = w.add->items.back().get();
      // The baffle fields are set after addItem and before binding, so they reach the controls
      // only through bindControls.
      item->baffleModel = std::uint8_t(c.model);
      item->sideMount = c.side;
    }
    if (c.flag) {
      w.bindControls(true);
    } else {
      // In the last case the item asks for diffraction and side mounting, yet radio 0 and an
      // unchecked box are expected, because these preset values are kept.
      w.mergeNoStepBtn->setChecked(true);
      w.mergeSideMount->setChecked(false);
      w.bindControls(false);
    }
    // The same order as the model numbers, so button k matches model k.
    const QRadioButton* radios[] = {w.mergeNoStepBtn, w.mergeBaffleStepBtn, w.mergeBaffleDiffractionBtn};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(radios[k]->isChecked(), k == c.radio) << k;
      // The buttons are enabled only when an item exists; that is checked for each case.
      EXPECT_EQ(radios[k]->isEnabled(), c.item) << k;
    }
    EXPECT_EQ(w.baffleRadioGroup->isEnabled(), c.item);
    // The form is never shown, so visibility is judged relative to the near-field page rather than
    // with isVisible.
    auto shown = [&](const QWidget* x) { return x->isVisibleTo(w.addTabSheet); };
    EXPECT_EQ(shown(w.mergeBaffleGroup), c.group);
    EXPECT_EQ(shown(w.mergeStep) && shown(w.mergeStepPre) && shown(w.mergeStepPost), c.stepRow);
    EXPECT_EQ(shown(w.mergex), c.xRow);
    EXPECT_EQ(shown(w.mergez), c.zRow);
    // The baffle's width, height and depth, and the y position, show only for the diffraction
    // model while the group shows.
    const bool dims = c.group && c.model == 2;
    for (const QWidget* x : {w.mergeBaffleWidth, w.mergeBaffleHeight, w.mergeBaffleDepth, w.mergey})
      EXPECT_EQ(shown(x), dims) << x->objectName().toStdString();
    EXPECT_EQ(shown(w.mergeSideMount) && c.group, c.sideBox);
    EXPECT_EQ(w.mergeSideMount->isChecked(), c.sideChecked);
    // With no item, every number edit is unbound, disabled and blank, and the invert box is off.
    // The item checks below are skipped.
    if (!item) {
      for (TEditNum* e :
           {w.addGain, w.addDelayus, w.addDelaycm, w.addRadius, w.mergeStep, w.mergex, w.mergey, w.mergez}) {
        EXPECT_EQ(e->ref, nullptr) << e->objectName().toStdString();
        EXPECT_FALSE(e->isEnabled());
        EXPECT_TRUE(e->text().isEmpty());
      }
      EXPECT_FALSE(w.addInvert->isEnabled());
      EXPECT_FALSE(w.addInvert->isChecked());
      continue;
    }
    EXPECT_EQ(w.addGain->ref, &item->gainDb);
    EXPECT_EQ(w.addDelayus->ref, &item->delay);
    EXPECT_EQ(w.addDelaycm->ref, &item->delayCm);
    EXPECT_EQ(w.addRadius->ref, &item->radius);
    EXPECT_EQ(w.mergeStep->ref, &item->stepFreq);
    EXPECT_EQ(w.mergey->ref, &item->y);
    // Under diffraction with side mounting, z takes the place of x. Every other case binds x and
    // leaves z unbound.
    EXPECT_EQ(w.mergex->ref, c.model == 2 && c.side ? nullptr : &item->x);
    EXPECT_EQ(w.mergez->ref, c.model == 2 && c.side ? &item->z : nullptr);
    // The edits work in millimetres (typing 50 into x later stores 0.05), so a new item's radius
    // reads 100.0.
    EXPECT_EQ(w.addRadius->text(), "100.0");
    EXPECT_TRUE(w.addGain->isEnabled() && w.addInvert->isEnabled());
  }
}

// The lower edits stay unbound and disabled until a lower item exists. An upper item alone does
// not enable them.
TEST_F(QovForm, MergerPageBindsTheSelectedLowerItem) {
  showPage(1);
  EXPECT_EQ(form->mergeGainLower->ref, nullptr);
  EXPECT_FALSE(form->mergeGainLower->isEnabled() || form->mergeDelayLower->isEnabled());
  form->merge->addItem(TMerge::UPPER, flat("u.txt", 80, 0));
  form->bindControls(true);
  EXPECT_FALSE(form->mergeGainLower->isEnabled());
  form->merge->addItem(TMerge::LOWER, flat("l.txt", 80, 0));
  form->bindControls(true);
  // The lower item just added is the current one; its gain and delay fields are what the edits now
  // point to.
  TMergeData* lower = form->merge->currentItem(TMerge::LOWER);
  EXPECT_EQ(form->mergeGainLower->ref, &lower->gainDb);
  EXPECT_EQ(form->mergeDelayLower->ref, &lower->delay);
  EXPECT_TRUE(form->mergeGainLower->isEnabled() && form->mergeDelayLower->isEnabled());
}

// ---- commands ----------------------------------------------------------------------

TEST_F(QovForm, DelayEditsFollowEachOtherAndGainsBecomeLinear) {
  form->add->addItem(flat("a.txt", 80, -20));
  form->fillAddList();
  // Without the list fill and binding, the edits would not point into the item, and typing would
  // change nothing.
  form->bindControls(true);
  TAddData& item = *form->add->currentItem();
  // 34.4 cm and 1000 µs follow each other at 344 m/s. Typing 500 µs then gives 17.2 cm.
  typeInto(form->addDelaycm, "34.4");
  EXPECT_EQ(form->addDelayus->text(), "1000.0");
  // The delay is stored in seconds: 1000 µs is 1e-3.
  EXPECT_NEAR(item.delay, 1e-3, 1e-15);
  typeInto(form->addDelayus, "500.0");
  EXPECT_EQ(form->addDelaycm->text(), "17.2");
  EXPECT_NEAR(item.delayCm, 17.2, 1e-12);
  typeInto(form->addGain, "6");
  // 6 dB becomes the linear factor 10^(6/20) = 10^0.3, about 1.995.
  EXPECT_NEAR(item.gain, std::pow(10.0, 0.3), 1e-12);
  // The sum follows at once: one item of 80 dB raised by 6 dB.
  EXPECT_NEAR(form->add->mag[250], 86, 1e-9);

  showPage(1);
  form->merge->addItem(TMerge::LOWER, flat("l.txt", 70, 0));
  form->bindControls(true);
  // The lower item is at 70 dB, so -6 dB makes the merger's result 64 dB at grid point 250.
  typeInto(form->mergeGainLower, "-6");
  EXPECT_NEAR(form->merge->currentItem(TMerge::LOWER)->gain, std::pow(10.0, -0.3), 1e-12);
  EXPECT_NEAR(form->merge->mag[250], 64, 1e-9);

  // The frequency range edits write straight into the plot's limits.
  typeInto(form->fLow, "50");
  EXPECT_EQ(form->plot->fLow, 50);
  typeInto(form->fHigh, "10000");
  EXPECT_EQ(form->plot->fHigh, 10000);
}

TEST_F(QovForm, PositionEditsTurnRedWhereTheRadiatorLeavesItsBaffle) {
  form->add->addItem(flat("a.txt", 80, -20));
  TAddData& item = *form->add->currentItem();
  item.baffleModel = 2;
  item.sideMount = true;
  form->bindControls(true);
  // An edit counts as red when its palette's text colour is red.
  auto red = [](const QWidget* e) { return e->palette().color(QPalette::Text) == QColor(Qt::red); };
  // Radius 0.1 m on a baffle 0.4 m wide, 0.64 m high and 0.3 m deep (the side).
  struct Case {
    TEditNum* edit;
    const char* typed;
    bool red;
  } cases[] = {
      {form->mergey, "50", true},  {form->mergey, "440", false}, {form->mergey, "560", true},
      {form->mergez, "250", true}, {form->mergez, "150", false}, {form->mergez, "90", true},
  };
  for (const Case& c : cases) {
    typeInto(c.edit, c.typed);
    EXPECT_EQ(red(c.edit), c.red) << c.edit->objectName().toStdString() << " " << c.typed;
  }
  item.sideMount = false;
  // Rebinding for front mounting puts x in place of z. With the 400 mm width, x 50 reaches -50,
  // which is red, and x 200 spans 100 to 300, which is not.
  form->bindControls(true);
  typeInto(form->mergex, "50");
  // The typed millimetres are stored as metres.
  EXPECT_NEAR(item.x, 0.05, 1e-12);
  EXPECT_TRUE(red(form->mergex));
  typeInto(form->mergex, "200");
  EXPECT_FALSE(red(form->mergex));
}

// ---- drops ------------------------------------------------------------------------

TEST_F(QovForm, DropsJoinTheListUnderThePointInOrder) {
  // Page 1 is the merger, whose upper and lower lists take drops separately.
  showPage(1);
  const std::vector<std::string> files = {flat("1.txt", 70, 0), flat("2.txt", 75, 0), flat("3.txt", 80, 0)};
  // Dropped on the upper list, all three files join that list in the order given, and none join
  // the lower list.
  EXPECT_TRUE(drop(centreOf(form->mergeListUpper), files));
  ASSERT_EQ(form->merge->count(TMerge::UPPER), 3);
  EXPECT_EQ(form->merge->count(TMerge::LOWER), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(form->merge->items[TMerge::UPPER][k]->name, files[k]);
    EXPECT_EQ(form->mergeListUpper->item(k)->text().toStdString(), files[k]);
  }
  // The last file dropped becomes the selection, both in the model and in the list widget.
  EXPECT_EQ(form->merge->selected[TMerge::UPPER], 2);
  EXPECT_EQ(form->mergeListUpper->currentRow(), 2);
  // The last one takes part: the result is its 80 dB.
  EXPECT_NEAR(form->merge->mag[250], 80, 1e-9);

  // Beside the lists (the plot, the list's own border, the edits), or no local file: nothing.
  const QPoint topLeft = form->mergeListLower->mapTo(form.get(), QPoint(0, 0));
  // These drops' return values are not checked; the list counts afterwards show that none was
  // taken.
  for (QPoint at : {centreOf(form->Image), topLeft, centreOf(form->mergeFreq)}) drop(at, {files[0]});
  // A URL that is not a local file is refused, and drop reports it as not accepted.
  EXPECT_FALSE(drop(centreOf(form->mergeListLower), {"http://example.invalid/x.txt"}, false));
  EXPECT_EQ(form->merge->count(TMerge::LOWER), 0);
  EXPECT_EQ(form->merge->count(TMerge::UPPER), 3);
  // Refused drops raise no message box.
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(QovForm, ElevenFilesOnTheNearFieldListAddTenAndWarnOnce) {
  std::vector<std::string> files;
  // Eleven files at 60 to 70 dB, one level each.
  for (int k = 0; k < 11; ++k) files.push_back(flat("f" + std::to_string(k) + ".txt", 60 + k, 0));
  drop(centreOf(form->fileList), files);
  // Only the first ten are kept: the eleventh, f10, is left out and one box says so.
  ASSERT_EQ(form->add->count(), 10);
  EXPECT_EQ(form->fileList->count(), 10);
  EXPECT_EQ(form->add->items[9]->name, files[9]);
  EXPECT_EQ(form->fileList->currentRow(), 9);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Only 10 items allowed");
  EXPECT_EQ(boxes.calls()[0].caption, "Add item");
  // The new selection is bound at once.
  EXPECT_EQ(form->addGain->ref, &form->add->items[9]->gainDb);
}

// ---- lists, pages, copy and paste ---------------------------------------------------------

TEST_F(QovForm, CopiedSumPastesIntoTheMergerUnderTheNicknameGiven) {
  // Each queued file answers the next scripted open dialog.
  dialogs.queueFile(flat("a.txt", 80, -30));
  form->addFileBtnClick();
  // b.txt rises 3 dB per decade and its phase falls 10 degrees per decade.
  dialogs.queueFile(response(
      "b.txt", [](double lf) { return 70 + 3 * lf; }, [](double lf) { return -10 * lf; }));
  form->addFileBtnClick();
  ASSERT_EQ(dialogs.fileCalls().size(), 2u);
  // The scripted dialog receives the filter as description|patterns pairs joined by bars.
  EXPECT_EQ(dialogs.fileCalls()[0].fileName, "*.txt");
  EXPECT_EQ(dialogs.fileCalls()[0].filter,
            "Measured data (*.txt *.frd)|*.txt;*.frd|Text files (*.txt)|*.txt|FRD files (*.frd)|*.frd|All files (*.*)|*.*");
  ASSERT_EQ(form->fileList->count(), 2);
  // Unchecking the first row leaves it out of the plot's curves but selects it.
  form->fileList->item(0)->setCheckState(Qt::Unchecked);
  form->fileList->setCurrentRow(0);
  EXPECT_EQ(form->add->selected, 0);
  EXPECT_FALSE(form->add->items[0]->include);
  // Excluded items leave no gap: the second item's curve moves up into slot 1 and slot 2 is empty.
  EXPECT_EQ(form->add->magCurves->curves[1], form->add->items[1]->curve.get());
  EXPECT_EQ(form->add->magCurves->curves[2], nullptr);
  form->fileList->item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(form->add->items[0]->include);

  // Copy puts a 700 x 520 picture on the clipboard and keeps the sum's magnitude in the settings'
  // clip buffer.
  form->PopupCopyClick();
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(700, 520));
  // The sum is kept before the paste so the pasted data can be compared point by point.
  std::vector<std::complex<double>> sum(form->add->sum, form->add->sum + n());
  EXPECT_EQ(form->settings->clipMag[123], form->add->mag[123]);

  showPage(1);
  // Showing page 1 switches the shared plot to the merger's curve sets.
  EXPECT_EQ(form->plot->curves[0], form->merge->magCurves.get());
  EXPECT_EQ(form->plot->curves[1], form->merge->phaseCurves.get());
  prompts.queue(std::string("Cone and port"));
  // The paste asks for a nickname with the scripted prompt. The copied sum becomes the new lower
  // item, named as answered.
  form->mergeListLowerPopupPaste();
  ASSERT_EQ(prompts.calls().size(), 1u);
  EXPECT_EQ(prompts.calls()[0].caption, "Paste graph");
  EXPECT_EQ(prompts.calls()[0].prompt, "Enter a nickname for this graph");
  EXPECT_EQ(prompts.calls()[0].defaultText, "Nameless graph");
  TMergeData* lower = form->merge->currentItem(TMerge::LOWER);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->name, "Cone and port");
  EXPECT_EQ(form->mergeListLower->item(0)->text(), "Cone and port");
  // The pasted data must equal the copied sum exactly, not just within a tolerance.
  for (int i = 0; i < n(); ++i) ASSERT_EQ(lower->data[i], sum[i]) << i;
  // Alone in the merger it is the result.
  EXPECT_NEAR(form->merge->mag[300], 20 * std::log10(std::abs(sum[300])), 1e-9);
  EXPECT_EQ(form->mergeGainLower->ref, &lower->gainDb);

  // Back on the near-field page: its curves, its bound item, both lists as they were.
  showPage(0);
  EXPECT_EQ(form->plot->curves[0], form->add->magCurves.get());
  EXPECT_EQ(form->addGain->ref, &form->add->items[0]->gainDb);
  EXPECT_EQ(form->fileList->count(), 2);
  EXPECT_EQ(form->mergeListLower->count(), 1);
  EXPECT_EQ(form->add->count(), 2);
}

TEST_F(QovForm, RemoveSelectsTheFollowingItemAndEmptiesTheEdits) {
  // Three items at 70, 71 and 72 dB.
  for (int k = 0; k < 3; ++k) form->add->addItem(flat("f" + std::to_string(k) + ".txt", 70 + k, 0));
  form->fillAddList();
  form->fileList->setCurrentRow(1);
  // Removing row 1 keeps the selection at 1, which now holds the item that followed.
  form->removeFileBtnClick();
  EXPECT_EQ(form->add->selected, 1);
  EXPECT_EQ(form->fileList->currentRow(), 1);
  EXPECT_EQ(form->fileList->item(1)->text().toStdString(), form->add->items[1]->name);
  // Removing the last row leaves no item after it, so nothing is selected (-1). The next click
  // then removes nothing, which is why one item is left.
  form->removeFileBtnClick();
  form->removeFileBtnClick();
  EXPECT_EQ(form->add->count(), 1);
  EXPECT_EQ(form->add->selected, -1);
  // With nothing selected the gain edit is unbound, disabled and blank.
  EXPECT_FALSE(form->addGain->isEnabled());
  EXPECT_TRUE(form->addGain->text().isEmpty());
}

// Each setting is toggled once on page 0 and must hold on page 1. Toggling it there undoes it on
// page 1 as well.
TEST_F(QovForm, ShowResultOnlyAndHidePhaseHoldAcrossPages) {
  form->add->addItem(flat("a.txt", 80, -30));
  form->merge->addItem(TMerge::UPPER, flat("u.txt", 80, -30));
  form->showResOnly->click();
  form->hidePhase->click();
  // Result only drops the items' curves from slot 1, and hidePhase keeps the phase curve but marks
  // it invisible.
  EXPECT_EQ(form->add->magCurves->curves[1], nullptr);
  EXPECT_FALSE(form->add->phaseCurves->curves[0]->visible);
  showPage(1);
  EXPECT_EQ(form->merge->magCurves->curves[1], nullptr);
  EXPECT_FALSE(form->merge->phaseCurves->curves[0]->visible);
  form->showResOnly->click();
  form->hidePhase->click();
  EXPECT_NE(form->merge->magCurves->curves[1], nullptr);
  EXPECT_TRUE(form->merge->phaseCurves->curves[0]->visible);
}

TEST_F(QovForm, CursorReadOutPopupAndClosingOnlyHides) {
  form->add->addItem(flat("a.txt", 80, -30));
  form->fillAddList();
  form->redraw();
  // Moving the cursor over the plot writes a read-out to the status panel; NoCursor clears it.
  form->Cursor(0, 300, 150);
  EXPECT_FALSE(form->statusPanel->text().isEmpty());
  form->NoCursor();
  EXPECT_TRUE(form->statusPanel->text().isEmpty());
  // A plain left click opens no menu. The right button with kShiftRight opens the popup, which the
  // test hides again.
  form->ImageMouseDown(kButtonLeft, 0, 10, 10);
  EXPECT_FALSE(form->PopupMenu->isVisible());
  form->ImageMouseDown(kButtonRight, kShiftRight, 10, 10);
  EXPECT_TRUE(form->PopupMenu->isVisible());
  form->PopupMenu->hide();

  // The QPointer would become null if closing deleted the form. Here close succeeds but only hides
  // it, and its list keeps its row.
  QPointer<TQovForm> alive(form.get());
  EXPECT_TRUE(form->close());
  QCoreApplication::processEvents();
  ASSERT_TRUE(alive);
  EXPECT_TRUE(form->isHidden());
  EXPECT_EQ(form->fileList->count(), 1);
}

// The real one-line prompt: what the user types or cancels names the paste.
TEST_F(QovForm, RealPromptNamesThePaste) {
  // The real input dialog replaces the scripted prompts for this form.
  installWidgetPrompts(form.get());
  struct Case {
    QString typed;
    bool accept;
    std::string name;
  } cases[] = {{"Woofer sum", true, "Woofer sum"}, {"", true, ""}, {"ignored", false, "Nameless graph"}};
  for (const Case& c : cases) {
    // The dialog's own event loop blocks addListPopupClick, so a timer polls every 10 ms for the
    // modal dialog, checks its texts, then types and accepts or rejects it.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      EXPECT_EQ(d->windowTitle(), "Paste graph");
      EXPECT_EQ(d->labelText(), "Enter a nickname for this graph");
      EXPECT_EQ(d->textValue(), "Nameless graph");
      d->setTextValue(c.typed);
      if (c.accept)
        d->accept();
      else
        d->reject();
      // The timer stops after answering, so it cannot touch a later dialog.
      answer.stop();
    });
    answer.start();
    form->addListPopupClick();
    EXPECT_EQ(form->add->items.back()->name, c.name);
  }
  // All three answers, the cancel included, add a row.
  EXPECT_EQ(form->fileList->count(), 3);
}

// The real file dialogs: the filter as the toolkit's, showing both kinds of
// file the reader takes at first, in the working folder; the chosen file
// opened; a name saved without an extension gets ".txt".
TEST_F(QovForm, RealFileDialogsOpenAndSave) {
  installWidgetDialogs(form.get());
  QTemporaryDir working;
  // For the test's duration the guard points TREVUM6WORKINGDIR at a fresh folder, where the open
  // dialog must start.
  EnvGuard env("TREVUM6WORKINGDIR", working.path().toStdString());
  const std::string in = flat("in.txt", 77, 0);
  QString startedIn;
  // Only the open call passes a filter list. For it the handler records the filters and the
  // starting folder, then it selects the file and accepts through invokeMethod.
  auto answerWith = [&startedIn](QTimer& t, QString file, QStringList* filters) {
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&t, file, filters, &startedIn] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      if (filters) {
        *filters = d->nameFilters();
        // The first filter, with both kinds of file, is the one selected at first.
        EXPECT_EQ(d->selectedNameFilter(), filters->value(0));
        startedIn = d->directory().absolutePath();
      }
      d->selectFile(file);
      QMetaObject::invokeMethod(d, "accept");
      t.stop();
    });
    t.start();
  };
  QTimer open, save;
  QStringList filters;
  answerWith(open, QString::fromStdString(in), &filters);
  form->addFileBtnClick();
  // The bar-separated filter from the earlier test comes out as Qt name filters, each pattern list
  // in parentheses.
  EXPECT_EQ(filters,
            QStringList({"Measured data (*.txt *.frd)", "Text files (*.txt)", "FRD files (*.frd)", "All files (*.*)"}));
  EXPECT_EQ(startedIn, QDir(working.path()).absolutePath());
  ASSERT_EQ(form->add->count(), 1);
  EXPECT_EQ(form->add->items[0]->name, in);
  // Saved without an extension, the file must appear as saved.txt.
  answerWith(save, QString::fromStdString(path("saved")), nullptr);
  form->PopupSaveClick();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path("saved.txt"))));
  EXPECT_TRUE(boxes.calls().empty());
}

// ---- save ----------------------------------------------------------------------------------

TEST_F(QovForm, SaveWritesTheRangeAndReadsBackAsTheResult) {
  // The level swings 4 dB around 80 and the phase falls 30 degrees per decade, so the export shows
  // varied values.
  form->add->addItem(response(
      "a.txt", [](double lf) { return 80 + 4 * std::sin(2 * lf); }, [](double lf) { return -20 - 30 * lf; }));
  form->add->items[0]->gainDb = 3;
  // No edit is bound here, so the dB gain and its linear value 10^(3/20) = 10^0.15 are set
  // together by hand; redraw then recomputes the result.
  form->add->items[0]->gain = std::pow(10.0, 0.15);
  form->redraw();
  const int lo = 100, hi = 420;
  form->settings->fLow = g(lo);
  // The range is set to exact grid frequencies, so the export must hold grid points 100 to 420 and
  // no others.
  form->settings->fHigh = g(hi);
  const std::string out = path("result.txt");
  dialogs.queueFile(out);
  form->PopupSaveClick();
  ASSERT_EQ(dialogs.fileCalls().size(), 1u);
  EXPECT_EQ(dialogs.fileCalls()[0].kind, FileDialogCall::Save);
  EXPECT_EQ(dialogs.fileCalls()[0].defaultExt, "txt");
  EXPECT_TRUE(boxes.calls().empty());

  std::ifstream in(out, std::ios::binary);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // The header has padded fields, tab separators and a CR before the newline. getline keeps that
  // '\r'.
  EXPECT_EQ(line, "   Freq \t     Mag \t   Phase\r");
  int i = lo;
  double lastWritten = 0;
  while (std::getline(in, line)) {
    ASSERT_LE(i, hi);
    ASSERT_EQ(line.back(), '\r');
    // Three numbers, each followed by its blank and tab (the last by the line end).
    std::size_t at = 0, used = 0;
    double v[3];
    for (double& x : v) {
      x = parseDouble(std::string_view(line).substr(at), &used);
      ASSERT_GT(used, 0u) << line;
      // Moves past the number and the blank and tab after it, to the start of the next field.
      at += used + 2;
    }
    const double f = v[0], m = v[1], p = v[2];
    lastWritten = f;
    // The tolerances are the print rounding plus 1e-9 slack for values held in binary.
    EXPECT_NEAR(f, g(i), 0.005 + 1e-9);
    EXPECT_NEAR(m, form->add->mag[i], 0.05 + 1e-9);
    EXPECT_NEAR(p, form->add->phase[i], 0.05 + 1e-9);
    ++i;
  }
  // Every grid point in the range was written, one per line, with none missing or extra.
  EXPECT_EQ(i, hi + 1);

  // Read back by the tool's own reader: the result inside the range, within the
  // print precision. A top frequency printed below its grid point leaves that
  // point above the data, where the reader repeats the grid point below it.
  TDataK back(form->settings.get(), out, nullptr);
  back.toDbDeg();
  // When the last written frequency printed below g(hi), point hi is left out of the comparison.
  // Instead it is checked to repeat point hi-1.
  const int last = lastWritten < g(hi) ? hi - 1 : hi;
  for (int k = lo; k <= last; ++k) {
    EXPECT_NEAR(back.mag[k], form->add->mag[k], 0.06) << k;
    EXPECT_NEAR(back.phase[k], form->add->phase[k], 0.1) << k;
  }
  if (last < hi) {
    EXPECT_EQ(back.data[hi], back.data[hi - 1]);
  }

  // A file that cannot be made: the box, nothing written; a cancelled dialog: nothing at all.
  dialogs.queueFile(path("missing/folder/result.txt"));
  form->PopupSaveClick();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Could not open file.\nCheck if path and filename is correct.");
  EXPECT_EQ(boxes.calls()[0].caption, "Data export");
  // No file is queued, so the dialog acts as cancelled and adds no box.
  form->PopupSaveClick();
  EXPECT_EQ(boxes.calls().size(), 1u);
}

// ---- the baffle sketch -------------------------------------------------------------------------

TEST_F(QovForm, BaffleSketchAtItsPixels) {
  form->add->addItem(flat("a.txt", 80, 0));
  TAddData& item = *form->add->currentItem();
  item.baffleModel = 0;
  form->bindControls(true);
  form->drawBaffle();
  // Model 0 has no sketch, so the image is hidden.
  EXPECT_TRUE(form->mergeBaffleImage->isHidden());

  // 113 x 137 pixels, a baffle 0.64 m high: scale 0.95 * 137 / 0.64, centre (56, 68), radius 20 pixels at
  // (56, 44). Front: the baffle 0.4 m wide from x 15 to 97, y 3 to 133. Side: 0.3 m deep from x 25 to 87,
  // with the front edge's line at 85.
  struct Case {
    bool side;
    std::vector<int> blackInRow44;
  } cases[] = {{false, {15, 36, 38, 74, 76, 97}}, {true, {25, 36, 38, 74, 76, 85, 87}}};
  for (const Case& c : cases) {
    item.baffleModel = 2;
    item.sideMount = c.side;
    item.x = 0.2;
    // x 0.2 m is half the 0.4 m width and z 0.15 m half the 0.3 m depth, so either mounting puts
    // the circle at pixel column 56.
    item.z = 0.15;
    form->bindControls(true);
    form->drawBaffle();
    EXPECT_FALSE(form->mergeBaffleImage->isHidden());
    const QImage& img = form->mergeBaffleImage->canvas().image();
    ASSERT_EQ(img.size(), QSize(113, 137));
    auto black = [&](int x, int y) { return (img.pixel(x, y) & 0xffffff) == 0; };
    std::vector<int> row;
    // Columns 0 and 112 belong to the image's frame and are left out of the row.
    for (int x = 1; x < 112; ++x)
      if (black(x, 44)) row.push_back(x);
    EXPECT_EQ(row, c.blackInRow44) << (c.side ? "side" : "front");
    // The image's own frame, the baffle's top and bottom edges, the circles' tops.
    const int left = c.side ? 25 : 15;
    EXPECT_TRUE(black(0, 70) && black(112, 70) && black(60, 0) && black(60, 136));
    EXPECT_TRUE(black(left + 5, 3) && black(left + 5, 133));
    EXPECT_FALSE(black(left + 5, 2) || black(left + 5, 134));
    // Tops at 24 and 26 and bottoms at 64 and 62 around row 44: two circles, of radius 20 and 18
    // pixels.
    EXPECT_TRUE(black(56, 24) && black(56, 26) && black(56, 64) && black(56, 62));
  }

  // Selecting another item shows its own sketch, or none: never the last item's.
  form->add->addItem(flat("b.txt", 80, 0));
  // The second item uses the simple step model, which has no sketch but still shows the baffle
  // group.
  form->add->items[1]->baffleModel = 1;
  form->fillAddList();
  form->fileList->setCurrentRow(0);
  // Reselecting the first item, which has diffraction, shows its sketch again.
  EXPECT_FALSE(form->mergeBaffleImage->isHidden());
  form->fileList->setCurrentRow(1);
  EXPECT_TRUE(form->mergeBaffleImage->isHidden());
  EXPECT_FALSE(form->mergeBaffleGroup->isHidden());
}

}  // namespace
}  // namespace trevum::testing
