#pragma once
// The advanced box editor: a box-system group drawn as its compact icon,
// edited as one object. The group's settings as in the group windows; the
// box or boxes, the port or ports or the passive radiator in grids of their
// parameters with optimise boxes; the ports' and the radiator's extra
// settings; the radiation members through their own window; and the group
// wizard for the alignments. The members are looked up by their role names
// at every event, so the window always works on the active setting and
// never keeps a member that a deleted setting took with it.
#include <QPoint>
#include <cstdint>
#include <initializer_list>

#include "dialogs/componentdialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace trevum {

class TABRComponent;
class TBoxComponent;
class TBoxComponentBase;
class TComponentGroup;
class TEditNum;
class TICheckBox;
class TParamGrid;
class TPortComponent;
class TRadiationComponent;

class TAdvBox : public TComponentDialog {
 public:
  static constexpr int FB_ROW = 3;

  // Which grid opened the last value popup.
  enum PopupSource : int { FROM_BOX = 0, FROM_PORT = 1, FROM_ABR = 2, FROM_REAR_PORT = 3 };

  // The members of the active setting by role; null where it has none.
  struct Members {
    TComponentBase* unit = nullptr;
    TBoxComponent* box = nullptr;
    TBoxComponent* rearBox = nullptr;
    TPortComponent* port = nullptr;
    TPortComponent* rearPort = nullptr;
    TABRComponent* abr = nullptr;
  };

  TAdvBox(QWidget* owner, int top, int left, TComponentGroup* group);
  ~TAdvBox() override;

  // Finds the members again (the finders warn about a missing one).
  void findMembers();
  // The description and the settings list with the active one selected.
  void fillSettings();
  // Every grid and extra control from the members, bound to them.
  void fillGrids();
  void onValueChanged(std::uint32_t code) override;

  // ---- handlers ----
  void groupListChange(int item);
  void groupListEnter();
  void groupListExit();
  void groupListEdited();
  void dTextChange();
  void cloneGroupClick();
  void deleteGroupClick();
  void wizardBtnClick();
  void useAdvWizardClick();
  void port1_nUnitsChange();
  void port2_nUnitsChange();
  void abr1_nUnitsChange();
  void port1_enableNonLinClick();
  void abr1_enableNonLinClick();
  void driverRadBtnClick();
  void portRadBtnClick();
  void abrRadBtnClick();
  void port2RadBtnClick();

  TComponentGroup* group() const;
  const Members& members() const { return m_; }

  int advBoxPopupSource = FROM_BOX;

  QComboBox* groupList = nullptr;
  QPlainTextEdit* dText = nullptr;
  QPushButton *cloneGroup = nullptr, *deleteGroup = nullptr, *wizardBtn = nullptr;
  TICheckBox *useAdvWizard = nullptr, *opt = nullptr;
  QLabel* boxPicture = nullptr;
  QTabWidget* pages = nullptr;
  QWidget *boxPage = nullptr, *radiationPage = nullptr;
  QGroupBox *box1 = nullptr, *box2 = nullptr, *port1 = nullptr, *port2 = nullptr, *abr1 = nullptr;
  TParamGrid *box1_list = nullptr, *box2_list = nullptr, *port1_list = nullptr, *port2_list = nullptr,
             *abr1_list = nullptr;
  QComboBox *port1_nUnits = nullptr, *port2_nUnits = nullptr, *abr1_nUnits = nullptr;
  TEditNum *port1_loss = nullptr, *port1_ecm = nullptr, *port2_loss = nullptr, *port2_ecm = nullptr,
           *abr1_xmax = nullptr;
  TICheckBox *port1_enableNonLin = nullptr, *port2_enableNonLin = nullptr, *abr1_enableNonLin = nullptr;
  QPushButton *driverRadBtn = nullptr, *portRadBtn = nullptr, *abrRadBtn = nullptr, *port2RadBtn = nullptr;

 protected:
  void fillOptList() override;
  void readOptList(int item) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The controls of a port's group, made by makePortGroup.
  struct PortControls {
    QGroupBox*& box;
    TParamGrid*& grid;
    QComboBox*& nUnits;
    TEditNum *&loss, *&ecm;
    TICheckBox*& enableNonLin;
  };
  QGroupBox* makeBoxGroup(const char* name, const char* caption, TParamGrid*& grid, PopupSource source,
                          TBoxComponent* Members::*member);
  void makePortGroup(const char* prefix, const char* caption, PopupSource source, TPortComponent* Members::*member,
                     const PortControls& out);
  QGroupBox* makeAbrGroup();
  // Wires a grid to the member it lists; popups record the source first.
  void wireGrid(TParamGrid* grid, PopupSource source, TBoxComponentBase* (*member)(const Members&));
  void layoutByType();
  void fillPort(TPortComponent* p, TParamGrid* grid, QComboBox* nUnits, TEditNum* loss, TEditNum* ecm,
                TICheckBox* nonLin);
  void portUnitsChange(TPortComponent* p, QComboBox* nUnits);
  // Lets go of every member field the controls are bound to.
  void unbindMembers();
  // The radiation member whose role name holds one of the texts.
  TRadiationComponent* findRadiation(std::initializer_list<const char*> names) const;
  void openRadiation(QPushButton* button, std::initializer_list<const char*> names);

  Members m_;
  // The row of the radiator that its last popup or step edits.
  int abrEditRow_ = -1;
};

}  // namespace trevum
