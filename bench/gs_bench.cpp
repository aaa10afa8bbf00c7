// The transfer-function block's compute over 1000 logarithmic points: an
// 8th-order low-pass, a peak/notch and a biquad section (second-order
// low-pass rounded to 24 bits), the biquad block (peaking equaliser), and
// the optimizer's probe (stride 5, quick mode) of each; the sections that
// redo their work at every recomputation: the FIR design (response file,
// inverse FFT of 131072 points, window, the taps' spectrum) with 513 and
// 4097 taps, and the imported response with its file read.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "filters/analogsections.h"
#include "filters/firsection.h"
#include "filters/biquadblock.h"
#include "filters/digitalsections.h"
#include "filters/gscomponent.h"
#include "filters/importedsection.h"
#include "model/componentarray.h"
#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"

namespace {

using namespace trevum;

// A measured-looking response of 400 lines from 5 Hz to 50 kHz.
std::string writeResponse(const QTemporaryDir& dir) {
  const std::string path = dir.path().toStdString() + "/response.txt";
  std::ofstream f(path, std::ios::binary);
  for (int k = 0; k < 400; ++k) {
    // The exponent steps evenly across four decades: k = 0 gives 5 Hz and k = 399 gives 5·10^4 =
    // 50 kHz. The last column swings between -80 and 40.
    const double fr = 5 * std::pow(10.0, k * 4.0 / 399);
    f << fr << " " << 3 * std::sin(k * 0.05) - 0.001 * k << " " << -20 - 60 * std::cos(k * 0.03) << "\r\n";
  }
  return path;
}

// pool is initialised with &mf, which works only because mf is declared before it. dir keeps the
// response files alive as long as the block.
struct Block {
  TMainFormBase mf;
  TFFT fft;
  TDPoZeFiltList pool{&mf};
  QTemporaryDir dir;
  std::unique_ptr<TGenFilter> p;
  std::unique_ptr<TGsComponent> b;

  explicit Block(int type) {
    mf.dFiltList = &pool;
    mf.fft = &fft;
    p = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = p.get();
    // The grid is logarithmic from 20 Hz to 20 kHz over MAX_POINTS points, and it is built before
    // the block that reads it is made.
    TGenSettings::RangeSettings& r = *p->settings->currentRange;
    r.fStep = 0;
    r.fLowW = 20;
    r.fHighW = 20000;
    r.nPoint = MAX_POINTS;
    p->settings->buildFrequencyGrid();
    b = std::make_unique<TGsComponent>(COMPONENT_SCALE, p.get());
    // The type numbers used below are 0 (8th-order low-pass), 2 (peak/notch), 9 (imported), 11
    // (biquad) and 12 (FIR).
    b->current().gsType = static_cast<signed char>(type);
    b->selectSection();
    b->lpHp().current().N = 8;
  }
  // The static_cast assumes the section at SEC_FIR really is a FIR. Only BM_GsFirDesign calls it,
  // and it uses type 12.
  FIR& fir() { return static_cast<FIR&>(b->sectionAt(TGsComponent::SEC_FIR)); }
  TFuncImported& imported() {
    return static_cast<TFuncImported&>(b->sectionAt(TGsComponent::SEC_TFUNC_IMPORTED));
  }
};

// The point stride and quick mode are global, so they are restored to 1 and off after the loop for
// the benchmarks that follow. Items count only the points visited: with 1000 points, stride 5
// gives 200 per iteration.
template <class F>
void loop(benchmark::State& state, int step, bool quick, F&& compute) {
  setPointStep(step);
  setQuickMode(quick);
  for (auto _ : state) {
    compute();
    benchmark::ClobberMemory();
  }
  setPointStep(1);
  setQuickMode(false);
  state.SetItemsProcessed(state.iterations() * MAX_POINTS / step);
}

void run(benchmark::State& state, int type, int step, bool quick) {
  Block x(type);
  loop(state, step, quick, [&] { x.b->computeResponse(); });
}

// This uses type 11 with a second-order section (Nf = 2) rounded to 24 bits. updateParamList
// follows the edits, before timing starts.
void biquadSection(benchmark::State& state, int step, bool quick) {
  Block x(11);
  BiQuadD& s = x.b->biQuadD();
  s.current().Nf = 2;
  s.current().nBits = 24;
  s.updateParamList();
  loop(state, step, quick, [&] { x.b->computeResponse(); });
}

// The block here is a separate TZephDSPBiQuadComponent computed on the project's jOmega; Block(0)
// only supplies the project and its grid.
void biquadBlock(benchmark::State& state, int step, bool quick) {
  Block x(0);
  TZephDSPBiQuadComponent b(COMPONENT_SCALE, x.p.get());
  b.biQuadType = BQ_PEQ;
  b.updateParamList();
  loop(state, step, quick, [&] { b.compute(x.p->settings->jOmega); });
}

// Each pair times one block at every point, then again as the optimizer's probe at every fifth
// point in quick mode.
void BM_GsLowPass8(benchmark::State& state) { run(state, 0, 1, false); }
void BM_GsLowPass8Probe(benchmark::State& state) { run(state, 0, 5, true); }
void BM_GsPeakNotch(benchmark::State& state) { run(state, 2, 1, false); }
void BM_GsPeakNotchProbe(benchmark::State& state) { run(state, 2, 5, true); }
void BM_GsBiquad(benchmark::State& state) { biquadSection(state, 1, false); }
void BM_GsBiquadProbe(benchmark::State& state) { biquadSection(state, 5, true); }
void BM_BiquadBlock(benchmark::State& state) { biquadBlock(state, 1, false); }
void BM_BiquadBlockProbe(benchmark::State& state) { biquadBlock(state, 5, true); }

void BM_GsFirDesign(benchmark::State& state) {
  Block x(12);
  // The tap count comes from range(0), 513 or 4097, and the response is read from the file written
  // into the block's temporary folder.
  x.fir().N = static_cast<int>(state.range(0));
  x.fir().added.tFunc->fName = writeResponse(x.dir);
  x.fir().added.normalize = true;
  loop(state, 1, false, [&] { x.b->computeResponse(); });
}

void BM_GsImportedResponse(benchmark::State& state) {
  Block x(9);
  x.imported().current().tFunc->fName = writeResponse(x.dir);
  // The imported response is given a delay of 0.001 s, that is 1 ms, on top of the file's data.
  x.imported().current().delay = 0.001;
  loop(state, 1, false, [&] { x.b->computeResponse(); });
}

BENCHMARK(BM_GsLowPass8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsLowPass8Probe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsPeakNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsPeakNotchProbe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsFirDesign)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GsImportedResponse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsBiquad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GsBiquadProbe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiquadBlockProbe)->Unit(benchmark::kMicrosecond);

}  // namespace
