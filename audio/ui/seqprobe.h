#pragma once
// The measurement tool's window: settings, measuring, merging and adding,
// the time and frequency pages, the stored measurements S1..S8 and their
// recall. The engine underneath does the work; the window shows it.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "audio/measureengine.h"
#include "platform/canvas.h"
#include "platform/messages.h"
#include "widgets/measurementcurves.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTimer;

namespace trevum {

class TEditNum;
class TMainFormBase;

// An image the window paints on through the platform canvas; the canvas
// follows the widget's size.
class TSeqProbeImage : public QWidget {
 public:
  TSeqProbeImage(QWidget* parent, const char* name);
  ~TSeqProbeImage() override;
  TCanvas& canvas();
  int W() const { return width(); }
  int H() const { return height(); }
  const QImage& image();
  std::function<void(int x, int y)> mouseMoved;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  std::unique_ptr<TImageCanvas> canvas_;
};

// A page control whose pages the window places itself, so their sizes are
// known before the window is shown.
class TSeqProbePages : public QWidget {
 public:
  TSeqProbePages(QWidget* parent, const char* name, std::initializer_list<const char*> captions);
  QWidget* page(int i) const { return pages_[i]; }
  int currentIndex() const;
  // Shows a page; with notify the change handler runs as after a click.
  void setCurrentIndex(int i, bool notify = false);
  std::function<void(int)> changed;
  // The tab bar and the pages inside the control's rectangle.
  void placePages();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QTabBar* tabs_;
  std::vector<QWidget*> pages_;
};

class TseqProbe : public QWidget, public TMeasureEngine, public MessageReceiver, public TMeasurementCurves {
 public:
  // The main window lends the FFT plans and the project lock and owns the window.
  TseqProbe(QWidget* owner, TMainFormBase* mainForm);
  ~TseqProbe() override;

  // ---- commands, control rules, stored measurements ----
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  void updateControls() override;
  void enableControls(bool on) override;
  void storeSlot(int n);
  void recallSlot(int n);
  void setSlotHints(int n);
  void listDevices() override;

  // ---- pictures ----
  void redraw() override;
  void drawTimeGraph();
  void drawFrequencyFrame();
  void drawSplAxes();
  void drawSplCurves();
  void drawImpedanceAxes();
  void drawImpedanceCurves();
  void plotGraph1() { redraw(); }
  void graphCursorMove(int x, int y);
  void noGraphCursor();

  // What the snapshot window reads: the display curves of the shown graph on
  // the 1000-point measurement axis.
  const double* snapshotCurve(ESnapshotCurve which) const override;
  const double* snapshotAxis() const override { return settings.freq; }

  // ---- event handlers ----
  void mainPageChange();
  void SplZChange();
  void TimeFreqCtrlChange();
  void sRateChange();
  void nMLSChange();
  void ioAccessChange();
  void inDevChange();
  void outDevChange();
  void inCh1Change();
  void inCh2Change();
  void bufSizeChange();
  void invertClick();
  void micDataDisableClick();
  void zSmoothClick();
  void hidePhaseClick();
  void showChChange();
  void cbSmoothChange();
  void twoChModeClick();
  void minMaxZChange();
  void freqDTitleExit();
  void delayStartClick();
  void mergeUListChange();
  void mergeApplyClick();
  void mergeRButtonClick();
  void addRButtonClick();
  void startButtonClick();
  void FormClose();

  // ---- controls (named as the window's own) ----
  TSeqProbeImage* meter[2];
  QPushButton* storeButton[SLOT_COUNT];
  QPushButton* recallButton[SLOT_COUNT];
  QTabWidget* mainPage;
  // Settings
  QComboBox *ioAccess, *inDev, *outDev, *inCh1, *inCh2, *bufSize, *sRate, *nMLS;
  TEditNum* sRateC;
  QPushButton *micDataImport, *Level, *Calibrate;
  QCheckBox* micDataDisable;
  // Measure !
  QTabWidget* SplZ;
  QComboBox* cbSmooth;
  TEditNum *winStartms, *winStartcm, *winLengthms, *winLengths, *dBOffset, *splScale, *splRange, *ZR;
  QLabel *dBOffsetLabel, *dBOffsetUnit;
  QCheckBox *invert, *twoChMode, *zSmooth, *cbCycle, *delayStart;
  QComboBox *minZ, *maxZ;
  QPushButton* start;
  QLabel* unCalibrated;
  // Merge/Add
  QGroupBox *mergeLGroup, *mergeUGroup;
  QComboBox* mergeUList;
  TEditNum *mergeFreq, *mergeLGain, *mergeLDelay, *mergeStep, *mergeUGain, *mergeUDelay;
  QLabel *mergeFreqLabel, *mergeFreqUnit, *mergeLDelayLabel, *mergeLDelayUnit, *mergeStepLabel, *mergeStepUnit;
  QLabel *mergeUDelayLabel, *mergeUDelayUnit, *mergeLGainUnit, *mergeUGainUnit;
  QPushButton* mergeApply;
  QRadioButton *mergeRButton, *addRButton;
  // Time and frequency pages
  TSeqProbePages* TimeFreqCtrl;
  TSeqProbeImage* timeImage;
  TSeqProbeImage* freqBackground;
  TSeqProbeImage* freqPlot;
  QComboBox* showCh;
  QPushButton *exportMeas, *copyFToClip;
  QLineEdit *freqLabel, *yLabel1, *yLabel2, *freqDTitle;
  QCheckBox* hidePhase;
  TEditNum *fLow, *fHigh;
  QTimer* Timer1;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

  void rateChanged() override;
  void drawLevelMeters() override;
  void drawLevelTrace() override;
  void setStartCaption(const char* caption) override;
  void enableStart(bool on) override;
  void setBusy(bool on) override;
  bool settingsPageShown() const override;
  void enableMicControls() override;

 private:
  TMainFormBase* mainForm_;
  QTimer* delayTimer_;
  bool closed_ = false;
  void buildSettingsPage(QWidget* page);
  void buildMeasurePage(QWidget* page);
  void buildMergePage(QWidget* page);
  void buildFrequencyPage(QWidget* page);
  void setUpEdits();
  // The merge gains as dB (SPL) or linear factors (impedance).
  void bindMergeGains(bool impedance);
  void placeControls();
  void fillCombo(QComboBox* box, std::initializer_list<const char*> items);
  void delayedStart();
};

}  // namespace trevum
