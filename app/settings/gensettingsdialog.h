#pragma once
// The general-settings window: one modeless window for the whole program that
// edits the current project's general settings and six values the project
// keeps itself (transfer-function nodes, their show flag, delay
// compensation). Every bound control writes straight into the model and
// reports to this window, which posts the main window the update bits the
// change needs. The main window rebinds it whenever the current project
// changes or its network is rebuilt.
#include <QWidget>
#include <functional>
#include <vector>

#include "app/shell/programfiles.h"
#include "platform/messages.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace trevum {

class TComponentBase;
class TEditNum;
class TGenFilter;
class TGenSettings;
class TICheckBox;
class TTrevumMainForm;

class TGenSettingsDialog : public QWidget, public MessageReceiver {
 public:
  TGenSettingsDialog(QWidget* owner, TTrevumMainForm* mainForm);
  ~TGenSettingsDialog() override;

  static constexpr const char* DEFAULT_FILE = TProgramFiles::DEFAULT_SETTINGS;

  TTrevumMainForm* mainForm;

  // Points every bound control at the current project's fields and refills
  // the lists; posts nothing and leaves the modified flag alone.
  void bindControls();
  void bindTimedomain();
  void bindPolar();
  void fillRangeSets();
  // A bound control's report: its CHANGE_SETTINGS_* bits.
  void valueChanged(std::uint32_t code);
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  // ---- check lists: the row whose check mark the user changed ----
  void impedanceShowListClick(int row);
  void impedanceCombineListClick(int row);
  void splShowListClick(int row);
  void splCombineListClick(int row);
  void phaseShowListClick(int row);
  void gDelayShowListClick(int row);
  void xferShowListClick(int row);
  void coneExShowListClick(int row);
  void currentShowListClick(int row);
  void overlayShowListClick(int row);
  void voltageShowListClick(int row);
  void polarShowListClick(int row);
  // ---- combo boxes: the item chosen ----
  void rangeSetChange(int index);
  void fStepChange(int index);
  void snapTypeChange(int index);
  void polarDirChange(int index);
  void timedomainNChange(int index);
  void timedomainFsChange(int index);
  void timedomainTypeChange(int index);
  void splShowIndividualChange(int index);
  void nonLinModChange(int index);
  void schemaPrecisionChange(int index);
  void schemaPrintScaleChange(int index);
  void polarMapNormalizeChange(int index);
  void polarMapColorChange(int index);
  // ---- buttons and menu ----
  void refBrowseClick();
  void powerBrowseClick();
  void ImportClick();
  void SaveasdefaultClick();

  // ---- controls (named as the form's) ----
  QTabWidget* pages = nullptr;
  QAction* Import = nullptr;
  QAction* Saveasdefault = nullptr;
  // General
  QComboBox* rangeSet = nullptr;
  TEditNum *fLow = nullptr, *fHigh = nullptr, *fLowW = nullptr, *fHighW = nullptr, *nPoints = nullptr;
  QComboBox* fStep = nullptr;
  TEditNum* vIn = nullptr;
  QComboBox* snapType = nullptr;
  TICheckBox *showGroupBorders = nullptr, *showNodeNum = nullptr;
  QComboBox *schemaPrecision = nullptr, *schemaPrintScale = nullptr;
  TEditNum* fs = nullptr;
  TICheckBox *showLegends = nullptr, *showCallouts = nullptr;
  TEditNum* tAmbient = nullptr;
  // SPL/Xfer
  QListWidget *splShowList = nullptr, *splCombineList = nullptr;
  QComboBox* splShowIndividual = nullptr;
  TICheckBox* splShowPhase = nullptr;
  TEditNum *phiX = nullptr, *phiY = nullptr;
  TICheckBox* splLock = nullptr;
  TEditNum* splLockValue = nullptr;
  QListWidget* xferShowList = nullptr;
  TEditNum *tfNum1 = nullptr, *tfNum0 = nullptr, *tfDen1 = nullptr, *tfDen0 = nullptr;
  QLabel* tfErr = nullptr;
  TICheckBox* xferShowPhase = nullptr;
  TEditNum *splRange = nullptr, *splHeadRoom = nullptr, *delComp = nullptr;
  TEditNum* refOffset = nullptr;
  QPushButton* refBrowse = nullptr;
  QLabel* refFileName = nullptr;
  TEditNum* mDist = nullptr;
  TICheckBox *infDist = nullptr, *excessPhase = nullptr;
  // Impedance
  QListWidget *impedanceShowList = nullptr, *impedanceCombineList = nullptr;
  TEditNum *minZ = nullptr, *maxZ = nullptr;
  TICheckBox *impLogScale = nullptr, *impShowPhase = nullptr;
  // Phase/group delay
  QListWidget *phaseShowList = nullptr, *gDelayShowList = nullptr;
  TEditNum *minGd = nullptr, *maxGd = nullptr, *exDelCompGD = nullptr;
  // Time domain
  QComboBox *timedomainN = nullptr, *timedomainFs = nullptr, *timedomainType = nullptr;
  TEditNum *timedomainND = nullptr, *timedomainF = nullptr, *exDelCompTD = nullptr;
  QLabel *timedomainFPre = nullptr, *timedomainFPost = nullptr;
  TICheckBox* timedomainEnable = nullptr;
  // Off axis
  QListWidget* overlayShowList = nullptr;
  TEditNum *ovPhiX = nullptr, *ovPhiY = nullptr, *powerResponseWeight = nullptr, *powerResponseOffset = nullptr;
  TICheckBox *enableOffAxisDiffract = nullptr, *powerRespRMS = nullptr, *showOffAxisOverlay = nullptr,
             *showPowerResponse = nullptr;
  // Polar
  QListWidget* polarShowList = nullptr;
  TEditNum* polarFreq = nullptr;
  QComboBox* polarDir = nullptr;
  TICheckBox *polarNormalize = nullptr, *polarEnable = nullptr, *polar180 = nullptr, *enablePolarDiffract = nullptr;
  QComboBox *polarMapNormalize = nullptr, *polarMapColor = nullptr;
  TEditNum* polarMapMargin = nullptr;
  QLabel *polarMapMarginPre = nullptr, *polarMapMarginPost = nullptr;
  // Cone excursion
  QListWidget* coneExShowList = nullptr;
  // Nonlinear/thermal modeling
  QPushButton* powerBrowse = nullptr;
  QLabel* powerFileName = nullptr;
  TICheckBox* enableTermal = nullptr;
  QComboBox* nonLinMod = nullptr;
  // Voltage/Current
  QListWidget* voltageShowList = nullptr;
  TEditNum *voltageNode1 = nullptr, *voltageNode2 = nullptr;
  QListWidget* currentShowList = nullptr;

  // The component behind each row of the lists, as the last fill made them:
  // clicks act on the row's own component, so a radiation component
  // without a source (no row) cannot put rows and flags out of step.
  std::vector<TComponentBase*> splRows;  // SPL (from row 2), combine, phase and group-delay rows
  std::vector<TComponentBase*> impedanceRows;  // from row 1
  std::vector<TComponentBase*> impedanceCombineRows;
  std::vector<TComponentBase*> xferRows;  // from row 2
  std::vector<TComponentBase*> coneExRows;
  std::vector<bool*> coneExFlags;
  std::vector<TComponentBase*> currentRows;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The menu and the pages, one builder each, in tab order.
  void buildForm();
  void buildGeneralPage();
  void buildSplPage();
  void buildImpedancePage();
  void buildPhasePage();
  void buildTimeDomainPage();
  void buildOffAxisPage();
  void buildPolarPage();
  void buildConePage();
  void buildNonlinearPage();
  void buildVoltagePage();
  void connectHandlers();
  void initControls();
  TGenFilter* project() const;
  TGenSettings* settings() const;
  // Raises the current project's modified flag and shows it.
  void markModified();
  void post(unsigned bits);
  void bindOverlay(int row);
  void bindProbe(int row);
  void updateTfErr();
  void showMDist();
  bool checked(QListWidget* list, int row) const;
  // A check mark the user changed in row `row` of a list of `rows` rows:
  // `set` writes it into the model, the project is marked modified and
  // `bits` posted. Rows outside the list do nothing. With a table (the
  // components of the rows from `first` on), a row whose component has left
  // the circuit refills the lists instead.
  void tickRow(QListWidget* list, int row, int rows, const std::function<void(bool)>& set, unsigned bits,
               const std::vector<TComponentBase*>* table = nullptr, int first = 0);
  // An item chosen in a combo box: `set` writes it, the project is marked
  // modified and `bits` posted (none when 0). No item chosen does nothing.
  void choose(int index, const std::function<void(TGenSettings&)>& set, unsigned bits);
  void browseData(bool reference);
  // A new project rate: the open component window shows it, and a lowered
  // one brings the FIR blocks' corners on it within half of it, saying so.
  void rateChanged();
  // The project's rate as the field last showed it.
  double rateShown_ = 0;
};

}  // namespace trevum
