// Feeds arbitrary bytes as a WAV file to the emulator's reader: opening it and
// reading blocks across its loop point must stay inside the buffers and give
// finite samples.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/emulatorinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  static TEmulatorInOut io;
  static TEmulatorInput in(io);
  static const std::string path = "/tmp/trevum_wave_fuzz_" + std::to_string(getpid()) + ".wav";
  static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
  (void)removedAtExit;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  io.fileName = path;
  io.intervalStart = size > 0 ? data[0] / 1000.0 : 0.0;
  io.intervalEnd = size > 1 ? data[1] / 500.0 : 10.0;
  if (in.openWaveFile()) {
    static double l[TEmulatorInOut::MAX_BLOCK], r[TEmulatorInOut::MAX_BLOCK];
    for (int b = 0; b < 4; ++b) {
      const int n = 1 + b * 977;
      in.readBlock(n, l, r);
      for (int j = 0; j < n; ++j)
        if (!std::isfinite(l[j]) || !std::isfinite(r[j])) __builtin_trap();
    }
  }
  return 0;
}
