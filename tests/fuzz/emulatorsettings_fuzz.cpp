// Feeds arbitrary bytes as the emulator's audio settings file
// ("EmulatorIOSettings"): every value read must lie in its range, so the back
// ends can index their channel maps and size their blocks with it, and what was
// read must write and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/emulatorservices.h"
#include "platform/textfile.h"

namespace {

using namespace trevum;

// Reads a settings file as the main window does: the keyword line, then the block.
void readSettings(TEmulatorInOut& io, const std::string& text) {
  auto f = TextFile::memoryReader(text);
  std::string line;
  f->readLine(line);
  io.load(*f);
}

std::string savedText(TEmulatorInOut& io) {
  auto w = TextFile::memoryWriter();
  io.save(*w);
  return w->contents();
}

template <class IO>
void checkChannels(const IO& io) {
  for (int ch : io.outPhyCh)
    if (ch < -1 || ch > 17) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TEmulatorInOut io;
  readSettings(io, std::string(reinterpret_cast<const char*>(data), size));
  const int block = io.blockSize();
  if (block < 1 || block > TEmulatorInOut::MAX_BLOCK) __builtin_trap();
  if (io.waveAccess > 2 || io.emulatorInput > 2 || io.sampleFormat.load() > 3) __builtin_trap();
  if (io.fileName.size() > 302) __builtin_trap();
  checkChannels(io.mmeio);
  checkChannels(io.padsio);
  checkChannels(io.paasio);

  const std::string text = savedText(io);
  TEmulatorInOut back;
  readSettings(back, text);
  if (savedText(back) != text) {
    std::fprintf(stderr, "---- first\n%s---- second\n%s", text.c_str(), savedText(back).c_str());
    std::abort();
  }
  return 0;
}
