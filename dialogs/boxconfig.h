#pragma once
// The box's window: its nickname, its four parameters in the grid with their
// optimise boxes, the overall optimise mark and the schematic's parameter
// block. While open it holds the main window's editor slot.
#include "dialogs/boxsidewindow.h"

namespace trevum {

class TBoxComponent;
class TICheckBox;

class TBoxConfig : public TBoxSideWindow {
 public:
  TBoxConfig(QWidget* owner, int top, int left, TBoxComponent* box);

  void onValueChanged(std::uint32_t code) override;

  TBoxComponent* const box;
  TICheckBox* opt = nullptr;
  TICheckBox* showParam = nullptr;
};

}  // namespace trevum
