// Feeds arbitrary bytes as the snapshot store's file: the reader must stay
// inside its groups and items, and what it kept must write and read back;
// with FUZZ_ROUNDTRIP set, the text written must read back and write unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/snapshots/snapshot.h"
#include "model/genfilter.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

using namespace trevum;

std::string savedText(const TSnapshot& s) {
  auto w = TextFile::memoryWriter();
  s.save(*w);
  return w->contents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  // Items copy the current project's texts when they are made; one project serves every input.
  static TGenFilter* project = new TGenFilter(&env.form, false);
  env.form.currentProject = project;
  TSnapshot store(&env.form);
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data), size));
  readSnapshotFile(store, *f);
  for (auto& g : store.groups)
    if (g->count < 0 || g->count > TSnapshotGroup::MAX_ITEMS) __builtin_trap();

  const std::string text = savedText(store);
  TSnapshot back(&env.form);
  auto r = TextFile::memoryReader(text);
  if (!readSnapshotFile(back, *r)) __builtin_trap();
  if (std::getenv("FUZZ_ROUNDTRIP") && savedText(back) != text) {
    std::fprintf(stderr, "---- first\n%s---- second\n%s", text.c_str(), savedText(back).c_str());
    std::abort();
  }
  return 0;
}
