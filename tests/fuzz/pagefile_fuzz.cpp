// Feeds arbitrary bytes as the driver editors' page files, from memory and
// from the data folder: what is read is the editor's defaults or pages both
// of its controls have, the file and the bytes agree, and the pages read
// come back the same once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialogs/core/pagefile.h"
#include "model/gensettings.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  fuzz::Env& env = fuzz::setUp();
  static TGenSettings* settings = [&env] {
    auto* s = new TGenSettings(nullptr);
    s->programFolder = env.folder + "/";
    std::filesystem::create_directories(s->programPath("temp"));
    return s;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const TPageFile* file : {&TS_DRIVER_EDIT_PAGES, &DRIVER_EDIT_PAGES}) {
    const TPageFile::TPages pages = file->fromBytes(bytes);
    if (!file->valid(pages) && pages != file->defaults()) std::abort();
    if (!TextFile::saveBytes(file->path(*settings), bytes)) std::abort();
    if (file->read(*settings) != pages) std::abort();
    if (!file->valid(pages)) continue;
    if (file->fromBytes(TPageFile::toBytes(pages)) != pages) std::abort();
    if (!file->write(*settings, pages) || file->read(*settings) != pages) std::abort();
  }
  return 0;
}
