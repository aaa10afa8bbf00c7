#pragma once
// The live emulator's input sources: a WAV file looping within the play
// interval, the calibration tones, and the noise floor added to every block.
//
// The audio thread never touches the file: a reader thread reads the file by
// the loop rule in blocks of the stream's size into a ring at most about a
// quarter second ahead, so interval edits take effect soon and the frames
// played are those a reader on the audio thread would have read.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

#include "model/emulatorservices.h"
#include "platform/random.h"

namespace trevum {

class TEmulatorInput {
 public:
  static constexpr int RING = 32768;  // frames; at least four maximal blocks

  explicit TEmulatorInput(TEmulatorInOut& io);
  ~TEmulatorInput();
  TEmulatorInput(const TEmulatorInput&) = delete;
  TEmulatorInput& operator=(const TEmulatorInput&) = delete;

  // Opens io.fileName and checks it (boxes on failure); sets io.wavFs,
  // io.wavDuration and io.playPosition. Then redesigns the active engine's
  // filters, since the rate may have changed. User-interface thread.
  bool openWaveFile();
  void closeWaveFile();
  bool hasFile() const { return file_ != nullptr; }
  bool isFloat() const { return float_; }
  std::int64_t dataStart() const { return dataStart_; }
  std::int64_t frames() const { return frames_; }

  // Reads the next n frames (n ≤ MAX_BLOCK) by the loop rule into l and r in
  // 16-bit units; frames past the file's end are zero. Then, at the file's end
  // or at the interval's end, the next block starts again at the interval's
  // start. Reader thread (or a test).
  void readBlock(int n, double* l, double* r);

  // Starts and stops the reader thread (file input), blocks of n frames.
  void startReader(int n);
  void stopReader();
  // Frames the reader has placed ahead of the audio thread.
  std::uint64_t buffered() const { return head_.load() - tail_.load(); }

  // The input of one block of n frames into the arrays io.inL, io.inR point
  // to, then the noise floor. Audio thread.
  void readInputBlock(int n);

  double calPhase[3] = {0, 0, 0};

 private:
  std::int64_t startFrame() const;
  void readerLoop(int n);

  TEmulatorInOut& io_;
  std::FILE* file_ = nullptr;
  bool float_ = false;
  std::int64_t dataStart_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t frame_ = 0;  // the reader's next frame
  std::unique_ptr<unsigned char[]> raw_;  // one block as read from the file

  std::unique_ptr<double[]> ringL_;
  std::unique_ptr<double[]> ringR_;
  std::unique_ptr<double[]> scratchL_;  // the reader's block before it enters the ring
  std::unique_ptr<double[]> scratchR_;
  std::atomic<std::uint64_t> head_{0};  // frames written by the reader
  std::atomic<std::uint64_t> tail_{0};  // frames taken by the audio thread
  std::atomic<bool> reading_{false};
  std::thread reader_;
  TRandom15 noise_;  // the audio thread's own
};

}  // namespace trevum
