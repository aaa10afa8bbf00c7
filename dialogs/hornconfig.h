#pragma once
// The horn's window: its seven parameters in the grid (flare rate and shape
// only for the exponential profile), the conical switch, and the profile
// drawn to scale beside the grid, redrawn after every change.
#include "dialogs/boxsidewindow.h"

namespace trevum {

class TCanvas;
class THornComponent;
class TICheckBox;
class TImageWidget;

// The profile in a W by H picture: the throat at the left, the length across
// W / 1.1 pixels, the radius at the same scale unless that would not fit.
void drawHornProfile(TCanvas& canvas, int W, int H, const THornComponent& horn);

class THornConfig : public TBoxSideWindow {
 public:
  static constexpr int IMAGE_WIDTH = 209;
  static constexpr int IMAGE_HEIGHT = 177;

  THornConfig(QWidget* owner, int top, int left, THornComponent* horn);

  void onValueChanged(std::uint32_t code) override;
  void drawProfile();

  THornComponent* const horn;
  TICheckBox *isConical = nullptr, *showParam = nullptr;
  TImageWidget* Image = nullptr;

 protected:
  void gridStepped(int row) override;
  bool optBoxShown(int) const override { return false; }

 private:
  // Five rows for a conical horn, else seven.
  void setRowsByShape();
};

}  // namespace trevum
