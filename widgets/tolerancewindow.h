#pragma once
// The tolerance analysis window as the main window's change loop drives it.
#include <QWidget>

namespace trevum {

class TToleranceWindow : public QWidget {
 public:
  using QWidget::QWidget;
  // Draws the envelopes again after the project changed.
  virtual void redraw() = 0;
};

}  // namespace trevum
