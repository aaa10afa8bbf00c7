/*
 * Benchmarks of the measurement engine's costly steps: building the sequence with its tables and
 * excitation at orders 12 to 16, one deconvolution at order 16, and the processing of a finished
 * two-channel capture. The sequence benchmarks use their own sequence objects. The capture
 * benchmark uses one engine that is built on first use and kept for the whole run, so the capture
 * buffer it fills stays in place for every iteration.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <memory>
#include <vector>

#include "audio/measureengine.h"
#include "model/fft.h"
#include "platform/projectlock.h"

namespace {

// The engine takes the transform and the lock when it is built, so both are declared before the
// engine field; members are built in declaration order.
struct Tool {
  trevum::TFFT fft;
  trevum::ProjectLock lock;
  std::unique_ptr<trevum::TMeasureEngine> engine =
      std::make_unique<trevum::TMeasureEngine>(fft, lock, QDir::tempPath().toStdString() + "/");
};

// This is a function-local static, built on the first call and shared by every later call.
Tool& tool() {
  static Tool t;
  return t;
}

// Sequence, both permutation tables and the excitation, orders 12 to 16.
void BM_MeasurePrepareSequence(benchmark::State& state) {
  trevum::TMlsSequence seq;
  for (auto _ : state) {
    seq.prepare(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(seq.p2.data());
  }
}
BENCHMARK(BM_MeasurePrepareSequence)->DenseRange(12, 16)->Unit(benchmark::kMillisecond);

// One deconvolution at order 16 (a loopback period).
void BM_MeasureDeconvolve(benchmark::State& state) {
  trevum::TMlsSequence seq;
  seq.prepare(16);
  // The levels are copied as doubles once, and the copy is restored into the work buffer outside
  // the timed part. This makes each timed deconvolution start from the same input.
  std::vector<double> data(seq.levels.begin(), seq.levels.end()), work(data.size());
  for (auto _ : state) {
    state.PauseTiming();
    work = data;
    state.ResumeTiming();
    double peak = 0;
    seq.deconvolve(peak, work.data(), true);
    benchmark::DoNotOptimize(peak);
  }
}
BENCHMARK(BM_MeasureDeconvolve)->Unit(benchmark::kMillisecond);

// A finished order-16 two-channel capture: onset, folding, deconvolution and spectra.
void BM_MeasureProcessCapture(benchmark::State& state) {
  trevum::TMeasureEngine& t = *tool().engine;
  t.settings.setSequenceIndex(4);
  t.settings.setTwoChannel(true);
  t.prepareSequence();
  // One period is 2^16 − 1 = 65535 samples. Channel 0 gets half-level samples from frame 3000, and
  // channel 1 gets third-level samples five frames later. The frames are interleaved, so for k = 0
  // the writes go to indices 6000 and 6011.
  const int m = 65535, lead = 3000;
  for (int k = 0; k < m; ++k) {
    t.capture[2 * (lead + k)] = t.sequence.levels[k] / 2;
    t.capture[2 * (lead + k + 5) + 1] = t.sequence.levels[k] / 3;
  }
  t.measureMode = true;
  for (auto _ : state) {
    // The margin is set back to its initial value before each call, so every iteration processes
    // the capture under the same margin.
    t.settings.captureMargin = trevum::INITIAL_CAPTURE_MARGIN;
    t.processCapture();
    benchmark::DoNotOptimize(t.settings.response);
  }
}
BENCHMARK(BM_MeasureProcessCapture)->Unit(benchmark::kMillisecond);

}  // namespace
