// Feeds arbitrary bytes to the reader of the " GenSettings" block of a
// project, then builds its grid, computes the time-domain view on it and
// writes the block back; with FUZZ_ROUNDTRIP set, what it wrote must settle
// into a text that reads back and writes unchanged.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

using namespace trevum;

std::string savedText(TGenSettings& s) {
  auto w = TextFile::memoryWriter();
  s.save(*w);
  return w->contents();
}

// The settings of a fresh current project, read from text as the project
// reader hands them the first line of its block.
std::unique_ptr<TGenFilter> readSettings(fuzz::Env& env, const std::string& text) {
  auto p = std::make_unique<TGenFilter>(&env.form, false);
  p->folder = env.folder;
  env.form.currentProject = p.get();
  auto f = TextFile::memoryReader(text);
  std::string line;
  f->readLine(line);
  p->settings->load(line, *f);
  return p;
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  auto p = readSettings(env, std::string(reinterpret_cast<const char*>(data), size));
  TGenSettings& s = *p->settings;

  // What the totals do with the settings' own values.
  std::vector<std::complex<double>> H(MAX_POINTS, {0.5, 0.25});
  s.timeDomain.compute(s, H.data());
  TCurves* curves = nullptr;
  double xMin = 0, xMax = 0;
  const double* xValues = nullptr;
  s.timeDomain.assignCurves(curves, xMin, xMax, xValues);
  const double* angles = nullptr;
  s.polar.assignCurves(curves, angles);
  s.power->computeWeights();
  s.ref.updateCurve();
  for (auto& o : s.overlays) o->updateCaption();
  for (auto& v : s.voltageProbes) v->updateCaption();

  const std::string text = savedText(s);
  if (std::getenv("FUZZ_ROUNDTRIP")) {
    // The first rewrite may settle what the format does not keep; the second must not change.
    auto rewrite = [&env](const std::string& t) {
      auto q = readSettings(env, t);
      return savedText(*q->settings);
    };
    const std::string once = rewrite(text);
    const std::string twice = rewrite(once);
    if (twice != once) {
      std::fprintf(stderr, "---- first\n%s---- second\n%s", once.c_str(), twice.c_str());
      std::abort();
    }
  }
  p.reset();
  env.restoreGlobals();
  return 0;
}
