// The main window's Settings, Tools, About and window menus, and the question
// before the program ends.
#include <QApplication>
#include <QCloseEvent>
#include <vector>

#include "acoustics/unsavedunits.h"
#include "app/graphs/graph.h"
#include "app/settings/about.h"
#include "app/settings/gensettingsdialog.h"
#include "app/shell/mainform.h"
#include "app/snapshots/snapshots.h"
#include "audio/emulator.h"
#include "model/genfilter.h"
#include "platform/dialogs_ui.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "widgets/toolwindows.h"

namespace trevum {

namespace {

enum ETool { OPTIMIZER, EMULATOR, TOLERANCE };

void toFront(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void TTrevumMainForm::bindGenSettingsControls() {
  if (genSettingsDialog) genSettingsDialog->bindControls();
}

void TTrevumMainForm::enableGenSettings(bool enabled) {
  if (genSettingsDialog) genSettingsDialog->setEnabled(enabled);
}

void TTrevumMainForm::showToolWindow(QWidget*& field, const char* name) {
  if (!field) field = makeToolWindow(name, *this);
  if (field) toFront(field);
}

void TTrevumMainForm::settingsMenuClick() {
  if (genSettingsDialog) {
    toFront(genSettingsDialog);
    return;
  }
  // The window stores itself in genSettingsDialog; a tolerance analysis of
  // the project keeps it disabled.
  (new TGenSettingsDialog(this, this))->show();
  enableGenSettings(!(currentProject && currentProject->toleranceRun));
}

bool TTrevumMainForm::othersStopped(int tool, const char* caption) {
  // Every check first: a refused start changes nothing.
  const bool emulator = tool != EMULATOR && emulatorDialog;
  const bool optimizer = tool != OPTIMIZER && netOpt;
  const bool tolerance = tool != TOLERANCE && tolAnalysisD;
  const char* refusal = nullptr;
  auto check = [&](bool exists, bool running, const char* text) {
    if (!refusal && exists && running) refusal = text;
  };
  const bool emulatorRuns = emulatorEngine && emulatorEngine->io->isRunning();
  const bool optimizerRuns = netOpt && netOpt->running == 1;
  const bool toleranceRuns = currentProject && currentProject->toleranceRun;
  check(emulator, emulatorRuns, "Crossover emulator must be stopped");
  check(optimizer, optimizerRuns, "Optimizer must be stopped");
  check(tolerance, toleranceRuns, "Tolerance analysis must be stopped");
  if (refusal) {
    messageBox(refusal, caption, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (emulator) emulatorDialog->hideEmulator();
  if (optimizer) netOpt->hide();
  if (tolerance) tolAnalysisD->hide();
  return true;
}

void TTrevumMainForm::optimizeMenuClick() {
  if (!othersStopped(OPTIMIZER, "Optimizer start")) return;
  if (netOpt) {
    toFront(netOpt);
    return;
  }
  QWidget* w = makeToolWindow("TNetOpt", *this);
  netOpt = dynamic_cast<TOptimizerWindow*>(w);
  if (!netOpt) {
    delete w;
    return;
  }
  netOpt->show();
  updateSchematic();
}

void TTrevumMainForm::emulatorMenuClick() {
  if (!othersStopped(EMULATOR, "Emulator start")) return;
  if (emulatorEngine) emulatorEngine->collectDrivers();
  if (emulatorDialog) {
    emulatorDialog->showEmulator();
    return;
  }
  QWidget* w = makeToolWindow("TEmulatorDialog", *this);
  emulatorDialog = dynamic_cast<TEmulatorWindow*>(w);
  if (!emulatorDialog) {
    delete w;
    return;
  }
  emulatorDialog->show();
}

void TTrevumMainForm::Toleranceanalysis1Click() {
  if (!othersStopped(TOLERANCE, "Tolerance analysis start")) return;
  if (!tolAnalysisD) {
    QWidget* w = makeToolWindow("TTolAnalysisD", *this);
    tolAnalysisD = dynamic_cast<TToleranceWindow*>(w);
    if (!tolAnalysisD) {
      delete w;
      return;
    }
  }
  toFront(tolAnalysisD);
}

void TTrevumMainForm::Snapshot1Click() {
  if (!snapshots) snapshots = new TSnapshots(this);
  toFront(snapshots);
}

void TTrevumMainForm::seqProbe1Click() { showToolWindow(seqProbe, "TseqProbe"); }

void TTrevumMainForm::QOVtool1Click() { showToolWindow(qovForm, "TQovForm"); }

void TTrevumMainForm::About1Click() {
  // Called from an always-on-top window (Settings), it must open over that one.
  TAbout about(dialogParent(this));
  about.run();
}

void TTrevumMainForm::Schema1Click() { toFront(schematic); }

void TTrevumMainForm::Graph1Click() { toFront(graph); }

bool TTrevumMainForm::FormCloseQuery() {
  // What is being typed counts; the open component window itself stays
  // until the end is decided, so going back finds it as it was.
  closePopup();
  if (QWidget* typing = QApplication::focusWidget()) typing->clearFocus();
  // The units first: one saved under a new name changes the project that
  // names it, which is then asked about with the others.
  if (!unsavedUnitsAnswered()) return false;
  int modifiedCount = 0;
  // The user projects: the fourth of the list and every later one.
  for (TGenFilter* p = projectAt(3); p; p = p->next)
    if (p->modified) ++modifiedCount;
  if (modifiedCount > 0 &&
      messageBox(cformat("%d project(s) modified, close Trevum without saving?", modifiedCount), "Closing...",
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  closeComponentDialog();
  return true;
}

bool TTrevumMainForm::unsavedUnitsAnswered() {
  // Every project's units, the fixed ones' too: their files are not among
  // the files written at exit.
  std::vector<TUnsavedUnit> units;
  for (TGenFilter* p = projects; p; p = p->next) collectUnsavedUnits(*p, units);
  return askToSaveUnits(units, EUnitsClosing::program);
}

void TTrevumMainForm::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  e->accept();
  // The toolkit's own quit asks every window again, and tool windows that
  // only hide (the emulator's graph, the tolerance analysis) would refuse
  // it, leaving the program running without its main window.
  if (endsProgram) QCoreApplication::exit(0);
}

}  // namespace trevum
