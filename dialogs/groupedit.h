#pragma once
// "Group properties": the settings of a component group (switch, rename,
// describe, clone, delete), the values of the active setting's resistors,
// inductors, capacitors, boxes, ports and passive radiators for quick
// editing, the derived figures of a wizard-built circuit, and the group
// wizard. Members of a group nested in the active setting are listed at its
// place.
#include <QPointer>
#include <cstdint>
#include <vector>

#include "dialogs/componentdialog.h"
#include "dialogs/groupsettings.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace trevum {

class TComponentGroup;
class TParamGrid;

class TGroupEdit : public TComponentDialog {
 public:
  // The flag of fillSettings that refills the combo and the description.
  static constexpr unsigned SETTINGS = 4;
  // The most members the grid lists.
  static constexpr int MAX_MEMBERS = 1000;

  TGroupEdit(QWidget* owner, int top, int left, TComponentGroup* group);

  void fillSettings(unsigned flags);
  // The members of the active setting the grid lists, nested groups' at their place.
  void collectMembers();
  // The grid and the info lines; `warn` lets the finders report a missing part.
  void fillComponents(bool warn = true);
  void onValueChanged(std::uint32_t code) override;

  void groupListChange(int item);
  void groupListDropDown();
  void groupListEnter();
  void groupListExit();
  void groupListKeyUp(int key);
  void dTextChange();
  void cloneGroupClick();
  void deleteGroupClick();
  void wizardBtnClick();
  void componentListClick();
  void componentListDblClick(int row, int col);
  bool componentListKeyDown(int key);
  void useAdvWizardClick();
  void FormActivate();

  TComponentGroup* group() const;

  QComboBox* groupList = nullptr;
  QPlainTextEdit* dText = nullptr;
  QPushButton* cloneGroup = nullptr;
  QPushButton* deleteGroup = nullptr;
  QGroupBox* showBox = nullptr;
  TICheckBox* showNickName = nullptr;
  TICheckBox* showdList = nullptr;
  QPushButton* wizardBtn = nullptr;
  QPlainTextEdit* info = nullptr;
  TICheckBox* optM = nullptr;
  TICheckBox* useAdvWizard = nullptr;
  // A box system's picture, as its compact icon shows it; null for other groups.
  QLabel* boxPicture = nullptr;
  TParamGrid* grid = nullptr;

  std::vector<TComponentBase*> members;
  // The member whose value popup the grid opened last, and its row.
  TComponentBase* popupMember = nullptr;
  int popupRow = -1;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Steps, dependent values and the recompute of a member after an edit of its row.
  void bringUpToDate(TComponentBase* member, int row);
  void infoLines(bool warn);
  // After Clone or Delete: the lists shown again, marked, posted.
  void settingsEdited(std::uint32_t bits);
  // Closes the value popups the grid opened, each committing first.
  void closePopups();

  // A resistor's, inductor's or capacitor's popup comes from the main window.
  QPointer<QWidget> valuePopup_;
};

}  // namespace trevum
