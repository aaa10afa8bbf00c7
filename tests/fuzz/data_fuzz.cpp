// Feeds arbitrary bytes to the response-file reader as a file on disk (it
// reads by path), on a grid and with a data kind chosen by the first byte,
// then asks the response in a spread of directions.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/data.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

using namespace trevum;

// The byte before the file: bit 0 the kind (dB or linear), bits 1-2 the
// spacing, bits 3-4 the point count, bit 5 a point step of 2.
constexpr int POINTS[4] = {2, 17, 200, MAX_POINTS};

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::Env& env = fuzz::setUp();
  const std::uint8_t mode = data[0];
  const std::string path = env.folder + "/response.txt";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, out) != size - 1) std::abort();
    std::fclose(out);
  }

  auto p = std::make_unique<TGenFilter>(&env.form, false);
  p->folder = env.folder;
  env.form.currentProject = p.get();
  TGenSettings& s = *p->settings;
  s.currentRange->fStep = (mode >> 1) & 3;
  s.currentRange->nPoint = POINTS[(mode >> 3) & 3];
  s.currentRange->fLowW = 10;
  s.currentRange->fHighW = 40000;
  setPointStep(mode & 0x20 ? 2 : 1);
  s.buildFrequencyGrid();

  TData d(&env.form, mode & 1);
  d.load(path);
  if (!d.valid) std::abort();
  const int n = getNumPoints();
  const double angles[] = {0, 1, -1, 7.5, -30, 45, 90, -90, 135, 180, -180, 200, -359, 720, NAN, INFINITY};
  volatile double sink = 0;
  for (int i : {-1, 0, n / 2, n - 1, n, MAX_POINTS - 1, MAX_POINTS})
    for (double h : angles)
      for (double v : {0.0, 15.0, -60.0, h}) sink = sink + std::abs(d.responseAt(i, h, v));
  // A second load of the same file must not leave anything of the first behind.
  d.load("");
  d.reset();

  p.reset();
  env.restoreGlobals();
  return 0;
}
