// The full-duplex stream of the measurement tool: device lists, the callback
// on the audio library's thread, the exchange of one block and the timer that
// notices the end of a capture.
#include <portaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "audio/devicefailure.h"
#include "audio/measureengine.h"
#include "platform/audiothread.h"
#include "platform/msgbox.h"
#include "platform/projectlock.h"

namespace trevum {

namespace {

// The emulator's back-end numbers for the tool's host: 1 ALSA, 2 JACK.
int waveAccessOf(std::int32_t host) { return host == HOST_JACK ? 2 : 1; }

// A negative index means no host: fillDeviceList then yields empty lists and deviceOf yields
// paNoDevice.
PaHostApiIndex hostApiIndex(std::int32_t host) { return backEndHostApi(waveAccessOf(host)); }

// Fills names and table with the host API's devices that have channels in the
// wanted direction; returns the clamped choice.
int fillDeviceList(PaHostApiIndex api, bool input, std::vector<std::string>& names, std::int32_t* table,
                   int choice) {
  names.clear();
  const PaHostApiInfo* info = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
  const int count = info ? info->deviceCount : 0;
  for (int i = 0; i < count && int(names.size()) < MAX_DEVICES; ++i) {
    const PaDeviceInfo* d = Pa_GetDeviceInfo(Pa_HostApiDeviceIndexToDeviceIndex(api, i));
    if (!d || (input ? d->maxInputChannels : d->maxOutputChannels) < 1) continue;
    // table[k] holds the host-local index of names[k]; deviceOf turns it back into the library's
    // global index.
    table[names.size()] = i;
    names.emplace_back(d->name ? d->name : "");
  }
  // For example, choice 5 with three names becomes 2, and an empty list or a negative choice gives
  // 0.
  if (choice >= int(names.size())) choice = names.empty() ? 0 : int(names.size()) - 1;
  return std::max(choice, 0);
}

// The library's device index of a list entry, paNoDevice when there is none.
PaDeviceIndex deviceOf(PaHostApiIndex api, const std::vector<std::string>& names, const std::int32_t* table,
                       int choice) {
  if (api < 0 || choice < 0 || choice >= int(names.size())) return paNoDevice;
  return Pa_HostApiDeviceIndexToDeviceIndex(api, table[choice]);
}

int measureStreamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                          PaStreamCallbackFlags, void* user) {
  TAudioThreadMark mark;
  auto* tool = static_cast<TMeasureEngine*>(user);
  // Without an exchange (capture stopped or lock busy), the output is zeroed so nothing stale
  // plays. The size assumes the two int16 output channels openStream requests, and the stream only
  // ends through closeStream.
  const bool exchanged = tool->callbackBlock(input, output, frames);
  if (!exchanged && output) std::memset(output, 0, frames * 2 * sizeof(std::int16_t));
  return paContinue;
}

// Says what is missing for the stream, or the library's refusal, and what to do.
void openFailed(std::int32_t host, PaError err) {
  const TDeviceFailure f = findDuplexFailure(waveAccessOf(host), Pa_GetErrorText(err));
  messageBox(deviceFailureText(f), "Open audio device", MB_OK | MB_ICONWARNING);
}

}  // namespace

// The first flag test skips the lock cheaply, and tryEnter never blocks the audio thread. When it
// returns false, the output is left for the callback to silence.
bool TMeasureEngine::callbackBlock(const void* input, void* output, unsigned long frames) {
  if (!captureRunning.load(std::memory_order_acquire)) return false;
  if (!lock_.tryEnter()) return false;
  // A restart clears the flag before it takes the lock to reset the capture.
  bool done = false;
  if (captureRunning.load(std::memory_order_acquire)) done = exchangeBlock(input, output, frames) == 0;
  lock_.leave();
  return done;
}

// Under JACK there is no output list, and openStream uses the input device for both directions.
void TMeasureEngine::listDevices() {
  const PaHostApiIndex api = hostApiIndex(hostApi);
  inputChoice = fillDeviceList(api, true, inputNames, inputTable, inputChoice);
  if (hostApi == HOST_JACK) outputNames.clear();
  else outputChoice = fillDeviceList(api, false, outputNames, outputTable, outputChoice);
}

std::string TMeasureEngine::missingDeviceText(bool output) const {
  TDeviceFailure f = findDeviceFailure(waveAccessOf(hostApi), output);
  f.tool = TAudioTool::MEASUREMENT;
  return deviceFailureText(f);
}

void TMeasureEngine::setCaptureMargin(std::int32_t frames) {
  // exchangeBlock reads the margin on the audio thread while this is set elsewhere, hence the
  // atomic access.
  std::atomic_ref<std::int32_t>(settings.captureMargin).store(frames, std::memory_order_relaxed);
}

void TMeasureEngine::resetCapture() {
  std::fill(capture.begin(), capture.end(), std::int16_t(0));
  position = 0;
  // Sets 0.2 s of silence before the excitation, e.g. 8820 frames at 44100 Hz; exchangeBlock
  // counts it down.
  preRollFrames.store(preRollEnabled.load() ? int(0.2 * settings.sampleRate) : 0);
}

void TMeasureEngine::openStream() {
  // The capture belongs to the callback while the flag is set: take it back,
  // then reset under the lock the callback holds for each block.
  captureRunning.store(false, std::memory_order_release);
  {
    std::lock_guard<ProjectLock> hold(lock_);
    resetCapture();
  }
  // An open stream is reused, so a restart only re-arms the capture from position 0 with the
  // devices and buffer size already in effect.
  if (stream_) {
    captureRunning.store(true, std::memory_order_release);
    return;
  }

  const PaHostApiIndex api = hostApiIndex(hostApi);
  const bool jack = hostApi == HOST_JACK;
  const PaDeviceIndex in = deviceOf(api, inputNames, inputTable, inputChoice);
  const PaDeviceIndex out = jack ? in : deviceOf(api, outputNames, outputTable, outputChoice);
  const PaDeviceInfo* inInfo = in != paNoDevice ? Pa_GetDeviceInfo(in) : nullptr;
  const PaDeviceInfo* outInfo = out != paNoDevice ? Pa_GetDeviceInfo(out) : nullptr;
  // Re-enabling the controls lets the user pick other devices and try again.
  if (!inInfo || !outInfo) {
    openFailed(hostApi, paInvalidDevice);
    enableControls(true);
    return;
  }
  outputChannelCount = 2;
  // Under JACK the input takes all the device's channels, up to MAX_INPUT_CHANNELS; exchangeBlock
  // clamps the chosen channels to this count.
  inputChannelCount = jack ? std::clamp(inInfo->maxInputChannels, 1, MAX_INPUT_CHANNELS) : 2;
  const auto* size = std::find(BUFFER_SIZES.begin(), BUFFER_SIZES.end(), settings.framesPerBuffer);
  // A buffer size outside BUFFER_SIZES falls back to 512.
  if (size == BUFFER_SIZES.end()) settings.framesPerBuffer = 512;

  PaStreamParameters ip{in, inputChannelCount, paInt16, inInfo->defaultHighInputLatency, nullptr};
  PaStreamParameters op{out, outputChannelCount, paInt16, outInfo->defaultHighOutputLatency, nullptr};
  PaStream* s = nullptr;
  PaError err = Pa_OpenStream(&s, &ip, &op, settings.sampleRate, settings.framesPerBuffer, paNoFlag,
                              measureStreamCallback, this);
  if (err != paNoError) {
    openFailed(hostApi, err);
    enableControls(true);
    return;
  }
  // Both are set before starting, so the first callback already sees a running capture.
  stream_ = s;
  captureRunning.store(true, std::memory_order_release);
  err = Pa_StartStream(s);
  if (err != paNoError) {
    // A stream that never runs would leave the tool waiting for ever.
    closeStream();
    openFailed(hostApi, err);
    enableControls(true);
  }
}

void TMeasureEngine::closeStream() {
  // The flag is cleared first, so a callback in flight exchanges nothing. A second call returns at
  // the null stream.
  captureRunning.store(false, std::memory_order_release);
  if (!stream_) return;
  auto* s = static_cast<PaStream*>(stream_);
  Pa_StopStream(s);
  Pa_CloseStream(s);
  stream_ = nullptr;
}

int TMeasureEngine::exchangeBlock(const void* input, void* output, unsigned long frames) {
  // Runs with lock_ held, from callbackBlock. During pre-roll the position stays put: 8820 frames
  // in 512-frame blocks take 18 silent blocks, because after 17 blocks 116 frames remain.
  const int n = int(std::min<unsigned long>(frames, MAX_FRAMES_PER_BUFFER));
  auto* out = static_cast<std::int16_t*>(output);
  const std::int32_t pre = preRollFrames.load(std::memory_order_relaxed);
  if (pre > 0) {
    preRollFrames.store(pre - n, std::memory_order_relaxed);
    if (out) std::memset(out, 0, frames * 2 * sizeof(std::int16_t));
    return 0;
  }
  const int channels = inputChannelCount;
  const int c1 = std::clamp(inputChannel1.load(std::memory_order_relaxed), 0, channels - 1);
  const int c2 = std::clamp(inputChannel2.load(std::memory_order_relaxed), 0, channels - 1);
  const int length = settings.sequenceLength;

  if (out) {
    std::memset(out, 0, frames * 2 * sizeof(std::int16_t));
    // The excitation beyond the period is zero, so a block starting inside the tail plays silence.
    // EXCITATION_LENGTH covers a whole block that starts there.
    if (position < length + MLS_TAIL)
      for (int i = 0; i < n && position + i < EXCITATION_LENGTH; ++i)
        out[2 * i] = out[2 * i + 1] = sequence.excitation[position + i];
  }
  const int margin = std::atomic_ref<std::int32_t>(settings.captureMargin).load(std::memory_order_relaxed);
  // For example, length 65535 with margin 4096 gives 69631. A block that starts before the end is
  // captured whole, up to CAPTURE_FRAMES.
  const long end = std::min<long>(long(length) + margin, CAPTURE_LIMIT);
  const auto* in = static_cast<const std::int16_t*>(input);
  if (position < end) {
    for (int i = 0; in && i < n && position + i < CAPTURE_FRAMES; ++i) {
      capture[2 * (position + i)] = in[i * channels + c1];
      capture[2 * (position + i) + 1] = in[i * channels + c2];
    }
  } else {
    // From here each callback returns silence, and Timer1Timer sees the finished capture.
    captureRunning.store(false, std::memory_order_release);
  }
  position += n;
  return 0;
}

void TMeasureEngine::Timer1Timer() {
  // Acts only when a stream is open, its capture has finished and the stream still runs. A cyclic
  // run keeps the stream open, and each tick resends the command until openStream re-arms the
  // flag.
  if (!stream_ || captureRunning.load(std::memory_order_acquire)) return;
  if (Pa_IsStreamStopped(static_cast<PaStream*>(stream_)) != 0) return;
  if (!cyclicRunning) closeStream();
  onToolCommand(CHANGE_SEQPROBE_CAPTURE_DONE);
}

void TMeasureEngine::startClick() {
  // While cycling, a click only ends the cycle; the next finished capture then closes the stream.
  if (cyclicRunning) {
    setStartCaption("Start");
    cyclicRunning = false;
    return;
  }
  if (settings.cyclic) {
    cyclicRunning = true;
    setStartCaption("Stop");
  } else {
    if (settings.delayStart) delayStartWait();
    enableStart(false);
  }
  enableControls(false);
  measureMode = true;
  openStream();
}

void TMeasureEngine::LevelClick() {
  enableControls(false);
  // Uses the same stream path with measureMode false.
  measureMode = false;
  openStream();
}

void TMeasureEngine::CalibrateClick() {
  enableControls(false);
  measureMode = true;
  // Like a measurement, but with soundcardCalCapture set.
  soundcardCalCapture = true;
  openStream();
}

void TMeasureEngine::cbCycleClick(bool checked) {
  settings.cyclic = checked;
  // Unchecking ends a running cycle, and the capture in progress still completes.
  if (!checked) {
    setStartCaption("Start");
    cyclicRunning = false;
  }
}

// The callback holds this as its user pointer, so the stream is closed before the engine goes.
TMeasureEngine::~TMeasureEngine() { closeStream(); }

}  // namespace trevum
