#pragma once
// The group wizard window "Wizard": the group's wizard type, the design
// parameters of an electrical type in a grid or the alignment lists of a
// box system, and Apply, which designs the group's parts and has the project
// solved and redrawn. Opened modally by name ("TQelWizard") from a group
// window: the request's component is the group, its owner the window that
// owns the wizard, `at` its top-left corner, and `notify` the window that
// shows the group's values; after every Apply that window is sent
// WM_VALUE_CHANGED with CHANGE_REFRESH and shows them again.
#include <QDialog>
#include <cstdint>
#include <memory>

#include "dialogs/core/groupwizard.h"
#include "platform/messages.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace trevum {

class TComp;
class TComponentGroup;
class TICheckBox;
class TParamGrid;

class TQelWizard : public QDialog, public MessageReceiver {
 public:
  // The grid's parameter rows below its title row.
  static constexpr int PARAM_ROWS = 5;

  TQelWizard(QWidget* owner, int top, int left, TComponentGroup* group);
  ~TQelWizard() override;

  // The grid or the alignment lists of the group's wizard type.
  void fillList();
  // A value popup committed a value (bit 2).
  void onValueChanged(std::uint32_t code);

  void applyBtnClick();
  void componentListClick();
  void componentListDblClick(int row, int col);
  // True when the key stepped a parameter (and is consumed).
  bool componentListKeyDown(int key);
  void wizardTypeChange(int item);
  void enWizardTypeCClick();

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  // The parameter of a grid row (from 1), null outside the rows shown.
  TComp* rowParameter(int row) const;

  TComponentGroup* group;
  TGroupWizard engine;
  bool enWizardType = false;
  // Shown the group's values again after every Apply; none when null.
  HWND refreshWindow;

  QComboBox* wizardType = nullptr;
  TICheckBox* enWizardTypeC = nullptr;
  TParamGrid* grid = nullptr;
  QLabel* aListLabel = nullptr;
  QComboBox* aList = nullptr;
  QLabel* bListLabel = nullptr;
  QComboBox* bList = nullptr;
  QPushButton* applyBtn = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

// Registers the wizard under "TQelWizard" (modal; the request's component is the group).
void registerGroupWizardWindow();

}  // namespace trevum
