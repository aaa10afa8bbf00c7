#pragma once
// The live crossover emulator's engine: the current project's emulated
// drivers, the design tables (inherited), the output channels, and the block
// processing that the audio back ends call on their threads.
//
// Hand-over: the user-interface thread builds what a block reads (the routes
// with their own filter copies and maps) beside the running state and
// publishes it by one atomic exchange; the old state is freed once the audio
// thread has left it. The audio thread never waits, locks, allocates or frees.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/emulatoroutput.h"
#include "model/emulatorservices.h"
#include "platform/random.h"

namespace trevum {

class TComponentBase;
class TConvInput;
class TConvRunner;
class TDPoZeFilt;
class TEmulatorAudio;
class TEmulatorIir;
struct TConvKernel;
struct TFirWork;
struct TEmulatorRoute;
struct TEmulatorState;

class TEmulator : public TEmulatorServices {
 public:
  // The file of path n's FIR taps, exported into the data folder (n from 1).
  static constexpr const char* TAPS_EXPORT_NAME = "Trevum_6_xo_emulator_%d.txt";
  static constexpr int MAX_DRIVERS = 100;
  static constexpr int MAX_BLOCK = TEmulatorInOut::MAX_BLOCK;
  static constexpr int MAPPED_CHANNELS = 10;  // logical channels a map reaches

  explicit TEmulator(TMainFormBase* mainForm);
  ~TEmulator() override;

  // Rebuilds the driver list from the current project and publishes it.
  void collectDrivers();
  // collectDrivers, then designs every listed filter at the current sample
  // rate and publishes the new filters.
  void designFilters();
  // Stops a running JACK stream, publishes an empty state and waits
  // (bounded) until no block reads the old one: project changes are safe
  // after it. resume publishes the current drivers again with cleared
  // running state and starts the stream again.
  void pause();
  void resume();
  // Every path starts again from cleared running state with the next
  // publication (made here).
  void resetPaths();
  // The taps the engine runs for a listed FIR filter, as a FIR's
  // coefficients; empty when it holds none.
  const std::vector<double>& firTaps(const TDPoZeFilt* f) const;
  // One block of io->blockSize() frames (at most MAX_BLOCK) from io->inL and
  // io->inR into the output channels. Audio thread.
  void processBlock();

  // The publication the last block ran with (0 before any).
  std::uint64_t lastBlockState() const { return lastBlockState_.load(std::memory_order_acquire); }
  // The last publication made.
  std::uint64_t publications() const { return serial_; }

  std::unique_ptr<TEmulatorOutput> output;
  // The back ends, made with a main window (its project lock) and owned by
  // io as its streams.
  TEmulatorAudio* audio = nullptr;
  TComponentBase* drivers[MAX_DRIVERS] = {};  // not owned
  int nDrivers = 0;
  std::unique_ptr<double[]> outL;  // one path's result, MAX_BLOCK frames
  std::unique_ptr<double[]> outR;

 private:
  // The engine's copies of one listed filter, kept across publications.
  struct TPathCopy {
    const TDPoZeFilt* filter = nullptr;
    int iirSerial = -1;  // the filter's designSerial each copy follows
    int tapsSerial = -1;
    int kernelSerial = -1;
    std::vector<double> taps;  // the FIR's taps with the transform's scale
    std::shared_ptr<TEmulatorIir> iir;
    std::shared_ptr<TConvKernel> kernel;
    std::shared_ptr<TConvRunner> fir;
  };

  void listDrivers();
  TPathCopy& copyOf(const TDPoZeFilt* f);
  struct TFirPath {
    TDPoZeFilt* filter;
    TPathCopy* copy;
  };
  // The FIR paths' designs, with their taps and kernels, spread over the cores.
  void designFirs(const std::vector<TFirPath>& firs, int fs);
  void designFir(const TFirPath& p, int fs, const TFirWork& work);
  // The input side for the back end's block size; a new one restarts the FIR paths.
  void ensureInput();
  void publishDrivers();
  void publish(std::unique_ptr<TEmulatorState> s);
  // Frees the retired states no block can still read; true when none is left.
  bool reclaim();
  int freeSlot() const;
  void runFir(const TEmulatorState& st, const double* inL, const double* inR, int n, double g);
  void route(const TEmulatorRoute& r, const double* l, const double* rr, int at, int n);

  std::atomic<TEmulatorState*> state_{nullptr};
  // Raised at the start and at the end of every block: odd while one runs.
  std::atomic<std::uint64_t> blockEpoch_{0};
  std::atomic<std::uint64_t> lastBlockState_{0};
  std::unique_ptr<TEmulatorState> published_;
  struct TRetired {
    std::unique_ptr<TEmulatorState> state;
    std::uint64_t epoch;
  };
  std::vector<TRetired> retired_;
  std::vector<TPathCopy> copies_;
  // The FIR design threads' buffers (the first design thread works in the
  // main window's shared ones).
  struct TDesignBuffer {
    std::unique_ptr<std::complex<double>[]> data;
    std::size_t length = 0;  // the transform length they hold
  };
  std::vector<TDesignBuffer> designBuffers_;
  std::shared_ptr<TConvInput> input_;
  std::uint64_t serial_ = 0;
  bool paused_ = false;
  TRandom15 dither_;  // the audio thread's own
  std::unique_ptr<std::complex<double>[]> packed_;  // one hop of scaled input
};

// The engine the audio callbacks reach; null while there is none.
extern std::atomic<TEmulator*> activeEmulator;
// Set by a variant recall: the next whole block is silent on every channel.
extern std::atomic<std::uint8_t> muteOutputBlock;

}  // namespace trevum
