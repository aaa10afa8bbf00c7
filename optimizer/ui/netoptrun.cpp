// The optimizer window's run: Start with its undo copy, the timer and the
// steps, Stop, Undo and closing.
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "acoustics/tsdriver.h"
#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "model/componentarray.h"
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

void showRunText(QPushButton* b, bool running) {
  b->setText(running ? "Stop " : "Start ");
  b->setStyleSheet(running ? "color: rgb(255,0,0); font-weight: bold; font-style: italic"
                           : "color: rgb(0,128,0); font-weight: bold; font-style: italic");
}

// The Thiele/Small drivers of a project in the order of its driver list.
std::vector<TTSDriverComponent*> tsDrivers(const TGenFilter& p) {
  std::vector<TTSDriverComponent*> out;
  for (TComponentBase* c : p.components->drivers)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c)) out.push_back(d);
  return out;
}

}  // namespace

bool TNetOpt::undoAvailable() const {
  const TGenFilter* p = shell_ ? shell_->currentProject : nullptr;
  return running != 1 && undoReady_ && undoProject_ && undoProject_ == p && !p->editMode;
}

bool TNetOpt::runProjectLost() const {
  return !runProject_ || !shell_ || shell_->currentProject != runProject_;
}

void TNetOpt::startStopClick() {
  if (running == 1) {
    stop();
    return;
  }
  TGenFilter* p = shell_ ? shell_->currentProject : nullptr;
  if (!p || p->editMode || !preset()) return;
  // A run changes the project the analysis is stepping.
  if (p->toleranceRun) {
    messageBox("Tolerance analysis must be stopped", "Optimizer start", MB_OK | MB_ICONWARNING);
    return;
  }
  saveUndoCopy(p);
  p->modified = true;
  shell_->updateModified();

  undoReady_ = false;
  undo->setEnabled(false);
  running = 1;
  runProject_ = p;
  alarm->clear();
  opt.alarm.clear();
  showRunText(startStop, true);
  timer.start();
  setPointStep(preset()->fast ? 5 : 1);
  opt.directions.fill(false);
  shell_->setVariantButtons(true);
}

void TNetOpt::saveUndoCopy(TGenFilter* p) {
  // In memory: the project with absolute data paths; its own modified flag
  // is left to Start, which raises it anyway.
  auto out = TextFile::memoryWriter();
  const bool relative = p->relativePaths;
  p->relativePaths = false;
  p->save(*out);
  p->relativePaths = relative;
  undoCopy_ = out->contents();
  // Every unit of every Thiele/Small driver, whole and untouched: its file
  // name and its unsaved-changes flag stay as they are.
  unitCopies_.clear();
  for (const TTSDriverComponent* d : tsDrivers(*p)) {
    std::vector<TUnitCopy>& units = unitCopies_.emplace_back();
    for (const TTSSpeaker* u = d->units; u; u = u->next) {
      auto w = TextFile::memoryWriter();
      u->save(*w);
      units.push_back({w->contents(), u->fileName, u->modified, u->loaded});
    }
  }
  undoProject_ = p;
}

void TNetOpt::stop() {
  TGenFilter* p = shell_->currentProject;
  running = 0;
  showRunText(startStop, false);
  timer.stop();
  // A run stopped by edit mode has no undo; one stopped by another project
  // keeps it for when its project is current again.
  undoReady_ = runProject_ && !runProject_->editMode;
  undo->setEnabled(undoAvailable());
  // The run's project, current or not, while it is open.
  snapDevices();
  setPointStep(1);
  if (p) {
    engine().computeTargets();
    p->computeComponents();
    engine().simulate(0);
  }
  shell_->updateGraphs();
  shell_->updateSchematic();
  shell_->setVariantButtons(false);
  runProject_ = nullptr;
  refresh();
}

void TNetOpt::snapDevices() {
  TGenFilter* p = runProject_;
  if (!p || !p->settings) return;
  // XTA blocks snap only when edited in their own window.
  for (TComponentBase* c : p->components->all) {
    if (!c->isOptimizing()) continue;
    if (auto* dcx = dynamic_cast<TBehringerDCX2496Component*>(c)) {
      dcx->snapToDevice();
    } else if (auto* rack = dynamic_cast<TDriveRackBlock*>(c)) {
      rack->snapToDevice();
    } else {
      continue;
    }
    c->compute(p->settings->jOmega);
  }
}

void TNetOpt::timerTimer() {
  if (running != 1) return;
  TGenFilter* p = shell_->currentProject;
  // Edit mode, or another project made current, ends the run.
  if (!p || p->editMode || runProjectLost()) {
    setPointStep(1);
    stop();
  }
  postMessage(this, WM_SELF_NOTIFY, CHANGE_NETOPT_STEP, 0);
}

void TNetOpt::step() {
  if (!shell_ || !preset()) return;
  engine().preset = preset();
  opt.running = running == 1 && !runProjectLost();
  opt.step();
  error->setText(QString::fromStdString(opt.error));
  for (std::size_t i = std::size_t(alarm->count()); i < opt.alarm.size(); ++i) alarm->addItem(QString::fromStdString(opt.alarm[i]));
}

void TNetOpt::undoClick() {
  TGenFilter* p = shell_->currentProject;
  if (!p || !undoAvailable()) return;
  undoReady_ = false;
  undo->setEnabled(false);
  // The old project is freed by the restore: it is no longer ours to watch.
  undoProject_ = nullptr;
  TGenFilter* restored =
      shell_->restoreProject(p, undoCopy_, [this](TGenFilter& fresh) { restoreUnits(&fresh); });
  if (!restored) {
    undoProject_ = p;
    return;
  }
  undoCopy_.clear();
  unitCopies_.clear();
  updateFromProject(false);
}

void TNetOpt::restoreUnits(TGenFilter* p) {
  const std::vector<TTSDriverComponent*> drivers = tsDrivers(*p);
  for (std::size_t k = 0; k < drivers.size() && k < unitCopies_.size(); ++k) {
    if (unitCopies_[k].empty()) continue;
    TTSDriverComponent* d = drivers[k];
    TTSSpeaker* head = nullptr;
    TTSSpeaker** tail = &head;
    for (const TUnitCopy& c : unitCopies_[k]) {
      auto* u = new TTSSpeaker(d, 0);
      auto in = TextFile::memoryReader(c.text);
      std::string line;
      if (in->readLine(line)) u->load(*in);
      u->fileName = c.fileName;
      u->modified = c.modified;
      u->loaded = c.loaded;
      *tail = u;
      tail = &u->next;
    }
    d->replaceUnits(head);
  }
}

void TNetOpt::projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent e) {
  if (e != TMainFormBase::TProjectEvent::rebuilt && shell_ && p == shell_->currentProject) {
    // The plot and the box list point into the shown project's parts until the next refresh.
    for (int i = TNetOptEngine::FIRST_RADIATOR_SLOT; i < TCurves::MAX_CURVES; ++i)
      levelSet.curves[std::size_t(i)] = nullptr;
    impedanceSet.clear();
    phaseCurve.values = engine().simPhase.data();
    opt.boxes.clear();
  }
  if (e != TMainFormBase::TProjectEvent::closing) return;
  if (p == undoProject_) {
    undoProject_ = nullptr;
    undoCopy_.clear();
    unitCopies_.clear();
    if (undo) undo->setEnabled(false);
  }
  if (p == runProject_) runProject_ = nullptr;
}

void TNetOpt::unhook() {
  if (watching != this) return;
  watching = nullptr;
  if (shell_) shell_->optimizerWatcher = nullptr;
}

void TNetOpt::closeEvent(QCloseEvent* e) {
  // Closed mid-run: the device blocks back on their grids and the variant
  // buttons back, as Stop leaves them.
  if (running == 1) stop();
  legendOffsetX = plot->legendBox->left - 0.1;
  legendOffsetY = plot->legendBox->top - 0.1;
  timer.stop();
  if (shell_) {
    shell_->toolWindowClosed(this);
    setPointStep(1);
    if (shell_->currentProject) shell_->currentProject->computeAll();
    refresh();
    shell_->updateSchematic();
  }
  hide();
  unhook();
  e->accept();
}

}  // namespace trevum
