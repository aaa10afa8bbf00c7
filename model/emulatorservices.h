#pragma once
// What the driver-path filters read of the live emulator: its audio settings
// (back end, rates, gain, causal margin, block sizes) and the per-frequency
// tables their IIR fit runs on. The audio engine builds on this.
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/globals.h"

namespace trevum {

class TFFT;
class TMainFormBase;
class TextFile;

// What a combo box shows, without the widget: its items and the selected one
// (−1 none).
struct TChoiceList {
  std::vector<std::string> items;
  int selected = -1;
};

// The speaker positions of the physical-channel lists; entry j (1..18) is
// channel-mask bit 2^(j−1), entry 0 "Not mapped".
constexpr int SPEAKER_POSITIONS = 19;
extern const char* const speakerPositions[SPEAKER_POSITIONS];

// chIndex[k]: the interleaved channel of logical channel k (−1 unmapped) for
// the map outPhyCh (position − 1 per logical channel); channels follow the
// positions in ascending order. Returns the channel count.
int channelLayout(const int* outPhyCh, int* chIndex);

// The streams and input sources behind TEmulatorInOut. The audio tools
// provide them; the model knows no audio library.
class TEmulatorStreams {
 public:
  virtual ~TEmulatorStreams() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  virtual bool openWaveFile() = 0;
  // The input of one block of n frames into inL, inR. Audio thread.
  virtual void readInputBlock(int n) = 0;
  virtual void fillOutputDevices(TChoiceList& box) = 0;
  virtual void fillInputDevices(TChoiceList& box) = 0;
  // Around a project change: a running JACK stream stops, then starts again.
  virtual void pauseStream() = 0;
  virtual void resumeStream() = 0;
};

// What the audio thread reads while the user-interface thread may write it
// (block sizes, gain, causal margin, sample format) is atomic.
class TEmulatorInOut {
 public:
  static constexpr int MAX_BLOCK = 8192;  // frames

  static constexpr int LOGICAL_CHANNELS = 10;

  // The stored settings of the three back ends (the streams themselves live
  // with the audio tools). outPhyCh: speaker position − 1 per logical
  // channel, −1 unmapped.
  struct TMMEIO {
    int inDeviceNum = 0;
    int outDeviceNum = 0;
    std::atomic<int> bufSize{8192};  // frames per block
    int nBufs = 5;                   // buffers in flight per direction
    int outPhyCh[LOGICAL_CHANNELS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  };
  struct TPADSIO {
    int inDeviceNum = 0;
    int outDeviceNum = 0;
    std::atomic<int> bufSize{512};
    double minLatency = 500;  // ms
    int outPhyCh[LOGICAL_CHANNELS] = {0, 1, -1, -1, -1, -1, -1, -1, -1, -1};
  };
  struct TPAASIO {
    int inDeviceNum = 0;
    int outDeviceNum = 0;
    std::atomic<int> bufSize{512};
    double minLatency = 500;  // ms, stored only
    int inputPair = 0;        // 0 = inputs 1 and 2 … 14 = inputs 29 and 30
    int outPhyCh[LOGICAL_CHANNELS] = {0, 1, -1, -1, -1, -1, -1, -1, -1, -1};
  };

  TEmulatorInOut();
  TEmulatorInOut(const TEmulatorInOut&) = delete;
  TEmulatorInOut& operator=(const TEmulatorInOut&) = delete;

  std::uint8_t waveAccess = 1;  // 0 wave interface, 1 DirectSound, 2 ASIO
  int fs_ = 44100;              // device and calibration input
  int wavFs = 44100;            // the open WAV file
  std::atomic<double> gain{1.0};  // linear input gain of every driver filter
  std::uint8_t emulatorInput = 1;  // 0 WAV file, 1 sound-card input, 2 calibration
  std::atomic<int> fftCausalMargin{512};  // samples
  // 0 16-bit, 1 24-bit, 2 32-bit integer, 3 32-bit float. Only JACK carries
  // other formats than 16 bits: reading, the window and a start hold it at 0
  // for the other back ends, so it starts there too, or the first saved file
  // would read back different.
  std::atomic<std::uint8_t> sampleFormat{0};
  std::string fileName = "*.wav";  // at most 302 characters
  int release[4] = {0, 0, 0, 0};
  // Play interval and reader position in seconds; the window edits the
  // interval while a stream runs.
  std::atomic<double> intervalStart{0.0};
  std::atomic<double> intervalEnd{10.0};
  std::atomic<double> playPosition{0.0};
  double wavDuration = 10;
  TMMEIO mmeio;
  TPADSIO padsio;
  TPAASIO paasio;
  // The input of the current block: the own arrays, or a back end's.
  double* inL = nullptr;
  double* inR = nullptr;
  std::unique_ptr<double[]> ownL;  // MAX_BLOCK frames each
  std::unique_ptr<double[]> ownR;
  // Set by the engine; declared last, so destroyed before the arrays it uses.
  std::unique_ptr<TEmulatorStreams> streams;

  int sampleRate() const { return emulatorInput == 0 ? wavFs : fs_; }
  // Frames per block of the selected back end.
  int blockSize() const;

  // Through the streams (nothing without them).
  void start();
  void stop();
  bool isRunning() const;
  bool openWaveFile();
  void readInputBlock();
  void fillOutputDevices(TChoiceList& box);
  void fillInputDevices(TChoiceList& box);
  // Logical channel k's physical-channel list of the wave-interface or
  // DirectSound back end; choosing item i maps k to position i (0 none).
  // With ASIO both do nothing.
  void fillChannelMap(TChoiceList& box, int k) const;
  void setChannelMap(int k, int item);

  // The "EmulatorIOSettings" block. load runs after the keyword line and up
  // to the line beginning with "}"; a value out of range keeps its default.
  void save(TextFile& f);
  void load(TextFile& f);
};

class TEmulatorServices {
 public:
  static constexpr int MAX_POWER = 30;  // e^(−j·k·w) for k = 0 … 30
  static constexpr int DESIGN_WORK = 61000;

  // Heavy (about 2.5 MB): make it with new.
  explicit TEmulatorServices(TMainFormBase* mainForm);
  virtual ~TEmulatorServices();
  TEmulatorServices(const TEmulatorServices&) = delete;
  TEmulatorServices& operator=(const TEmulatorServices&) = delete;

  TMainFormBase* mainForm;
  std::unique_ptr<TEmulatorInOut> io;

  // Design tables for the current project's grid and io->sampleRate().
  int nPoints = 0;    // grid points covered by omega and zPow
  int nPointsDS = 0;  // grid points below a thirty-second of the sample rate
  double omega[MAX_POINTS] = {};
  // The fit at a sixteenth of the sample rate: 16·2π·f/fs.
  double omegaDS[MAX_POINTS] = {};
  std::complex<double> zPow[MAX_POWER + 1][MAX_POINTS] = {};
  std::complex<double> zPowDS[MAX_POWER + 1][MAX_POINTS] = {};
  // The pair a design works with, filled from either set above.
  double designOmega[MAX_POINTS] = {};
  std::complex<double> designZPow[MAX_POWER + 1][MAX_POINTS] = {};
  std::complex<double> designWork[DESIGN_WORK] = {};

  // Rebuilds the tables from the current project's grid; without a project or
  // with a sample rate that is not positive the tables stay as they are.
  void updateFrequencyTables();

  // The spectrum (L points) of the FIR design's band-limited kernel under its
  // window centred at sample M (1 <= M < L). It depends on these two alone,
  // so every path and every later design with them shares one; the last few
  // are kept. Null when L has no transform. Safe from several threads.
  std::shared_ptr<const std::vector<std::complex<double>>> firKernel(int L, int M, TFFT& fft);

 private:
  struct TKernel {
    int L = 0;
    int M = 0;
    std::shared_ptr<const std::vector<std::complex<double>>> spectrum;
  };
  static constexpr std::size_t KEPT_KERNELS = 4;
  std::mutex kernelLock_;
  std::vector<TKernel> kernels_;  // most recently used last
};

}  // namespace trevum
