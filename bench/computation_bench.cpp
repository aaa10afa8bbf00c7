// One computation of the crossovers of circuits.h on 1000 grid points: the
// whole computeAll, its steps, the parts of computeTotals (group delay and
// time domain apart), and the nodal solve split into its stages. Heap
// allocations are counted by trevum_bench_driver, not here.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/circuits.h"
#include "bench/systems.h"

namespace {

using namespace trevum;
using namespace trevum::bench;
using Clock = std::chrono::steady_clock;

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

// The solve of every point in stages, as nanoseconds per grid point:
// stamping (clearing the system and every stamp), LU decomposition,
// substitution with the copy into the result vector, and the hand-over of
// solveNetwork (every component's takeSolution, probes, transfer function).
// Each stage is the difference of two timed sweeps that end after it.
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
  double t[4] = {};
  auto timed = [](auto&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  for (auto _ : state) {
    // As solveNetwork does: the stamping order is worked out once per sweep.
    p.matrices->beginSweep();
    t[0] += timed([&] {
      for (int g = 0; g < n; ++g) m.stampAll(g);
    });
    t[1] += timed([&] {
      for (int g = 0; g < n; ++g) {
        m.stampAll(g);
        benchmark::DoNotOptimize(m.decompose());
      }
    });
    t[2] += timed([&] {
      for (int g = 0; g < n; ++g) benchmark::DoNotOptimize(p.matrices->solve(g, 0));
    });
    p.matrices->endSweep();
    t[3] += timed([&] { p.solveNetwork(0); });
    benchmark::ClobberMemory();
  }
  const double per = double(state.iterations()) * n;
  state.counters["stamp_ns"] = t[0] / per;
  state.counters["decomp_ns"] = (t[1] - t[0]) / per;
  state.counters["subst_ns"] = (t[2] - t[1]) / per;
  state.counters["handover_ns"] = (t[3] - t[2]) / per;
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

}  // namespace
