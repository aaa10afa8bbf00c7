// Feeds arbitrary bytes to the driver editor's importer as a CLIO parameter file,
// then applies what it accepts to a fresh unit.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/tsimportfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return trevum::fuzz::importOnce(trevum::TTSImport::CLIO, data, size);
}
