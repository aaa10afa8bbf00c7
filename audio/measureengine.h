#pragma once
// The measurement tool without its window: sequence, capture stream,
// deconvolution, spectra, calibration, display curves, stored measurements
// and files. The window derives from it and overrides the hooks (controls,
// redraws, dialogs); on its own it runs headless, which the tests use.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/measuresettings.h"
#include "audio/mls.h"
#include "model/changecodes.h"

class QImage;

namespace trevum {

class TFFT;
class ProjectLock;
class TextFile;

constexpr int CAPTURE_LIMIT = 132000;
// The longest capture (CAPTURE_LIMIT) with room for one period and its tail,
// so that every frame the callback may write lies inside.
constexpr int CAPTURE_FRAMES = CAPTURE_LIMIT + MLS_MAX_LENGTH + MLS_TAIL;
constexpr int SPECTRUM_SIZE = 32768;
constexpr int MAX_DEVICES = 100;
constexpr int MAX_INPUT_CHANNELS = 16;
constexpr std::int16_t CFG_END_MARK = 12345;
constexpr int CAL_VALUES = 2 * SAMPLE_RATE_COUNT * SEQUENCE_INDEX_COUNT * 2 * MEAS_POINTS;
constexpr int CAL_FLAGS = 2 * SAMPLE_RATE_COUNT * SEQUENCE_INDEX_COUNT;
constexpr int MIC_NAME_SIZE = 260;

// Host APIs of the access list: 0 "DSound" (ALSA here), 1 "ASIO" (JACK here).
enum : std::int32_t { HOST_ALSA = 0, HOST_JACK = 1 };

// Half-widths in octaves of the smoothing list entries 0 (none) to 6.
extern const double SMOOTH_OCTAVES[7];
// Points each side of a smoothing window of that half-width on a logarithmic grid.
int smoothingPoints(const double* freq, double octaves);
// Mean phase (degrees) over lo..hi around k, each value unwrapped against its
// neighbour on the walk away from k; the result in -180..180.
double smoothedPhase(const double* phase, int k, int lo, int hi);

class TMeasureEngine {
 public:
  // The files it keeps in its folder.
  static constexpr const char* CONFIGURATION_FILE = "seqprobe.cfg";
  static constexpr const char* CALIBRATION_FILE = "seqprobe.cal";
  // Everything the tool keeps between runs lives in `folder` (with a trailing
  // separator). The FFT plans and the project lock belong to the main window.
  TMeasureEngine(TFFT& fft, ProjectLock& lock, std::string folder);
  virtual ~TMeasureEngine();
  TMeasureEngine(const TMeasureEngine&) = delete;
  TMeasureEngine& operator=(const TMeasureEngine&) = delete;

  // ---- settings, stored measurements, merge ----
  TMeasSettings settings;
  TMeasSettings storedSlots[SLOT_COUNT];
  TMeasMerge merge;
  TMlsSequence sequence;

  // ---- state flags of the tool ----
  bool measureMode = false;
  bool soundcardCalCapture = false;
  bool cyclicRunning = false;
  bool calibrationView = false;
  bool curvesShown = false;
  bool measurementDone = false;
  bool micLoaded = false;
  bool micAskFile = true;

  // ---- devices ----
  std::int32_t hostApi = HOST_ALSA;
  std::vector<std::string> inputNames, outputNames;
  std::int32_t inputTable[MAX_DEVICES] = {};
  std::int32_t outputTable[MAX_DEVICES] = {};
  std::int32_t inputChoice = 0, outputChoice = 0;
  // Read by the audio thread at each block.
  std::atomic<std::int32_t> inputChannel1{0}, inputChannel2{1};
  std::int32_t outputChannelCount = 2;
  std::int32_t inputChannelCount = 2;

  // ---- capture (owned by the audio thread while captureRunning is set) ----
  std::atomic<bool> captureRunning{false};
  std::atomic<std::int32_t> preRollFrames{0};
  std::atomic<bool> preRollEnabled{true};
  std::int32_t position = 0;
  std::vector<std::int16_t> capture;  // CAPTURE_FRAMES interleaved pairs
  std::vector<double> impulse[2];     // CAPTURE_LIMIT each
  std::vector<double> envelope;       // CAPTURE_LIMIT
  std::int32_t impulseStart = 0;
  // First frame of the analysis (onset less 100 frames); the level trace starts there.
  std::int32_t analysisStart = 0;
  double peakLevel[2] = {1, 1};
  // Sample of capture channel c (0, 1) at a frame; 0 outside the buffer.
  double captureSample(int c, long frame) const;

  // ---- calibration and microphone ----
  std::vector<cplx> calibration;  // CAL_VALUES, [type][rate][sequence][channel][point]
  bool calibrated[2][SAMPLE_RATE_COUNT][SEQUENCE_INDEX_COUNT] = {};
  cplx mic[MEAS_POINTS];
  std::string micFileName;
  cplx* calibrationAt(int type, int rateIndex, int sequenceIndex, int channel);
  bool currentCalibrated() const;

  // ---- spectra and display curves ----
  cplx spectrum[2][MEAS_POINTS] = {};
  double splDb[2][MEAS_POINTS] = {}, splPhase[2][MEAS_POINTS] = {};
  double sumDb[MEAS_POINTS] = {}, sumPhase[MEAS_POINTS] = {};
  double zMag[2][MEAS_POINTS] = {}, zPhase[2][MEAS_POINTS] = {};
  double zSumMag[MEAS_POINTS] = {}, zSumPhase[MEAS_POINTS] = {};
  double calDb[2][MEAS_POINTS] = {};
  double axisTop = 0;

  // ---- the sequence ----
  void prepareSequence();
  void deconvolve(double& peak, double* data, int order, bool noScale);

  // ---- stream (measurestream.cpp) ----
  // Fills both device lists for hostApi from the audio library; the window
  // also shows them.
  virtual void listDevices();
  // Why hostApi lists no device of the direction, and what to do about it.
  std::string missingDeviceText(bool output) const;
  void openStream();
  // Stops and closes an open stream (the window's close).
  void closeStream();
  bool streamOpen() const { return stream_ != nullptr; }
  int exchangeBlock(const void* input, void* output, unsigned long frames);
  // The callback's work: one block inside the project lock when a capture
  // runs and the lock is free; false when nothing was exchanged.
  bool callbackBlock(const void* input, void* output, unsigned long frames);
  // The 1000 ms timer.
  void Timer1Timer();
  void startClick();
  void LevelClick();
  void CalibrateClick();
  void cbCycleClick(bool checked);
  // A change of input device or rate while a capture may run.
  void setCaptureMargin(std::int32_t frames);

  // ---- processing ----
  // The window's WM_TOOL_NOTIFY commands, as CHANGE_SEQPROBE_* bits.
  void onToolCommand(std::uint32_t code);
  void processCapture();
  void computeSpectra();
  void computeSplCurves(bool apply);
  void computeImpedanceCurves(bool apply);
  // The calibration as dB curves, with or without the -85 dB offset.
  void showCalibration(bool offset);
  // Merge gains from dB (SPL) and the factors.
  void updateMergeFactors();
  void storeSlot(int n);
  void recallSlot(int n);
  // Settings changes that reach beyond one field.
  void sRateChange(int index);
  void nMLSChange(int index);
  void ioAccessChange(std::int32_t host);
  void inDevChange(int choice);

  // ---- files (measurefiles.cpp) ----
  std::string filePath(const char* name) const { return folder_ + name; }
  void readConfiguration();
  void writeConfiguration();
  void readCalibration();
  void writeCalibration();
  // Parses a configuration or calibration image (the file's bytes).
  void readConfiguration(const std::string& bytes);
  void readCalibration(const std::string& bytes);
  std::string configurationBytes() const;
  std::string calibrationBytes() const;
  // Both files, written at close.
  void FormClose();
  void micDataImportClick();
  // Reads the microphone file into mic[]; true on success. A line whose
  // magnitude or phase is not a finite number refuses the file: its number
  // (from 1) is left in micRefusedLine, 0 otherwise.
  bool importMicFile(const std::string& path);
  bool importMicFile(TextFile& file);
  int micRefusedLine = 0;
  void exportMeasClick();
  // The frequency graph as shown (less 4 pixels each way) onto the clipboard.
  void copyFToClipClick(const QImage& graph);

 protected:
  // ---- hooks of the window; headless they do nothing ----
  virtual void enableControls(bool on) {}
  virtual void updateControls() {}
  // The window's redraw also clears soundcardCalCapture once the stored
  // calibration is shown.
  virtual void redraw() {}
  // The rate edits and their display scales follow a new sample rate.
  virtual void rateChanged() {}
  virtual void drawLevelMeters() {}
  virtual void drawLevelTrace() {}
  virtual void setStartCaption(const char* caption) {}
  virtual void enableStart(bool on) {}
  virtual void setBusy(bool on) {}
  virtual bool settingsPageShown() const { return false; }
  virtual void enableMicControls() {}
  // Waits the 2 s of a delayed start.
  virtual void delayStartWait();
  // The microphone's open dialog, starting at `path`, and the export's save
  // dialog; false when cancelled.
  virtual bool chooseMicFile(std::string& path);
  virtual bool chooseExportFile(std::string& path);

 private:
  TFFT& fft_;
  ProjectLock& lock_;
  std::string folder_;
  void* stream_ = nullptr;  // PaStream
  std::vector<cplx> fftIn_, fftOut_;
  // Resets the capture: position 0, buffer cleared, pre-roll set.
  void resetCapture();
};

}  // namespace trevum
