#pragma once
// The port's window: its box, length, radius, area and tuning in the grid,
// the number of ports, the loss and end-correction factors and nonlinear
// modelling. The grid row in use decides what is held: with the tuning row
// current a change re-solves the length, otherwise the tuning follows.
#include <vector>

#include "dialogs/boxsidewindow.h"

class QComboBox;

namespace trevum {

class TEditNum;
class TICheckBox;
class TPortComponent;

class TPortConfig : public TBoxSideWindow {
 public:
  static constexpr int FB_ROW = 3;

  TPortConfig(QWidget* owner, int top, int left, TPortComponent* port);

  void onValueChanged(std::uint32_t code) override;
  void refNumChange();
  void nUnitsChange();
  void enableNonLinClick();

  TPortComponent* const port;
  QComboBox* refNum = nullptr;
  QComboBox* nUnits = nullptr;
  TICheckBox *showRef = nullptr, *opt = nullptr, *showParam = nullptr, *enableNonLin = nullptr;
  TEditNum *loss = nullptr, *ecm = nullptr;
  // The box numbers behind the items of refNum ("N/A" first, -1).
  std::vector<int> numbers;

 protected:
  bool gridStep(int row, int key) override;
  void beforeGridPopup(int row) override;
  bool optBoxShown(int row) const override { return row == 0; }
  void closing() override;

 private:
  // Four rows with the tuning while the port has a box, else three.
  void setRowsByLink();
};

}  // namespace trevum
