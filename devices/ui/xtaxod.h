#pragma once
// The XTA channel block's window: the one place that puts XTA values on the
// device's grids. Opening it snaps both section frequencies, band 1 and the
// block gain and marks the project modified; its frequency fields show Hz or
// kHz by the size of the value.
#include "devices/ui/xoeqwindow.h"

namespace trevum {

class TXTAXOComponent;

class TXTAXOD : public TXOEQWindow {
 public:
  TXTAXOD(QWidget* owner, int top, int left, TXTAXOComponent* block);
};

}  // namespace trevum
