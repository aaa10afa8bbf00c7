#pragma once
// The transfer-function block's window: nickname, section type, bypass and
// optimise switches, the active section's parameter grid with its optimise
// boxes, and the controls of the kinds that have them: LP/HP order and
// frequency multiplier, sample rate, coefficient texts, response file,
// biquad lists, FIR design and export.
#include <cstdint>
#include <string>

#include "filters/ui/blockwindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace trevum {

class TGsComponent;
struct TResponseFileData;

class TGsConfig : public TBlockWindow {
 public:
  TGsConfig(QWidget* owner, int top, int left, TGsComponent* block);

  void fillGrid() override;
  void showSection(bool recompute);
  void valueChanged(std::uint32_t code) override;

  // ---- event handlers ----
  void gsTypeChange();
  void optListClick(int index);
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
  void FormActivate();
  void FormDeactivate();

  TGsComponent* block;
  double fcMultCopy = 1000;

  // ---- controls ----
  QComboBox* gsType = nullptr;
  QPushButton* wizardBtn = nullptr;
  QGroupBox* groupA = nullptr;
  QListWidget* optList = nullptr;
  QComboBox* nLpHp = nullptr;
  QLabel *nLpHpLabel = nullptr, *fcMultUnit = nullptr;
  TICheckBox *useFcMult = nullptr, *optFcMult = nullptr;
  TEditNum* fcMult = nullptr;
  QComboBox *biQuadNbits = nullptr, *biQuadQval = nullptr;
  QLabel *biQuadNbitsLabel = nullptr, *biQuadQvalLabel = nullptr;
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
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool boundsPopup(int row, TParamPopup& r) override;

 private:
  void coeffsExit(QPlainTextEdit* memo, std::string& text);
  void showLpHpControls(bool on);
  // The multiplier's field and joint switch, once "Use fc multiplier" is on.
  void enableMultiplier();
  // The rate field of the kinds with a rate, and the FIR corner's limit that
  // follows from it.
  void showRate();
  // The FIR's upper corner takes no value above half its sample rate; a
  // lowered rate brings a corner above it down, and says so.
  void limitFirCorner();
  // The biquad's change: recompute, refill and tell the main window.
  void biQuadChanged();
  // The response-file settings of type 9 or of the FIR; null for the other types.
  TResponseFileData* responseFile();
  // The rate of the active kind and its switch; false for the kinds without.
  bool rateOf(double*& rate, bool*& useGlobal, bool& analogue);
  // After any refill: the section's multiplier, so only an edit of the field rescales.
  void takeMultiplier();
  void fillOptList();
  // The pole-zero grid's two columns: the names whole, the values in the rest.
  void fitPoleZeroColumns();
  // A typed or stepped FIR order made odd.
  void takeFirOrder();
  bool fillingOptList_ = false;
  // The FIR order as the field last showed it.
  int firOrderShown_ = 0;
  // The FIR's rate in use when the window last showed it.
  double firRateShown_ = 0;
};

// Registers the filter blocks' windows under their constructor names.
void registerFilterWindows();

}  // namespace trevum
