#pragma once
// The gain block's window: number, the real part of the gain with the
// optimizer's bounds, the optimize mark and the responses it is judged by.
// The gain enters the network's solution directly: nothing is recomputed.
#include "dialogs/componentdialog.h"

namespace trevum {

class TGainComponent;

class TGainConfig : public TComponentDialog {
 public:
  TGainConfig(QWidget* owner, int top, int left, TGainComponent* gain);

  void onValueChanged(std::uint32_t code) override;
  void FormDeactivate() override;

  // "%1.5f" from 0.01 up to 100 in magnitude, else "%1.4e".
  static const char* formatFor(double value);

  TEditNum *num = nullptr, *valr = nullptr, *minValr = nullptr, *maxValr = nullptr;
  TICheckBox* opt = nullptr;
  int numCopy = 0;

 protected:
  // "Transfer func." and the radiators: the gain has no impedance target.
  void fillOptList() override;
  void readOptList(int item) override;

 private:
  TGainComponent* gain() const;
  // Format by magnitude, the real part's hard limits, steps of the shown value.
  void showGainField(TEditNum* field, double value);
};

}  // namespace trevum
