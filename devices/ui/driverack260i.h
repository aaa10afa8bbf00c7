#pragma once
// The DriveRack equaliser block's window: the general values, the parametric
// bands of the block's model and mode, and two plots (the block's total and
// its equaliser).
#include "devices/ui/driverackwindow.h"

class QGroupBox;

namespace trevum {

class TDriveRackEQComponent;
class TDriveRackEQ;

class TDriveRack260i : public TDriveRackWindow {
 public:
  // The arrow ratio of the Q field by grid family: after the snap each press
  // lands on another table entry and never sticks.
  static constexpr double Q_STEP_A = 1.25;
  static constexpr double Q_STEP_B = 1.2;

  TDriveRack260i(QWidget* owner, int top, int left, TDriveRackEQComponent* block);

  void valueChanged(unsigned code) override;
  void fillEqPage();
  void bindBand();

  // ---- event handlers ----
  void eqModeChange(QComboBox* box);
  void eqSlopeChange();
  void eqNChange();

  // ---- controls ----
  QWidget *TabSheet2 = nullptr, *TabSheet3 = nullptr;
  QComboBox *eqType = nullptr, *eqPrePost = nullptr;
  TImageWidget* eqImage = nullptr;
  QWidget *PanelPEQ = nullptr, *PanelGEQ = nullptr;
  QComboBox *eqN = nullptr, *eqMode480 = nullptr, *eqMode260 = nullptr, *eqMode240Lo = nullptr, *eqMode240Hi = nullptr;
  QGroupBox* eqGroup = nullptr;
  QComboBox* eqSlope = nullptr;
  TEditNum *eqGain = nullptr, *eqFreq = nullptr, *eqQ = nullptr;
  TICheckBox *eqGainOpt = nullptr, *eqFreqOpt = nullptr, *eqQOpt = nullptr;
  QLabel* eqQpre = nullptr;

 protected:
  void showModel() override { fillEqPage(); }
  void refreshFields() override;

 private:
  void buildEqPage();
  TDriveRackEQComponent* eqBlock() const;
  // The band eqN selects (band 1 when none is).
  TDriveRackEQ& selectedBand();
  // eqFreq's format, limits and ratio from a band.
  void setFreqField(const TDriveRackEQ& band);
};

}  // namespace trevum
