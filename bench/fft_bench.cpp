/*
 * Times the library's forward FFT and its rebuild of the 1000-point frequency grid. Both report
 * items processed: points transformed, or grid points built, per iteration. The transform runs at
 * sizes 1024 to 131072 that double at each step. The grid runs once for each step setting from 0
 * to 2.
 */
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/fft.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"

namespace {

// Built on the first call and shared by every size of BM_FFTForward, so its construction stays out
// of each timed loop.
trevum::TFFT& plans() {
  static trevum::TFFT fft;
  return fft;
}

// One forward transform between two distinct arrays, 1024 to 131072 points.
void BM_FFTForward(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::complex<double>> in(n), out(n);
  // The real parts cycle through -8..8 and the imaginary parts through 0..4, so the input is
  // neither zero nor constant.
  for (int i = 0; i < n; ++i) in[i] = {static_cast<double>(i % 17) - 8.0, static_cast<double>(i % 5)};
  trevum::TFFT& fft = plans();
  for (auto _ : state) {
    fft.transformDirect(in.data(), out.data(), n, false);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FFTForward)->RangeMultiplier(2)->Range(1024, 131072);

// A rebuild of the frequency grid of 1000 points: logarithmic, linear, and
// logarithmic with a linear last quarter.
void BM_FrequencyGrid(benchmark::State& state) {
  trevum::TMainFormBase form;
  auto settings = std::make_unique<trevum::TGenSettings>(&form);
  settings->currentRange->nPoint = 1000;
  // range(0) is passed straight through as fStep, so the benchmark runs with the values 0, 1 and
  // 2.
  settings->currentRange->fStep = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) {
    settings->buildFrequencyGrid();
    benchmark::DoNotOptimize(settings->freq);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrequencyGrid)->DenseRange(0, 2);

}  // namespace
