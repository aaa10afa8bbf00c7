#pragma once
// Every curve a computation leaves behind, by name: the totals (sound
// pressure, impedance, transfer function), and per
// component in list order its complex array, its real arrays, the values of
// its impedance and a driver's coil current, cone velocity and excursion.
// Curves that hold one value throughout are left out. The driver prints them (the golden table of the
// three-way system); the test compares a computation against that table.
#include <algorithm>
#include <complex>
#include <string>
#include <utility>
#include <vector>

#include "acoustics/tsdriver.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/globals.h"

namespace trevum::bench {

using Curves = std::vector<std::pair<std::string, std::vector<double>>>;

inline Curves curvesOf(const TGenFilter& p) {
  const int n = getNumPoints();
  Curves out;
  auto real = [&](std::string name, const double* v) {
    if (v && std::any_of(v, v + n, [&](double x) { return x != v[0]; }))
      out.emplace_back(std::move(name), std::vector<double>(v, v + n));
  };
  auto complex = [&](const std::string& name, const std::complex<double>* v) {
    if (!v) return;
    std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      re[std::size_t(i)] = v[i].real();
      im[std::size_t(i)] = v[i].imag();
    }
    real(name + ".re", re.data());
    real(name + ".im", im.data());
  };
  complex("total", p.hTotal.data());
  real("total.mag", p.hMag.data());
  real("total.phase", p.hPhase.data());
  real("total.gd", p.hGroupDelay.data());
  complex("impedance", p.zTotal.data());
  real("impedance.mag", p.zMag.data());
  real("impedance.phase", p.zPhase.data());
  real("transfer.mag", p.tfMag.data());
  real("transfer.phase", p.tfPhase.data());
  int k = 0;
  for (const TComponentBase* c : p.components->all) {
    const std::string at = "c" + std::to_string(k++) + "." + std::to_string(c->type);
    complex(at + ".complex", c->complexArray);
    complex(at + ".z", c->zValues);
    for (int r = 0; r < 8; ++r) real(at + ".real" + std::to_string(r), c->realArrays[r]);
    if (const auto* d = dynamic_cast<const TTSDriverComponent*>(c)) {
      complex(at + ".current", d->coilCurrent[0].data());
      complex(at + ".velocity", d->coneVelocity.data());
      real(at + ".excursion", d->excursion.data());
    }
  }
  return out;
}

}  // namespace trevum::bench
