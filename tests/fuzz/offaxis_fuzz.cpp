// Feeds arbitrary text to the off-axis reader in both formats, then asks for
// the factor over a spread of frequencies and angles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "acoustics/offaxis.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TOffAxis d(nullptr);
  for (int format : {OFFAXIS_TEXT, OFFAXIS_POLAR}) {
    auto f = TextFile::memoryReader(text);
    d.read(*f, format);
    if (d.count < 0 || d.count > OFFAXIS_MAX_FREQS || d.loaded != (d.count > 0)) std::abort();
    for (int i = 0; i < d.count; ++i) {
      const TOffAxisFreq* e = d.entries[i];
      if (!e || e->nH < 0 || e->nH > OFFAXIS_MAX_ANGLES || e->nV < 0 || e->nV > OFFAXIS_MAX_ANGLES) std::abort();
    }
    for (double fr : {0.0, 20.0, 1000.0, 1e6})
      for (double a : {-3.0, -0.5, 0.0, 0.7, 3.0}) (void)d.responseAt(fr, a, -a / 2);
  }
  return 0;
}
