// One computation of a two-way crossover of the fourth order into 8 Ω loads
// on 1000 grid points, drawn with the real kinds: the whole computeAll and
// its three steps. Each benchmark also reports the heap allocations of one
// call ("allocs"): a few for the curve names, none per grid point.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <new>

#include "model/active.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/netlist.h"
#include "model/passive.h"
#include "model/pool.h"
#include "model/register.h"

namespace {

bool countAllocations = false;
long allocations = 0;

}  // namespace

// Counts the allocations made while countAllocations is set.
void* operator new(std::size_t n) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace trevum;

// Components draw their symbols with the GUI's painter.
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "trevum_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives as long as the process
}

// Low-pass L1, C1, L2, C2 into 8 Ω on one row, high-pass C3, L3, C4, L4
// into 8 Ω on a row above, both fed by one generator; 2 kHz crossover.
// Parts span 8 grid units; a ground symbol stands on its pin.
struct Crossover {
  TMainFormBase mf;
  TDPoZeFiltList pool{&mf};
  std::unique_ptr<TGenFilter> p;
  TGeneratorComponent* gen = nullptr;

  template <class T>
  T* make(int code) {
    auto* c = dynamic_cast<T*>(createComponent(code, p.get()));
    if (c) p->components->append(c);
    return c;
  }
  // A passive part from a to b, along one axis.
  void part(int code, double value, TPoint a, TPoint b) {
    auto* c = make<TPassiveComponent>(code);
    if (!c) return;
    c->current().val = value;
    c->rot = a.y == b.y ? 0 : 1;
    c->pt[0] = a.y == b.y ? TPoint{a.x + 4, a.y} : TPoint{a.x, a.y + 4};
    c->layout();
  }
  void wire(TPoint a, TPoint b) {
    auto* c = make<TPassiveComponent>(COMP_WIRE);
    if (!c) return;
    c->pt[0] = a;
    c->pt[1] = {0, 0};
    c->rot = a.y == b.y ? 0 : 1;
    c->pt[2] = a.y == b.y ? TPoint{b.x - a.x, 0} : TPoint{b.y - a.y, 0};
    c->layout();
  }
  void ground(TPoint at) {
    TComponentBase* c = createComponent(COMP_GND, p.get());
    if (!c) return;
    c->pt[0] = {at.x, at.y + 4};
    c->layout();
    p->components->append(c);
  }

  Crossover() {
    ensureApplication();
    registerModelKinds();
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

    gen = make<TGeneratorComponent>(COMP_GENERATOR);
    if (gen) {
      gen->pt[0] = {0, 4};
      gen->layout();
      gen->combineZ = true;
    }
    // Low-pass.
    part(COMP_INDUCTOR, 0.90e-3, {0, 0}, {8, 0});
    part(COMP_CAPACITOR, 7.0e-6, {8, 0}, {8, 8});
    ground({8, 8});
    part(COMP_INDUCTOR, 0.32e-3, {8, 0}, {16, 0});
    part(COMP_CAPACITOR, 2.2e-6, {16, 0}, {16, 8});
    ground({16, 8});
    wire({16, 0}, {24, 0});
    part(COMP_RESISTOR, 8, {24, 0}, {24, 8});
    ground({24, 8});
    // High-pass, fed through a wire from the generator.
    wire({0, -40}, {0, 0});
    part(COMP_CAPACITOR, 7.0e-6, {0, -40}, {8, -40});
    part(COMP_INDUCTOR, 0.90e-3, {8, -40}, {8, -32});
    ground({8, -32});
    part(COMP_CAPACITOR, 20e-6, {8, -40}, {16, -40});
    part(COMP_INDUCTOR, 0.32e-3, {16, -40}, {16, -32});
    ground({16, -32});
    wire({16, -40}, {24, -40});
    part(COMP_RESISTOR, 8, {24, -40}, {24, -32});
    ground({24, -32});

    p->rebuildNetwork();
    p->editMode = false;
  }

  // The drawing joined as meant: five nodes, and at 20 Hz the generator
  // sees the low-pass path's 8 Ω.
  bool valid() {
    if (!gen || p->nodeChain->highestNodeNumber() != 5) return false;
    p->computeAll();
    return !p->singular && std::fabs(gen->zMag[0] - 8.0) < 0.1;
  }
};

// Heap allocations of one call of f.
template <class F>
long allocationsOf(F&& f) {
  allocations = 0;
  countAllocations = true;
  f();
  countAllocations = false;
  return allocations;
}

template <class F>
void run(benchmark::State& state, F&& step) {
  Crossover x;
  if (!x.valid()) {
    state.SkipWithError("the crossover did not build as drawn");
    return;
  }
  const long allocs = allocationsOf([&] { step(*x.p); });
  for (auto _ : state) {
    step(*x.p);
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] = double(allocs);
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}

void BM_ComputeAll(benchmark::State& state) {
  run(state, [](TGenFilter& p) { p.computeAll(); });
}
BENCHMARK(BM_ComputeAll)->Unit(benchmark::kMillisecond);

void BM_ComputeComponents(benchmark::State& state) {
  run(state, [](TGenFilter& p) { p.computeComponents(); });
}
BENCHMARK(BM_ComputeComponents)->Unit(benchmark::kMicrosecond);

void BM_SolveNetwork(benchmark::State& state) {
  run(state, [](TGenFilter& p) { p.solveNetwork(0); });
}
BENCHMARK(BM_SolveNetwork)->Unit(benchmark::kMillisecond);

void BM_ComputeTotals(benchmark::State& state) {
  run(state, [](TGenFilter& p) { p.computeTotals(); });
}
BENCHMARK(BM_ComputeTotals)->Unit(benchmark::kMicrosecond);

}  // namespace
