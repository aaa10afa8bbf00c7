#pragma once
// The delay block's window: number, sample rate and delay (each follows the
// other), the global-rate switch, the schematic text switch, the optimize
// mark and the responses it is judged by.
#include "dialogs/componentdialog.h"

namespace trevum {

class TDelayComponent;

class TDelayConfig : public TComponentDialog {
 public:
  TDelayConfig(QWidget* owner, int top, int left, TDelayComponent* delay);

  void onValueChanged(std::uint32_t code) override;

  TEditNum *num = nullptr, *fs = nullptr, *delay = nullptr;
  TICheckBox *useGlobalFs = nullptr, *showDelay = nullptr, *opt = nullptr;
  int numCopy = 0;

 private:
  TDelayComponent* block() const;
  void computeResponse();
};

}  // namespace trevum
