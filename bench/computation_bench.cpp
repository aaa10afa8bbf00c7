// One computation of the crossovers of circuits.h on 1000 grid points: the
// whole computeAll, its steps, the parts of computeTotals (group delay and
// time domain apart), and the nodal solve split into its stages. Heap
// allocations are counted by trevum_bench_driver, not here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <vector>

#include "bench/circuits.h"
#include "bench/systems.h"

namespace {

using namespace trevum;
using namespace trevum::bench;
using Clock = std::chrono::steady_clock;
using cplx = std::complex<double>;

template <class X, class F>
void run(benchmark::State& state, F&& step) {
  X x;
  if (!x.valid()) {
    state.SkipWithError("the crossover did not build as drawn");
    return;
  }
  for (auto _ : state) {
    step(x);
    benchmark::ClobberMemory();
  }
  state.counters["unknowns"] = x.unknowns();
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}

template <class X>
void BM_ComputeAll(benchmark::State& state) {
  run<X>(state, [](X& x) { x.p->computeAll(); });
}
template <class X>
void BM_ComputeComponents(benchmark::State& state) {
  run<X>(state, [](X& x) { x.p->computeComponents(); });
}
template <class X>
void BM_SolveNetwork(benchmark::State& state) {
  run<X>(state, [](X& x) { x.p->solveNetwork(0); });
}
// What a circuit simulator's AC analysis does: the parts' values, the
// solution at every point and its hand-over.
template <class X>
void BM_ComponentsAndSolve(benchmark::State& state) {
  run<X>(state, [](X& x) {
    x.p->computeComponents();
    x.p->solveNetwork(0);
  });
}
// The optimizer's probe: computeAll at every fifth point in quick mode
// (set in the step: building the crossover sets the full grid).
template <class X>
void BM_Probe(benchmark::State& state) {
  run<X>(state, [](X& x) {
    setPointStep(5);
    setQuickMode(true);
    x.p->computeAll();
  });
  setPointStep(1);
  setQuickMode(false);
}
// Totals with group delay and time domain (the grid is not in quick mode),
// and those two alone.
template <class X>
void BM_ComputeTotals(benchmark::State& state) {
  run<X>(state, [](X& x) { x.p->computeTotals(); });
}
template <class X>
void BM_GroupDelay(benchmark::State& state) {
  run<X>(state, [](X& x) { groupDelayFromPhase(*x.p->settings, x.p->hPhase.data(), x.p->hGroupDelay.data()); });
}
template <class X>
void BM_TimeDomain(benchmark::State& state) {
  run<X>(state, [](X& x) { x.p->settings->timeDomain.compute(*x.p->settings, x.p->hTotal.data()); });
}

// The solve of every point in stages, as nanoseconds per grid point, each
// stage timed on its own path (never the difference of two paths):
//   stamp_ns     the full path's stamping (clearing the system, every stamp);
//   decomp_ns    its LU decomposition, timed alone after an untimed stamp;
//   subst_ns     its substitution and the copy into the result vector, timed
//                alone after an untimed stamp and decomposition;
//   lanes_ns     the fast path as solveNetwork takes it: the points in
//                groups on the sparse orders (stamping included);
//   handover_ns  every taker's takeSolution on the stored solutions.
// Single stages are timed point by point; the clock's own cost (the least
// of many empty readings) is taken off each reading, so no figure is below 0.
template <class X>
void BM_SolveStages(benchmark::State& state) {
  X x;
  if (!x.valid()) {
    state.SkipWithError("the crossover did not build as drawn");
    return;
  }
  TGenFilter& p = *x.p;
  TAdmittanceMatrix& m = x.matrix();
  const int n = getNumPoints();
  auto timed = [](auto&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  double clock = 1e9;
  for (int k = 0; k < 1000; ++k) clock = std::min(clock, timed([] {}));

  // The solutions of every point and who takes them, as solveNetwork hands them over.
  std::vector<std::vector<cplx>> solutions(static_cast<std::size_t>(n));
  for (int g = 0; g < n; ++g) {
    p.matrices->solve(g, 0);
    solutions[std::size_t(g)] = p.matrices->result;
  }
  std::vector<TComponentBase*> takers;
  for (TComponentBase* c : p.components->all)
    if (c->traits().takesSolution && c->wantsSolution()) takers.push_back(c);

  double t[5] = {};
  for (auto _ : state) {
    p.matrices->beginSweep();
    t[0] += timed([&] {
      for (int g = 0; g < n; ++g) m.stampAll(g);
    });
    for (int g = 0; g < n; ++g) {
      m.stampAll(g);
      t[1] += timed([&] { benchmark::DoNotOptimize(m.decompose()); }) - clock;
      t[2] += timed([&] {
        m.substitute();
        benchmark::DoNotOptimize(m.storeSolution());
      }) - clock;
    }
    p.matrices->endSweep();
    t[3] += timed([&] {
      p.matrices->beginSweep();
      int points[SPARSE_LANES];
      bool bad[SPARSE_LANES] = {};
      for (int g0 = 0; g0 < n;) {
        int count = 0;
        for (; count < SPARSE_LANES && g0 < n; ++g0) points[count++] = g0;
        p.matrices->solveLanes(points, count, 0, bad);
      }
      p.matrices->endSweep();
    });
    t[4] += timed([&] {
      for (int g = 0; g < n; ++g)
        for (TComponentBase* c : takers) c->takeSolution(solutions[std::size_t(g)].data(), g);
    });
    benchmark::ClobberMemory();
  }
  const double per = double(state.iterations()) * n;
  const char* names[5] = {"stamp_ns", "decomp_ns", "subst_ns", "lanes_ns", "handover_ns"};
  for (int k = 0; k < 5; ++k) state.counters[names[k]] = t[k] / per;
  state.counters["unknowns"] = x.unknowns();
}

#define CROSSOVER_BENCHMARKS(X)                                                    \
  BENCHMARK_TEMPLATE(BM_ComputeAll, X)->Unit(benchmark::kMicrosecond);         \
  BENCHMARK_TEMPLATE(BM_Probe, X)->Unit(benchmark::kMicrosecond);              \
  BENCHMARK_TEMPLATE(BM_ComputeComponents, X)->Unit(benchmark::kMicrosecond);  \
  BENCHMARK_TEMPLATE(BM_SolveNetwork, X)->Unit(benchmark::kMicrosecond);       \
  BENCHMARK_TEMPLATE(BM_ComponentsAndSolve, X)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_TEMPLATE(BM_ComputeTotals, X)->Unit(benchmark::kMicrosecond);      \
  BENCHMARK_TEMPLATE(BM_GroupDelay, X)->Unit(benchmark::kMicrosecond);         \
  BENCHMARK_TEMPLATE(BM_TimeDomain, X)->Unit(benchmark::kMicrosecond);         \
  BENCHMARK_TEMPLATE(BM_SolveStages, X)->Unit(benchmark::kMicrosecond)

CROSSOVER_BENCHMARKS(TwoWay);
CROSSOVER_BENCHMARKS(ThreeWay);
CROSSOVER_BENCHMARKS(ThreeWaySystem);

// computeAll of the ladders of circuits.h: undamped (0) or damped (1), and
// the number of parts. The solver's counters tell which path the points
// took in the timed computations: static (a sparse order), pivoted (pivots
// chosen on the pattern per point), dense (the full decomposition).
void BM_LadderComputeAll(benchmark::State& state) {
  LadderNetwork x(int(state.range(1)), state.range(0) != 0);
  if (!x.valid()) {
    state.SkipWithError("the ladder did not build as drawn");
    return;
  }
  const TAdmittanceMatrix& m = x.matrix();
  const long staticBefore = m.staticSolves, pivotedBefore = m.pivotedSolves, fullBefore = m.fullSolves;
  for (auto _ : state) {
    x.p->computeAll();
    benchmark::ClobberMemory();
  }
  const double calls = double(state.iterations());
  state.counters["unknowns"] = x.unknowns();
  state.counters["static"] = double(m.staticSolves - staticBefore) / calls;
  state.counters["pivoted"] = double(m.pivotedSolves - pivotedBefore) / calls;
  state.counters["dense"] = double(m.fullSolves - fullBefore) / calls;
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_LadderComputeAll)
    ->ArgNames({"damped", "parts"})
    ->ArgsProduct({{0, 1}, {10, 50, 100, 160, 200}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
