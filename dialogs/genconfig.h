#pragma once
// The signal generator's window: its nickname and its voltage gain.
#include "dialogs/componentdialog.h"

namespace trevum {

class TGeneratorComponent;

class TGenConfig : public TComponentDialog {
 public:
  TGenConfig(QWidget* owner, int top, int left, TGeneratorComponent* generator);

  void onValueChanged(std::uint32_t code) override;
  // The generator's curves carry the nickname.
  void nickNameChange() override;

  TEditNum* val = nullptr;
};

}  // namespace trevum
