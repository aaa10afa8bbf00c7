#include "optimizer/netoptrun.h"

#include "acoustics/tsdriver.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/optimizerparts.h"
#include "optimizer/netoptsettings.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

// The Thiele/Small drivers of a project in the order of its driver list.
std::vector<TTSDriverComponent*> tsDrivers(const TGenFilter& p) {
  std::vector<TTSDriverComponent*> out;
  for (TComponentBase* c : p.components->drivers)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c)) out.push_back(d);
  return out;
}

// A part the step would move: of a kind it moves, and marked (with its group).
bool anyPartMarked(const TGenFilter& p) {
  for (TComponentBase* c : p.components->all)
    if (c->isOptimizing() && isOptimizerPart(c)) return true;
  return false;
}

}  // namespace

TNetOptRun::TNetOptRun(TMainFormBase* mainForm) : opt(mainForm), mainForm_(mainForm) {}

TNetOptRun::TStart TNetOptRun::start(TNetOptSettings* preset) {
  TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  if (!p || p->editMode || !preset) return TStart::refused;
  // A run changes the project the analysis is stepping.
  if (p->toleranceRun) return TStart::toleranceRunning;
  if (!anyPartMarked(*p)) return TStart::nothingMarked;
  saveUndoCopy(p);
  p->modified = true;
  undoReady_ = false;
  running_ = true;
  runProject_ = p;
  opt.alarm.clear();
  engine().preset = preset;
  engine().computeTargets();
  setPointStep(preset->fast ? 5 : 1);
  opt.directions.fill(false);
  return TStart::started;
}

bool TNetOptRun::runProjectLost() const {
  return !runProject_ || !mainForm_ || mainForm_->currentProject != runProject_;
}

bool TNetOptRun::mustStop() const {
  const TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  return !p || p->editMode || runProjectLost();
}

void TNetOptRun::step(TNetOptSettings* preset) {
  if (!mainForm_ || !preset) return;
  engine().preset = preset;
  opt.running = running_ && !runProjectLost();
  opt.step();
}

void TNetOptRun::stop() {
  running_ = false;
  // A run stopped by edit mode has no undo; one stopped by another project
  // keeps it for when its project is current again.
  undoReady_ = runProject_ && !runProject_->editMode;
  markMovedUnits();
  // The run's project, current or not, while it is open.
  snapDevices();
  setPointStep(1);
  if (TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr) {
    engine().computeTargets();
    p->computeComponents();
    engine().simulate(0);
  }
  runProject_ = nullptr;
}

void TNetOptRun::markMovedUnits() {
  // A unit the run moved (its dependent values recomputed or not) holds
  // values its file does not: asked about before they could be lost.
  if (!runProject_ || runProject_ != undoProject_) return;
  const std::vector<TTSDriverComponent*> drivers = tsDrivers(*runProject_);
  for (std::size_t k = 0; k < drivers.size() && k < unitCopies_.size(); ++k) {
    std::size_t j = 0;
    for (TTSSpeaker* u = drivers[k]->units; u && j < unitCopies_[k].size(); u = u->next, ++j) {
      auto w = TextFile::memoryWriter();
      u->save(*w);
      if (w->contents() != unitCopies_[k][j].text) u->modified = true;
    }
  }
}

void TNetOptRun::snapDevices() {
  TGenFilter* p = runProject_;
  if (!p || !p->settings) return;
  for (TComponentBase* c : p->components->all)
    if (c->isOptimizing() && c->snapAfterRun()) c->compute(p->settings->jOmega);
}

bool TNetOptRun::undoAvailable() const {
  const TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  return !running_ && undoReady_ && undoProject_ && undoProject_ == p && !p->editMode;
}

void TNetOptRun::saveUndoCopy(TGenFilter* p) {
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

TGenFilter* TNetOptRun::undo(const TRestore& restore) {
  TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  if (!p || !undoAvailable() || !restore) return nullptr;
  undoReady_ = false;
  // The old project is freed by the restore: it is no longer ours to watch.
  undoProject_ = nullptr;
  TGenFilter* restored = restore(p, undoCopy_, [this](TGenFilter& fresh) { restoreUnits(&fresh); });
  if (!restored) {
    undoProject_ = p;
    return nullptr;
  }
  undoCopy_.clear();
  unitCopies_.clear();
  return restored;
}

void TNetOptRun::restoreUnits(TGenFilter* p) {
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

void TNetOptRun::projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent e) {
  if (e != TMainFormBase::TProjectEvent::closing) return;
  if (p == undoProject_) {
    undoProject_ = nullptr;
    undoCopy_.clear();
    unitCopies_.clear();
  }
  if (p == runProject_) runProject_ = nullptr;
}

}  // namespace trevum
