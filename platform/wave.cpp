/*
 * Implements numbered wave devices on the audio library's ALSA host API, counting only devices
 * with channels in the wanted direction. open starts a blocking stream and a worker thread. write
 * or add pushes headers into a fixed ring under m_, and run pops them in order, transfers each
 * without the lock, then hands it back through the callback. start and pause gate the worker.
 * close sets closing_, joins the thread, which first returns what is still queued, then aborts and
 * closes the stream.
 */
#include "platform/wave.h"

#include <portaudio.h>

namespace trevum {

namespace {

// The audio library's index of a wave device, or paNoDevice.
PaDeviceIndex deviceIndex(TWaveDevice::EDirection direction, int device) {
  const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paALSA);
  const PaHostApiInfo* info = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
  int n = 0;
  for (int i = 0; info && i < info->deviceCount; ++i) {
    const PaDeviceIndex d = Pa_HostApiDeviceIndexToDeviceIndex(api, i);
    const PaDeviceInfo* di = Pa_GetDeviceInfo(d);
    if (!di || (direction == TWaveDevice::OUTPUT ? di->maxOutputChannels : di->maxInputChannels) < 1) continue;
    // n counts only devices that qualify, so device 2 is the third one with at least one channel
    // in this direction, whatever devices lie between.
    if (n++ == device) return d;
  }
  return paNoDevice;
}

}  // namespace

int TWaveDevice::deviceCount(EDirection direction) {
  int n = 0;
  while (deviceIndex(direction, n) != paNoDevice) ++n;
  return n;
}

std::string TWaveDevice::deviceName(EDirection direction, int device) {
  const PaDeviceIndex d = device >= 0 ? deviceIndex(direction, device) : paNoDevice;
  const PaDeviceInfo* di = d != paNoDevice ? Pa_GetDeviceInfo(d) : nullptr;
  return di ? di->name : "";
}

std::string TWaveDevice::errorText(int result) {
  switch (result) {
    case WAVE_OK: return "No error";
    case WAVE_BAD_DEVICE: return "The wave device number is out of range";
    case WAVE_BAD_FORMAT: return "The wave format is not supported";
    case WAVE_NOT_OPEN: return "The wave device is not open";
    case WAVE_UNPREPARED: return "The wave buffer is not prepared";
    case WAVE_STILL_PLAYING: return "The wave buffer is still queued";
    case WAVE_QUEUE_FULL: return "Too many wave buffers queued";
    // Other values are the audio library's PaError codes, which are negative, so they do not
    // collide with the layer's small positive ones.
    default: return Pa_GetErrorText(result);
  }
}

int TWaveDevice::open(int device, const TWaveFormat& format, Callback callback, void* user) {
  if (stream_) close();
  if (format.bits != 16 || format.channels < 1 || format.rate < 1) return WAVE_BAD_FORMAT;
  const PaDeviceIndex d = device >= 0 ? deviceIndex(direction_, device) : paNoDevice;
  if (d == paNoDevice) return WAVE_BAD_DEVICE;
  PaStreamParameters p{};
  p.device = d;
  p.channelCount = format.channels;
  p.sampleFormat = paInt16;
  const PaDeviceInfo* di = Pa_GetDeviceInfo(d);
  p.suggestedLatency = direction_ == OUTPUT ? di->defaultHighOutputLatency : di->defaultHighInputLatency;
  PaStream* s = nullptr;
  PaError err = Pa_OpenStream(&s, direction_ == INPUT ? &p : nullptr, direction_ == OUTPUT ? &p : nullptr,
                              format.rate, paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr);
  if (err != paNoError) return err;
  // An output stream starts at once, so write only needs to queue; an input stream waits for
  // start().
  if (direction_ == OUTPUT && (err = Pa_StartStream(s)) != paNoError) {
    Pa_CloseStream(s);
    return err;
  }
  stream_ = s;
  // Two bytes per 16-bit sample times the channels: stereo gives 4, so a 4096-byte header holds
  // 1024 frames.
  frameBytes_ = 2 * format.channels;
  callback_ = callback;
  user_ = user;
  head_ = count_ = 0;
  started_ = direction_ == OUTPUT;
  paused_ = false;
  closing_ = false;
  thread_ = std::thread([this] { run(); });
  return WAVE_OK;
}

int TWaveDevice::prepare(TWaveHeader* h) {
  if (!h || !h->data) return WAVE_UNPREPARED;
  h->prepared = true;
  return WAVE_OK;
}

int TWaveDevice::unprepare(TWaveHeader* h) {
  if (!h) return WAVE_UNPREPARED;
  std::lock_guard<std::mutex> hold(m_);
  if (h->queued) return WAVE_STILL_PLAYING;
  h->prepared = false;
  return WAVE_OK;
}

int TWaveDevice::queue(TWaveHeader* h) {
  if (!h || !h->prepared) return WAVE_UNPREPARED;
  {
    std::lock_guard<std::mutex> hold(m_);
    if (!stream_ || closing_) return WAVE_NOT_OPEN;
    if (h->queued) return WAVE_STILL_PLAYING;
    // The ring holds at most MAX_QUEUED headers; the new slot is head_ plus count_ modulo 16, so
    // head_ 14 with 3 queued writes slot 1.
    if (count_ == MAX_QUEUED) return WAVE_QUEUE_FULL;
    h->queued = true;
    h->bytesRecorded = 0;
    queue_[(head_ + count_++) % MAX_QUEUED] = h;
  }
  cv_.notify_one();
  return WAVE_OK;
}

int TWaveDevice::write(TWaveHeader* h) { return direction_ == OUTPUT ? queue(h) : WAVE_NOT_OPEN; }

int TWaveDevice::add(TWaveHeader* h) { return direction_ == INPUT ? queue(h) : WAVE_NOT_OPEN; }

int TWaveDevice::pause() {
  if (direction_ != OUTPUT || !stream_) return WAVE_NOT_OPEN;
  std::lock_guard<std::mutex> hold(m_);
  paused_ = true;
  return WAVE_OK;
}

int TWaveDevice::start() {
  if (!stream_) return WAVE_NOT_OPEN;
  std::lock_guard<std::mutex> hold(m_);
  paused_ = false;
  if (!started_) {
    const PaError err = Pa_StartStream(static_cast<PaStream*>(stream_));
    if (err != paNoError) return err;
    started_ = true;
  }
  cv_.notify_one();
  return WAVE_OK;
}

void TWaveDevice::run() {
  PaStream* s = static_cast<PaStream*>(stream_);
  const unsigned msg = direction_ == OUTPUT ? WOM_DONE : WIM_DATA;
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    // Waits until closing, or until a header is queued on a started, unpaused device; closing wins
    // even when buffers are still queued.
    cv_.wait(lk, [&] { return closing_ || (count_ > 0 && started_ && !paused_); });
    if (closing_) break;
    TWaveHeader* h = queue_[head_];
    // The lock is dropped for the blocking transfer so queue, pause and close can proceed
    // meanwhile; the header stays at head_ until it is done.
    lk.unlock();
    const unsigned long frames = h->length / frameBytes_;
    // Under- and overflows are not errors here: the buffer still counts as done.
    if (direction_ == OUTPUT) {
      if (frames) Pa_WriteStream(s, h->data, frames);
    } else {
      const PaError err = frames ? Pa_ReadStream(s, h->data, frames) : paNoError;
      // A failed read reports nothing recorded; an overflow still counts all frames as filled.
      h->bytesRecorded = err == paNoError || err == paInputOverflowed ? unsigned(frames * frameBytes_) : 0;
    }
    lk.lock();
    head_ = (head_ + 1) % MAX_QUEUED;
    --count_;
    h->queued = false;
    lk.unlock();
    // The header is off the ring and unmarked before this call and the lock is released, so
    // calling queue() from inside the callback does not deadlock.
    callback_(this, msg, user_, h);
    lk.lock();
  }
  // Closing: what is still queued comes back unplayed.
  while (count_ > 0) {
    TWaveHeader* h = queue_[head_];
    head_ = (head_ + 1) % MAX_QUEUED;
    --count_;
    h->queued = false;
    h->bytesRecorded = 0;
    lk.unlock();
    callback_(this, msg, user_, h);
    lk.lock();
  }
}

void TWaveDevice::close() {
  if (!stream_) return;
  {
    std::lock_guard<std::mutex> hold(m_);
    closing_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
  PaStream* s = static_cast<PaStream*>(stream_);
  // Only a started stream is aborted; the worker has already been joined, so nothing is left
  // blocked in a write or read on it.
  if (started_) Pa_AbortStream(s);
  Pa_CloseStream(s);
  std::lock_guard<std::mutex> hold(m_);
  stream_ = nullptr;
  started_ = false;
}

}  // namespace trevum
