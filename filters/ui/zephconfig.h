#pragma once
// The digital biquad block's window: nickname, bypass and optimise switches,
// the parameter grid with its optimise boxes, the sample rate with the
// global-rate switch, sub-type and order, and the designed coefficients with
// the picture of the first- or second-order structure.
#include <cstdint>

#include "filters/ui/blockwindow.h"

class QComboBox;
class QGroupBox;
class QLabel;

namespace trevum {

class TZephDSPBiQuadComponent;

class TZephDSPBiQuadConfig : public TBlockWindow {
 public:
  TZephDSPBiQuadConfig(QWidget* owner, int top, int left, TZephDSPBiQuadComponent* block);

  void fillGrid() override;
  void showControls(bool recompute);
  void valueChanged(std::uint32_t code) override;

  void biQuadTypeChange();
  void biQuadNChange();

  TZephDSPBiQuadComponent* block;

 protected:
  bool boundsPopup(int row, TParamPopup& r) override;

 private:
  // Recompute, refill and tell the main window after a sub-type or order change.
  void designChanged();
};

}  // namespace trevum
