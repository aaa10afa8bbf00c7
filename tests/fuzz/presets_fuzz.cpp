// Feeds arbitrary bytes as the optimizer presets file: its blocks are kept as
// read and written back at exit, so reading must end at the file's end, and
// what was written must read back to the same presets and text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "optimizer/netoptsettings.h"
#include "platform/textfile.h"

namespace {

using namespace trevum;

struct Presets {
  TNetOptSettings first{nullptr};
  int count = 0;
  explicit Presets(const std::string& text) {
    auto f = TextFile::memoryReader(text);
    count = readNetOptPresets(*f, &first, nullptr);
  }
  ~Presets() {
    while (TNetOptSettings* s = first.next) {
      first.next = s->next;
      delete s;
    }
  }
  // Saving stamps the release, so it is not const.
  std::string saved() {
    auto w = TextFile::memoryWriter();
    for (TNetOptSettings* s = &first; s; s = s->next) s->save(*w);
    return w->contents();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Presets read(std::string(reinterpret_cast<const char*>(data), size));
  int linked = 0;
  for (const TNetOptSettings* s = &read.first; s; s = s->next) ++linked;
  if (linked != read.count || read.count < 1) __builtin_trap();
  const std::string text = read.saved();
  Presets back(text);
  if (back.saved() != text || (read.count > 1 && back.count != read.count)) {
    std::fprintf(stderr, "---- first\n%s---- second\n%s", text.c_str(), back.saved().c_str());
    std::abort();
  }
  return 0;
}
