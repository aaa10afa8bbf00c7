// The sparse factorisation with pivots chosen per factorisation, on its own:
// residuals of systems whose diagonal cannot serve, the same pattern
// refactorised as its pivots move, the fill of a long chain, and what it
// refuses.
#include "model/pivotinglu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "platform/random.h"

using namespace trevum;
using cplx = std::complex<double>;

namespace {

// A sparse system given by its entries; each reads its value through an index, in reverse order.
struct System {
  int n = 0;
  std::vector<int> rows, columns, entries;
  std::vector<cplx> values;
  void add(int r, int c, cplx v) {
    rows.push_back(r);
    columns.push_back(c);
    values.insert(values.begin(), v);
    for (int& s : entries) ++s;
    entries.push_back(0);
  }
  cplx value(std::size_t k) const { return values[std::size_t(entries[k])]; }
  void setValue(std::size_t k, cplx v) { values[std::size_t(entries[k])] = v; }
};

// |A·x - b| against |A|·|x| + |b|, entry by entry at its worst.
double residual(const System& s, const std::vector<cplx>& x, const std::vector<cplx>& b) {
  std::vector<cplx> ax(std::size_t(s.n), 0.0);
  std::vector<double> size(std::size_t(s.n), 0.0);
  for (std::size_t k = 0; k < s.rows.size(); ++k) {
    const cplx t = s.value(k) * x[std::size_t(s.columns[k])];
    ax[std::size_t(s.rows[k])] += t;
    size[std::size_t(s.rows[k])] += std::abs(t);
  }
  double worst = 0;
  for (int i = 0; i < s.n; ++i) {
    const std::size_t u = std::size_t(i);
    worst = std::max(worst, std::abs(ax[u] - b[u]) / (size[u] + std::abs(b[u])));
  }
  return worst;
}

double solveAndCheck(TPivotingLU& lu, const System& s) {
  std::vector<cplx> b(std::size_t(s.n)), x(std::size_t(s.n));
  for (int i = 0; i < s.n; ++i) b[std::size_t(i)] = {1.0 + i, 0.5 - i};
  EXPECT_TRUE(lu.factor(s.values.data()));
  lu.solve(b.data(), x.data());
  return residual(s, x, b);
}

// A chain of n unknowns: diagonal d(i), neighbours -1 both ways.
System chain(int n, double (*d)(int)) {
  System s;
  s.n = n;
  for (int i = 0; i < n; ++i) {
    s.add(i, i, {d(i), 0.1});
    if (i > 0) s.add(i, i - 1, -1.0);
    if (i + 1 < n) s.add(i, i + 1, -1.0);
  }
  return s;
}

}  // namespace

TEST(PivotingLU, SolvesSystemsWhoseDiagonalCannotServe) {
  struct Case {
    const char* name;
    System s;
    bool offDiagonal;
  };
  std::vector<Case> cases;
  {
    // A permutation with a zero diagonal in the pattern.
    System s;
    s.n = 3;
    for (int i = 0; i < 3; ++i) s.add(i, i, 0.0);
    s.add(0, 2, 2.0);
    s.add(1, 0, {0, 3});
    s.add(2, 1, -1.0);
    cases.push_back({"permutation", s, true});
  }
  {
    // A source's row: its unknown's diagonal tiny, a unit entry beside it.
    System s;
    s.n = 3;
    s.add(0, 0, {1e-3, 2e-3});
    s.add(0, 1, -1e-3);
    s.add(1, 0, -1e-3);
    s.add(1, 1, {1e-3, -1e-4});
    s.add(0, 2, 1.0);
    s.add(2, 0, 1.0);
    s.add(2, 2, 3e-32);
    cases.push_back({"source row", s, true});
  }
  {
    // A sparse system of 60 unknowns with a weak diagonal.
    TRandom15 g(7);
    auto draw = [&] { return double(g.next()) / 32767.0 - 0.5; };
    System s;
    s.n = 60;
    std::vector<char> used(60 * 60, 0);
    for (int i = 0; i < 60; ++i) {
      s.add(i, i, {1e-3 * draw(), 1e-3 * draw()});
      used[std::size_t(i * 61)] = 1;
    }
    for (int k = 0; k < 180; ++k) {
      const int r = g.next() % 60, c = g.next() % 60;
      if (used[std::size_t(r * 60 + c)]) continue;
      used[std::size_t(r * 60 + c)] = 1;
      s.add(r, c, {draw(), draw()});
    }
    // Every column and row reached, so the system is not singular by its pattern.
    for (int i = 0; i < 60; ++i)
      if (!used[std::size_t(i * 60 + (i + 1) % 60)]) s.add(i, (i + 1) % 60, 1.0);
    cases.push_back({"random sparse", s, true});
  }
  cases.push_back({"dominant chain", chain(40, [](int) { return 3.0; }), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPivotingLU lu;
    ASSERT_TRUE(lu.setPattern(c.s.n, c.s.rows, c.s.columns, c.s.entries));
    EXPECT_LT(solveAndCheck(lu, c.s), 1e-12);
    EXPECT_EQ(lu.offDiagonalPivots() > 0, c.offDiagonal);
  }
}

TEST(PivotingLU, PivotsMoveWithTheValuesAndTheFillStaysSmall) {
  // A chain of 400 whose diagonal passes through zero: the diagonal serves
  // at the first values, not at the second or third; the factors of a
  // chain stay within a few entries per unknown either way.
  const int n = 400;
  System s = chain(n, [](int) { return 4.0; });
  TPivotingLU lu;
  ASSERT_TRUE(lu.setPattern(n, s.rows, s.columns, s.entries));
  const double diagonals[] = {4.0, 1e-12, 0.3};
  for (double d : diagonals) {
    SCOPED_TRACE(d);
    for (std::size_t k = 0; k < s.rows.size(); ++k)
      if (s.rows[k] == s.columns[k]) s.setValue(k, {d * (1 + s.rows[k] % 3), 0.0});
    EXPECT_LT(solveAndCheck(lu, s), 1e-13);
    EXPECT_EQ(lu.offDiagonalPivots() > 0, d < 1);
    EXPECT_LE(lu.factorEntries(), std::size_t(5 * n));
    // Values the last pivots suit keep them.
    const long chosen = lu.pivotChoices();
    for (std::size_t k = 0; k < s.rows.size(); ++k) s.setValue(k, s.value(k) * cplx(1.001, 0.002));
    EXPECT_LT(solveAndCheck(lu, s), 1e-13);
    EXPECT_EQ(lu.pivotChoices(), chosen);
  }
}

TEST(PivotingLU, RefusesBadPatternsAndValues) {
  const System good = chain(4, [](int) { return 3.0; });
  struct Pattern {
    const char* name;
    int n;
    std::vector<int> rows, columns, entries;
  };
  const Pattern patterns[] = {
      {"row out of range", 2, {0, 2}, {0, 1}, {0, 1}},
      {"negative column", 2, {0, 1}, {0, -1}, {0, 1}},
      {"negative slot", 2, {0, 1}, {0, 1}, {0, -1}},
      {"two entries at one place", 2, {0, 1, 0}, {0, 1, 0}, {0, 1, 2}},
      {"lists of different lengths", 2, {0, 1}, {0, 1}, {0}},
      {"negative size", -1, {}, {}, {}},
  };
  for (const Pattern& p : patterns) {
    SCOPED_TRACE(p.name);
    TPivotingLU lu;
    ASSERT_TRUE(lu.setPattern(good.n, good.rows, good.columns, good.entries));
    EXPECT_FALSE(lu.setPattern(p.n, p.rows, p.columns, p.entries));
    // Nothing of the earlier pattern is kept.
    EXPECT_EQ(lu.size(), 0);
    EXPECT_FALSE(lu.factor(good.values.data()));
  }

  // Values: a column of zeros, an empty row, NaN, infinity, a pivot out of range.
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Values {
    const char* name;
    void (*spoil)(System&);
  };
  const Values spoiled[] = {
      {"zero column",
       [](System& s) {
         for (std::size_t k = 0; k < s.rows.size(); ++k)
           if (s.columns[k] == 2) s.setValue(k, 0.0);
       }},
      {"empty row",
       [](System& s) {
         for (std::size_t k = 0; k < s.rows.size(); ++k)
           if (s.rows[k] == 1) s.setValue(k, 0.0);
       }},
      {"NaN", [](System& s) { s.setValue(3, {0.0, nan}); }},
      {"infinity", [](System& s) { s.setValue(1, {-inf, 0.0}); }},
      {"a pivot whose square overflows",
       [](System& s) {
         for (std::size_t k = 0; k < s.rows.size(); ++k)
           if (s.rows[k] == s.columns[k]) s.setValue(k, 1e200);
       }},
  };
  for (const Values& v : spoiled) {
    SCOPED_TRACE(v.name);
    System s = good;
    v.spoil(s);
    TPivotingLU lu;
    ASSERT_TRUE(lu.setPattern(s.n, s.rows, s.columns, s.entries));
    EXPECT_FALSE(lu.factor(s.values.data()));
    // The same object factorises good values afterwards.
    EXPECT_LT(solveAndCheck(lu, good), 1e-14);
  }
}
