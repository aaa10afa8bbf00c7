#include "audio/emulatorwave.h"

#include <algorithm>
#include <cstring>

#include "audio/devicefailure.h"
#include "audio/emulator.h"
#include "audio/emulatorinput.h"
#include "platform/audiothread.h"
#include "platform/msgbox.h"

namespace trevum {

namespace {

constexpr int MAX_BLOCK = TEmulatorInOut::MAX_BLOCK;
constexpr int CHANNELS = TEmulatorInOut::LOGICAL_CHANNELS;

void waveOutDoneCallback(TWaveDevice*, unsigned msg, void* user, TWaveHeader* h) {
  if (msg == WOM_DONE) static_cast<TWaveBackEnd*>(user)->outputDone(h);
}

void waveInDataCallback(TWaveDevice*, unsigned msg, void* user, TWaveHeader* h) {
  if (msg == WIM_DATA) static_cast<TWaveBackEnd*>(user)->inputData(h);
}

void fillDevices(TChoiceList& box, TWaveDevice::EDirection direction, int saved) {
  box = {};
  const int n = TWaveDevice::deviceCount(direction);
  for (int i = 0; i < n; ++i) box.items.push_back(TWaveDevice::deviceName(direction, i));
  box.selected = saved >= 0 && saved < n ? saved : -1;
}

bool failed(int result, const char* caption, bool output) {
  if (result == WAVE_OK) return false;
  TDeviceFailure f = findDeviceFailure(0, output);
  f.error = TWaveDevice::errorText(result);
  messageBox(deviceFailureText(f), caption, MB_OK | MB_ICONWARNING);
  return true;
}

}  // namespace

TWaveBackEnd::TWaveBackEnd(TEmulatorInOut& io, TEmulatorInput& input, double* devL, double* devR)
    : io_(io), input_(input), devL_(devL), devR_(devR) {
  for (int i = 0; i < MAX_BUFS; ++i) {
    outBuf_[i] = std::make_unique<std::int16_t[]>(MAX_BLOCK * CHANNELS);
    inBuf_[i] = std::make_unique<std::int16_t[]>(MAX_BLOCK * 2);
  }
  for (int s = 0; s < 3; ++s) {
    slotL_[s] = std::make_unique<double[]>(MAX_BLOCK);
    slotR_[s] = std::make_unique<double[]>(MAX_BLOCK);
  }
}

TWaveBackEnd::~TWaveBackEnd() {
  closeOutput();
  closeInput();
}

void TWaveBackEnd::fillOutputDevices(TChoiceList& box) const {
  fillDevices(box, TWaveDevice::OUTPUT, io_.mmeio.outDeviceNum);
}

void TWaveBackEnd::fillInputDevices(TChoiceList& box) const {
  fillDevices(box, TWaveDevice::INPUT, io_.mmeio.inDeviceNum);
}

bool TWaveBackEnd::queueAll(TWaveDevice& d, TWaveHeader* hdr, const std::unique_ptr<std::int16_t[]>* buf,
                            unsigned length, std::atomic<int>& queued, std::atomic<bool>& running,
                            const char* caption) {
  const int nBufs = std::clamp(io_.mmeio.nBufs, 3, MAX_BUFS);
  // Running before the first buffer goes: one may come back before the last is queued.
  running = true;
  for (int i = 0; i < nBufs; ++i) {
    TWaveHeader& h = hdr[i];
    h.data = reinterpret_cast<char*>(buf[i].get());
    h.length = length;
    h.user = std::uintptr_t(i);
    d.prepare(&h);
    ++queued;
    const int r = &d == &out_ ? d.write(&h) : d.add(&h);
    if (r != WAVE_OK) {
      --queued;
      running = false;
      failed(r, caption, &d == &out_);
      return false;
    }
  }
  return true;
}

int TWaveBackEnd::block() const { return std::clamp(io_.mmeio.bufSize.load(), 1, MAX_BLOCK); }

bool TWaveBackEnd::openOutput() {
  constexpr const char* CAPTION = "Open audio device (output)";
  closeOutput();
  for (auto& b : outBuf_) std::fill_n(b.get(), MAX_BLOCK * CHANNELS, std::int16_t(0));
  // No captured block from an earlier run: the input opens after the output.
  if (!inRunning_.load()) {
    for (int k = 0; k < 3; ++k) {
      std::fill_n(slotL_[k].get(), MAX_BLOCK, 0.0);
      std::fill_n(slotR_[k].get(), MAX_BLOCK, 0.0);
    }
    middle_.store(middle_.load() & 3);
  }
  nCh = channelLayout(io_.mmeio.outPhyCh, chIndex);
  TWaveFormat format;
  format.channels = nCh;
  format.rate = io_.sampleRate();
  for (int k = 0; k < CHANNELS; ++k)
    if (io_.mmeio.outPhyCh[k] >= 0 && io_.mmeio.outPhyCh[k] < SPEAKER_POSITIONS - 1)
      format.channelMask |= 1u << io_.mmeio.outPhyCh[k];
  if (failed(out_.open(io_.mmeio.outDeviceNum, format, waveOutDoneCallback, this), CAPTION, true)) return false;
  outBlock_ = block();
  // Every silent buffer is queued before the first comes back to be refilled:
  // else a slow start puts silence between the first blocks.
  out_.pause();
  if (!queueAll(out_, outHdr_, outBuf_, unsigned(nCh * outBlock_ * 2), outQueued_, outRunning_, CAPTION)) return false;
  if (failed(out_.start(), CAPTION, true)) {
    outRunning_ = false;
    return false;
  }
  return true;
}

void TWaveBackEnd::closeOutput() {
  outRunning_ = false;
  // The buffer being played finishes; the rest come back unplayed.
  out_.close();
}

bool TWaveBackEnd::openInput() {
  constexpr const char* CAPTION = "Open audio device (input)";
  closeInput();
  TWaveFormat format;
  format.rate = io_.sampleRate();
  if (failed(in_.open(io_.mmeio.inDeviceNum, format, waveInDataCallback, this), CAPTION, false)) return false;
  inBlock_ = block();
  // The output may be reading its own slot and taking the middle one: only
  // the input's slot is touched here.
  std::fill_n(slotL_[back_].get(), MAX_BLOCK, 0.0);
  std::fill_n(slotR_[back_].get(), MAX_BLOCK, 0.0);
  if (!queueAll(in_, inHdr_, inBuf_, unsigned(inBlock_ * 4), inQueued_, inRunning_, CAPTION)) return false;
  if (failed(in_.start(), CAPTION, false)) {
    inRunning_ = false;
    return false;
  }
  return true;
}

void TWaveBackEnd::closeInput() {
  inRunning_ = false;
  in_.close();
}

void TWaveBackEnd::writeOutput(std::int16_t* buffer, int n) const {
  const TEmulator* e = activeEmulator.load();
  if (!e) return;
  for (int k = 0; k < CHANNELS; ++k) {
    if (chIndex[k] < 0) continue;
    const TEmulatorOutputCh& c = e->output->ch[k];
    for (int j = 0; j < n; ++j) buffer[chIndex[k] + j * nCh] = c.int16At(j);
  }
}

void TWaveBackEnd::takeInput(int n) {
  if (middle_.load(std::memory_order_relaxed) & FRESH)
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & 3;
  std::copy_n(slotL_[front_].get(), n, devL_);
  std::copy_n(slotR_[front_].get(), n, devR_);
}

void TWaveBackEnd::outputDone(TWaveHeader* h) {
  TAudioThreadMark mark;
  out_.unprepare(h);
  --outQueued_;
  TEmulator* e = activeEmulator.load();
  if (!outRunning_.load() || !e || h->user >= MAX_BUFS) return;
  const int n = outBlock_;
  // Each output block processes the latest captured block.
  if (io_.emulatorInput == 1 && io_.inL == devL_) takeInput(n);
  input_.readInputBlock(n);
  e->processBlock();
  writeOutput(outBuf_[h->user].get(), n);
  h->length = unsigned(nCh * n * 2);
  out_.prepare(h);
  ++outQueued_;
  if (out_.write(h) != WAVE_OK) --outQueued_;
}

void TWaveBackEnd::inputData(TWaveHeader* h) {
  TAudioThreadMark mark;
  in_.unprepare(h);
  --inQueued_;
  if (!inRunning_.load() || h->user >= MAX_BUFS) return;
  const int n = std::min<int>(inBlock_, h->bytesRecorded / 4);
  const std::int16_t* s = inBuf_[h->user].get();
  double* l = slotL_[back_].get();
  double* r = slotR_[back_].get();
  for (int j = 0; j < n; ++j) {
    l[j] = s[2 * j];
    r[j] = s[2 * j + 1];
  }
  std::fill(l + n, l + inBlock_, 0.0);
  std::fill(r + n, r + inBlock_, 0.0);
  back_ = middle_.exchange(back_ | FRESH, std::memory_order_acq_rel) & 3;
  h->length = unsigned(inBlock_ * 4);
  in_.prepare(h);
  ++inQueued_;
  if (in_.add(h) != WAVE_OK) --inQueued_;
}

}  // namespace trevum
