// Feeds arbitrary bytes to the data-merge tool's reader as a file on disk (it
// reads by path), on a tool grid whose point count the first byte picks, and
// checks that every grid point holds a finite response within ±200 dB.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/datak.h"
#include "audio/qovsettings.h"
#include "tests/fuzz/fuzzenv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  if (size < 1) return 0;
  fuzz::Env& env = fuzz::setUp();
  static TQovSettings* settings = new TQovSettings(&env.form, nullptr);
  constexpr int POINTS[4] = {2, 17, 500, MAX_POINTS};
  const std::string path = env.folder + "/merge.txt";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, out) != size - 1) std::abort();
    std::fclose(out);
  }
  settings->genSettings->currentRange->nPoint = POINTS[data[0] & 3];
  settings->genSettings->buildFrequencyGrid();

  TDataK item(settings, path, nullptr);
  item.toDbDeg();
  for (int i = 0; i < MAX_POINTS; ++i) {
    const std::complex<double> v = item.data[i];
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) __builtin_trap();
    if (!(std::abs(v) <= 1.0000001e10) || !(std::abs(v) >= 0.9999999e-10)) __builtin_trap();
    if (!std::isfinite(item.mag[i]) || !std::isfinite(item.phase[i])) __builtin_trap();
  }
  env.restoreGlobals();
  return 0;
}
