#pragma once
// The live emulator's audio back ends on the audio library: stored number 1
// on ALSA (logical channels through the speaker-position map, 16-bit
// samples) and 2 on JACK (logical channel c to output c in the chosen
// format). Each runs the input sources and the engine's block on the audio
// thread and writes the converted channels into the interleaved buffer.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/emulatorinput.h"
#include "model/emulatorservices.h"

namespace trevum {

class ProjectLock;

constexpr int SPEAKER_POSITIONS = 19;
extern const char* const speakerPositions[SPEAKER_POSITIONS];

// chIndex[k]: the interleaved channel of logical channel k (−1 unmapped);
// channels follow the positions in ascending order. Returns the count.
int channelLayout(const int* outPhyCh, int* chIndex);

class TEmulatorAudio {
 public:
  static constexpr int MAX_DEVICES = 100;
  static constexpr int MAX_ASIO_OUT = 10;
  static constexpr int MAX_ASIO_IN = 30;

  // The audio library must be initialised while this object opens streams.
  TEmulatorAudio(TEmulatorInOut& io, ProjectLock& lock);
  ~TEmulatorAudio();
  TEmulatorAudio(const TEmulatorAudio&) = delete;
  TEmulatorAudio& operator=(const TEmulatorAudio&) = delete;

  // Device names of the selected back end; a saved device number past the
  // list is lowered to its last entry. selected receives it.
  std::vector<std::string> outputDevices(int* selected = nullptr);
  std::vector<std::string> inputDevices(int* selected = nullptr);

  // Opens and starts the selected back end with the selected input; a
  // failure shows "Open audio device" and leaves it not running.
  void start();
  void stop();
  bool isRunning() const { return running_.load(); }

  // One callback's work without the stream: in and out interleaved as the
  // stream carries them. Frame counts above the block limit run in pieces.
  void exchangeAlsa(const void* in, void* out, unsigned long frames);
  void exchangeJack(const void* in, void* out, unsigned long frames);
  // Called by the streams' callbacks (lock rule included).
  int alsaCallback(const void* in, void* out, unsigned long frames);
  int jackCallback(const void* in, void* out, unsigned long frames);

  TEmulatorInput input;
  int chIndex[TEmulatorInOut::LOGICAL_CHANNELS] = {};
  int nOut = 0;
  int nIn = 0;
  std::unique_ptr<double[]> devL;  // device input, MAX_BLOCK frames each
  std::unique_ptr<double[]> devR;

 private:
  bool openStream();
  void runBlock(std::atomic<int>& bufSize, int n);
  int listDevices(bool output, std::vector<std::string>* names);

  TEmulatorInOut& io_;
  ProjectLock& lock_;
  void* stream_ = nullptr;
  std::atomic<bool> running_{false};
  int inList_[MAX_DEVICES] = {};
  int outList_[MAX_DEVICES] = {};
  int inCount_ = 0;
  int outCount_ = 0;
};

}  // namespace trevum
