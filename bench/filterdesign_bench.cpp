#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "model/componentbase.h"
#include "model/dpozefilt.h"
#include "model/emulatorservices.h"
#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "model/pool.h"

#include "bench/filterform.h"

namespace {

using cplx = std::complex<double>;

// A main window with what the driver-path filter reaches, a project on a
// 500-point grid and one path whose response is a band-pass.
struct Setup : FilterForm {
  std::unique_ptr<trevum::TEmulatorServices> emulator;
  std::unique_ptr<trevum::TComponentBase> owner;
  std::vector<cplx> response, prot;

  Setup() : FilterForm(22050) {
    trevum::TGenSettings& s = *project->settings;
    emulator = std::make_unique<trevum::TEmulatorServices>(&form);
    form.emulator = emulator.get();
    emulator->io->waveAccess = 1;
    emulator->io->padsio.bufSize = 512;
    emulator->updateFrequencyTables();
    owner = std::make_unique<trevum::TComponentBase>(80, 2, 6, project.get());
    response.resize(trevum::MAX_POINTS, 1.0);
    prot.resize(trevum::MAX_POINTS, 1.0);
    for (int i = 0; i < 500; ++i) {
      const cplx s1(0, 6.28318530718 * s.freq[i]);
      const double w1 = 6.28318530718 * 2000, w0 = 6.28318530718 * 80;
      response[i] = w1 * w1 / (s1 * s1 + 1.2 * w1 * s1 + w1 * w1) * s1 / (s1 + w0);
    }
  }
  std::unique_ptr<trevum::TDPoZeFilt> filter() {
    return std::make_unique<trevum::TDPoZeFilt>(owner.get(), response.data(), prot.data());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The IIR fit of order range(0); range(1) 1 refines it. The design cache
// is cleared before every design, so each iteration designs.
void BM_IirDesign(benchmark::State& state) {
  auto f = setup().filter();
  f->filterType = 0;
  f->useIter = state.range(1) != 0;
  for (auto _ : state) {
    f->N_IIR = static_cast<int>(state.range(0));
    f->clearDesignCache();
    f->design(44100);
    benchmark::DoNotOptimize(f->aCoeff);
  }
}
BENCHMARK(BM_IirDesign)->Args({8, 0})->Args({16, 0})->Args({30, 0})->Args({8, 1})->Unit(benchmark::kMillisecond);

// The FIR design of N_CIRC = range(0) taps with partitions of 1024, the
// design cache cleared before every design.
void BM_FirDesign(benchmark::State& state) {
  auto f = setup().filter();
  f->filterType = 1;
  f->N_CIRC = static_cast<int>(state.range(0));
  for (auto _ : state) {
    f->clearDesignCache();
    f->design(44100);
    benchmark::DoNotOptimize(f->partitions);
  }
}
BENCHMARK(BM_FirDesign)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);

// A design whose inputs did not change: the cache's check alone (range(0)
// 0 an order-8 IIR, else a FIR of that many taps).
void BM_DesignCacheHit(benchmark::State& state) {
  auto f = setup().filter();
  f->filterType = state.range(0) == 0 ? 0 : 1;
  f->N_IIR = 8;
  f->N_CIRC = static_cast<int>(state.range(0));
  f->design(44100);
  const int serial = f->designSerial;
  for (auto _ : state) {
    f->design(44100);
    benchmark::DoNotOptimize(f->partitions);
  }
  if (f->designSerial != serial) state.SkipWithError("the cache did not hold the design");
}
BENCHMARK(BM_DesignCacheHit)->Arg(0)->Arg(65536)->Unit(benchmark::kMicrosecond);

// One stereo block of 512 frames: range(0) 0 an order-8 IIR, else a FIR of
// that many taps.
void BM_ProcessBlock(benchmark::State& state) {
  auto f = setup().filter();
  if (state.range(0) == 0) {
    f->filterType = 0;
    f->N_IIR = 8;
  } else {
    f->filterType = 1;
    f->N_CIRC = static_cast<int>(state.range(0));
  }
  f->mapL = f->mapR = 1;
  f->useFirRunner();
  f->design(44100);
  std::vector<double> inL(512), inR(512), outL(512), outR(512);
  for (int i = 0; i < 512; ++i) {
    inL[i] = std::sin(0.01 * i);
    inR[i] = std::cos(0.013 * i);
  }
  for (auto _ : state) {
    f->process(inL.data(), outL.data(), inR.data(), outR.data(), 512, 1.0);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ProcessBlock)->Arg(0)->Arg(8192)->Arg(65536);

}  // namespace
