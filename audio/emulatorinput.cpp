/*
 * Feeds each audio block from a WAV file, the calibration tones or neither, and then adds the same
 * small noise value to both channels. openWaveFile walks the RIFF chunks, checks the format and
 * sets the rate and duration. startReader then runs readBlock on a reader thread and copies its
 * blocks into two rings. readInputBlock, on the audio thread, takes from those rings. Only the
 * reader advances head_ and only the audio thread advances tail_, which lets them share the rings
 * through release and acquire without a lock. The reader must be stopped before the file is closed
 * or reopened.
 */
#include "audio/emulatorinput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/emulator.h"
#include "platform/msgbox.h"

namespace trevum {

namespace {

// Eight bytes is one 32-bit float stereo frame, the larger of the two formats, so a block of
// 16-bit frames fits as well.
constexpr int RAW_BYTES = TEmulatorInOut::MAX_BLOCK * 8;  // a block of float frames
constexpr const char* FORMAT_ERROR = "WAVE file format error";

// p[3] is widened before its 24-bit shift so the shift does not land in a signed int's sign bit.
std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

void warn(const char* text, const char* caption) { messageBox(text, caption, MB_OK | MB_ICONWARNING); }

}  // namespace

TEmulatorInput::TEmulatorInput(TEmulatorInOut& io)
    : io_(io),
      raw_(std::make_unique<unsigned char[]>(RAW_BYTES)),
      ringL_(std::make_unique<double[]>(RING)),
      ringR_(std::make_unique<double[]>(RING)),
      scratchL_(std::make_unique<double[]>(TEmulatorInOut::MAX_BLOCK)),
      scratchR_(std::make_unique<double[]>(TEmulatorInOut::MAX_BLOCK)) {}

TEmulatorInput::~TEmulatorInput() {
  // The reader thread is joined first, so it never reads from a closed file.
  stopReader();
  closeWaveFile();
}

void TEmulatorInput::closeWaveFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool TEmulatorInput::openWaveFile() {
  stopReader();
  closeWaveFile();
  file_ = std::fopen(io_.fileName.c_str(), "rb");
  if (!file_) {
    warn("Could not open file", "Wave file open");
    return false;
  }
  const char* error = nullptr;
  unsigned char h[16];
  bool haveFormat = false;
  std::int64_t dataBytes = -1;
  // Taken only with the file: a refused one leaves the rate later designs use.
  int rate = io_.wavFs;
  // Only the first four of these twelve bytes are compared. The chunk walk starts right after
  // them.
  if (std::fread(h, 1, 12, file_) != 12 || std::memcmp(h, "RIFF", 4) != 0) error = "Unknown format, is this a WAVE file?";
  while (!error && dataBytes < 0) {
    if (std::fread(h, 1, 8, file_) != 8) {
      error = "No WAVE fileformat specified";
      break;
    }
    // The size is read unsigned into 64 bits, so sizes above 2 GiB stay positive.
    const std::int64_t size = le32(h + 4);
    // The offset of the chunk body; the next chunk is found by seeking from here.
    const std::int64_t p = ftello(file_);
    if (std::memcmp(h, "data", 4) == 0) {
      dataStart_ = p;
      dataBytes = size;
      // A data chunk met before any fmt chunk is refused.
      if (!haveFormat) error = "No WAVE fileformat specified";
      break;
    }
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16 || std::fread(h, 1, 16, file_) != 16) {
        error = "Must be stereo 16bit integer or 32bit float";
        break;
      }
      // Within the fmt body, the tag is at 0, channels at 2, rate at 4 and bits per sample at 14.
      // Any bytes beyond 16 are skipped by the seek below.
      const int tag = le16(h), channels = le16(h + 2), bits = le16(h + 14);
      const std::uint32_t fileRate = le32(h + 4);
      const bool pcm16 = tag == 1 && bits == 16, float32 = tag == 3 && bits == 32;
      if (channels != 2 || !(pcm16 || float32) || fileRate == 0 || fileRate > 1000000) {
        error = "Must be stereo 16bit integer or 32bit float";
        break;
      }
      float_ = float32;
      rate = static_cast<int>(fileRate);
      haveFormat = true;
    }
    // Chunks of odd size are padded to an even size.
    if (fseeko(file_, p + size + (size & 1), SEEK_SET) != 0) error = "No WAVE fileformat specified";
  }
  if (error) {
    warn(error, FORMAT_ERROR);
    // A refused file leaves the first block of ownL and ownR silent.
    std::fill_n(io_.ownL.get(), TEmulatorInOut::MAX_BLOCK, 0.0);
    std::fill_n(io_.ownR.get(), TEmulatorInOut::MAX_BLOCK, 0.0);
    closeWaveFile();
    return false;
  }
  // The samples end with the data chunk; a size of 0 or past the end runs to the end.
  fseeko(file_, 0, SEEK_END);
  const std::int64_t rest = ftello(file_) - dataStart_;
  // Example: a data size of 0xFFFFFFFF with 1,000,000 bytes left in the file gives 1,000,000
  // bytes, which is 125,000 float frames. A partial last frame is dropped by the division.
  if (dataBytes == 0 || dataBytes > rest) dataBytes = rest;
  const int frameBytes = float_ ? 8 : 4;
  frames_ = dataBytes / frameBytes;
  // The rate is stored before the duration and startFrame use it.
  io_.wavFs = rate;
  io_.wavDuration = double(frames_) / io_.wavFs;
  frame_ = startFrame();
  io_.playPosition = io_.intervalStart.load();
  if (TEmulator* e = activeEmulator.load()) {
    e->updateFrequencyTables();
    e->designFilters();
  }
  return true;
}

std::int64_t TEmulatorInput::startFrame() const {
  // Rounds to the nearest frame, so 48000 Hz and a 2.5 s start give frame 120000.
  const double s = io_.wavFs * io_.intervalStart.load() + 0.5;
  // The negated test also sends NaN to frame 0.
  if (!(s >= 1)) return 0;
  // A start past the end clamps to the last frame, or to 0 for an empty file.
  return s >= double(frames_) ? std::max<std::int64_t>(frames_ - 1, 0) : std::int64_t(s);
}

void TEmulatorInput::readBlock(int n, double* l, double* r) {
  n = std::clamp(n, 0, TEmulatorInOut::MAX_BLOCK);
  const int frameBytes = float_ ? 8 : 4;
  int got = 0;
  // The reader seeks before every block, so a frame_ reset by the loop rule takes effect on the
  // next read.
  if (file_ && frame_ < frames_ && fseeko(file_, dataStart_ + frame_ * frameBytes, SEEK_SET) == 0) {
    const int want = static_cast<int>(std::min<std::int64_t>(n, frames_ - frame_));
    got = static_cast<int>(std::fread(raw_.get(), frameBytes, want, file_));
  }
  for (int j = 0; j < got; ++j) {
    const unsigned char* p = raw_.get() + j * frameBytes;
    if (float_) {
      float a, b;
      const std::uint32_t ua = le32(p), ub = le32(p + 4);
      std::memcpy(&a, &ua, 4);
      std::memcpy(&b, &ub, 4);
      // A NaN or infinite sample would poison the filters' state for good.
      l[j] = std::isfinite(a) ? a * 32768.0 : 0.0;
      r[j] = std::isfinite(b) ? b * 32768.0 : 0.0;
    } else {
      // le16 returns 0..65535; the int16 cast restores the sign, turning 65535 into −1.
      l[j] = static_cast<std::int16_t>(le16(p));
      r[j] = static_cast<std::int16_t>(le16(p + 2));
    }
  }
  std::fill(l + got, l + n, 0.0);
  std::fill(r + got, r + n, 0.0);
  frame_ += got;
  const double position = io_.wavFs > 0 ? double(frame_) / io_.wavFs : 0.0;
  io_.playPosition = position;
  // Example: with 1000 frames, frame_ at 990 and n = 64, 10 frames are read and 54 are zero. The
  // short read sends the next block to the interval's start, so no block wraps midway.
  if (got < n || position >= io_.intervalEnd.load()) {
    frame_ = startFrame();
    io_.playPosition = io_.intervalStart.load();
  }
}

void TEmulatorInput::startReader(int n) {
  stopReader();
  // stopReader has already joined any earlier thread, so nothing else writes head_ while it is
  // reset.
  head_ = 0;
  tail_ = 0;
  if (!file_) return;
  n = std::clamp(n, 1, TEmulatorInOut::MAX_BLOCK);
  // The flag is set before the pre-fill because readerLoop stops at once while it is false.
  reading_ = true;
  readerLoop(n);  // the first blocks are there before the stream starts
  reader_ = std::thread([this, n] {
    while (reading_.load()) readerLoop(n);
  });
}

void TEmulatorInput::stopReader() {
  // Clearing the flag first lets the loop's checks end the thread before join waits on it.
  reading_ = false;
  if (reader_.joinable()) reader_.join();
}

// Fills the ring up to about a quarter second (at least two blocks) ahead.
void TEmulatorInput::readerLoop(int n) {
  // Example: n = 512 at 48000 Hz gives min(32256, max(1024, 12000)) = 12000 frames. The RING − n
  // cap keeps a write from overrunning frames not yet taken.
  const std::uint64_t ahead = std::min<std::uint64_t>(RING - n, std::max<std::uint64_t>(2 * n, io_.wavFs / 4));
  bool filled = false;
  // A block is written only if it keeps the buffered frames within `ahead`.
  while (reading_.load() && head_.load() - tail_.load() + n <= ahead) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    readBlock(n, scratchL_.get(), scratchR_.get());
    for (int i = 0; i < n; ++i) {
      ringL_[(h + i) % RING] = scratchL_[i];
      ringR_[(h + i) % RING] = scratchR_[i];
    }
    // The release makes the ring writes visible before the audio thread's acquire sees the new
    // head.
    head_.store(h + n, std::memory_order_release);
    filled = true;
  }
  // When there is no room, the thread sleeps for 2 ms instead of spinning.
  if (!filled) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void TEmulatorInput::readInputBlock(int n) {
  n = std::clamp(n, 0, TEmulatorInOut::MAX_BLOCK);
  double* l = io_.inL;
  double* r = io_.inR;
  if (!l || !r) return;
  if (io_.emulatorInput == 0) {
    // Taken from the ring; what the reader has not delivered yet is silence.
    const std::uint64_t t = tail_.load(std::memory_order_relaxed);
    const std::uint64_t avail = head_.load(std::memory_order_acquire) - t;
    const int k = static_cast<int>(std::min<std::uint64_t>(avail, n));
    for (int j = 0; j < k; ++j) {
      l[j] = ringL_[(t + j) % RING];
      r[j] = ringR_[(t + j) % RING];
    }
    std::fill(l + k, l + n, 0.0);
    std::fill(r + k, r + n, 0.0);
    // The release frees the slots only after they have been read.
    tail_.store(t + k, std::memory_order_release);
  } else if (io_.emulatorInput == 2) {
    constexpr double twoPi = 6.28318530718;
    const double fs = io_.sampleRate();
    // Phase steps for 100, 1000 and 5000 Hz. calPhase persists across blocks, so the tones run on
    // without a break.
    const double step[3] = {twoPi * 100 / fs, twoPi * 1000 / fs, twoPi * 5000 / fs};
    for (int j = 0; j < n; ++j) {
      double v = 0;
      for (int t = 0; t < 3; ++t) {
        calPhase[t] += step[t];
        // Wrapping keeps the phase small, so its precision does not decay over a long run.
        if (calPhase[t] > twoPi) calPhase[t] -= twoPi;
        v += std::sin(calPhase[t]);
      }
      l[j] = r[j] = 1000 * v;
    }
  }
  // The noise is added for every input value. For values other than 0 and 2, it is added to
  // whatever the arrays already hold.
  for (int j = 0; j < n; ++j) {
    const double d = noise_.next() * 0.05 / 32767 - 0.025;
    l[j] += d;
    r[j] += d;
  }
}

}  // namespace trevum
