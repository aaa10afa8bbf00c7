#pragma once
// The DriveRack equaliser block's window: general values, the parametric
// bands of the block's model and two plots (the block's total and its
// equaliser). Every bound control works on the block itself; each committed
// value is put on the device's grid at once, the block recomputed and the
// main window told.
#include <QWidget>
#include <memory>

#include "model/curve.h"
#include "platform/messages.h"
#include "plot/plotxy.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;

namespace trevum {

class TDriveRackEQComponent;
class TDriveRackEQ;
class TEditNum;
class TICheckBox;
class TImageWidget;
class TMainFormBase;

class TDriveRack260i : public QWidget, public MessageReceiver {
 public:
  static constexpr int WORLD_W = 978, WORLD_H = 466;
  // The arrow ratio of the Q field by grid family: after the snap each press
  // lands on another table entry and never sticks.
  static constexpr double Q_STEP_A = 1.25;
  static constexpr double Q_STEP_B = 1.2;

  TDriveRack260i(QWidget* owner, int top, int left, TDriveRackEQComponent* block);
  ~TDriveRack260i() override;

  void valueChanged(unsigned code);
  void fillEqPage();
  void bindBand();
  void redrawPlots();

  // ---- event handlers ----
  void modelChange();
  void eqModeChange(QComboBox* box);
  void eqSlopeChange();
  void eqNChange();
  void nickNameChange();
  void optListClick(int item);
  void imageMouseMove(int shift, int x, int y);
  void imageMouseDown(int button, int shift, int x, int y);
  void FormDeactivate();
  void FormClose();

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  TDriveRackEQComponent* block;
  TMainFormBase* mainForm;
  bool ready = false;

  // ---- controls ----
  QTabWidget* settings = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel *statusPanel0 = nullptr, *statusPanel1 = nullptr;
  QComboBox* model = nullptr;
  QLineEdit* nickName = nullptr;
  TICheckBox *bypass = nullptr, *invert = nullptr, *optGain = nullptr, *optDelay = nullptr, *opt = nullptr;
  TEditNum *gain = nullptr, *delay = nullptr;
  QListWidget* optList = nullptr;
  QComboBox *eqType = nullptr, *eqPrePost = nullptr;
  TImageWidget *totImage = nullptr, *eqImage = nullptr;
  QWidget *PanelPEQ = nullptr, *PanelGEQ = nullptr;
  QComboBox *eqN = nullptr, *eqMode480 = nullptr, *eqMode260 = nullptr, *eqMode240Lo = nullptr, *eqMode240Hi = nullptr;
  QGroupBox* eqGroup = nullptr;
  QComboBox* eqSlope = nullptr;
  TEditNum *eqGain = nullptr, *eqFreq = nullptr, *eqQ = nullptr;
  TICheckBox *eqGainOpt = nullptr, *eqFreqOpt = nullptr, *eqQOpt = nullptr;
  QLabel* eqQpre = nullptr;
  QLabel* Image1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  // The two plots: the block's total, its equaliser.
  std::unique_ptr<TPlotXY> totPlot, eqPlot;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  struct PlotCurves {
    TCurve mag, phase;
    TCurves magSet, phaseSet;
  };
  void buildForm();
  void makePlot(std::unique_ptr<TPlotXY>& plot, PlotCurves& c, double* mag, double* phase);
  void drawPlot(TPlotXY& plot, TImageWidget& image);
  // The band eqN selects (band 1 when none is).
  TDriveRackEQ& selectedBand();
  // eqFreq's format, limits and ratio from a band.
  void setFreqField(const TDriveRackEQ& band);
  // After a change the window made: recompute, redraw, tell the main window.
  void changed(unsigned bits);
  void post(unsigned bits);

  PlotCurves totCurves_, eqCurves_;
  bool closed_ = false;
};

}  // namespace trevum
