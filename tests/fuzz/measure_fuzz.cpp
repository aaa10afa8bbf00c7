// Feeds arbitrary bytes to the measurement tool's three readers: the
// configuration, the calibration and the microphone correction.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/measureengine.h"
#include "model/fft.h"
#include "platform/projectlock.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  static TFFT fft;
  static ProjectLock lock;
  static auto tool = std::make_unique<TMeasureEngine>(fft, lock, "/nonexistent/");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tool->readConfiguration(bytes);
  tool->readCalibration(bytes);
  auto text = TextFile::memoryReader(bytes);
  tool->importMicFile(*text);
  // What was read must be usable: indexes in range, values finite.
  const TMeasSettings& s = tool->settings;
  if (s.sampleRateIndex < 0 || s.sampleRateIndex > 10 || s.sequenceOrder < 12 || s.sequenceOrder > 16) __builtin_trap();
  for (const cplx& v : tool->mic)
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) __builtin_trap();
  return 0;
}
