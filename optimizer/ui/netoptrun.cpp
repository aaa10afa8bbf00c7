// The optimizer window's side of a run: its button, its timer and the
// messages that run the steps, Undo, closing.
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "optimizer/netoptsettings.h"
#include "optimizer/ui/netopt.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "widgets/shell.h"

namespace trevum {

namespace {

// Restyles the start/stop button: "Stop " in red while a run is going, "Start " in green
// otherwise. startStopClick and stop both call it, so the button always matches `running`.
void showRunText(QPushButton* b, bool running) {
  b->setText(running ? "Stop " : "Start ");
  b->setStyleSheet(running ? "color: rgb(255,0,0); font-weight: bold; font-style: italic"
                           : "color: rgb(0,128,0); font-weight: bold; font-style: italic");
}

}  // namespace

// A click during a run stops it. Otherwise run.start decides from the preset whether a run may
// begin. Refusals return before anything changes, and only the started result goes on to set up
// the window.
void TNetOpt::startStopClick() {
  if (running == 1) {
    stop();
    return;
  }
  switch (run.start(preset())) {
    case TNetOptRun::TStart::refused:
      return;
    case TNetOptRun::TStart::toleranceRunning:
      messageBox("Tolerance analysis must be stopped", "Optimizer start", MB_OK | MB_ICONWARNING);
      return;
    case TNetOptRun::TStart::nothingMarked:
      messageBox("Nothing to optimize: no part of the project is marked for optimization.\n"
                 "Tick \"Optimize\" in a part's window (for a part of a group, in the group's window too), "
                 "or tick a part in the list behind \">>>\".",
                 "Optimizer start", MB_OK | MB_ICONINFORMATION);
      return;
    case TNetOptRun::TStart::started:
      break;
  }
  shell_->updateModified();
  // Undo stays off for the whole run; stop turns it back on from run.undoAvailable.
  undo->setEnabled(false);
  running = 1;
  // step appends only the opt.alarm entries beyond the list's current count, so the list is
  // emptied before the new run's messages arrive.
  alarm->clear();
  showRunText(startStop, true);
  timer.start();
  showDesignError();
  shell_->setVariantButtons(true);
}

void TNetOpt::stop() {
  running = 0;
  showRunText(startStop, false);
  // The timer stops before run.stop, so no further tick posts a step after the run has ended.
  timer.stop();
  run.stop();
  undo->setEnabled(run.undoAvailable());
  shell_->updateGraphs();
  shell_->updateSchematic();
  shell_->setVariantButtons(false);
  refresh();
}

void TNetOpt::timerTimer() {
  if (running != 1) return;
  // Edit mode, or another project made current, ends the run.
  if (run.mustStop()) {
    setPointStep(1);
    stop();
  }
  // The step is posted as a message to this window instead of being run inside the tick, so it
  // goes through the event queue.
  postMessage(this, WM_SELF_NOTIFY, CHANGE_NETOPT_STEP, 0);
}

void TNetOpt::step() {
  if (!shell_ || !preset()) return;
  run.step(preset());
  error->setText(QString::fromStdString(opt.error));
  // Only new alarm entries are added. With 3 items listed and 5 in opt.alarm, entries 3 and 4 are
  // appended.
  for (std::size_t i = std::size_t(alarm->count()); i < opt.alarm.size(); ++i) alarm->addItem(QString::fromStdString(opt.alarm[i]));
}

// Undo is disabled first, so a second click cannot start another restore while this one is
// running.
void TNetOpt::undoClick() {
  undo->setEnabled(false);
  // Hands run.undo the shell's restoreProject, which replaces the project `old` from the saved
  // copy after `prepare` has run.
  auto restore = [this](TGenFilter* old, const std::string& copy, const std::function<void(TGenFilter&)>& prepare) {
    return shell_->restoreProject(old, copy, prepare);
  };
  // The window reloads its fields only when an undo was actually done.
  if (run.undo(restore)) updateFromProject(false);
  undo->setEnabled(run.undoAvailable());
}

// For any event but rebuilt on the shown project, the plot curves, impedance set, phase curve and
// box list are emptied before the run sees the event, because they point into that project's
// parts.
void TNetOpt::projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent e) {
  if (e != TMainFormBase::TProjectEvent::rebuilt && shell_ && p == shell_->currentProject) {
    // The plot and the box list point into the shown project's parts until the next refresh.
    for (int i = TNetOptEngine::FIRST_RADIATOR_SLOT; i < TCurves::MAX_CURVES; ++i)
      levelSet.curves[std::size_t(i)] = nullptr;
    impedanceSet.clear();
    phaseCurve.values = engine().simPhase.data();
    opt.boxes.clear();
  }
  run.projectEvent(p, e);
  if (e == TMainFormBase::TProjectEvent::closing && undo) undo->setEnabled(run.undoAvailable());
}

// Only the window registered in `watching` clears that pointer and the shell's optimizerWatcher.
void TNetOpt::unhook() {
  if (watching != this) return;
  watching = nullptr;
  if (shell_) shell_->optimizerWatcher = nullptr;
}

void TNetOpt::closeEvent(QCloseEvent* e) {
  // Closed mid-run: the device blocks back on their grids and the variant
  // buttons back, as Stop leaves them.
  if (running == 1) stop();
  // Keeps the legend box position, less 0.1 on each axis, in legendOffsetX and legendOffsetY.
  legendOffsetX = plot->legendBox->left - 0.1;
  legendOffsetY = plot->legendBox->top - 0.1;
  timer.stop();
  if (shell_) {
    shell_->toolWindowClosed(this);
    setPointStep(1);
    // The current project is recomputed at point step 1 and redrawn before the window unhooks
    // itself from the shell.
    if (shell_->currentProject) shell_->currentProject->computeAll();
    refresh();
    shell_->updateSchematic();
  }
  hide();
  unhook();
  e->accept();
}

}  // namespace trevum
