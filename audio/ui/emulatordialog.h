#pragma once
// The live emulator's tool window: the audio settings (back end, source,
// rates, format, channel maps), the emulation settings of each emulated
// driver's filter, Start and Stop, ten level meters and the audio load. Every
// change redesigns the driver filters, exports the taps of circular-
// convolution filters and refreshes the graph window it owns.
//
// The audio thread sees what is edited here only through the engine's
// publication: each change that a block reads ends in a redesign or a
// republication of the driver list.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/messages.h"
#include "widgets/emulatorwindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace trevum {

class TDPoZeFilt;
class TEditNum;
class TEmulator;
class TEmulatorGraph;
class TICheckBox;
class TShell;

// A level image: white, with a bar of every other line drawn from the bottom.
class TMeterImage : public QWidget {
 public:
  TMeterImage(QWidget* owner, const char* name, int width, int height);
  // Lines from the bottom (height + 1) up to `top`; red at or above redEnd,
  // yellow at or above yellowEnd, lime below.
  void drawBar(int top, int redEnd, int yellowEnd);
  void clear();
  QImage image;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class TEmulatorDialog : public TEmulatorWindow, public MessageReceiver {
 public:
  static constexpr int METERS = 10;

  explicit TEmulatorDialog(TShell* mainForm);
  ~TEmulatorDialog() override;

  void showEmulator() override;
  void hideEmulator() override;
  void updateControls() override;
  void redesignFilters() override;
  void updateDriverControls();
  void enableIoControls(bool enable);

  void onValueChanged(unsigned bits);
  void onControlNotify(std::uint32_t code);
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  // ---- event handlers ----
  void filterTypeChange();
  void NChange();
  void NCChange();
  void mapLChange();
  void mapRChange();
  void emulateListClick();
  void inputTypeChange();
  void inputFsChange();
  void ioAccessChange();
  void wdmOutputDeviceChange();
  void inputDeviceChange();
  void wdmMapChChange(int n);  // box n = 1..10
  void wdmBufSizeChange();
  void wdmNBufChange();
  void sampleFormatChange();
  void asioInChange();
  void asioNChChange();
  void wavFileBrowseClick();
  void outputSettingsBtnClick();
  void ComputeBtnClick();
  void startBtnClick();
  void TimerTimer();

  // The filter of the driver whose line is selected; null when none.
  TDPoZeFilt* selectedFilter() const;

  // The audio load the timer shows: the stream's, unless a test sets its own.
  std::function<double()> loadSource;
  // Where the exports go: the program folder, with a trailing separator.
  std::string exportFolder() const;
  // Writes the taps of emulated driver `index` (0-based), a circular-
  // convolution filter, to its export; a file that cannot be made is skipped.
  void exportTaps(int index, const TDPoZeFilt& f);

  TShell* mainForm;
  TEmulator* engine;
  TEmulatorGraph* graph = nullptr;
  bool running = false;
  bool outputShown = false;

  // ---- controls ----
  QGroupBox* inputGroup = nullptr;
  QComboBox* inputType = nullptr;
  QLabel* inputFileNamePre = nullptr;
  QLineEdit* inputFileName = nullptr;
  QPushButton* wavFileBrowse = nullptr;
  QLabel* intervalT1 = nullptr;
  TEditNum* interval1 = nullptr;
  TEditNum* intervalP = nullptr;
  TEditNum* interval2 = nullptr;
  QLabel* intervalT2 = nullptr;
  QComboBox* inputDevice = nullptr;
  QComboBox* inputFs = nullptr;
  QLabel* asioInP = nullptr;
  QComboBox* asioIn = nullptr;

  QGroupBox* driverGroup = nullptr;
  QComboBox* filterType = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* N = nullptr;
  QComboBox* NC = nullptr;
  TEditNum* exDelComp = nullptr;
  TEditNum* C = nullptr;
  TEditNum* R = nullptr;
  TEditNum* L = nullptr;
  TICheckBox* useAmpW = nullptr;
  TICheckBox* useIter = nullptr;
  TICheckBox* protNet = nullptr;
  TEditNum* protNetFreq = nullptr;
  TEditNum* delay = nullptr;
  TEditNum* delaycm = nullptr;
  TICheckBox* useDS = nullptr;
  QListWidget* emulateList = nullptr;

  QGroupBox* mapGroup = nullptr;
  QComboBox* mapL = nullptr;
  QComboBox* mapR = nullptr;

  QComboBox* ioAccess = nullptr;
  QComboBox* sampleFormat = nullptr;
  QPushButton* startBtn = nullptr;
  TMeterImage* cpu = nullptr;
  QLineEdit* cpuT = nullptr;
  QLabel* Scale = nullptr;
  TEditNum* gain = nullptr;
  QLabel* dB = nullptr;
  QLabel* Label14 = nullptr;
  TEditNum* fftCausalMargin = nullptr;
  QPushButton* ComputeBtn = nullptr;
  QPushButton* outputSettingsBtn = nullptr;

  QGroupBox* outputGroup = nullptr;
  QComboBox* wdmOutputDevice = nullptr;
  std::array<QComboBox*, METERS> mapCombos{};
  std::array<QLabel*, METERS> mapLabels{};
  QLabel* wdmBufSizeT = nullptr;
  QComboBox* wdmBufSize = nullptr;
  QLabel* wdmNBufa = nullptr;
  QComboBox* wdmNBuf = nullptr;
  QLabel* dsLatencya = nullptr;
  TEditNum* dsLatency = nullptr;
  QLabel* dsLatencyb = nullptr;
  QLabel* asioNChPre = nullptr;
  QComboBox* asioNCh = nullptr;

  std::array<TMeterImage*, METERS> vuMeters{};
  QTimer* Timer = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildForm();
  void FormClose();
  // exportTaps into `folder`; safe beside other writes of other indices.
  void writeTaps(const std::string& folder, int index, const TDPoZeFilt& f) const;
  // The settings the audio thread reads atomically go through these values:
  // the edits are bound to them and hand each committed change on.
  void pullSettings();
  void pushSettings();
  void reloadIntervals();
  void showStart();
  void showStop();
  void stopRunning();
  void bindDriverControls(TDPoZeFilt* f);
  void mapChange(bool left);
  void setRanges();
  void showFileName();
  void chooseBufSizes();
  bool hasDrivers() const;

  double gainValue_ = 1;
  int causalMarginValue_ = 512;
  double intervalStartValue_ = 0;
  double intervalEndValue_ = 10;
  double playPositionValue_ = 0;
};

// The emulator window while it is open; null otherwise.
extern TEmulatorDialog* currentEmulatorDialog;
// Consecutive timer ticks with the audio load above 0.8.
extern int cpuHighCount;

}  // namespace trevum
