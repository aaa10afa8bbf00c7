#include "audio/emulatorbackend.h"

#include <portaudio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/devicefailure.h"
#include "audio/emulator.h"
#include "platform/audiothread.h"
#include "platform/msgbox.h"
#include "platform/projectlock.h"

namespace trevum {

namespace {

constexpr int MAX_BLOCK = TEmulatorInOut::MAX_BLOCK;

PaHostApiIndex hostApi(int waveAccess) { return backEndHostApi(waveAccess); }

PaSampleFormat paFormat(int sampleFormat) {
  switch (sampleFormat) {
    case 0: return paInt16;
    case 1: return paInt24;
    case 2: return paInt32;
    default: return paFloat32;
  }
}

int bytesPerSample(int sampleFormat) { return sampleFormat == 0 ? 2 : sampleFormat == 1 ? 3 : 4; }

// One sample of the stream in 16-bit units.
double readSample(const unsigned char* p, int format) {
  switch (format) {
    case 0: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 1: {
      const std::int32_t v = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                       std::uint32_t(p[2]) << 24) >> 8;
      return v / 256.0;
    }
    case 2: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return v * (1.0 / 65536);
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v * 32768.0;
    }
  }
}

void writeSample(unsigned char* p, int format, const TEmulatorOutputCh& c, int j) {
  switch (format) {
    case 0: {
      const std::int16_t v = c.int16At(j);
      std::memcpy(p, &v, 2);
      break;
    }
    case 1: {
      const std::uint32_t v = static_cast<std::uint32_t>(c.int24At(j));
      p[0] = v & 0xff;
      p[1] = (v >> 8) & 0xff;
      p[2] = (v >> 16) & 0xff;
      break;
    }
    case 2: {
      const std::int32_t v = c.int32At(j);
      std::memcpy(p, &v, 4);
      break;
    }
    default: {
      const float v = c.floatAt(j);
      std::memcpy(p, &v, 4);
    }
  }
}

void countFlags(TEmulatorAudio* a, PaStreamCallbackFlags flags) {
  if (flags) a->flaggedBlocks.fetch_add(1, std::memory_order_relaxed);
}

int alsaStreamCallback(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                       PaStreamCallbackFlags flags, void* user) {
  countFlags(static_cast<TEmulatorAudio*>(user), flags);
  return static_cast<TEmulatorAudio*>(user)->alsaCallback(in, out, frames);
}

int jackStreamCallback(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                       PaStreamCallbackFlags flags, void* user) {
  countFlags(static_cast<TEmulatorAudio*>(user), flags);
  return static_cast<TEmulatorAudio*>(user)->jackCallback(in, out, frames);
}

}  // namespace

TEmulatorAudio::TEmulatorAudio(TEmulatorInOut& io, ProjectLock& lock)
    : input(io),
      devL(std::make_unique<double[]>(MAX_BLOCK)),
      devR(std::make_unique<double[]>(MAX_BLOCK)),
      wave(io, input, devL.get(), devR.get()),
      io_(io),
      lock_(lock) {}

TEmulatorAudio::~TEmulatorAudio() { stop(); }

int TEmulatorAudio::listDevices(bool output, std::vector<std::string>* names) {
  int* list = output ? outList_ : inList_;
  int count = 0;
  const PaHostApiIndex api = hostApi(io_.waveAccess);
  const PaHostApiInfo* info = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
  for (int i = 0; info && i < info->deviceCount && count < MAX_DEVICES; ++i) {
    const PaDeviceInfo* d = Pa_GetDeviceInfo(Pa_HostApiDeviceIndexToDeviceIndex(api, i));
    if (!d || (output ? d->maxOutputChannels : d->maxInputChannels) < 1) continue;
    list[count++] = i;
    if (names) names->push_back(d->name);
  }
  (output ? outCount_ : inCount_) = count;
  return count;
}

namespace {
int& deviceNum(TEmulatorInOut& io, bool output) {
  if (io.waveAccess == 2) return output ? io.paasio.outDeviceNum : io.paasio.inDeviceNum;
  return output ? io.padsio.outDeviceNum : io.padsio.inDeviceNum;
}

std::vector<std::string> devices(TEmulatorInOut& io, bool output, int count, std::vector<std::string>& names,
                                 int* selected) {
  int& num = deviceNum(io, output);
  num = std::clamp(num, 0, std::max(count - 1, 0));
  if (selected) *selected = count > 0 ? num : -1;
  return names;
}
}  // namespace

std::vector<std::string> TEmulatorAudio::outputDevices(int* selected) {
  std::vector<std::string> names;
  return devices(io_, true, listDevices(true, &names), names, selected);
}

std::vector<std::string> TEmulatorAudio::inputDevices(int* selected) {
  std::vector<std::string> names;
  return devices(io_, false, listDevices(false, &names), names, selected);
}

void TEmulatorAudio::fillOutputDevices(TChoiceList& box) {
  if (io_.waveAccess == 0) return wave.fillOutputDevices(box);
  box.items = outputDevices(&box.selected);
}

void TEmulatorAudio::fillInputDevices(TChoiceList& box) {
  if (io_.waveAccess == 0) return wave.fillInputDevices(box);
  box.items = inputDevices(&box.selected);
}

double TEmulatorAudio::cpuLoad() const {
  return stream_ ? Pa_GetStreamCpuLoad(static_cast<PaStream*>(stream_)) : 0.0;
}

bool TEmulatorAudio::isRunning() const { return io_.waveAccess == 0 ? wave.outputRunning() : running_.load(); }

// Stopping a JACK stream would drop every connection made to its ports, so
// it runs on with silent blocks that leave the engine alone.
void TEmulatorAudio::pauseStream() {
  if (io_.waveAccess == 2 && running_.load()) paused_ = true;
}

void TEmulatorAudio::resumeStream() { paused_ = false; }

bool TEmulatorAudio::openStream() {
  const bool jack = io_.waveAccess == 2;
  const PaHostApiIndex api = hostApi(io_.waveAccess);
  listDevices(true, nullptr);
  listDevices(false, nullptr);
  const int outNum = deviceNum(io_, true), inNum = deviceNum(io_, false);
  PaError err = paInvalidDevice;
  if (api >= 0 && outNum >= 0 && outNum < outCount_) {
    const PaDeviceIndex outDev = Pa_HostApiDeviceIndexToDeviceIndex(api, outList_[outNum]);
    const PaDeviceInfo* outInfo = Pa_GetDeviceInfo(outDev);
    PaStreamParameters ip{}, op{};
    PaStreamParameters* inParams = nullptr;
    op.device = outDev;
    if (jack) {
      // One device serves both directions; the input is always opened.
      nOut = std::min(outInfo->maxOutputChannels, MAX_ASIO_OUT);
      nIn = std::min(outInfo->maxInputChannels, MAX_ASIO_IN);
      const PaSampleFormat format = paFormat(io_.sampleFormat.load());
      op.channelCount = nOut;
      op.sampleFormat = format;
      op.suggestedLatency = outInfo->defaultLowOutputLatency;
      if (nIn > 0) {
        ip.device = outDev;
        ip.channelCount = nIn;
        ip.sampleFormat = format;
        ip.suggestedLatency = outInfo->defaultLowInputLatency;
        inParams = &ip;
      }
    } else {
      nOut = channelLayout(io_.padsio.outPhyCh, chIndex);
      nIn = 0;
      op.channelCount = nOut;
      op.sampleFormat = paInt16;
      op.suggestedLatency = io_.padsio.minLatency * 0.001;
      if (io_.emulatorInput == 1 && inNum >= 0 && inNum < inCount_) {
        ip.device = Pa_HostApiDeviceIndexToDeviceIndex(api, inList_[inNum]);
        ip.channelCount = 2;
        ip.sampleFormat = paInt16;
        ip.suggestedLatency = io_.padsio.minLatency * 0.001;
        inParams = &ip;
        nIn = 2;
      }
    }
    PaStream* s = nullptr;
    err = Pa_OpenStream(&s, inParams, &op, io_.sampleRate(), io_.blockSize(), paNoFlag,
                        jack ? jackStreamCallback : alsaStreamCallback, this);
    if (err == paNoError) {
      stream_ = s;
      running_ = true;
      err = Pa_StartStream(s);
      if (err != paNoError) {
        running_ = false;
        Pa_CloseStream(s);
        stream_ = nullptr;
      }
    }
  }
  if (err != paNoError) {
    TDeviceFailure f = findDeviceFailure(io_.waveAccess, true);
    f.error = Pa_GetErrorText(err);
    messageBox(deviceFailureText(f), "Open audio device", MB_OK | MB_ICONWARNING);
  }
  return err == paNoError;
}

void TEmulatorAudio::start() {
  stop();
  std::fill_n(io_.ownL.get(), MAX_BLOCK, 0.0);
  std::fill_n(io_.ownR.get(), MAX_BLOCK, 0.0);
  std::fill_n(devL.get(), MAX_BLOCK, 0.0);
  std::fill_n(devR.get(), MAX_BLOCK, 0.0);
  io_.inL = io_.ownL.get();
  io_.inR = io_.ownR.get();
  // Only the JACK back end carries other formats than 16 bits.
  if (io_.waveAccess != 2) io_.sampleFormat = 0;
  if (io_.emulatorInput == 0 && input.openWaveFile()) input.startReader(io_.blockSize());
  if (io_.emulatorInput == 1) {
    io_.inL = devL.get();
    io_.inR = devR.get();
  }
  flaggedBlocks = 0;
  if (io_.waveAccess == 0) {
    if (wave.openOutput() && io_.emulatorInput == 1) wave.openInput();
  } else {
    openStream();
  }
  if (!isRunning()) input.stopReader();
}

void TEmulatorAudio::stop() {
  wave.closeOutput();
  wave.closeInput();
  if (stream_) {
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
  }
  running_ = false;
  paused_ = false;
  input.stopReader();
  input.closeWaveFile();
  io_.playPosition = io_.intervalStart.load();
}

void TEmulatorAudio::runBlock(std::atomic<int>& bufSize, int n) {
  // The frame count the library hands over is the block size.
  bufSize.store(n, std::memory_order_relaxed);
  input.readInputBlock(n);
  if (TEmulator* e = activeEmulator.load()) e->processBlock();
}

void TEmulatorAudio::exchangeAlsa(const void* in, void* out, unsigned long frames) {
  TEmulator* e = activeEmulator.load();
  auto* o = static_cast<std::int16_t*>(out);
  const auto* i16 = static_cast<const std::int16_t*>(in);
  for (unsigned long at = 0; at < frames && e;) {
    const int n = static_cast<int>(std::min<unsigned long>(frames - at, MAX_BLOCK));
    if (i16 && io_.emulatorInput == 1)
      for (int j = 0; j < n; ++j) {
        devL[j] = i16[2 * (at + j)];
        devR[j] = i16[2 * (at + j) + 1];
      }
    runBlock(io_.padsio.bufSize, n);
    for (int k = 0; k < TEmulatorInOut::LOGICAL_CHANNELS; ++k) {
      if (chIndex[k] < 0) continue;
      const TEmulatorOutputCh& c = e->output->ch[k];
      for (int j = 0; j < n; ++j) o[chIndex[k] + (at + j) * nOut] = c.int16At(j);
    }
    at += n;
  }
}

void TEmulatorAudio::exchangeJack(const void* in, void* out, unsigned long frames) {
  TEmulator* e = activeEmulator.load();
  const int format = io_.sampleFormat.load(std::memory_order_relaxed);
  const int bytes = bytesPerSample(format);
  const int first = std::max(0, std::min(2 * io_.paasio.inputPair, nIn - 2));
  auto* o = static_cast<unsigned char*>(out);
  const auto* i = static_cast<const unsigned char*>(in);
  for (unsigned long at = 0; at < frames && e;) {
    const int n = static_cast<int>(std::min<unsigned long>(frames - at, MAX_BLOCK));
    if (i && io_.emulatorInput == 1 && nIn > 1)
      for (int j = 0; j < n; ++j) {
        const unsigned char* f = i + ((at + j) * nIn + first) * bytes;
        devL[j] = readSample(f, format);
        devR[j] = readSample(f + bytes, format);
      }
    runBlock(io_.paasio.bufSize, n);
    for (int c = 0; c < nOut && c < TEmulatorOutput::CHANNELS; ++c)
      for (int j = 0; j < n; ++j) writeSample(o + ((at + j) * nOut + c) * bytes, format, e->output->ch[c], j);
    at += n;
  }
}

int TEmulatorAudio::alsaCallback(const void* in, void* out, unsigned long frames) {
  TAudioThreadMark mark;
  std::memset(out, 0, frames * nOut * sizeof(std::int16_t));
  if (!activeEmulator.load() || !lock_.tryEnter()) return paContinue;
  lock_.leave();
  exchangeAlsa(in, out, frames);
  return paContinue;
}

int TEmulatorAudio::jackCallback(const void* in, void* out, unsigned long frames) {
  TAudioThreadMark mark;
  if (paused_.load() || !activeEmulator.load() || !lock_.tryEnter()) {
    // Silence rather than whatever the buffer held.
    std::memset(out, 0, frames * nOut * bytesPerSample(io_.sampleFormat.load()));
    return paContinue;
  }
  exchangeJack(in, out, frames);
  lock_.leave();
  return paContinue;
}

}  // namespace trevum
