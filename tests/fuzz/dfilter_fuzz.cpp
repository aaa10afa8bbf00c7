// Feeds arbitrary bytes to the "DFilter" block reader of a driver-path
// filter, then runs blocks through what it read, designs it for a rate and
// runs blocks again, and writes the block back.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/componentbase.h"
#include "model/dpozefilt.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

using namespace trevum;

class PathOwner : public TComponentBase {
 public:
  explicit PathOwner(TGenFilter* p) : TComponentBase(80, 2, 6, p) {}
};

// The first byte: bit 0 design, bits 1-2 the rate, bits 3-5 the block
// length, bit 6 a downward response, bit 7 the back end's block size.
constexpr int RATES[4] = {44100, 8000, 96000, 1};
constexpr int BLOCKS[8] = {1, 7, 64, 256, 512, 1000, 4096, 10240};

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::Env& env = fuzz::setUp();
  const std::uint8_t mode = data[0];

  auto p = std::make_unique<TGenFilter>(&env.form, false);
  env.form.currentProject = p.get();
  TGenSettings& s = *p->settings;
  s.currentRange->fStep = 0;
  s.currentRange->fLowW = 10;
  s.currentRange->fHighW = 22050;
  s.currentRange->nPoint = 120;
  s.buildFrequencyGrid();
  TEmulatorInOut& io = *env.emulator->io;
  io.fs_ = RATES[(mode >> 1) & 3];
  io.emulatorInput = 1;
  io.waveAccess = 1;
  io.padsio.bufSize = mode & 0x80 ? 4096 : 256;
  env.emulator->updateFrequencyTables();

  std::vector<std::complex<double>> response(MAX_POINTS), prot(MAX_POINTS, {1.0, 0.0});
  for (int i = 0; i < MAX_POINTS; ++i) {
    const double x = s.freq[i] / 2000;
    response[i] = mode & 0x40 ? 1.0 / std::complex<double>(1.0, x) : std::complex<double>(0.0, x) / std::complex<double>(1.0, x);
  }

  auto owner = std::make_unique<PathOwner>(p.get());
  auto filt = std::make_unique<TDPoZeFilt>(owner.get(), response.data(), prot.data());
  filt->useFirRunner();
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::string line;
  f->readLine(line);
  filt->load(line, *f);

  const int n = BLOCKS[(mode >> 3) & 7];
  std::vector<double> l(n), r(n);
  auto run = [&](int blocks) {
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < n; ++i) {
        l[i] = (b == 0 && i == 0) ? 1.0 : 0.0;
        r[i] = std::sin(0.1 * i);
      }
      filt->process(l.data(), l.data(), r.data(), r.data(), n, io.gain);
    }
  };
  run(3);
  if (mode & 1) {
    filt->design(io.sampleRate());
    run(3);
    filt->resetState();
    run(1);
  }
  auto w = TextFile::memoryWriter();
  filt->save(*w);

  filt.reset();
  owner.reset();
  p.reset();
  env.restoreGlobals();
  return 0;
}
