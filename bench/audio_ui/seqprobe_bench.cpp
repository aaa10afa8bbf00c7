// The measurement window's redraw, which runs on every change of a display
// setting: both pages with the widest smoothing while two graphs are merged.
#include <benchmark/benchmark.h>

#include <QTabWidget>
#include <cmath>

#include "audio/ui/seqprobe.h"
#include "model/fft.h"
#include "model/mainformbase.h"

namespace trevum {
namespace {

// A result as a decaying resonance would give it, stored in S1 and kept current.
void makeResult(TseqProbe& probe) {
  probe.impulseStart = 100;
  for (int k = 0; k < 4000; ++k) {
    const double h = 3e8 * std::exp(-0.004 * k) * std::sin(0.05 * k);
    probe.impulse[0][100 + k] = h;
    probe.impulse[1][100 + k] = 0.5 * h;
  }
  probe.measurementDone = true;
  probe.computeSpectra();
  probe.settings.hasResult = true;
  probe.curvesShown = true;
  probe.storeSlot(1);
}

void SeqProbeRedraw(benchmark::State& state) {
  TFFT fft;
  TMainFormBase base;
  base.fft = &fft;
  auto* probe = new TseqProbe(nullptr, &base);
  probe->mainPage->setCurrentIndex(1);
  if (state.range(0) == 1) probe->SplZ->setCurrentIndex(1);
  makeResult(*probe);
  probe->settings.smoothing = 6;
  probe->merge.upperSlot = 0;
  probe->mainPage->setCurrentIndex(2);
  for (auto _ : state) probe->redraw();
  delete probe;
}
BENCHMARK(SeqProbeRedraw)->Arg(0)->Arg(1)->ArgName("impedance")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trevum
