#pragma once
// The optimizer window: the current preset's settings in bound controls, the
// plot of target and simulation, the passive parts' optimise marks, and the
// run: Start keeps an undo copy of the project and its Thiele/Small units,
// a 50 ms timer posts WM_SELF_NOTIFY and each message runs one step, Stop
// brings the device blocks back onto their grids, Undo puts the copy back.
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/curve.h"
#include "model/mainformbase.h"
#include "optimizer/netoptrun.h"
#include "optimizer/ui/plotxyopt.h"
#include "platform/messages.h"
#include "widgets/optimizerwindow.h"

class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QVBoxLayout;

namespace trevum {

class TEditNum;
class TICheckBox;
class TImageWidget;
class TShell;
class TNetOptSettings;
class TGenFilter;
class TData;

class TNetOpt : public TOptimizerWindow, public MessageReceiver {
 public:
  // Client size and the step timer's interval (ms).
  static constexpr int CLIENT_WIDTH = 629;
  static constexpr int CLIENT_HEIGHT = 542;
  static constexpr int TIMER_MS = 50;
  // Where the legend box of the next window goes: the last closed window's
  // legend corner minus 0.1 (fractions of the plot).
  static double legendOffsetX;
  static double legendOffsetY;

  TNetOpt(QWidget* owner, TShell* shell);
  ~TNetOpt() override;

  // The main window's current preset (the window keeps no copy of its own).
  TNetOptSettings* preset() const;

  // ---- filling (what the main window and the schematic call) ----
  void updateFromProject(bool reloadPresets) override;
  // bit 1: the mode page; bit 2: the bindings and lists.
  void fillControls(int flags);
  void fillEqControls();
  void fillBoxList();
  // A bound control's CHANGE_NETOPT_* code; then the targets shown.
  void valueChanged(unsigned code);
  // The steps, the precedence slider and the targets computed and drawn again.
  void showTargets();
  void refresh();

  // ---- the run ----
  void startStopClick();
  void timerTimer();
  void undoClick();
  void step();
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  // The project the undo copy was taken from, while it is open; null otherwise.
  TGenFilter* undoProject() const { return run.undoProject(); }

  // ---- handlers ----
  void presetListChange(int index);
  void presetListDropDown();
  void presetListKeyUp(int key);
  void newPresetClick();
  void deletePresetClick();
  void clonePresetClick();
  void modeClick(int mode);
  void driverListClick(int row);
  void alignChange(bool lowPass, int item);
  void levelLockClick();
  void pnNChange();
  void pnTypeChange(int item);
  void xoPointListClick(int row);
  void boxTotalVolumeListClick(int row);
  void targetBrowseClick();
  void phTargetBrowseClick();
  void targetEnableClick();
  void stepSizeChange(int position);
  void stepSizeAutoClick();
  void phPrecedenceChange(int position);
  void targetZOptPhasePrecedenceChange(int position);
  void fastIterationClick();
  void optListClick(int row);
  void expBtnClick();
  void ImageMouseDown(int button, int shift, int x, int y);
  void ImageMouseMove(int shift, int x, int y);

  // The run, and its step: the passes, the project's simulation and the target arrays.
  TNetOptRun run;
  TNetOptStep& opt = run.opt;
  TNetOptEngine& engine() { return opt.engine; }
  std::array<double, MAX_POINTS> minZLine{};
  int selectedXoPoint = 0;

  std::unique_ptr<TPlotXYOpt> plot;
  TCurves levelSet, impedanceSet, phaseSet;
  TCurve targetCurve, excludeCurve, summedCurve, impedanceTargetCurve, phaseTargetCurve, phaseCurve;

  // ---- controls (named as the form's) ----
  QComboBox* presetList = nullptr;
  QPushButton *newPreset = nullptr, *clonePreset = nullptr, *deletePreset = nullptr;
  QTabWidget* settings = nullptr;
  QRadioButton *optDriverOutput = nullptr, *optTransferFunction = nullptr, *optImpedance = nullptr;
  QListWidget* driverList = nullptr;
  TEditNum *fLowerInclude = nullptr, *fUpperInclude = nullptr, *fLowerExclude = nullptr, *fUpperExclude = nullptr;
  QGroupBox* targetZPage = nullptr;
  QLineEdit* targetZFileName = nullptr;
  QPushButton* targetZBrowse = nullptr;
  TICheckBox *targetZEnable = nullptr, *targetZOptPhase = nullptr;
  TEditNum* targetZOffset = nullptr;
  QSlider* targetZOptPhasePrecedence = nullptr;
  QLabel* targetZOptPhasePrecedenceLabel = nullptr;
  QTabWidget* targetSPLPage = nullptr;
  TEditNum *hpFc = nullptr, *hpQN = nullptr, *lpFc = nullptr, *lpQN = nullptr;
  QComboBox *hpAlign = nullptr, *lpAlign = nullptr;
  TICheckBox *hpEnable = nullptr, *lpEnable = nullptr;
  QLabel *hpQNPre = nullptr, *hpQNPost = nullptr, *lpQNPre = nullptr, *lpQNPost = nullptr;
  QComboBox *pnN = nullptr, *pnType = nullptr;
  TICheckBox* pnOn = nullptr;
  QWidget* pnPanel = nullptr;
  TEditNum *pnF = nullptr, *pndB = nullptr, *pnQ = nullptr;
  QLabel *pnQpre = nullptr, *pnQpost = nullptr;
  QLineEdit* targetFileName = nullptr;
  QPushButton* targetBrowse = nullptr;
  TICheckBox* targetEnable = nullptr;
  TEditNum* slope = nullptr;
  TEditNum *zMin = nullptr, *zMinFLower = nullptr, *zMinFUpper = nullptr;
  QListWidget* xoPointList = nullptr;
  TEditNum *xoFreq = nullptr, *xoFreqTol = nullptr, *xoGap = nullptr, *xoGapTol = nullptr;
  TICheckBox* xoGapUse = nullptr;
  TEditNum* level = nullptr;
  TICheckBox *levelLock = nullptr, *negInterference = nullptr;
  QListWidget* boxTotalVolumeList = nullptr;
  TEditNum* boxTotalVolume = nullptr;
  TICheckBox* boxLockTotalVolume = nullptr;
  TICheckBox *phEnable = nullptr, *phEnableImported = nullptr;
  QPushButton* phTargetBrowse = nullptr;
  TEditNum *phFLower = nullptr, *phFUpper = nullptr, *phDelay = nullptr;
  QSlider* phPrecedence = nullptr;
  QLineEdit* phTargetFileName = nullptr;
  TICheckBox *liveUpdate = nullptr, *fastIteration = nullptr;
  QGroupBox* stepGroup = nullptr;
  QSlider* stepSize = nullptr;
  TICheckBox* stepSizeAuto = nullptr;
  QListWidget* alarm = nullptr;
  QLineEdit* error = nullptr;
  QPushButton *startStop = nullptr, *undo = nullptr, *expBtn = nullptr;
  QListWidget* optList = nullptr;
  TImageWidget* Image = nullptr;
  QLabel* statusPanels[2] = {};
  QTimer timer;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The window the project watcher reports to (one optimizer window at a time).
  static TNetOpt* watching;
  void unhook();
  // The window's controls, one builder per page or group, in tab order.
  void buildForm();
  void buildPresetBar(QVBoxLayout* left);
  void buildOptimizePage();
  void buildRangePage();
  void buildTargetPage();
  void buildImpedanceTarget(QWidget* target);
  // The high- or low-pass target's page; its controls named after `prefix`.
  QWidget* alignmentPage(const char* prefix, TEditNum*& fc, TEditNum*& qn, QComboBox*& align, TICheckBox*& enable,
                         QLabel*& pre, QLabel*& post);
  void buildEqTarget();
  void buildImportedTarget();
  void buildSlopeAndZMinTargets();
  void buildXoTarget();
  void buildLevelAndBoxTargets();
  void buildPhaseTarget();
  void buildOtherPage();
  void buildRunControls(QVBoxLayout* left, QHBoxLayout* middle);
  void connectHandlers();
  void bindControls();
  void showStartStop();
  void stop();
  void projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent e);
  void fillXoPointList();
  void fillPresetList();
  void setPreset(TNetOptSettings* s);
  bool loadTarget(TData& data, const std::string& name);
  // The open dialog for a target file: its name, its data loaded, its switch set when it loaded; false when cancelled.
  bool browse(std::string& name, TData& data, bool& enable);
  void showFileNames();
  void setSteps();
  void rangeBounds(unsigned code);
  void setPointStepForRun();
  // Simulates the current design and shows its error.
  void showDesignError();

  TShell* shell_;
  bool filling_ = false;
};

}  // namespace trevum
