#pragma once
// The box load's window: which Thiele/Small unit of the project it loads,
// and that unit's box-load coefficient, edited in the unit itself.
#include <vector>

#include "dialogs/boxsidewindow.h"

class QComboBox;

namespace trevum {

class TBoxLoadComponent;
class TEditNum;
class TICheckBox;

class TBoxLConfig : public TBoxSideWindow {
 public:
  TBoxLConfig(QWidget* owner, int top, int left, TBoxLoadComponent* load);

  void onValueChanged(std::uint32_t code) override;
  void refNumChange();

  TBoxLoadComponent* const load;
  QComboBox* refNum = nullptr;
  TICheckBox* showRef = nullptr;
  TEditNum* B = nullptr;
  // The unit numbers behind the items of refNum.
  std::vector<int> numbers;

 private:
  // B edits the linked unit's coefficient; nothing while unlinked.
  void bindB();
};

}  // namespace trevum
