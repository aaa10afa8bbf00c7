#include "audio/devicefailure.h"

#include <portaudio.h>

#include <utility>

#include "platform/wave.h"

namespace trevum {

namespace {

const char* backEndName(int waveAccess) {
  switch (waveAccess) {
    case 0: return "Wave back end (ALSA through the program's wave layer)";
    case 2: return "JACK back end";
    default: return "ALSA back end";
  }
}

}  // namespace

int backEndHostApi(int waveAccess) { return Pa_HostApiTypeIdToHostApiIndex(waveAccess == 2 ? paJACK : paALSA); }

TDeviceFailure findDeviceFailure(int waveAccess, bool output) {
  TDeviceFailure f;
  f.waveAccess = waveAccess;
  f.output = output;
  // The library answers a negative count until it is initialised.
  f.library = Pa_GetHostApiCount() >= 0;
  const PaHostApiIndex api = f.library ? backEndHostApi(waveAccess) : -1;
  f.backEnd = api >= 0;
  if (!f.backEnd) return f;
  if (waveAccess == 0) {
    f.devices = TWaveDevice::deviceCount(output ? TWaveDevice::OUTPUT : TWaveDevice::INPUT);
    return f;
  }
  const PaHostApiInfo* info = Pa_GetHostApiInfo(api);
  for (int i = 0; info && i < info->deviceCount; ++i) {
    const PaDeviceInfo* d = Pa_GetDeviceInfo(Pa_HostApiDeviceIndexToDeviceIndex(api, i));
    if (d && (output ? d->maxOutputChannels : d->maxInputChannels) > 0) ++f.devices;
  }
  return f;
}

TDeviceFailure findDuplexFailure(int waveAccess, std::string error) {
  TDeviceFailure f = findDeviceFailure(waveAccess, false);
  f.tool = TAudioTool::MEASUREMENT;
  // JACK's one device plays and records.
  if (f.library && f.backEnd && f.devices > 0 && waveAccess != 2) {
    f = findDeviceFailure(waveAccess, true);
    f.tool = TAudioTool::MEASUREMENT;
  }
  f.error = std::move(error);
  return f;
}

std::string deviceFailureText(const TDeviceFailure& f) {
  const bool emulator = f.tool == TAudioTool::EMULATOR;
  const std::string direction = f.output ? "output" : "input";
  const std::string tried = backEndName(f.waveAccess);
  const std::string otherBackEnd =
      emulator ? "choose another back end in the list above Start (ALSA or JACK, or type Wave for the wave layer)."
               : "choose the other back end (ALSA or JACK) in the first list of the \"Settings\" page.";
  if (!f.library)
    return "No sound device can be opened for the " + tried +
           ": the audio library is not running (it stays off while TREVUM6_NO_AUDIO is 1, or it could not "
           "start).\n\nStart the program with sound on, or check the computer's sound set-up.";
  if (!f.backEnd && f.waveAccess == 2)
    return "No JACK server was found: the JACK back end plays through a running JACK server.\n\nStart a JACK "
           "server and try again, or " + otherBackEnd;
  if (!f.backEnd)
    return "The audio library offers no ALSA, so the " + tried + " cannot run.\n\nPlease " + otherBackEnd;
  if (f.devices <= 0)
    return "No audio " + direction + " device was found for the " + tried +
           ": there is no sound card, or none this back end can use.\n\nConnect a sound card, or " + otherBackEnd;
  if (!emulator)
    return "The sound card could not be opened through the " + tried + ": " + f.error +
           ".\n\nChoose other devices or another sample rate on the \"Settings\" page, or " + otherBackEnd;
  const std::string place = f.output ? "under \"Output settings >>\"" : "in the \"Input:\" box";
  return "The audio " + direction + " device could not be opened through the " + tried + ": " + f.error +
         ".\n\nChoose another " + direction + " device " + place + ", or " + otherBackEnd;
}

}  // namespace trevum
