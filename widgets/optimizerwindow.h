#pragma once
// The optimizer window as the main window and the schematic drive it.
#include <QWidget>

namespace trevum {

class TOptimizerWindow : public QWidget {
 public:
  using QWidget::QWidget;
  // Shows the current project's targets again; with reloadPresets, its presets too.
  virtual void updateFromProject(bool reloadPresets) = 0;
  int running = 0;  // 1 while the optimizer steps
};

}  // namespace trevum
