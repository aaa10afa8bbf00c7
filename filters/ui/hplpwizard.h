#pragma once
// The HP/LP filter wizard: writes a standard alignment (order, stage
// frequencies and Qs, multiplier) into the LP/HP section of the block whose
// window opened it.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;

namespace trevum {

class TEditNum;
class TGsConfig;

class THpLpWizard : public QDialog {
 public:
  THpLpWizard(QWidget* owner, TGsConfig* blockWindow);

  // Refills N with the alignment's orders and selects the first.
  void alignmentChange();
  void applyBtnClick();

  QPointer<TGsConfig> blockWindow;
  double fcValue = 1000;

  QComboBox* alignment = nullptr;
  QComboBox* N = nullptr;
  TEditNum* fc = nullptr;
  QPushButton* applyBtn = nullptr;
};

}  // namespace trevum
