#pragma once
// The live emulator's back end with stored number 0: the wave layer's output
// (logical channels through the speaker-position map, 16-bit samples, nBufs
// buffers in flight) and, for device input, its input. Each returned output
// buffer is refilled with one block on the layer's thread; captured blocks
// reach the output side through a triple buffer, so a block never reads
// arrays the input is writing.
#include <atomic>
#include <cstdint>
#include <memory>

#include "model/emulatorservices.h"
#include "platform/wave.h"

namespace trevum {

class TEmulatorInput;

class TWaveBackEnd {
 public:
  static constexpr int MAX_BUFS = 9;

  // devL, devR: the device-input arrays the engine reads (MAX_BLOCK frames).
  TWaveBackEnd(TEmulatorInOut& io, TEmulatorInput& input, double* devL, double* devR);
  ~TWaveBackEnd();
  TWaveBackEnd(const TWaveBackEnd&) = delete;
  TWaveBackEnd& operator=(const TWaveBackEnd&) = delete;

  // Every device's name in device order; the saved number is selected as it is.
  void fillOutputDevices(TChoiceList& box) const;
  void fillInputDevices(TChoiceList& box) const;

  // Failures say what is missing and what to do (audio/devicefailure.h),
  // captioned "Open audio device (output)" or "(input)", and leave the
  // direction not running.
  bool openOutput();
  void closeOutput();
  bool openInput();
  void closeInput();
  bool outputRunning() const { return outRunning_.load(); }
  bool inputRunning() const { return inRunning_.load(); }
  int queuedOutput() const { return outQueued_.load(); }
  int queuedInput() const { return inQueued_.load(); }

  // The layer's callbacks' work (its thread).
  void outputDone(TWaveHeader* h);
  void inputData(TWaveHeader* h);
  // Sample j of each mapped logical channel's 16-bit view at chIndex[k] + j·nCh.
  void writeOutput(std::int16_t* buffer, int n) const;

  int chIndex[TEmulatorInOut::LOGICAL_CHANNELS] = {};
  int nCh = 0;

 private:
  static constexpr int FRESH = 4;  // the middle slot holds a block not yet taken

  int block() const;
  // Queues nBufs buffers of `length` bytes on d; the direction runs when all went.
  bool queueAll(TWaveDevice& d, TWaveHeader* hdr, const std::unique_ptr<std::int16_t[]>* buf, unsigned length,
                std::atomic<int>& queued, std::atomic<bool>& running, const char* caption);
  void takeInput(int n);

  TEmulatorInOut& io_;
  TEmulatorInput& input_;
  double* devL_;
  double* devR_;
  TWaveDevice out_{TWaveDevice::OUTPUT};
  TWaveDevice in_{TWaveDevice::INPUT};
  std::atomic<bool> outRunning_{false};
  std::atomic<bool> inRunning_{false};
  std::atomic<int> outQueued_{0};
  std::atomic<int> inQueued_{0};
  int outBlock_ = 0;  // frames per block of the open output and input
  int inBlock_ = 0;
  std::unique_ptr<std::int16_t[]> outBuf_[MAX_BUFS];  // MAX_BLOCK frames × 10 channels
  std::unique_ptr<std::int16_t[]> inBuf_[MAX_BUFS];   // MAX_BLOCK stereo frames
  TWaveHeader outHdr_[MAX_BUFS];
  TWaveHeader inHdr_[MAX_BUFS];
  // Triple buffer of captured stereo blocks: the input's slot, the middle
  // (exchanged atomically, FRESH when new) and the output's slot.
  std::unique_ptr<double[]> slotL_[3];
  std::unique_ptr<double[]> slotR_[3];
  std::atomic<int> middle_{1};
  int back_ = 0;
  int front_ = 2;
};

}  // namespace trevum
