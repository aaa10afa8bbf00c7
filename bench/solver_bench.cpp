#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/globals.h"
#include "model/netlist.h"
#include "model/solver.h"

namespace {

using namespace trevum;
using cplx = std::complex<double>;

// j·2πf on a logarithmic grid of 1000 points from 10 Hz to 40 kHz.
const std::vector<cplx>& grid() {
  static const std::vector<cplx> jw = [] {
    std::vector<cplx> v(MAX_POINTS);
    for (int i = 0; i < MAX_POINTS; ++i)
      v[i] = {0, 6.28318530718 * 10 * std::pow(4000.0, double(i) / (MAX_POINTS - 1))};
    return v;
  }();
  return jw;
}

// Bare components whose pins sit at grid points and meet where they coincide.
class Part : public TComponentBase {
 public:
  Part(int code, int pins) : TComponentBase(code, pins, COMPONENT_SCALE, nullptr) {}
  TPoint at[MAX_PINS + 1]{};
  double value = 1;
  TPoint pointPos(int i) const override { return i >= 1 && i <= MAX_PINS ? at[i] : pt[0]; }
  void layout() override {
    for (int i = 1; i <= nPins; ++i) {
      leads[i][0] = leads[i][1] = at[i];
      leadCount[i] = 2;
    }
  }
  TStampPass stampPass() const override {
    switch (type) {
      case COMP_RESISTOR:
      case COMP_INDUCTOR:
      case COMP_CAPACITOR:
        return TStampPass::admittance;
      case COMP_GENERATOR:
        return TStampPass::source;
      default:
        return TStampPass::none;
    }
  }
  int extraUnknowns() const override { return type == COMP_GENERATOR ? 1 : 0; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override {
    const cplx jw = grid()[index];
    switch (type) {
      case COMP_RESISTOR: m.addAdmittance(*this, 1, 2, 1 / value); break;
      case COMP_INDUCTOR: m.addAdmittance(*this, 1, 2, 1.0 / (jw * value)); break;
      case COMP_CAPACITOR: m.addAdmittance(*this, 1, 2, jw * value); break;
      case COMP_GENERATOR: {
        const int r = m.rowOf(*this, 1);
        m.add(row, r, 1.0);
        m.add(r, row, 1.0);
        m.setRhs(row, value);
        break;
      }
      default: break;
    }
  }
};

// A crossover-like ladder of `nodes` nodes: a generator, then per node a
// series inductor or resistor, a shunt capacitor to ground and every fifth
// node a resistive load. The system has nodes + 1 unknowns.
struct Ladder {
  TComponentArray store;
  TCompNode head;
  std::unique_ptr<TAdmittanceMatrices> solver;

  Part* add(int code, int pins, std::initializer_list<TPoint> at, double value) {
    auto* p = new Part(code, pins);
    int i = 1;
    for (TPoint q : at) p->at[i++] = q;
    p->value = value;
    store.append(p);
    return p;
  }
  explicit Ladder(int nodes) {
    const TPoint gnd{0, 1000};
    add(COMP_GND, 1, {gnd}, 0);
    add(COMP_GENERATOR, 1, {{0, 0}}, 1);
    for (int k = 1; k < nodes; ++k) {
      add(k % 2 ? COMP_INDUCTOR : COMP_RESISTOR, 2, {{k - 1, 0}, {k, 0}}, k % 2 ? 1e-3 : 2.2);
      add(COMP_CAPACITOR, 2, {{k, 0}, gnd}, 1e-6 * k);
      if (k % 5 == 0) add(COMP_RESISTOR, 2, {{k, 0}, gnd}, 8);
    }
    store.rebuild();
    head.buildNetlist(store);
    solver = std::make_unique<TAdmittanceMatrices>(&head, &store);
  }
  bool valid(int nodes) const {
    return solver->nMatrices == 1 && solver->matrices[0]->nVariables == nodes + 1 && !solver->solve(0, 0);
  }
};

// One full sweep, the solve of every grid point, over ladders of growing
// size; also as nanoseconds per point: the solve, and the full path's
// stamping and decomposition.
void BM_SolveSweep(benchmark::State& state) {
  const int nodes = int(state.range(0));
  Ladder net(nodes);
  if (!net.valid(nodes)) {
    state.SkipWithError("the ladder did not solve");
    return;
  }
  TAdmittanceMatrix& m = *net.solver->matrices[0];
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  double t[3] = {};
  for (auto _ : state) {
    t[2] += timed([&] {
      for (int i = 0; i < MAX_POINTS; ++i) benchmark::DoNotOptimize(net.solver->solve(i, 0));
    });
    state.PauseTiming();
    t[0] += timed([&] {
      for (int i = 0; i < MAX_POINTS; ++i) m.stampAll(i);
    });
    t[1] += timed([&] {
      for (int i = 0; i < MAX_POINTS; ++i) {
        m.stampAll(i);
        benchmark::DoNotOptimize(m.decompose());
      }
    });
    state.ResumeTiming();
    benchmark::ClobberMemory();
  }
  const double per = double(state.iterations()) * MAX_POINTS;
  state.counters["unknowns"] = nodes + 1;
  // The solve takes the pattern where the pivots hold; the stages are the full path's.
  state.counters["solve_ns"] = t[2] / per;
  state.counters["full_stamp_ns"] = t[0] / per;
  state.counters["full_decomp_ns"] = (t[1] - t[0]) / per;
  state.SetItemsProcessed(state.iterations() * MAX_POINTS);
}
BENCHMARK(BM_SolveSweep)->Arg(5)->Arg(10)->Arg(20)->Arg(30)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The rebuild after a change of topology: netlist and solver.
void BM_RebuildNetwork(benchmark::State& state) {
  Ladder net(30);
  for (auto _ : state) {
    net.head.buildNetlist(net.store);
    net.solver = std::make_unique<TAdmittanceMatrices>(&net.head, &net.store);
    benchmark::DoNotOptimize(net.solver.get());
  }
}
BENCHMARK(BM_RebuildNetwork)->Unit(benchmark::kMicrosecond);

}  // namespace
