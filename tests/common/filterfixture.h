#pragma once
// A main window with pool, FFT plans, work buffers and emulator tables, a
// project on a logarithmic grid and a component that owns driver-path
// filters: what the filter's design and run reach through their owner.
#include <gtest/gtest.h>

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
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

class TPathOwner : public TComponentBase {
 public:
  explicit TPathOwner(TGenFilter* p) : TComponentBase(80, 2, 6, p) {}
};

class FilterFixture : public ::testing::Test {
 protected:
  static constexpr int FS = 44100;

  void SetUp() override {
    savedPoints = getNumPoints();
    fft = std::make_unique<TFFT>();
    form.fft = fft.get();
    pool = std::make_unique<TDPoZeFiltList>(&form);
    form.dFiltList = pool.get();
    for (auto& b : buffers) b = std::make_unique<std::complex<double>[]>(FFT_MAX_SIZE);
    for (int i = 0; i < 7; ++i) form.fftx[i] = buffers[i].get();
    project = std::make_unique<TGenFilter>(&form, false);
    form.currentProject = project.get();
    setGrid(10, 22050, 200);
    emulator = std::make_unique<TEmulatorServices>(&form);
    form.emulator = emulator.get();
    emulator->io->fs_ = FS;
    emulator->io->emulatorInput = 1;
    emulator->updateFrequencyTables();
    owner = std::make_unique<TPathOwner>(project.get());
    response.assign(MAX_POINTS, {1.0, 0.0});
    prot.assign(MAX_POINTS, {1.0, 0.0});
  }

  void TearDown() override {
    filters.clear();
    owner.reset();
    setNumPoints(savedPoints);
  }

  // A logarithmic grid from lo to hi; the tables follow when they exist.
  void setGrid(double lo, double hi, int n) {
    setLogGrid(*project->settings, lo, hi, n);
    if (emulator) emulator->updateFrequencyTables();
  }

  const double* freq() const { return project->settings->freq; }

  // A filter of the test's component on the fixture's response arrays, able
  // to run itself.
  TDPoZeFilt& makeFilter() {
    filters.push_back(std::make_unique<TDPoZeFilt>(owner.get(), response.data(), prot.data()));
    filters.back()->useFirRunner();
    return *filters.back();
  }

  // z = e^(jw) at grid point i for the fixture's rate.
  std::complex<double> z(int i) const {
    const double w = 6.28318530718 * freq()[i] / FS;
    return {std::cos(w), std::sin(w)};
  }

  // Σ x[n]·z^−n at grid point i: the spectrum of a finite response.
  std::complex<double> dtft(const std::vector<double>& x, int i) const {
    std::complex<double> s = 0, zi = 1.0 / z(i), p = 1.0;
    for (double v : x) {
      s += v * p;
      p *= zi;
    }
    return s;
  }

  TMainFormBase form;
  std::unique_ptr<TFFT> fft;
  std::unique_ptr<TDPoZeFiltList> pool;
  std::unique_ptr<std::complex<double>[]> buffers[7];
  std::unique_ptr<TGenFilter> project;
  std::unique_ptr<TEmulatorServices> emulator;
  std::unique_ptr<TPathOwner> owner;
  std::vector<std::complex<double>> response;
  std::vector<std::complex<double>> prot;
  std::vector<std::unique_ptr<TDPoZeFilt>> filters;
  int savedPoints = 0;
};

inline double db(std::complex<double> v) { return 20 * std::log10(std::abs(v) + 1e-32); }
inline double deg(std::complex<double> v) { return std::atan2(v.imag(), v.real() + 1e-12) * 57.29577951307855; }
// a − b in degrees, wrapped into (−180, 180].
inline double phaseDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace trevum::testing
