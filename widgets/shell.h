#pragma once
// What a tool window sees of the main window: the model's view of it
// (TMainFormBase: the current project and its settings, the project lock, the
// refreshes and the windows it keeps), the window itself as the tools' owner,
// and the live emulator's engine. The main window implements it; no window
// below the shell knows the main window's class.
#include "model/mainformbase.h"

class QWidget;

namespace trevum {

class TEmulator;
class TTolAnalysis;

class TShell : public TMainFormBase {
 public:
  // The main window: owner of the tool windows, which open beside it.
  virtual QWidget* mainWindow() = 0;

  // The live emulator (the audio tools' engine; also TMainFormBase::emulator),
  // made and freed by the main window.
  TEmulator* emulatorEngine = nullptr;

  // The one tolerance engine, made and freed by the main window.
  TTolAnalysis* tolAnalysis = nullptr;
  // Enables or disables the general-settings window when it is open.
  virtual void enableGenSettings(bool enabled) {}
};

}  // namespace trevum
