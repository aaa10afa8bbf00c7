#pragma once
// The audio library for the whole run, started by the main window: not at
// all when "TREVUM6_NO_AUDIO" is exactly "1"; else with the JACK client
// named first (the library keeps the pointer: pass a string that lives).

namespace trevum {

bool audioDisabledByEnvironment();
// Returns whether the library started.
bool startAudioLibrary(const char* jackClientName);
void stopAudioLibrary();

}  // namespace trevum
