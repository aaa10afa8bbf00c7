#pragma once
// What the fuzz targets of the Thiele/Small importers share: the input parsed
// as one system's file, then applied to the current unit of a fresh driver
// on a small grid. An accepted file is applied, a refused one changes
// nothing, and every parameter stays a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "acoustics/tsdriver.h"
#include "dialogs/core/tsimport.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/textfile.h"
#include "tests/fuzz/blockfuzz.h"
#include "tests/fuzz/fuzzenv.h"

namespace trevum::fuzz {

inline std::string unitText(const TTSSpeaker& u) {
  auto w = TextFile::memoryWriter();
  u.save(*w);
  return w->contents();
}

inline int importOnce(TTSImport::ESource source, const std::uint8_t* data, std::size_t size) {
  Env& env = setUp();
  auto p = smallGridProject(env, size);
  {
    std::unique_ptr<TComponentBase> c(createComponent(COMP_TS_DRIVER, p.get()));
    auto* d = dynamic_cast<TTSDriverComponent*>(c.get());
    if (!d) std::abort();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "/fuzz/woofer.txt";
    TTSImport im;
    if (source == TTSImport::LEGACY) {
      im = parseLegacyUnt(bytes, path);
    } else {
      auto f = TextFile::memoryReader(bytes);
      im = source == TTSImport::PRAXIS ? parsePraxis(*f, path)
           : source == TTSImport::KLIPPEL ? parseKlippel(*f, path)
                                          : parseClio(*f, path);
    }
    const std::string before = unitText(*d->current);
    if (applyImport(im, *d) != im.accepted) std::abort();
    if (!im.accepted && unitText(*d->current) != before) std::abort();
    for (int i = 0; i < TTSSpeaker::N_PARAMS; ++i)
      if (!std::isfinite(d->current->value(i))) std::abort();
  }
  p.reset();
  env.restoreGlobals();
  return 0;
}

}  // namespace trevum::fuzz
