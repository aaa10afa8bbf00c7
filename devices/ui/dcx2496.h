#pragma once
// The DCX2496 channel block's window. Opening it changes nothing.
#include "devices/ui/xoeqwindow.h"

namespace trevum {

class TBehringerDCX2496Component;

class TDCX2496 : public TXOEQWindow {
 public:
  TDCX2496(QWidget* owner, int top, int left, TBehringerDCX2496Component* block);
};

}  // namespace trevum
