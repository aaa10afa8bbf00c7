#pragma once
// What the fuzz targets of the Thiele/Small importers share: the input parsed
// as one system's file, then applied to a fresh unit of a driver on a small
// grid. An accepted file is applied, a refused one changes nothing, and
// every parameter stays a finite number.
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

// A project on the small grid with one driver, made once: a project costs far
// more than an import. Each input gets a fresh unit of that driver.
struct TSImportRig {
  std::unique_ptr<TGenFilter> project;
  std::unique_ptr<TTSDriverComponent> driver;
};

inline TSImportRig& rig(Env& env) {
  static TSImportRig* r = [&env] {
    auto* made = new TSImportRig;
    made->project = smallGridProject(env, 0);
    made->driver.reset(dynamic_cast<TTSDriverComponent*>(createComponent(COMP_TS_DRIVER, made->project.get())));
    if (!made->driver) std::abort();
    return made;
  }();
  return *r;
}

inline int importOnce(TTSImport::ESource source, const std::uint8_t* data, std::size_t size) {
  Env& env = setUp();
  TSImportRig& r = rig(env);
  env.form.currentProject = r.project.get();
  r.project->settings->buildFrequencyGrid();
  TTSDriverComponent& d = *r.driver;
  d.addSpeaker(nullptr);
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
  const std::string before = unitText(*d.current);
  if (applyImport(im, d) != im.accepted) std::abort();
  if (!im.accepted && unitText(*d.current) != before) std::abort();
  for (int i = 0; i < TTSSpeaker::N_PARAMS; ++i)
    if (!std::isfinite(d.current->value(i))) std::abort();
  d.deleteSpeaker();
  env.restoreGlobals();
  return 0;
}

}  // namespace trevum::fuzz
