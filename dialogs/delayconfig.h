#pragma once
// The delay block's window: number, sample rate and delay (each follows the
// other), the global-rate switch, the schematic text switch, the optimize
// mark and the responses it is judged by.
#include "dialogs/componentdialog.h"

namespace trevum {

class TDelayComponent;

class TDelayConfig : public TComponentDialog {
 public:
  enum : std::uint32_t { CODE_FS = 1, CODE_DELAY = 2, CODE_GLOBAL = 4, CODE_SHOW = 6, CODE_NUM = 8, CODE_OPT = 16 };
  static const TFieldRow NUM_FIELD, FS_FIELD, DELAY_FIELD;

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
