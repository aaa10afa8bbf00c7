#pragma once
// The editor of a loudspeaker unit from Thiele/Small parameters. It edits
// three things in place: the component's own settings (kept with the
// project), the current unit's data (kept in the unit's own file) and the
// component's list of units, with file commands and importers. Each edit
// raises the modified flag of the file that keeps the value, so closing asks
// about unsaved units as well as unsaved projects.
#include <array>
#include <cstdint>
#include <string>

#include "dialogs/boxsidewindow.h"
#include "dialogs/core/tsimport.h"
#include "platform/dialogs.h"

class QAction;
class QButtonGroup;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTabWidget;

namespace trevum {

class TEditNum;
class TICheckBox;
class TTSDriverComponent;
class TTSSpeaker;

class TTSDriverEdit : public TBoxSideWindow {
 public:
  static constexpr int ROWS = 24;
  // The list shows at most this many characters of a unit's file name (its end).
  static constexpr int LISTED_NAME_CHARS = 38;

  TTSDriverEdit(QWidget* owner, int top, int left, TTSDriverComponent* component);

  void onValueChanged(std::uint32_t code) override;
  // Takes the row a popup of the grid names (lParam) before the other codes.
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  // Rebinds and refills every control; with `recomputing` the component is
  // recomputed and the main window asked to solve and redraw.
  void fillControls(bool recomputing);
  void refreshGrid() override;
  void showModified();

  // ---- commands ----
  void driverListChange();
  void fileNewClick();
  void fileDeleteClick();
  void fileOpenClick();
  void fileSaveClick();
  void fileSaveAsClick();
  void importPraxisClick() { importClick(TTSImport::PRAXIS); }
  void importKlippelClick() { importClick(TTSImport::KLIPPEL); }
  void importCLIOClick() { importClick(TTSImport::CLIO); }
  void Trevum525Click() { importClick(TTSImport::LEGACY); }
  void manufacturerChange();
  void modelChange();
  void nUnitsChange();
  void configChange();
  void indSimClick(int index);
  void creepModelChange();
  void hfBrowseClick();
  void computeMissingClick();
  void editBlCmsBtnClick();
  void enableBlCmsNonLinClick();
  void vcHeatEnableClick();

  // The component edited; null once the window let go of it.
  TTSDriverComponent* driver() const;
  // Its current unit, or null.
  TTSSpeaker* unit() const;

  TTSDriverComponent* const ts;

  QMenuBar* menu = nullptr;
  QAction *fileNew = nullptr, *fileDelete = nullptr, *fileOpen = nullptr, *fileSave = nullptr,
          *fileSaveAs = nullptr;
  QAction *importPraxis = nullptr, *importKlippel = nullptr, *importCLIO = nullptr, *Trevum525 = nullptr;
  TICheckBox* showParam = nullptr;
  QTabWidget* outerPages = nullptr;
  QTabWidget* innerPages = nullptr;

  // "Configuration"
  QComboBox* nUnits = nullptr;
  QComboBox* config = nullptr;
  TICheckBox* optM = nullptr;
  QButtonGroup* indSim = nullptr;
  std::array<TICheckBox*, 4> tolEnable{};
  std::array<TEditNum*, 4> tolUp{}, tolDown{};

  // "Parameters"
  QLineEdit* manufacturer = nullptr;
  QLineEdit* model = nullptr;
  QComboBox* driverList = nullptr;
  QComboBox* creepModel = nullptr;
  TICheckBox* dualVc = nullptr;
  TICheckBox* autoCompute = nullptr;
  QPushButton* computeMissing = nullptr;
  std::array<TICheckBox*, ROWS> fixedCb{};
  QLabel* modifiedLabel = nullptr;
  TICheckBox* vcHeatEnable = nullptr;
  TEditNum *vcHeatIncrement = nullptr, *vcHeatCoeff = nullptr, *vcHeatKperW = nullptr;
  TICheckBox* enableBlCmsNonLin = nullptr;
  QPushButton* editBlCmsBtn = nullptr;
  TICheckBox* hfEnable = nullptr;
  TEditNum *hfFreq = nullptr, *hfDelay = nullptr;
  QPushButton* hfBrowse = nullptr;
  QLineEdit* hfFileName = nullptr;
  TEditNum *acDelay = nullptr, *acDelayMm = nullptr;

 protected:
  bool optBoxShown(int row) const override;
  // Notes the row's value, so a popup that changes it marks it typed.
  void beforeGridPopup(int row) override;
  void savePages(const TGenSettings& settings) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildConfigurationPage(QWidget* page);
  void buildParametersPage(QWidget* page);
  void buildInnerPages();
  void buildMenu();
  // The unit's data was edited through this window.
  void markUnit();
  // The heating values shown, "Temp. increment" as "---" while the heat
  // coefficient sets the temperature.
  void applyHeatingRule();
  void showMillimetres();
  void fillUnitList();
  void fillConfigList();
  void importClick(TTSImport::ESource source);
  // The user closes the window, not the program for another window or its end.
  bool closedByUser(const QCloseEvent& e) const;
  // Writes the current unit to `path`; a failure is told and leaves the unit modified.
  void saveUnit(const std::string& path);
  FileDialogCall unitFileCall(FileDialogCall::EKind kind, const std::string& name) const;
  // A popup of the grid wrote the value of `row`: the automatic computation starts there.
  void popupEdited(int row);
  // A value set by hand while Autocompute is off: Compute keeps it and derives from it.
  void noteTyped(int row);

  int popupRow_ = -1;
  double popupValue_ = 0;
};

}  // namespace trevum
