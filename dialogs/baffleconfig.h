#pragma once
// The baffle's window: its size, the origin of the units' positions and the
// diffraction switch on one side, the near-boundary model (its switch,
// cutoff, reflection, observation point and the baffle's place) on the
// other. Every change has the whole project recomputed. While open it holds
// the main window's editor slot.
#include "dialogs/boxsidewindow.h"

class QGroupBox;

namespace trevum {

class TBaffleComponent;
class TEditNum;
class TICheckBox;

class TBaffleConfig : public TBoxSideWindow {
 public:
  TBaffleConfig(QWidget* owner, int top, int left, TBaffleComponent* baffle);

  void onValueChanged(std::uint32_t code) override;

  TBaffleComponent* const baffle;
  TICheckBox *enableDiffract = nullptr, *enableNearBoundary = nullptr;
  TEditNum *baffleW = nullptr, *baffleH = nullptr, *baffleD = nullptr, *baffleX = nullptr, *baffleY = nullptr,
           *baffleZ = nullptr;
  TEditNum *nearBoundaryFc = nullptr, *reflCoeff = nullptr, *baffleObsPhiX = nullptr, *baffleObsY = nullptr;
  TEditNum *bafflePosX = nullptr, *bafflePosY = nullptr, *bafflePosZ = nullptr;

 private:
  // The origin's Z: the baffle keeps none and nothing reads one.
  double originZ_ = 0;
};

}  // namespace trevum
