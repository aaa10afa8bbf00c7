#pragma once
// The radiation component's window: its source, where each of the source's
// identical units sits (and, for a loudspeaker unit, how it is turned), how
// the baffle's diffraction enters, and an extra transfer function read from
// a response file. Its edits recompute no component: the radiated pressure
// is formed with the project's totals.
#include <vector>

#include "dialogs/boxsidewindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace trevum {

class TEditNum;
class TICheckBox;
class TRadiationComponent;

class TRadConfig : public TBoxSideWindow {
 public:
  TRadConfig(QWidget* owner, int top, int left, TRadiationComponent* radiation);

  void onValueChanged(std::uint32_t code) override;
  void refNumChange();
  void unitNumChange();
  void baffleListAddChange();
  void baffleChange();
  void tFuncBrowseClick();

  TRadiationComponent* const radiation;
  QComboBox *refNum = nullptr, *unitNum = nullptr, *baffleListAdd = nullptr, *baffle = nullptr;
  TICheckBox *showRef = nullptr, *invert = nullptr, *diffractOnly = nullptr, *tFuncEnable = nullptr;
  QGroupBox *locationBox = nullptr, *orientationBox = nullptr, *diffractionBox = nullptr, *GroupBox1 = nullptr;
  TEditNum *dX = nullptr, *dY = nullptr, *dZ = nullptr, *phiX = nullptr, *phiY = nullptr, *tFuncOffset = nullptr;
  QLabel* tFuncFilename = nullptr;
  QPushButton* tFuncBrowse = nullptr;
  // The numbers behind the items of refNum and of baffle.
  std::vector<int> numbers, baffleNumbers;

 private:
  // The unit list and the orientation group for the chosen source.
  void showUnits();
  // The position and orientation fields edit unit `u` (0 to 3).
  void bindUnit(int u);
};

}  // namespace trevum
