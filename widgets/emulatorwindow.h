#pragma once
// The emulator window (TEmulatorDialog of the audio tools) as the main window
// drives it: the audio tools build on the window layer, and the main window
// knows only this.
#include <QWidget>

namespace trevum {

class TEmulatorWindow : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void redesignFilters() = 0;
  virtual void updateControls() = 0;
  // Shows the window and its graph window in front, refreshed.
  virtual void showEmulator() = 0;
  // Hides both without stopping anything.
  virtual void hideEmulator() = 0;
};

// While clear, the emulator window's refresh leaves its audio-interface part alone.
extern bool emulatorIoRefresh;

}  // namespace trevum
