#pragma once
// The live emulator's audio back ends: stored number 0 on the wave layer
// (audio/emulatorwave.h), 1 on ALSA (logical channels through the
// speaker-position map, 16-bit samples) and 2 on JACK (logical channel c to
// output c in the chosen format). Each runs the input sources and the
// engine's block on the audio thread and writes the converted channels into
// the interleaved buffer. The engine sets one as its settings' streams.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/emulatorinput.h"
#include "audio/emulatorwave.h"
#include "model/emulatorservices.h"

namespace trevum {

class ProjectLock;

class TEmulatorAudio : public TEmulatorStreams {
 public:
  static constexpr int MAX_DEVICES = 100;
  static constexpr int MAX_ASIO_OUT = 10;
  static constexpr int MAX_ASIO_IN = 30;

  // The audio library must be initialised while this object opens streams.
  TEmulatorAudio(TEmulatorInOut& io, ProjectLock& lock);
  ~TEmulatorAudio() override;
  TEmulatorAudio(const TEmulatorAudio&) = delete;
  TEmulatorAudio& operator=(const TEmulatorAudio&) = delete;

  // Device names of the selected back end; a saved device number past the
  // list is lowered to its last entry. selected receives it.
  std::vector<std::string> outputDevices(int* selected = nullptr);
  std::vector<std::string> inputDevices(int* selected = nullptr);

  // The lists of the selected back end as the window's boxes show them.
  void fillOutputDevices(TChoiceList& box) override;
  void fillInputDevices(TChoiceList& box) override;

  // Opens and starts the selected back end with the selected input; a
  // failure shows its box and leaves it not running.
  void start() override;
  void stop() override;
  // The selected back end's running flag (the wave layer's: its output's).
  bool isRunning() const override;
  bool openWaveFile() override { return input.openWaveFile(); }
  void readInputBlock(int n) override { input.readInputBlock(n); }
  // A running JACK stream plays silence without calling the engine until
  // resumed; the others run on (the engine's own pause empties their blocks).
  void pauseStream() override;
  void resumeStream() override;

  // One callback's work without the stream: in and out interleaved as the
  // stream carries them. Frame counts above the block limit run in pieces.
  void exchangeAlsa(const void* in, void* out, unsigned long frames);
  void exchangeJack(const void* in, void* out, unsigned long frames);
  // The open stream's processor load (0..1) as the library measures it; 0
  // without a stream.
  double cpuLoad() const;
  // Callbacks the library flagged with an under- or overflow since start.
  std::atomic<long> flaggedBlocks{0};

  // Called by the streams' callbacks (lock rule included).
  int alsaCallback(const void* in, void* out, unsigned long frames);
  int jackCallback(const void* in, void* out, unsigned long frames);

  TEmulatorInput input;
  int chIndex[TEmulatorInOut::LOGICAL_CHANNELS] = {};
  int nOut = 0;
  int nIn = 0;
  std::unique_ptr<double[]> devL;  // device input, MAX_BLOCK frames each
  std::unique_ptr<double[]> devR;
  TWaveBackEnd wave;

 private:
  bool openStream();
  void runBlock(std::atomic<int>& bufSize, int n);
  int listDevices(bool output, std::vector<std::string>* names);

  TEmulatorInOut& io_;
  ProjectLock& lock_;
  void* stream_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> paused_{false};
  int inList_[MAX_DEVICES] = {};
  int outList_[MAX_DEVICES] = {};
  int inCount_ = 0;
  int outCount_ = 0;
};

}  // namespace trevum
