// The engine designs its FIR paths on several threads and keeps the windowed
// kernel's spectrum between designs: every result must be what each filter
// gives when designed alone, one after the other, in the shared buffers with
// a kernel made afresh.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "tests/audio/emulatorfixture.h"

namespace trevum::testing {
namespace {

struct PathSetup {
  double fc;
  int taps;
  double exDelComp;
};

// Distinct transform lengths and centres: more kernels than the engine keeps.
const PathSetup PATHS[] = {
    {300, 8192, 0},       {1000, 16384, 0},  {2000, 8192, 0.002},  {5000, 32768, 0},   {800, 8192, 0},
    {150, 65536, 0.001},  {4000, 16384, 0.004}, {250, 8192, 0.0005}, {9000, 8192, 0},
};

// Everything a FIR design leaves, as bits.
struct Design {
  std::vector<std::uint64_t> bits;
  int partition = 0;
  int length = 0;
  bool operator==(const Design&) const = default;
};

void add(std::vector<std::uint64_t>& to, const double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) to.push_back(std::bit_cast<std::uint64_t>(v[i]));
}

Design designOf(const TDPoZeFilt& f, const double* taps, std::size_t nTaps) {
  Design d;
  d.partition = f.firPartition;
  d.length = f.firLength;
  const std::size_t n = static_cast<std::size_t>(getNumPoints());
  for (const double* curve : {f.targetMag, f.targetPhase, f.achievedMag, f.achievedPhase}) add(d.bits, curve, n);
  add(d.bits, reinterpret_cast<const double*>(f.partitions), 2 * static_cast<std::size_t>(std::max(f.firLength, 0)));
  add(d.bits, taps, nTaps);
  return d;
}

class EmulatorParallelDesign : public EmulatorFixture {
 protected:
  // A new engine: no kernel kept from before.
  void freshEngine() {
    engine.reset();
    engine = std::make_unique<TEmulator>(&form);
    engine->io->fs_ = FS;
    engine->io->emulatorInput = 1;
    engine->io->waveAccess = 1;
    engine->updateFrequencyTables();
  }

  // Each filter designed alone in the shared buffers by a fresh engine.
  std::vector<Design> alone(const std::vector<TStandInDriver*>& firs) {
    std::vector<Design> out;
    for (TStandInDriver* d : firs) {
      freshEngine();
      d->dFilt->clearDesignCache();
      d->dFilt->design(FS);
      const int n = d->dFilt->firLength / 2;
      std::vector<double> taps(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) taps[k] = form.fftx[3][k].real() / d->dFilt->firLength;
      out.push_back(designOf(*d->dFilt, taps.data(), taps.size()));
    }
    freshEngine();
    return out;
  }

  std::vector<Design> byEngine(const std::vector<TStandInDriver*>& firs) {
    for (TStandInDriver* d : firs) d->dFilt->clearDesignCache();
    engine->designFilters();
    std::vector<Design> out;
    for (TStandInDriver* d : firs) {
      const std::vector<double>& taps = engine->firTaps(d->dFilt);
      out.push_back(designOf(*d->dFilt, taps.data(), taps.size()));
    }
    return out;
  }
};

TEST_F(EmulatorParallelDesign, EveryPathEqualsItsDesignAloneToTheBit) {
  std::vector<TStandInDriver*> firs;
  int k = 0;
  for (const PathSetup& p : PATHS) {
    TStandInDriver& d = addLowPass(k % 10 + 1, 0, p.fc, 1);
    d.dFilt->N_CIRC = p.taps;
    d.dFilt->exDelComp = p.exDelComp;
    d.dFilt->useFirRunner();  // its partitions are compared too
    // A second-order response, so that the paths differ in phase too.
    for (int i = 0; i < getNumPoints(); ++i) d.response[i] *= 1.0 / std::complex<double>(1.0, freq()[i] / (3 * p.fc));
    firs.push_back(&d);
    if (++k == 4) addLowPass(2, 3, 700, 0);  // an IIR among them, designed on this thread
  }
  const std::vector<Design> want = alone(firs);
  for (const Design& d : want) ASSERT_GE(d.partition, 2);

  // Threads, with the kernels made during the design; then again with the
  // kernels the engine kept (those of the last paths).
  const std::vector<Design> first = byEngine(firs);
  const std::vector<Design> again = byEngine(firs);
  for (std::size_t i = 0; i < firs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(first[i] == want[i]);
    EXPECT_TRUE(again[i] == want[i]);
  }
}

}  // namespace
}  // namespace trevum::testing
