/*
 * Starts and stops the PortAudio library, setting the JACK client name first when one is given;
 * the environment switch skips starting it.
 */
#include "audio/audiolibrary.h"

#include <pa_jack.h>
#include <portaudio.h>

#include <cstdlib>
#include <cstring>

namespace trevum {

bool audioDisabledByEnvironment() {
  // An unset variable or any other value leaves audio enabled.
  const char* v = std::getenv("TREVUM6_NO_AUDIO");
  return v && std::strcmp(v, "1") == 0;
}

bool startAudioLibrary(const char* jackClientName) {
  if (audioDisabledByEnvironment()) return false;
  if (jackClientName) PaJack_SetClientName(jackClientName);
  return Pa_Initialize() == paNoError;
}

// Safe also when the library never started.
void stopAudioLibrary() { Pa_Terminate(); }

}  // namespace trevum
