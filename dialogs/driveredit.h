#pragma once
// The window of a loudspeaker described by measured data: its setups (made,
// cloned, deleted, switched like presets), the units of the current setup
// with their data files, position, scaling, delay, smoothing and off-axis
// model, the diffraction choice and voice-coil heating. Unit 2 may take its
// sound pressure and its impedance from unit 1; the sound-pressure controls
// then show unit 1's values, disabled. While open it holds the main
// window's editor slot, and its page choice outlives it in a page file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/componentdialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace trevum {

class TDriver;
class TDriverComponent;
class TEditNum;
class TICheckBox;
class TSpeaker;

class TDriverEdit : public TComponentDialog {
 public:
  // Parts of fillControls.
  static constexpr unsigned FILL_UNITS = 1;
  static constexpr unsigned FILL_UNIT = 2;
  static constexpr unsigned FILL_SETUPS = 4;
  static constexpr unsigned FILL_ALL = 255;

  TDriverEdit(QWidget* owner, int top, int left, TDriverComponent* driver);

  void onValueChanged(std::uint32_t code) override;
  void fillControls(unsigned parts);
  void FormDeactivate() override;

  // ---- setups ----
  void driverListChange();
  void driverListDropDown();
  void driverListExit();
  // The setup list's text was typed.
  void driverListEdited();
  void newPresetClick();
  void clonePresetClick();
  void deletePresetClick();
  // ---- units and data ----
  void nDriverUnitsChange();
  void nDriverNumChange();
  void ecSeriesClick();
  void ecParallelClick();
  void splSmoothChange();
  void dShapeChange();
  void offAxisModelChange();
  void splBrowseClick();
  void impBrowseClick();
  void tFuncBrowseClick();
  void offAxisBrowseClick();
  void baffleListAddChange();
  void baffleChange();
  void dTextChange();
  void vcHeatEnableClick();

  // The component edited; null once the window has let go of it.
  TDriverComponent* driver() const;
  // The unit whose controls are shown (0 or 1).
  int selectedUnit() const { return selectedUnit_; }

  // Names that are no model field end in their control's kind.
  QComboBox* driverList = nullptr;
  QPushButton *newPreset = nullptr, *clonePreset = nullptr, *deletePreset = nullptr;
  QTabWidget *pages = nullptr, *dataPages = nullptr;
  // "General"
  QPlainTextEdit* dText = nullptr;
  QComboBox *baffleListAdd = nullptr, *baffle = nullptr, *nDriverUnits = nullptr;
  QRadioButton *ecSeries = nullptr, *ecParallel = nullptr;
  TICheckBox *invert = nullptr, *vcHeatEnable = nullptr;
  TEditNum *vcHeatIncrement = nullptr, *vcHeatCoeff = nullptr, *vcHeatKperW = nullptr;
  // "Driver parameters"
  QComboBox* nDriverNum = nullptr;
  TEditNum *dX = nullptr, *dY = nullptr, *dZ = nullptr, *phiX = nullptr, *phiY = nullptr;
  QGroupBox *splGroup = nullptr, *offAxisGroup = nullptr, *impGroup = nullptr;
  TICheckBox *splAs1 = nullptr, *impAs1 = nullptr, *enPhaseLag = nullptr, *tFuncEnable = nullptr;
  QLineEdit *splFileName = nullptr, *impFileName = nullptr, *offAxisFileName = nullptr, *tFuncFileName = nullptr;
  QPushButton *splBrowse = nullptr, *impBrowse = nullptr, *offAxisBrowse = nullptr, *tFuncBrowse = nullptr;
  TEditNum *scSPL = nullptr, *delay = nullptr, *radius = nullptr, *height = nullptr, *tFuncOffset = nullptr,
           *scImp = nullptr;
  QComboBox *splSmooth = nullptr, *offAxisModel = nullptr, *dShape = nullptr;
  QLabel *extOffAxis = nullptr, *smoothLabel = nullptr, *radiusLabel = nullptr, *heightLabel = nullptr,
         *heightUnit = nullptr;
  QWidget* tFuncPanel = nullptr;
  // The numbers behind the items of `baffle`.
  std::vector<int> baffleNumbers;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void savePages(const TGenSettings& settings) override;

 private:
  // The builders, in the order of the tab chain.
  void buildSetupBar();
  void buildGeneralPage(QWidget* page);
  // The unit's location and orientation, then its SPL and impedance data.
  void buildParametersPage(QWidget* page);
  void buildSplGroup(QWidget* page);
  void buildImportedPage(QWidget* page);
  void buildTransferPage(QWidget* page);
  void buildImpedanceGroup(QWidget* page);
  void connectControls();

  TDriver* setup() const;
  TSpeaker* unit() const;
  // The current setup's place in the list; the list itself made current,
  // the driver sets told, the units relinked and the curves named.
  void makeCurrent(int index);
  // The units in series (0) or in parallel (1).
  void setConnection(std::uint8_t elConn);
  // "---" in a disabled increment while the heating follows the power.
  void showHeatingRule();
  // The name of a chosen data file, or none when the dialog was cancelled.
  std::optional<std::string> browse(const char* filter, const std::string& start, const char* ext = "txt");
  void fillDataNames(const TSpeaker& u);

  int selectedUnit_ = 0;
};

}  // namespace trevum
