#pragma once
// The passive radiator's window: its box, its eight parameters in the grid
// (each edit brings the dependent ones up to date), the number of radiators,
// the maximum excursion and nonlinear modelling. While open it holds the
// main window's editor slot.
#include <vector>

#include "dialogs/boxsidewindow.h"

class QComboBox;

namespace trevum {

class TABRComponent;
class TEditNum;
class TICheckBox;

class TAbrConfig : public TBoxSideWindow {
 public:
  TAbrConfig(QWidget* owner, int top, int left, TABRComponent* radiator);

  void onValueChanged(std::uint32_t code) override;
  void refNumChange();
  void nUnitsChange();
  void enableNonLinClick();

  TABRComponent* const radiator;
  QComboBox* refNum = nullptr;
  QComboBox* nUnits = nullptr;
  TICheckBox *showRef = nullptr, *opt = nullptr, *showParam = nullptr, *enableNonLin = nullptr;
  TEditNum* xmax = nullptr;
  std::vector<int> numbers;

 protected:
  void gridStepped(int row) override;
  bool optBoxShown(int row) const override { return row < 3; }

 private:
  // Eight rows with the box tuning while the radiator has a box, else seven.
  void setRowsByLink();
};

}  // namespace trevum
