#pragma once
// The filter fixture with the emulator engine in place of the bare design
// tables, and a stand-in driver kind whose component carries one
// driver-path filter on a response of its own.
#include <algorithm>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "audio/emulator.h"
#include "platform/audiothread.h"
#include "model/componentarray.h"
#include "tests/common/filterfixture.h"

namespace trevum::testing {

// The breaches of the audio-thread marks so far (allocations are counted by
// the test executables' allocator hook).
struct BreachCounts {
  long allocation = TAudioThreadMark::count(TAudioBreach::allocation);
  long lockWait = TAudioThreadMark::count(TAudioBreach::lockWait);
  long fileAccess = TAudioThreadMark::count(TAudioBreach::fileAccess);
  bool operator==(const BreachCounts&) const = default;
};

class TStandInDriver : public TComponentBase {
 public:
  explicit TStandInDriver(TGenFilter* p)
      : TComponentBase(COMP_TS_DRIVER, 2, COMPONENT_SCALE, p),
        response(MAX_POINTS, {1.0, 0.0}),
        prot(MAX_POINTS, {1.0, 0.0}) {
    dFilt = new TDPoZeFilt(this, response.data(), prot.data());
  }
  ~TStandInDriver() override { delete dFilt; }
  TDPoZeFilt* driverFilter() const override { return dFilt; }

  std::vector<std::complex<double>> response;
  std::vector<std::complex<double>> prot;
};

class EmulatorFixture : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    form.emulator = nullptr;
    engine = std::make_unique<TEmulator>(&form);
    engine->io->fs_ = FS;
    engine->io->emulatorInput = 1;
    engine->io->waveAccess = 1;
    engine->io->sampleFormat = 255;  // the channels keep their doubles
    engine->updateFrequencyTables();
  }
  void TearDown() override {
    engine.reset();
    muteOutputBlock = 0;
    FilterFixture::TearDown();
  }

  // A new empty current project on the fixture's grid, switched to as the
  // main window does; the old one stays alive till the end of the test.
  void freshProject() {
    engine->pause();
    spent.push_back(std::move(project));
    project = std::make_unique<TGenFilter>(&form, false);
    form.currentProject = project.get();
    setGrid(10, 22050, 200);
    engine->updateFrequencyTables();
    engine->resume();
  }

  // A driver of the stand-in kind appended to the project.
  TStandInDriver& addDriver(int mapL, int mapR) {
    auto* d = new TStandInDriver(project.get());
    d->dFilt->mapL = mapL;
    d->dFilt->mapR = mapR;
    project->components->append(d);
    project->components->rebuild();
    return *d;
  }
  // An IIR path without sections: the input times the gain.
  TStandInDriver& addWire(int mapL, int mapR) {
    TStandInDriver& d = addDriver(mapL, mapR);
    d.dFilt->filterType = 0;
    d.dFilt->poleChain.count = d.dFilt->zeroChain.count = 0;
    d.dFilt->scale = 1;
    return d;
  }
  // A first-order low-pass at fc on the grid.
  void lowPass(TStandInDriver& d, double fc) {
    for (int i = 0; i < getNumPoints(); ++i) d.response[i] = 1.0 / std::complex<double>(1.0, freq()[i] / fc);
  }
  // A driver on a low-pass at fc with a FIR (type 1) or IIR (type 0) filter.
  TStandInDriver& addLowPass(int mapL, int mapR, double fc, int filterType) {
    TStandInDriver& d = addDriver(mapL, mapR);
    lowPass(d, fc);
    d.dFilt->filterType = static_cast<std::uint8_t>(filterType);
    return d;
  }

  // One block of n frames from the two inputs.
  void block(const double* l, const double* r, int n) {
    engine->io->padsio.bufSize = n;
    std::copy(l, l + n, engine->io->inL);
    std::copy(r, r + n, engine->io->inR);
    engine->processBlock();
  }
  const double* channel(int logical) const { return engine->output->ch[logical - 1].samples.get(); }

  static std::vector<double> noise(int n, unsigned seed, double amplitude = 1000) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-amplitude, amplitude);
    std::vector<double> x(n);
    for (double& v : x) v = u(g);
    return x;
  }

  std::unique_ptr<TEmulator> engine;
  std::vector<std::unique_ptr<TGenFilter>> spent;
};

}  // namespace trevum::testing
