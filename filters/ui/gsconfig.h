#pragma once
// The transfer-function block's window: nickname, section type, bypass and
// optimise switches, the active section's parameter grid with its optimise
// boxes, and the LP/HP order and frequency multiplier and the sample rate of
// the digital kinds. Every change goes straight into the block; the window
// recomputes it and tells the main window.
#include <QWidget>
#include <array>
#include <cstdint>

#include "model/stringgrid.h"
#include "platform/messages.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace trevum {

class TEditNum;
class TGsComponent;
class TICheckBox;
class TMainFormBase;
struct TResponseFileData;

class TGsConfig : public QWidget, public MessageReceiver {
 public:
  static constexpr int GRID_ROWS = 17;
  // Codes of a dialog's own handler call and of the optimizer's refresh.
  static constexpr std::uint32_t CHANGE_ALL = 0xffff;
  static constexpr std::uint32_t CHANGE_REFRESH = 0x200;

  TGsConfig(QWidget* owner, int top, int left, TGsComponent* block);
  ~TGsConfig() override;

  void fillGrid();
  void showSection(bool recompute);
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  void valueChanged(std::uint32_t code);

  // ---- event handlers ----
  void nickNameChange();
  void gsTypeChange();
  void nLpHpChange();
  void biQuadTypeChange();
  void biQuadNChange();
  void biQuadNbitsChange();
  void biQuadQvalChange();
  // Writes the FIR's taps: 32-bit floats to a ".bin" name, else one "%1.5e" line each.
  void firExportBtnClick();
  void targetBrowseClick();
  void firWinChange();
  // The memos' focus loss: the text into the polynomial section.
  void bCoeffsExit();
  void aCoeffsExit();
  void tFuncAddSubChange();
  void tFuncMagPhaseChange();
  void componentListDblClick(int row, int col);
  // True when the key was handled (and consumed).
  bool componentListKeyDown(int key);
  void FormActivate();
  void FormDeactivate();

  TGsComponent* block;
  double fcMultCopy = 1000;
  std::array<TGridBox, GRID_BOXES> gridBoxes{};
  std::array<TICheckBox*, GRID_BOXES> boxes{};
  bool keepNotify = false;
  bool ready = false;

  // ---- controls ----
  QLineEdit* nickName = nullptr;
  QComboBox* gsType = nullptr;
  TICheckBox* bypass = nullptr;
  QPushButton* wizardBtn = nullptr;
  QGroupBox *groupA = nullptr, *groupB = nullptr, *groupC = nullptr;
  QTableWidget* componentList = nullptr;
  TICheckBox* opt = nullptr;
  QComboBox* nLpHp = nullptr;
  QLabel *nLpHpLabel = nullptr, *fcMultUnit = nullptr;
  TICheckBox *useFcMult = nullptr, *optFcMult = nullptr;
  TEditNum* fcMult = nullptr;
  QLabel *foPre = nullptr, *foUnit = nullptr;
  TEditNum* fo = nullptr;
  TICheckBox* useGlobalFs = nullptr;
  QGroupBox* groupF = nullptr;
  QComboBox *biQuadType = nullptr, *biQuadN = nullptr, *biQuadNbits = nullptr, *biQuadQval = nullptr;
  QLabel *biQuadNLabel = nullptr, *biQuadNbitsLabel = nullptr, *biQuadQvalLabel = nullptr;
  QLabel *biQuadImage1 = nullptr, *biQuadImage2 = nullptr;
  QPlainTextEdit* biQuadCoeff = nullptr;
  QGroupBox* groupE = nullptr;
  QLineEdit* targetFileName = nullptr;
  QPushButton* targetBrowse = nullptr;
  TEditNum *tFuncOffset = nullptr, *tFuncMinLevel = nullptr, *tFuncDelay = nullptr;
  QComboBox *tFuncAddSub = nullptr, *tFuncMagPhase = nullptr;
  TICheckBox* tfNormalize = nullptr;
  QGroupBox* groupD = nullptr;
  QPlainTextEdit *bCoeffs = nullptr, *aCoeffs = nullptr;
  QGroupBox* groupG = nullptr;
  QComboBox* firWin = nullptr;
  TEditNum *firFcHP = nullptr, *firFcLP = nullptr, *firN = nullptr;
  TICheckBox* firNonCausal = nullptr;
  QPushButton* firExportBtn = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void coeffsExit(QPlainTextEdit* memo, std::string& text);

 protected:

 private:
  TMainFormBase* mainForm() const;
  void markModified();
  void post(std::uint32_t bits);
  void recompute();
  void showLpHpControls(bool on);
  // The multiplier's field and joint switch, once "Use fc multiplier" is on.
  void enableMultiplier();
  // The rate field of the kinds with a rate: locked on the project's rate under the global switch.
  void showRate();
  // The biquad's change: recompute, refill and tell the main window.
  void biQuadChanged();
  // The response-file settings of type 9 or of the FIR; null for the other types.
  TResponseFileData* responseFile();
  // The rate of the active kind and its switch; false for the kinds without.
  bool rateOf(double*& rate, bool*& useGlobal, bool& analogue);
  // After any refill: the section's multiplier, so only an edit of the field rescales.
  void takeMultiplier();
  int savedWidths[3] = {57, 62, 27};
};

// Registers the filter blocks' windows under their constructor names.
void registerFilterWindows();

}  // namespace trevum
