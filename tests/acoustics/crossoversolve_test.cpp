// The benchmarks' crossovers and loudspeaker system solved on their sparse
// orders against the full decomposition of every point, and their
// computation unchanged by the order: the generator's load and the sound
// pressure of the replay path alone.
#include <gtest/gtest.h>

#include <memory>

#include "bench/circuits.h"
#include "bench/systems.h"
#include "tests/common/solvercheck.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

struct Case {
  const char* name;
  std::unique_ptr<bench::Schematic> (*make)();
};

template <class X>
std::unique_ptr<bench::Schematic> build() {
  auto x = std::make_unique<X>();
  EXPECT_TRUE(x->valid());
  return x;
}

}  // namespace

TEST(CrossoverSolve, SparseOrdersAgreeWithTheFullDecomposition) {
  const Case cases[] = {{"2-way crossover", build<bench::TwoWay>},
                        {"3-way crossover", build<bench::ThreeWay>},
                        {"3-way system with boxes, port and radiation", build<bench::ThreeWaySystem>}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto x = k.make();
    PathCounts counts;
    EXPECT_LE(sweepAgainstFullPath(*x->p, counts), 1e-12);
    EXPECT_GT(counts.sparse, 0);

    // The whole computation on the sparse orders and on the replay alone.
    TGenFilter& p = *x->p;
    p.computeAll();
    ASSERT_FALSE(p.singular);
    const std::vector<double> level(p.hMag.begin(), p.hMag.begin() + getNumPoints());
    std::vector<std::complex<double>> load(x->gen->zValues, x->gen->zValues + getNumPoints());
    for (int s = 0; s < p.matrices->nMatrices; ++s) p.matrices->matrices[s]->sparseOrders = false;
    p.computeAll();
    ASSERT_FALSE(p.singular);
    for (int i = 0; i < getNumPoints(); ++i) {
      EXPECT_NEAR(p.hMag[std::size_t(i)], level[std::size_t(i)], 1e-9) << i;
      EXPECT_LE(std::abs(x->gen->zValues[i] - load[std::size_t(i)]), 1e-12 * std::abs(load[std::size_t(i)])) << i;
    }
  }
}
