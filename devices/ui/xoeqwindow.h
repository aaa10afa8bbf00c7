#pragma once
// The window of a channel block with a high-pass and a low-pass section and a
// row of equaliser bands (DCX2496, XTA): pages "General", "X-over", "EQ" and
// "About", three plots (the block's total, crossover and equaliser records)
// and a status bar for the cursor read-out. Every bound control works on the
// block itself; each committed frequency, Q and gain is put on the device's
// grid at once, the block recomputed and the main window told.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "devices/ui/devicewindow.h"
#include "devices/ui/responseplot.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace trevum {

class TImageWidget;
class TXOEQBand;
class TXOEQBlock;
class TXOEQSection;

// What sets one device's window apart.
struct TXOEQWindowKind {
  const char* objectName;
  const char* caption;
  double gainMin;                // the block gain field's floor (its top is 15 dB)
  double delayMax, delayStep;    // seconds; the large step is 1 ms
  double eqGainMin;              // the band gain field's floor
  double qMax;                   // the Q field's top (its floor is 0.1)
  double freqStep;               // the frequency fields' small ratio (the large one is 1.5)
  bool freqShowsUnit;            // frequency fields switch between Hz and kHz with the value
  double (*nearestFreq)(double);
  double (*nearestQ)(double);
  double (*snapGain)(double);
  const char* device;            // the "About" page's picture and text
  const char* aboutText;
};

class TXOEQWindow : public TDeviceWindow {
 public:
  void valueChanged(unsigned code) override;
  // Binds the band controls to the band eqN shows.
  void showBand();
  void redrawPlots();

  // ---- event handlers ----
  // A section's type box: its xoType.
  void typeChange(QComboBox* box);
  void eqTypeChange();
  void eqSlopeChange();
  void eqNChange();
  void imageMouseMove(int shift, int x, int y);
  void imageMouseDown(int button, int shift, int x, int y);
  void imageMouseUp();
  void FormDeactivate() override;
  // Once let go of (its block destroyed), the window touches none of it.
  void forgetBlock() override;

  // The band eqN shows.
  TXOEQBand& band();

  const TXOEQWindowKind& kind;
  // Null once the block is gone.
  TXOEQBlock* block;
  TXOEQSection* hp;
  TXOEQSection* lp;
  std::vector<TXOEQBand*> bands;

  // ---- controls ----
  QWidget *pageGeneral = nullptr, *pageXover = nullptr, *pageEQ = nullptr, *pageAbout = nullptr;
  TEditNum *gain = nullptr, *delay = nullptr;
  TICheckBox *optGain = nullptr, *optDelay = nullptr, *bypass = nullptr, *invert = nullptr, *opt = nullptr;
  QComboBox *hpType = nullptr, *lpType = nullptr;
  TEditNum *hpFreq = nullptr, *lpFreq = nullptr;
  QLabel *hpFreqLabel = nullptr, *lpFreqLabel = nullptr;
  TICheckBox *hpOpt = nullptr, *lpOpt = nullptr;
  QComboBox* eqN = nullptr;
  TICheckBox* eqOn = nullptr;
  QGroupBox* eqGroup = nullptr;
  QComboBox *eqType = nullptr, *eqSlope = nullptr;
  TEditNum *eqGain = nullptr, *eqFreq = nullptr, *eqQ = nullptr;
  QLabel *eqFreqLabel = nullptr, *eqQLabel = nullptr;
  TICheckBox *eqGainOpt = nullptr, *eqFreqOpt = nullptr, *eqQOpt = nullptr;
  TImageWidget *totImage = nullptr, *xoImage = nullptr, *eqImage = nullptr;
  QLabel* Image1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  // The plots of the "General", "X-over" and "EQ" pages.
  std::unique_ptr<TResponsePlot> totPlot, xoPlot, eqPlot;

 protected:
  // Binds every control; `ready` is the last thing it sets.
  TXOEQWindow(QWidget* owner, int top, int left, const TXOEQWindowKind& kind, TXOEQBlock* block, TXOEQSection* hp,
              TXOEQSection* lp, std::vector<TXOEQBand*> bands);

  // The kind's bands as the window sees them.
  template <class Band, std::size_t N>
  static std::vector<TXOEQBand*> bandList(std::unique_ptr<Band> (&bands)[N]) {
    std::vector<TXOEQBand*> v;
    for (auto& b : bands) v.push_back(b.get());
    return v;
  }

 private:
  void buildForm();
  // Shows a frequency; with freqShowsUnit, in "Hz" or "kHz" by its size.
  void showFrequency(TEditNum* field, QLabel* unit, double f);
  // The plot and image of the page shown (the "General" one on the "About" page).
  std::pair<TResponsePlot*, TImageWidget*> shownPlot();
  // Each bound control shows its variable again.
  void refreshControls();
  // After a change the window made: recompute, redraw, tell the main window.
  void changed();
};

}  // namespace trevum
