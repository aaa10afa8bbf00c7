#pragma once
// The passive filter wizard: the orders and cut-offs of a Butterworth ladder
// high-pass and low-pass and their load; "Create" draws the ladder into the
// schematic at its insert cell, selected, and closes. A design the project
// has no room for keeps the wizard open (the factory's box has said why).
#include <QDialog>

#include "dialogs/core/passiveladder.h"
#include "widgets/wizardsite.h"

class QComboBox;
class QPushButton;

namespace trevum {

class TEditNum;
class TICheckBox;

class TPassiveHPLPWizard : public QDialog {
 public:
  // Placed with its top-left corner at the mouse cursor, kept on the screen.
  TPassiveHPLPWizard(QWidget* owner, TWizardSite site);

  void CreateBtnClick();

  // The window's values: cut-offs, load and the group flag (the orders are
  // the lists' positions).
  TPassiveLadder design;
  TWizardSite site;

  QComboBox* nHP = nullptr;
  QComboBox* nLP = nullptr;
  TEditNum* fcHP = nullptr;
  TEditNum* fcLP = nullptr;
  TEditNum* Z = nullptr;
  TICheckBox* groupBox = nullptr;
  QPushButton* CreateBtn = nullptr;
};

}  // namespace trevum
