#pragma once
// The DriveRack crossover block's window: the general values, the high-pass
// and low-pass sections' types and frequencies on the model's grid, and two
// plots (the block's total and its two sections).
#include "devices/ui/driverackwindow.h"

class QGroupBox;

namespace trevum {

class TDriveRackXOComponent;
class TDriveRackXO;

class TDriveRack260o : public TDriveRackWindow {
 public:
  TDriveRack260o(QWidget* owner, int top, int left, TDriveRackXOComponent* block);

  void valueChanged(unsigned code) override;
  // Both frequency fields' formats, limits and steps from their sections.
  void initFreqFields();

  // ---- event handlers ----
  void typeChange(QComboBox* box);

  // ---- controls ----
  QWidget *settingsOpt = nullptr, *settingsRange = nullptr;
  QGroupBox *hpGroup = nullptr, *lpGroup = nullptr;
  QComboBox *hpType = nullptr, *lpType = nullptr;
  TEditNum *hpFreq = nullptr, *lpFreq = nullptr;
  TICheckBox *hpOpt = nullptr, *lpOpt = nullptr;
  TImageWidget* xoImage = nullptr;

 protected:
  void showModel() override { initFreqFields(); }
  void refreshFields() override;

 private:
  // A section's group: type list, frequency field and its opt box.
  QGroupBox* sectionGroup(QWidget* page, const char* title, const char* prefix, int x, QComboBox*& type,
                          TEditNum*& freq, TICheckBox*& opt);
  TDriveRackXOComponent* xoBlock() const;
};

}  // namespace trevum
