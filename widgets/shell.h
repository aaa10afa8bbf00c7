#pragma once
// What a tool window sees of the main window: the model's view of it
// (TMainFormBase: the current project and its settings, the project lock, the
// refreshes and the windows it keeps), the window itself as the tools' owner,
// and the live emulator's engine. The main window implements it; no window
// below the shell knows the main window's class.
#include <functional>
#include <string>

#include "model/mainformbase.h"

class QWidget;

namespace trevum {

class TEmulator;
class TGenFilter;
class TNetOptSettings;
class TTolAnalysis;

class TShell : public TMainFormBase {
 public:
  // The main window: owner of the tool windows, which open beside it.
  virtual QWidget* mainWindow() = 0;

  // The live emulator (the audio tools' engine; also TMainFormBase::emulator),
  // made and freed by the main window.
  TEmulator* emulatorEngine = nullptr;

  // The optimizer presets: a list linked through their `next`, never empty,
  // one of them current. The main window reads them at start and writes them at exit.
  TNetOptSettings* netOptSettings = nullptr;  // the current preset
  TNetOptSettings* netOptSettingsFirst = nullptr;
  int netOptSettingsCount = 0;

  // The schematic's store/recall buttons while the optimizer runs (every one
  // off) and after (store on, recall on for the areas that hold a copy).
  virtual void setVariantButtons(bool optimizerRunning) {}
  // The optimizer's undo: a project read from `copy` (a project block) takes
  // the current project `old`'s place in the list, its file name, folder and
  // filter sets, and becomes current, marked modified; `prepare` runs on it
  // before it is computed and shown; `old` is freed. Null, after a warning,
  // when the copy does not read back (nothing changed then).
  virtual TGenFilter* restoreProject(TGenFilter* old, const std::string& copy,
                                     const std::function<void(TGenFilter&)>& prepare) {
    return nullptr;
  }
  // The one tolerance engine, made and freed by the main window.
  TTolAnalysis* tolAnalysis = nullptr;
  // Enables or disables the general-settings window when it is open.
  virtual void enableGenSettings(bool enabled) {}
};

}  // namespace trevum
