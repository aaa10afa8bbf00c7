#pragma once

namespace trevum {

// Registers the audio tools' windows (emulator, measurement, data merge)
// for the main window's Tools menu.
void registerAudioWindows();

}  // namespace trevum
