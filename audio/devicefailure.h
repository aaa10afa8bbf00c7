#pragma once
// What the user is told when an audio tool's back end cannot open a sound
// device: what is missing (the audio library, the JACK server, any device of
// the direction, or the device the library refused), which back end was
// tried, and what to do about it in the window of the tool that tried.
#include <string>

namespace trevum {

// The window whose lists the advice points at.
enum class TAudioTool { EMULATOR, MEASUREMENT };

struct TDeviceFailure {
  // The back end tried: 0 the wave layer, 1 ALSA, 2 JACK (the stored numbers).
  int waveAccess = 1;
  bool output = true;
  // The audio library started, and it offers the back end (for JACK: a
  // server answered).
  bool library = true;
  bool backEnd = true;
  // Devices of the direction the back end lists.
  int devices = 0;
  // The library's own words once a device was there to open.
  std::string error{};
  TAudioTool tool = TAudioTool::EMULATOR;
};

// The audio library's index of the back end's host API (ALSA for the wave
// layer and ALSA, JACK for JACK); negative without it.
int backEndHostApi(int waveAccess);
// The failure as the audio library finds it now: library, back end and
// devices; `error` is left to the caller.
TDeviceFailure findDeviceFailure(int waveAccess, bool output);
std::string deviceFailureText(const TDeviceFailure& f);
// What is missing for a full-duplex stream of the measurement tool on its
// back end (1 ALSA, 2 JACK): the library, the back end, the input devices,
// then (ALSA) the output devices; else the library refused with `error`.
TDeviceFailure findDuplexFailure(int waveAccess, std::string error);

}  // namespace trevum
