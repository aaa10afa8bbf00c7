#pragma once
// The crossovers the computation benchmarks and the measuring driver share,
// drawn on the schematic grid with the real kinds as a user would draw them:
// parts of 8 grid units whose pins meet at grid points, wires, grounds. The
// project computes on 1000 logarithmic points from 20 Hz to 20 kHz.
#include <QGuiApplication>
#include <cmath>
#include <memory>

#include "model/active.h"
#include "model/componentarray.h"
#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/netlist.h"
#include "model/passive.h"
#include "model/pool.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/register.h"
#include "model/solver.h"

namespace trevum::bench {

// Components draw their symbols with the GUI's painter.
inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "trevum_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives as long as the process
}

// Polar data at every polar frequency, with diffraction: what the polar
// benchmarks time.
inline void enableAllPolar(TGenSettings& s) {
  s.polar.enableAll = true;
  s.polar.enablePolarDiffract = true;
  for (bool& e : s.polar.enableF) e = true;
}

// The time domain's transforms; planned once.
inline TFFT& fftPlans() {
  static TFFT plans;
  return plans;
}

// A main window whose optimizer window a benchmark may show.
struct SchematicForm : TMainFormBase {
  bool optimizer = false;
  bool optimizerVisible() const override { return optimizer; }
};

class Schematic {
 public:
  Schematic() {
    ensureApplication();
    static const bool registered = (registerModelKinds(), registerFilterKinds(), registerDeviceKinds(), true);
    (void)registered;
    mf.fft = &fftPlans();
    mf.dFiltList = &pool;
    p = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = p.get();
    TGenSettings& s = *p->settings;
    s.currentRange->fStep = 0;
    s.currentRange->fLowW = 20;
    s.currentRange->fHighW = 20000;
    s.currentRange->nPoint = MAX_POINTS;
    s.buildFrequencyGrid();
    setPointStep(1);
    setQuickMode(false);
  }
  // Held as a Schematic by the driver and the tests.
  virtual ~Schematic() = default;
  Schematic(const Schematic&) = delete;
  Schematic& operator=(const Schematic&) = delete;

  // The unknowns of the one sub-network after the build; 0 when there is none.
  int unknowns() const {
    const TAdmittanceMatrices* m = p->matrices;
    return m && m->nMatrices == 1 ? m->matrices[0]->nVariables : 0;
  }
  TAdmittanceMatrix& matrix() { return *p->matrices->matrices[0]; }

  SchematicForm mf;
  TDPoZeFiltList pool{&mf};
  std::unique_ptr<TGenFilter> p;
  TGeneratorComponent* gen = nullptr;

 protected:
  template <class T>
  T* make(int code) {
    auto* c = dynamic_cast<T*>(createComponent(code, p.get()));
    if (c) p->components->append(c);
    return c;
  }
  // A passive part from a to b, 8 units along one axis; pin 1 at a.
  TPassiveComponent* part(int code, double value, TPoint a, TPoint b) {
    auto* c = make<TPassiveComponent>(code);
    if (!c) return nullptr;
    c->current().val = value;
    c->rot = a.y == b.y ? 0 : 1;
    c->pt[0] = a.y == b.y ? TPoint{a.x + 4, a.y} : TPoint{a.x, a.y + 4};
    c->layout();
    return c;
  }
  void R(double v, TPoint a, TPoint b) { part(COMP_RESISTOR, v, a, b); }
  void L(double v, TPoint a, TPoint b) { part(COMP_INDUCTOR, v, a, b); }
  void C(double v, TPoint a, TPoint b) { part(COMP_CAPACITOR, v, a, b); }
  // A straight wire; it joins every pin that lies on it.
  void wire(TPoint a, TPoint b) {
    auto* c = make<TPassiveComponent>(COMP_WIRE);
    if (!c) return;
    c->pt[0] = a;
    c->pt[1] = {0, 0};
    c->rot = a.y == b.y ? 0 : 1;
    c->pt[2] = a.y == b.y ? TPoint{b.x - a.x, 0} : TPoint{b.y - a.y, 0};
    c->layout();
  }
  // Ground and generator stand on their pin.
  void ground(TPoint at) {
    TComponentBase* c = createComponent(COMP_GND, p.get());
    if (!c) return;
    c->pt[0] = {at.x, at.y + 4};
    c->layout();
    p->components->append(c);
  }
  void generator(TPoint at) {
    gen = make<TGeneratorComponent>(COMP_GENERATOR);
    if (!gen) return;
    gen->pt[0] = {at.x, at.y + 4};
    gen->layout();
    gen->combineZ = true;
  }
  // A part from `at` straight down to a ground.
  void shunt(int code, double v, TPoint at) {
    part(code, v, at, {at.x, at.y + 8});
    ground({at.x, at.y + 8});
  }
  void finish() {
    p->rebuildNetwork();
    p->editMode = false;
  }
};

// Low-pass L1, C1, L2, C2 into 8 Ω on one row, high-pass C3, L3, C4, L4
// into 8 Ω on a row above, both fed by one generator; 2 kHz crossover.
// Five nodes and the generator's current: 6 unknowns.
class TwoWay : public Schematic {
 public:
  TwoWay() {
    generator({0, 0});
    // Low-pass.
    L(0.90e-3, {0, 0}, {8, 0});
    shunt(COMP_CAPACITOR, 7.0e-6, {8, 0});
    L(0.32e-3, {8, 0}, {16, 0});
    shunt(COMP_CAPACITOR, 2.2e-6, {16, 0});
    wire({16, 0}, {24, 0});
    shunt(COMP_RESISTOR, 8, {24, 0});
    // High-pass, fed through a wire from the generator.
    wire({0, -40}, {0, 0});
    C(7.0e-6, {0, -40}, {8, -40});
    shunt(COMP_INDUCTOR, 0.90e-3, {8, -40});
    C(20e-6, {8, -40}, {16, -40});
    shunt(COMP_INDUCTOR, 0.32e-3, {16, -40});
    wire({16, -40}, {24, -40});
    shunt(COMP_RESISTOR, 8, {24, -40});
    finish();
  }
  // The drawing joined as meant: five nodes, and at 20 Hz the generator
  // sees the low-pass path's 8 Ω.
  bool valid() {
    if (!gen || p->nodeChain->highestNodeNumber() != 5 || unknowns() != 6) return false;
    p->computeAll();
    return !p->singular && std::fabs(gen->zMag[0] - 8.0) < 0.1;
  }
};

// A three-way crossover on three rows fed by one generator through a wire:
// woofer low-pass of the fourth order with a Zobel and a series-resonant
// notch; mid-range band-pass (fourth-order high-pass and low-pass) with an
// L-pad and a Zobel; tweeter high-pass of the fourth order with an L-pad, a
// Zobel and a notch. Each driver is its voice coil (Re, Le) and its motion
// (Res, Lces, Cmes in parallel). 24 nodes and the generator's current: 25
// unknowns.
class ThreeWay : public Schematic {
 public:
  ThreeWay() : ThreeWay(true) {}

 protected:
  // Without its drivers the crossover's three outputs, (40, 0), (48, -40)
  // and (40, -80), are left for a derived schematic, which finishes it.
  // With three generators each way has its own (gen is the tweeter's) and
  // the ways are three networks of their own.
  explicit ThreeWay(bool withDrivers, bool threeGenerators = false) {
    generator({0, 0});
    if (threeGenerators) {
      generator({0, -40});
      generator({0, -80});
    } else {
      wire({0, -80}, {0, 0});
    }

    // Woofer on y = 0.
    L(4.7e-3, {0, 0}, {8, 0});
    shunt(COMP_CAPACITOR, 33e-6, {8, 0});
    L(2.2e-3, {8, 0}, {16, 0});
    wire({16, 0}, {40, 0});
    shunt(COMP_CAPACITOR, 15e-6, {16, 0});
    R(8.2, {24, 0}, {24, 8});  // Zobel
    shunt(COMP_CAPACITOR, 22e-6, {24, 8});
    R(10, {32, 0}, {32, 8});  // notch
    L(10e-3, {32, 8}, {32, 16});
    shunt(COMP_CAPACITOR, 100e-6, {32, 16});
    if (withDrivers) driver({40, 0}, 6.2, 0.8e-3, 40, 20e-3, 300e-6);

    // Mid-range on y = -40.
    C(33e-6, {0, -40}, {8, -40});
    shunt(COMP_INDUCTOR, 1.5e-3, {8, -40});
    C(68e-6, {8, -40}, {16, -40});
    shunt(COMP_INDUCTOR, 1.2e-3, {16, -40});
    L(0.47e-3, {16, -40}, {24, -40});
    shunt(COMP_CAPACITOR, 6.8e-6, {24, -40});
    L(0.22e-3, {24, -40}, {32, -40});
    shunt(COMP_CAPACITOR, 3.3e-6, {32, -40});
    R(2.2, {32, -40}, {40, -40});  // L-pad
    wire({40, -40}, {48, -40});
    shunt(COMP_RESISTOR, 15, {40, -40});
    R(6.8, {48, -40}, {48, -32});  // Zobel
    shunt(COMP_CAPACITOR, 4.7e-6, {48, -32});
    if (withDrivers) driver({48, -40}, 5.6, 0.2e-3, 30, 5e-3, 200e-6);

    // Tweeter on y = -80.
    C(4.7e-6, {0, -80}, {8, -80});
    shunt(COMP_INDUCTOR, 0.33e-3, {8, -80});
    C(10e-6, {8, -80}, {16, -80});
    shunt(COMP_INDUCTOR, 0.22e-3, {16, -80});
    R(3.3, {16, -80}, {24, -80});  // L-pad
    wire({24, -80}, {40, -80});
    shunt(COMP_RESISTOR, 10, {24, -80});
    R(4.7, {32, -80}, {32, -72});  // Zobel
    shunt(COMP_CAPACITOR, 2.2e-6, {32, -72});
    R(3.9, {40, -80}, {40, -72});  // notch
    L(0.47e-3, {40, -72}, {40, -64});
    shunt(COMP_CAPACITOR, 15e-6, {40, -64});
    if (!withDrivers) return;
    driver({40, -80}, 4.7, 0.05e-3, 20, 0.5e-3, 20e-6);
    finish();
  }

 public:
  bool valid() {
    if (!gen || p->nodeChain->highestNodeNumber() != 24 || unknowns() != 25) return false;
    p->computeAll();
    return !p->singular && gen->zMag[0] > 1 && gen->zMag[0] < 100;
  }

 private:
  // Voice coil from `at` to the right, then the motion from its end to ground.
  void driver(TPoint at, double re, double le, double res, double lces, double cmes) {
    const int x = at.x, y = at.y;
    R(re, {x, y}, {x + 8, y});
    L(le, {x + 8, y}, {x + 16, y});
    wire({x + 16, y}, {x + 32, y});
    shunt(COMP_RESISTOR, res, {x + 16, y});
    shunt(COMP_INDUCTOR, lces, {x + 24, y});
    shunt(COMP_CAPACITOR, cmes, {x + 32, y});
  }
};

// An LC ladder of `parts` parts on one row, fed by one generator: series
// inductors of 1, 2 and 3 mH in turn, each followed by a shunt capacitor of
// 2 to 8 uF, into 8 ohm. Undamped, the network is lossless up to its load
// and its node admittances pass through zero at its resonances, so the
// pivots move from point to point; damped, every second series part is a
// resistor of 2.2 ohm in place of the inductor. parts / 2 + 1 nodes and the
// generator's current.
class LadderNetwork : public Schematic {
 public:
  LadderNetwork(int parts, bool damped) : sections_(parts / 2) {
    generator({0, 0});
    for (int k = 0; k < sections_; ++k) {
      const int x = 8 * k;
      if (damped && k % 2)
        R(2.2, {x, 0}, {x + 8, 0});
      else
        L(1e-3 * (1 + k % 3), {x, 0}, {x + 8, 0});
      shunt(COMP_CAPACITOR, 2e-6 * (1 + k % 4), {x + 8, 0});
    }
    wire({8 * sections_, 0}, {8 * sections_ + 8, 0});
    shunt(COMP_RESISTOR, 8, {8 * sections_ + 8, 0});
    finish();
  }
  bool valid() {
    if (!gen || sections_ < 1 || p->nodeChain->highestNodeNumber() != sections_ + 1 ||
        unknowns() != sections_ + 2)
      return false;
    p->computeAll();
    return !p->singular;
  }

 private:
  int sections_;
};

}  // namespace trevum::bench
