#pragma once
// The model's view of the main window: the members and operations of the main
// window that the model reads, writes or calls. Operations do nothing by
// default, so a plain instance serves tests until the real window exists.
#include <string>
#include <vector>

class QObject;

namespace trevum {

class TGenFilter;

class TMainFormBase {
 public:
  virtual ~TMainFormBase() = default;

  // The project the schematic and graph windows show.
  TGenFilter* currentProject = nullptr;

  // Data files that could not be found while a project file was read.
  std::vector<std::string> missingFiles;
  bool collectMissing = false;
  // Adds a name once, when collecting and the name holds no '*'.
  void addMissingFile(const std::string& name);

  // Target of WM_VALUE_CHANGED and owner of the model's message boxes.
  virtual QObject* handle() { return nullptr; }

  // The optimizer window exists and is visible.
  virtual bool optimizerVisible() const { return false; }
  // The current optimizer preset's phase-target switch (" phase.enable_").
  virtual bool phaseTargetEnabled() const { return false; }
};

}  // namespace trevum
