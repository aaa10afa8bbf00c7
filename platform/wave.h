#pragma once
// A small wave layer of our own: numbered output and input devices that take
// queued buffers and hand each one back through a callback once it has been
// played or filled. It runs on blocking ALSA streams of the audio library
// (initialised by the caller): one thread per open device writes or reads the
// queued buffers in order and calls the callback, so the callback may queue
// the buffer again at once. The channel mask is not carried: a stream holds
// the format's channels in their order.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace trevum {

enum : unsigned { WOM_DONE = 0x3BD, WIM_DATA = 0x3C0 };

struct TWaveHeader {
  char* data = nullptr;
  unsigned length = 0;         // bytes
  unsigned bytesRecorded = 0;  // input: bytes filled
  std::uintptr_t user = 0;
  bool prepared = false;
  bool queued = false;
};

struct TWaveFormat {
  int channels = 2;
  int rate = 44100;
  int bits = 16;  // only 16-bit integer samples
  std::uint32_t channelMask = 0;
};

// Results: 0 success; the layer's own below; others are the audio library's errors.
enum : int {
  WAVE_OK = 0,
  WAVE_BAD_DEVICE = 1,
  WAVE_BAD_FORMAT = 2,
  WAVE_NOT_OPEN = 3,
  WAVE_UNPREPARED = 4,
  WAVE_STILL_PLAYING = 5,
  WAVE_QUEUE_FULL = 6,
};

class TWaveDevice {
 public:
  enum EDirection { OUTPUT, INPUT };
  // msg: WOM_DONE or WIM_DATA. Runs on the device's thread.
  using Callback = void (*)(TWaveDevice* device, unsigned msg, void* user, TWaveHeader* header);
  static constexpr int MAX_QUEUED = 16;

  explicit TWaveDevice(EDirection direction) : direction_(direction) {}
  ~TWaveDevice() { close(); }
  TWaveDevice(const TWaveDevice&) = delete;
  TWaveDevice& operator=(const TWaveDevice&) = delete;

  // Devices of a direction, numbered from 0 in the audio library's order.
  static int deviceCount(EDirection direction);
  static std::string deviceName(EDirection direction, int device);
  static std::string errorText(int result);

  // An output plays buffers as they are written; an input fills added
  // buffers once started.
  int open(int device, const TWaveFormat& format, Callback callback, void* user);
  bool isOpen() const { return stream_ != nullptr; }
  int prepare(TWaveHeader* h);
  int unprepare(TWaveHeader* h);
  int write(TWaveHeader* h);  // output
  int add(TWaveHeader* h);    // input
  // An input fills nothing before it is started. A paused output plays
  // nothing and keeps what is written in order until started again, so a
  // caller can queue several buffers before the first comes back.
  int start();
  int pause();  // output
  // Ends the thread after the buffer in hand; buffers still queued come back
  // through the callback unplayed (input: nothing recorded). Then closes.
  void close();

 private:
  int queue(TWaveHeader* h);
  void run();

  EDirection direction_;
  void* stream_ = nullptr;
  int frameBytes_ = 4;
  Callback callback_ = nullptr;
  void* user_ = nullptr;
  std::mutex m_;
  std::condition_variable cv_;
  TWaveHeader* queue_[MAX_QUEUED] = {};
  int head_ = 0;
  int count_ = 0;
  bool started_ = false;
  bool paused_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace trevum
