// Feeds arbitrary bytes to the driver-unit reader as a file on disk (it reads
// by path and tries the previous version's binary layout first), then writes
// the unit and reads it back, which must give the same whole file again.
// Only a blank file is refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "acoustics/tsspeaker.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  fuzz::Env& env = fuzz::setUp();
  const std::string path = env.folder + "/input.unt";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
  }
  auto p = std::make_unique<TGenFilter>(&env.form, false);
  p->folder = env.folder + "/";
  env.form.currentProject = p.get();
  env.form.collectMissing = true;
  {
    TComponentBase owner(COMP_USER_NOTE, 0, COMPONENT_SCALE, p.get());
    TTSSpeaker u(&owner, path);
    // Only a file with nothing in it is refused, and it says so.
    const bool blank = std::string(reinterpret_cast<const char*>(data), size).find_first_not_of(" \t\r\n") ==
                       std::string::npos;
    if (u.loaded == blank || (blank && u.damage.empty())) std::abort();
    if (!blank) {
      const std::string first = env.folder + "/first.unt", second = env.folder + "/second.unt";
      if (u.saveUnt(first) != 0) std::abort();
      // What the program writes is whole.
      TTSSpeaker back(&owner, first);
      if (!back.damage.empty()) std::abort();
      if (back.saveUnt(second) != 0 || contents(first) != contents(second)) std::abort();
    }
  }
  // The unit and its owner refer to the project: it goes after them.
  p.reset();
  env.restoreGlobals();
  return 0;
}
