#pragma once
// The op-amp's window: its nickname only.
#include "dialogs/componentdialog.h"

namespace trevum {

class TOPComponent;

class TOPConfig : public TComponentDialog {
 public:
  TOPConfig(QWidget* owner, int top, int left, TOPComponent* opAmp);

  // No bound controls: nothing to follow up, not even the optimizer's refresh.
  void onValueChanged(std::uint32_t) override {}
};

}  // namespace trevum
