// The crossovers' computation run on its own, for measurements the
// benchmark library cannot make:
// (2 and 3 are the crossovers of circuits.h, s the three-way system of systems.h,
// uP and dP the undamped and damped ladders of P parts of circuits.h, as u200)
//   trevum_bench_driver run 2|3|s N   computeComponents + solveNetwork(0), N times
//                                     in trevum_bench_compute (for callgrind's
//                                     --toggle-collect), after one run outside it
//   trevum_bench_driver all 2|3|s N   computeAll, N times in trevum_bench_compute_all
//   trevum_bench_driver probe 2|3|s N the same as the optimizer's probe: every fifth point, quick mode
//   trevum_bench_driver moved 2|3|s N as all, with every part's first value moved by a
//                                     part in 1e9 before each call (outside the measured
//                                     function), so no part keeps its arrays
//   trevum_bench_driver time 2|3|s N  the same as run, prints the mean wall time of one run
//   trevum_bench_driver time-all 2|3|s N, time-probe 2|3|s N  the same for all and probe
//   trevum_bench_driver trial|trial-base 3 N   N trials of the optimizer's step on
//                                     the 3-way crossover with 32 parts marked (optimizerfixtures.h),
//                                     or N of their plain baseline, in trevum_bench_optimizer
//   trevum_bench_driver tol|tol-base 3 N   N analyses of 512 tolerance runs, or N of
//                                     their plain baseline, in trevum_bench_optimizer
//   trevum_bench_driver time-trial ... time-tol-base 3 N   the same, prints the mean wall time of one
//   trevum_bench_driver zin 2|3       the generator's load impedance per grid point
//   trevum_bench_driver allocs        heap allocations of each step; fails when
//                                     the per-frequency loop allocates
//   trevum_bench_driver curves 2|3|s K every curve after computeAll at every
//                                     K-th grid point, one curve a line, to
//                                     the last bit (the golden table of tests/data)
// It replaces the global operator new to count; the benchmark executable
// keeps the library's own.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/circuits.h"
#include "bench/optimizerfixtures.h"
#include "bench/systemcurves.h"
#include "bench/systems.h"

namespace {

bool counting = false;
long allocations = 0;

}  // namespace

void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace trevum;
using namespace trevum::bench;

// The part of the computation that a circuit simulator's AC analysis does.
extern "C" __attribute__((noinline)) void trevum_bench_compute(TGenFilter* p) {
  p->computeComponents();
  p->solveNetwork(0);
}

extern "C" __attribute__((noinline)) void trevum_bench_compute_all(TGenFilter* p) { p->computeAll(); }

// One call of an optimizer case (a trial, or a whole tolerance analysis).
extern "C" __attribute__((noinline)) double trevum_bench_optimizer(double (*f)(void*, long), void* x, long k) {
  return f(x, k);
}

namespace {

std::unique_ptr<Schematic> crossover(const char* ways) {
  if (std::strcmp(ways, "2") == 0) {
    auto x = std::make_unique<TwoWay>();
    if (x->valid()) return x;
  } else if (std::strcmp(ways, "3") == 0) {
    auto x = std::make_unique<ThreeWay>();
    if (x->valid()) return x;
  } else if (std::strcmp(ways, "s") == 0) {
    auto x = std::make_unique<ThreeWaySystem>();
    if (x->valid()) return x;
  } else if ((ways[0] == 'u' || ways[0] == 'd') && ways[1] >= '1' && ways[1] <= '9') {
    char* end = nullptr;
    const long parts = std::strtol(ways + 1, &end, 10);
    if (*end == 0 && parts >= 2 && parts <= 1000) {
      auto x = std::make_unique<LadderNetwork>(int(parts), ways[0] == 'd');
      if (x->valid()) return x;
    }
  }
  std::fprintf(stderr, "no valid crossover '%s'\n", ways);
  return nullptr;
}

template <class F>
long allocationsOf(F&& f) {
  allocations = 0;
  counting = true;
  f();
  counting = false;
  return allocations;
}

// Allocations of each step on the full grid and on a grid of 10 points; the
// difference is what the per-frequency loops allocate.
bool reportAllocations(const char* ways) {
  auto x = crossover(ways);
  if (!x) return false;
  TGenFilter& p = *x->p;
  struct Step {
    const char* name;
    void (*run)(TGenFilter&);
  };
  const Step steps[] = {
      {"computeComponents", [](TGenFilter& q) { q.computeComponents(); }},
      {"solveNetwork", [](TGenFilter& q) { q.solveNetwork(0); }},
      {"solve of every point", [](TGenFilter& q) {
         for (int i = 0; i < getNumPoints(); ++i) q.matrices->solve(i, 0);
       }},
      {"computeTotals", [](TGenFilter& q) { q.computeTotals(); }},
      {"computeAll", [](TGenFilter& q) { q.computeAll(); }},
  };
  auto grid = [&](int n) {
    p.settings->currentRange->nPoint = n;
    p.settings->buildFrequencyGrid();
    setPointStep(1);
    p.computeAll();
  };
  bool ok = true;
  std::printf("%s-way crossover, %d unknowns: heap allocations of one call\n", ways, x->unknowns());
  std::printf("  %-22s %8s %8s\n", "", "1000 pt", "10 pt");
  for (const Step& s : steps) {
    grid(MAX_POINTS);
    const long full = allocationsOf([&] { s.run(p); });
    grid(10);
    const long few = allocationsOf([&] { s.run(p); });
    std::printf("  %-22s %8ld %8ld\n", s.name, full, few);
    if (full != few) ok = false;
  }
  grid(MAX_POINTS);
  return ok;
}

// N calls of one optimizer case on the 3-way, after one call outside the count.
int optimizerCase(const std::string& mode, long n, bool timed) {
  if (n < 1) return 2;
  double sink = 0;
  auto run = [&](auto& x, double (*f)(void*, long)) {
    sink += f(&x, 0);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 1; i <= n; ++i) sink += trevum_bench_optimizer(f, &x, i);
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
    if (timed) std::printf("%.9g\n", t.count() / double(n));
    return std::isfinite(sink) ? 0 : 1;
  };
  if (mode == "trial" || mode == "trial-base") {
    MarkedThreeWay x;
    if (!x.ready()) return 2;
    // The step always runs in quick mode; its baseline is measured so too.
    setQuickMode(true);
    if (mode == "trial") {
      return run(x, [](void* m, long k) { return trialMove(*static_cast<MarkedThreeWay*>(m), std::size_t(k)); });
    }
    return run(x, [](void* m, long k) { return baselineMove(*static_cast<MarkedThreeWay*>(m), std::size_t(k)); });
  }
  struct Engine {
    Tolerances x;
    TTolAnalysis e{&x.mf};
  } t;
  if (t.x.parts.size() != 10) return 2;
  if (mode == "tol")
    return run(t, [](void* m, long) {
      auto& u = *static_cast<Engine*>(m);
      tolEngineRuns(u.x, u.e);
      return u.e.splMax[0];
    });
  return run(t, [](void* m, long) {
    auto& u = *static_cast<Engine*>(m);
    tolBaselineRuns(u.x);
    return u.x.p->zTotal[0].real();
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "allocs") {
    const bool ok = reportAllocations("2") && reportAllocations("3");
    std::printf(ok ? "no allocation per grid point\n" : "ALLOCATIONS PER GRID POINT\n");
    return ok ? 0 : 1;
  }
  const bool timed = mode.starts_with("time");
  if (mode == "time-all" || mode == "time-probe" || (timed && mode.size() > 5 && mode.starts_with("time-t")))
    mode.erase(0, 5);
  if ((mode == "run" || mode == "time" || mode == "all" || mode == "probe" || mode == "moved") && argc == 4) {
    auto x = crossover(argv[2]);
    const long n = std::strtol(argv[3], nullptr, 10);
    if (!x || n < 1) return 2;
    TGenFilter* p = x->p.get();
    if (mode == "probe") {
      setPointStep(5);
      setQuickMode(true);
    }
    p->computeComponents();  // outside the measured function
    p->solveNetwork(0);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
      if (mode == "moved")
        for (TComponentBase* c : p->components->all)
          if (TComp* v = c->paramAt(0)) v->val *= i % 2 ? 1 / (1 + 1e-9) : 1 + 1e-9;
      if (mode == "all" || mode == "probe" || mode == "moved")
        trevum_bench_compute_all(p);
      else
        trevum_bench_compute(p);
    }
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
    if (timed) std::printf("%.9g\n", t.count() / double(n));
    return p->singular ? 1 : 0;
  }
  if ((mode == "trial" || mode == "trial-base" || mode == "tol" || mode == "tol-base") && argc == 4 &&
      std::strcmp(argv[2], "3") == 0)
    return optimizerCase(mode, std::strtol(argv[3], nullptr, 10), timed);
  if (mode == "zin" && argc == 3) {
    auto x = crossover(argv[2]);
    if (!x) return 2;
    x->p->computeAll();
    const double* f = x->p->settings->freq;
    for (int i = 0; i < getNumPoints(); ++i) {
      const std::complex<double> z = x->gen->zValues[i];
      std::printf("%.17g %.17g %.17g\n", f[i], z.real(), z.imag());
    }
    return 0;
  }
  if (mode == "curves" && argc == 4) {
    auto x = crossover(argv[2]);
    const long k = std::strtol(argv[3], nullptr, 10);
    if (!x || k < 1) return 2;
    x->p->computeAll();
    std::printf("points %d every %ld\n", getNumPoints(), k);
    for (const auto& [name, v] : curvesOf(*x->p)) {
      std::printf("%s", name.c_str());
      for (std::size_t i = 0; i < v.size(); i += std::size_t(k)) std::printf(" %.17g", v[i]);
      std::printf("\n");
    }
    return x->p->singular ? 1 : 0;
  }
  std::fprintf(stderr, "usage: %s run|all|probe|moved|time 2|3|s|uP|dP N | zin 2|3 | allocs | curves 2|3|s K\n",
               argv[0]);
  return 2;
}
