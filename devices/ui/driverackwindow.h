#pragma once
// What the DriveRack channel blocks' windows share: the "General" page (model,
// nickname, switches, block gain and delay, optimisation), the "About" page,
// the status bar with the cursor read-out, and two plots of 978 × 466 (the
// block's total and its sections alone). Every bound control works on the
// block itself; a committed value is snapped, the block recomputed, the plots
// redrawn and the main window told.
#include <initializer_list>
#include <memory>

#include "devices/ui/devicewindow.h"
#include "devices/ui/responseplot.h"

class QPlainTextEdit;

namespace trevum {

class TDriveRackBlock;
class TImageWidget;

class TDriveRackWindow : public TDeviceWindow {
 public:
  static constexpr int WORLD_W = TResponsePlot::WORLD_W, WORLD_H = TResponsePlot::WORLD_H;

  void redrawPlots();

  // ---- event handlers ----
  void modelChange();
  // The mouse on a plot image: the plot of the page in view takes it.
  void imageMouseMove(int shift, int x, int y);
  void imageMouseDown(int button, int shift, int x, int y);
  void FormDeactivate() override;

  // Null once the window has let go of it.
  TDriveRackBlock* block;

  // ---- controls ----
  QWidget* generalPage = nullptr;
  QComboBox* model = nullptr;
  TICheckBox *bypass = nullptr, *invert = nullptr, *optGain = nullptr, *optDelay = nullptr, *opt = nullptr;
  TEditNum *gain = nullptr, *delay = nullptr;
  TImageWidget *totImage = nullptr, *partImage = nullptr;
  QLabel* Image1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  // The block's total on the "General" page, its sections alone on the other.
  std::unique_ptr<TResponsePlot> totPlot, partPlot;

 protected:
  // Builds the window's frame and its "General" page, named `generalName`.
  TDriveRackWindow(QWidget* owner, TDriveRackBlock* block, const char* name, const char* caption,
                   const char* generalName);
  // The plot image of the sections' page, named `imageName`, its top edge at `top`.
  TImageWidget* makePartImage(QWidget* page, const char* imageName, int top = 32);
  // Adds the "About" page last (a drawn label of our own, no device artwork)
  // and shows `first`.
  void finishForm(const char* picture, QWidget* first);
  // Binds the "General" page's controls to the block with their codes.
  void bindGeneral();
  // Both plots on the block's total and `part`; then the plots drawn, the
  // response list filled and enabled with optM, the model shown.
  void showGeneral(TDspResponse& part);
  // The sections' fields after a model change.
  virtual void showModel() = 0;
  // After a change the window made: recompute, redraw, tell the main window.
  void changed(unsigned bits);
  // The general codes' own steps (block gain snap, response list, refresh).
  void generalValueChanged(unsigned code);
  // Shows every bound value again (after the optimizer moved them).
  virtual void refreshFields();
  // Runs `f` with the ready flag down: the program's own fill of a box is no
  // choice of the user's.
  template <class F>
  void quietly(F f) {
    const bool was = ready;
    ready = false;
    f();
    ready = was;
  }

  void forgetBlock() override { block = nullptr; }
};

}  // namespace trevum
