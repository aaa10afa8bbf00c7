// A measured-data driver's off-axis response over 1000 grid points: two
// units with each directivity model (circular and rectangular piston,
// imported off-axis text, the SPL file's own off-axis sections), with the
// baffle's diffraction computed afresh (a baffle value changes before every
// call) and from its cache; and the polar data of a project with two such
// drivers on one baffle.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "acoustics/baffle.h"
#include "acoustics/driver.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/register.h"
#include "acoustics/speaker.h"
#include "bench/circuits.h"
#include "model/data.h"
#include "model/grammar.h"

namespace {

using namespace trevum;
using namespace trevum::bench;

enum Model { CIRCULAR, RECTANGULAR, IMPORTED, EXTENDED };

// Level rows every 10° to 90°, falling with angle and frequency.
std::string offAxisText() {
  std::string t;
  for (double f = 100; f < 20000; f *= 1.25) {
    t += cformat("F:%g\n", f);
    for (const char* row : {"H:", "V:"}) {
      t += row;
      for (int a = 10; a <= 90; a += 10) t += cformat(" %d:%g", a, -a * f / 20000 * 0.3);
      t += "\n";
    }
  }
  return t;
}

// An SPL file with horizontal and vertical sections every 10°.
std::string extendedSpl() {
  std::string t;
  auto section = [&](double drop) {
    for (double f = 20; f <= 20000; f *= 1.5) t += cformat("%g %g %g\n", f, 90 - drop * f / 20000, -f / 100);
  };
  section(0);
  for (int a = 10; a <= 90; a += 10) {
    t += cformat("## EXTENDED DATA ## OFF AXIS %d,0\n", a);
    section(a * 0.3);
    t += cformat("## EXTENDED DATA ## OFF AXIS 0,%d\n", a);
    section(a * 0.2);
  }
  return t;
}

struct MeasuredDrivers : Schematic {
  explicit MeasuredDrivers(int drivers) {
    static const bool registered = (registerAcousticKinds(), true);
    (void)registered;
    baffle = make<TBaffleComponent>(COMP_BAFFLE);
    for (int k = 0; k < drivers; ++k) d[k] = make<TDriverComponent>(COMP_DRIVER);
    finish();
    const std::string folder = dir.path().toStdString() + "/";
    write(folder + "oa.txt", offAxisText());
    write(folder + "ext.txt", extendedSpl());
    for (int k = 0; k < drivers; ++k) {
      if (!d[k] || !baffle) return;
      TDriver& s = *d[k]->currentDriver;
      s.nDriverUnits = 2;
      s.elConn = 1;
      s.baffleRef = baffle->num;
      d[k]->dType = 1;
      for (int u = 0; u < 2; ++u) {
        TSpeaker& U = *s.speaker[std::size_t(u)];
        U.dY = 0.15 * u - 0.1 * k;
        U.radius = 0.05;
        U.splAs1 = 0;
        U.offAxis->fName = folder + "oa.txt";
        for (int i = 0; i < MAX_POINTS; ++i) U.impData->values[i] = 8.0;
      }
      d[k]->selectDriver();
      d[k]->terminalVoltage.fill(1.0);
    }
    folder_ = folder;
  }
  void use(int k, Model m) {
    for (auto& u : d[k]->currentDriver->speaker) {
      u->splData->dShape = m == RECTANGULAR ? 1 : 0;
      u->offAxisModel = m == IMPORTED ? 1 : 0;
      if (m == IMPORTED) u->offAxis->load(OFFAXIS_TEXT);
      if (m == EXTENDED) u->splData->load(folder_ + "ext.txt");
    }
    d[k]->selectDriver();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  QTemporaryDir dir;
  TBaffleComponent* baffle = nullptr;
  TDriverComponent* d[2] = {};
  std::string folder_;
};

void BM_MeasuredDriverOffAxis(benchmark::State& state) {
  const auto model = Model(state.range(0));
  const bool cold = state.range(1) != 0;
  MeasuredDrivers x(1);
  if (!x.d[0] || !x.baffle) {
    state.SkipWithError("the driver was not made");
    return;
  }
  x.use(0, model);
  int k = 0;
  for (auto _ : state) {
    if (cold) x.baffle->W = 0.5 + 0.001 * (k++ % 2);
    x.d[0]->radiateForTotals(30, 10, -1, 1);
    benchmark::ClobberMemory();
  }
  state.counters["diffractions"] = double(x.d[0]->diffraction.computations);
}
BENCHMARK(BM_MeasuredDriverOffAxis)
    ->ArgsProduct({{CIRCULAR, RECTANGULAR, IMPORTED, EXTENDED}, {1, 0}})
    ->ArgNames({"model", "cold"})
    ->Unit(benchmark::kMicrosecond);

// The polar data (91 angles at every polar frequency) of two measured
// drivers, a piston pair and an imported pair, with the baffle applied; the
// first computation fills the diffraction caches.
void BM_TwoMeasuredDriversPolar(benchmark::State& state) {
  MeasuredDrivers x(2);
  if (!x.d[0] || !x.d[1]) {
    state.SkipWithError("the drivers were not made");
    return;
  }
  x.use(0, CIRCULAR);
  x.use(1, IMPORTED);
  enableAllPolar(*x.p->settings);
  for (auto _ : state) {
    x.p->computeTotals();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoMeasuredDriversPolar)->Unit(benchmark::kMillisecond);

}  // namespace
