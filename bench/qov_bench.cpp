/*
 * Benchmarks of the data-merge tool: reading a 1000-line response file, summing the largest number
 * of items with the simple baffle model, summing with the diffraction model from a cold or warm
 * cache, and merging a lower and an upper item. One tool is built on first use and shared. It
 * holds the transform, a main form pointing at it, settings with a 1000-point grid, and the
 * response file written to the temporary directory.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/datak.h"
#include "audio/qovadd.h"
#include "audio/qovmerge.h"
#include "audio/qovsettings.h"
#include "model/fft.h"
#include "model/mainformbase.h"

namespace {

using namespace trevum;

// The data-merge tool on a 1000-point grid and a 1000-line response file.
struct Tool {
  // The transform is declared first, and the form is given its address in the constructor.
  TFFT fft;
  TMainFormBase form;
  std::unique_ptr<TQovSettings> settings;
  std::string file = QDir::tempPath().toStdString() + "/trevum_qov_bench.txt";

  Tool() {
    form.fft = &fft;
    // The global point count is read before the grid is built at MAX_POINTS and set back
    // afterwards, so building the tool leaves the count as it found it.
    const int points = getNumPoints();
    settings = std::make_unique<TQovSettings>(&form, nullptr);
    settings->genSettings->currentRange->nPoint = MAX_POINTS;
    settings->genSettings->buildFrequencyGrid();
    setNumPoints(points);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    // Each row holds a frequency, a level and a phase, ending in CRLF. The frequency runs
    // log-spaced from 10 to 20000 Hz, the level is 80 ± 5, and the phase lies in −180 to 180. Row
    // 0 reads "10 80.0000 -180.000".
    for (int i = 0; out && i < 1000; ++i)
      std::fprintf(out, "%.6g %.4f %.3f\r\n", 10 * std::pow(2000.0, i / 999.0), 80 + 5 * std::sin(i * 0.05),
                   std::fmod(i * 7.0, 360.0) - 180);
    if (out) std::fclose(out);
  }
};

Tool& tool() {
  static Tool t;
  return t;
}

void BM_QovReadFile(benchmark::State& state) {
  Tool& t = tool();
  for (auto _ : state) {
    // The item is built inside the loop, so every iteration includes reading the file.
    TDataK item(t.settings.get(), t.file, nullptr);
    benchmark::DoNotOptimize(item.data[500]);
  }
}
BENCHMARK(BM_QovReadFile)->Unit(benchmark::kMicrosecond);

void BM_QovSumSimpleStep(benchmark::State& state) {
  Tool& t = tool();
  TAdd add(t.settings.get(), nullptr);
  for (int k = 0; k < TAdd::MAX_ITEMS; ++k) {
    add.addItem(t.file);
    add.items.back()->baffleModel = 1;
    // Each item is delayed 0.1 ms more than the one before it, so the summed items differ.
    add.items.back()->delay = k * 1e-4;
  }
  for (auto _ : state) {
    add.computeSum();
    benchmark::DoNotOptimize(add.mag[500]);
  }
}
BENCHMARK(BM_QovSumSimpleStep)->Unit(benchmark::kMicrosecond);

// Ten items at one place on the default baffle: a cold cache computes the
// model once, a warm one only copies. (Items at different places on the same
// side share the cache entry of their direction and recompute at every sum.)
void BM_QovSumDiffraction(benchmark::State& state) {
  Tool& t = tool();
  // An argument of 1 selects the cold case and 0 the warm one.
  const bool cold = state.range(0) != 0;
  TAdd add(t.settings.get(), nullptr);
  for (int k = 0; k < TAdd::MAX_ITEMS; ++k) {
    add.addItem(t.file);
    add.items.back()->baffleModel = 2;
  }
  // The sum is computed once before the loop, so the warm case starts with a filled cache.
  add.computeSum();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      // A fresh diffraction state drops everything cached. It is made outside the timed part, so
      // only the recomputation is measured.
      t.settings->diffState = std::make_unique<TDiffraction::TState>();
      state.ResumeTiming();
    }
    add.computeSum();
    benchmark::DoNotOptimize(add.mag[500]);
  }
}
BENCHMARK(BM_QovSumDiffraction)->Arg(1)->Arg(0)->ArgName("cold")->Unit(benchmark::kMicrosecond);

void BM_QovMerge(benchmark::State& state) {
  Tool& t = tool();
  TMerge merge(t.settings.get(), nullptr);
  merge.addItem(TMerge::LOWER, t.file);
  merge.addItem(TMerge::UPPER, t.file);
  // Only the lower item is delayed, so the two copies of the same file do not coincide.
  merge.items[0][0]->delay = 1e-4;
  for (auto _ : state) {
    merge.merge();
    benchmark::DoNotOptimize(merge.mag[500]);
  }
}
BENCHMARK(BM_QovMerge)->Unit(benchmark::kMicrosecond);

}  // namespace
