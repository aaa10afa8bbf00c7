#pragma once
// "Group components": the compact setting picker of a group, a borderless
// drop-down list that only switches the active setting and closes when it
// loses the activation.
#include "dialogs/componentdialog.h"

class QComboBox;

namespace trevum {

class TComponentGroup;

class TGroupEditL : public TComponentDialog {
 public:
  // Centred horizontally on `left`, its top at `top`.
  TGroupEditL(QWidget* owner, int top, int left, TComponentGroup* group);

  void groupListChange(int item);
  void FormDeactivate() override;
  // Messages change nothing the picker shows.
  void onValueChanged(std::uint32_t) override {}

  QComboBox* groupList = nullptr;

 protected:
  // Takes the activation, so that losing it closes the picker.
  void showEvent(QShowEvent* e) override;
};

}  // namespace trevum
