// The ALSA test devices of one test process: "trevum_loop" records from a
// prepared capture file and plays into nothing, "trevum_play" plays into a
// file. Each process has its own folder for the two files and the
// configuration, so test processes that run at the same time never read or
// truncate each other's files; the capture file exists before the audio
// library first probes the devices.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/textfile.h"

namespace trevum::testing {

struct AlsaDevices {
  std::string folder, capture, playback, config;
};

inline const AlsaDevices& alsaDevices() {
  // Never destroyed: the clean-up at exit still reads the folder's name.
  static const AlsaDevices& devices = *[] {
    auto* made = new AlsaDevices;
    AlsaDevices& d = *made;
    std::string pattern = (std::filesystem::temp_directory_path() / "trevum-alsa-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    d.folder = pattern;
    d.capture = d.folder + "/capture.raw";
    d.playback = d.folder + "/playback.raw";
    d.config = d.folder + "/asoundrc";
    std::ostringstream config;
    // The audio library asserts when every listed device opens and none is "default".
    config << "pcm.default { type null }\n"
              "pcm.trevum_loop {\n  type asym\n  playback.pcm { type null }\n"
              "  capture.pcm {\n    type file\n    slave.pcm { type null }\n"
              "    file \"/dev/null\"\n    infile \""
           << d.capture
           << "\"\n    format raw\n  }\n}\n"
              "pcm.trevum_play {\n  type file\n  slave.pcm { type null }\n  file \""
           << d.playback << "\"\n  format raw\n}\n";
    if (!TextFile::saveBytes(d.capture, std::string(65536, '\0')) || !TextFile::saveBytes(d.config, config.str()))
      std::abort();
    setenv("ALSA_CONFIG_PATH", d.config.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(alsaDevices().folder, ignored);
    });
    return made;
  }();
  return devices;
}

// Writes what the capture device records from; false when it could not be written.
inline bool writeCapture(std::string_view bytes) { return TextFile::saveBytes(alsaDevices().capture, bytes); }

}  // namespace trevum::testing
