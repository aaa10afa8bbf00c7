#pragma once
// A run of the optimizer on the current project, with or without its window:
// Start keeps an undo copy of the project and of every unit of its
// Thiele/Small drivers, each step runs one iteration while the run's project
// stays current, Stop puts the optimised device blocks back onto their grids
// and computes the project again, Undo reads the copy back. The window drives
// it from its button and timer; a test drives it directly.
#include <functional>
#include <string>
#include <vector>

#include "model/mainformbase.h"
#include "optimizer/netoptstep.h"

namespace trevum {

class TGenFilter;
class TNetOptSettings;

class TNetOptRun {
 public:
  explicit TNetOptRun(TMainFormBase* mainForm);

  enum class TStart { started, refused, toleranceRunning, nothingMarked };
  // Start on the current project with `preset` (its targets computed):
  // refused without a project or in edit mode, while the project's
  // tolerance analysis runs, and when no part of it is marked for optimization.
  TStart start(TNetOptSettings* preset);
  // One step with `preset` (only the simulation when no run is on or its
  // project is no longer current).
  void step(TNetOptSettings* preset);
  // The run must end: its project is gone, not current, or in edit mode.
  bool mustStop() const;
  // Ends the run: an undo is kept unless the run's project is in edit mode;
  // the optimised device blocks snap to their grids; the current project is
  // computed again at every point against the targets.
  void stop();
  // Idle, after a Stop outside edit mode, on the project the copy came from.
  bool undoAvailable() const;

  // Puts the copy in place of the current project: `restore` reads it into a
  // new project that takes the old one's place and runs `prepare` on it (the
  // units go back there) before computing it. Null when it did not read back;
  // either way the undo is used up. The main window's restoreProject is such a function.
  using TRestore = std::function<TGenFilter*(TGenFilter* old, const std::string& copy,
                                             const std::function<void(TGenFilter&)>& prepare)>;
  TGenFilter* undo(const TRestore& restore);

  // A project event: the copy or the run of a closing project is forgotten.
  void projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent e);

  bool running() const { return running_; }
  // The project the undo copy was taken from, while it is open; null otherwise.
  TGenFilter* undoProject() const { return undoProject_; }

  TNetOptStep opt;
  TNetOptEngine& engine() { return opt.engine; }

 private:
  struct TUnitCopy {
    std::string text;
    std::string fileName;
    bool modified = false;
    bool loaded = false;
  };
  bool runProjectLost() const;
  void saveUndoCopy(TGenFilter* p);
  void restoreUnits(TGenFilter* p);
  // Marks the units of the run's project whose values differ from the undo copy's.
  void markMovedUnits();
  void snapDevices();

  TMainFormBase* mainForm_;
  bool running_ = false;
  // The undo copy: the project's block, and per Thiele/Small driver (in list
  // order) every unit's text, file name and flags.
  std::string undoCopy_;
  std::vector<std::vector<TUnitCopy>> unitCopies_;
  TGenFilter* undoProject_ = nullptr;
  // The last Stop left an undo (it was not made in edit mode).
  bool undoReady_ = false;
  TGenFilter* runProject_ = nullptr;
};

}  // namespace trevum
