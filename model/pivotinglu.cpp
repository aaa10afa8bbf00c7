/*
 * Factors a sparse complex matrix, given as a pattern of positions that index into a value array,
 * and solves systems with it. setPattern checks the pattern, sorts it by column, orders the
 * columns by minimum degree, stores the entries in step order and sizes the work arrays. factor
 * scales the rows, then tries refactor on the last pivots and structure, and falls back to
 * fullFactor, which chooses pivots column by column using reach to find the entries each column
 * touches. solve then permutes, runs forward and back substitution and returns the result by
 * unknown; it needs setPattern and a successful factor first.
 */
#include "model/pivotinglu.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

namespace trevum {

namespace {

using cplx = std::complex<double>;

// The diagonal stays the pivot while its scaled size is at least this
// fraction of the largest candidate's: the pattern's order then holds, and
// the growth of a step stays within 1 + 1/threshold.
constexpr double PIVOT_THRESHOLD = 0.1;

// A cheap size, between |v| and √2·|v|, used for row scales, pivot comparisons and the sums that
// catch values that are not finite.
double norm1(const cplx& v) { return std::fabs(v.real()) + std::fabs(v.imag()); }

// s -= a·b, spelled out (the library's product checks for NaN on every call).
inline void subProduct(cplx& s, const cplx& a, const cplx& b) {
  const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  s = {s.real() - (ar * br - ai * bi), s.imag() - (ar * bi + ai * br)};
}

inline cplx product(const cplx& a, const cplx& b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

bool TPivotingLU::setPattern(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                             const std::vector<int>& entries) {
  // Cleared first, so a rejected pattern leaves size 0 and factor returning false.
  n_ = 0;
  factored_ = false;
  const std::size_t count = rows.size();
  if (n < 0 || columns.size() != count || entries.size() != count) return false;
  for (std::size_t k = 0; k < count; ++k)
    if (rows[k] < 0 || rows[k] >= n || columns[k] < 0 || columns[k] >= n || entries[k] < 0) return false;
  const std::size_t w = std::size_t(n);
  // By column first, for the check and the order.
  aStart_.assign(w + 1, 0);
  // Counting sort: counts shifted one place, then prefix sums give each column's start; columns
  // {1,0,1} with n = 2 give starts {0,1,3}.
  for (std::size_t k = 0; k < count; ++k) ++aStart_[std::size_t(columns[k]) + 1];
  for (std::size_t c = 0; c < w; ++c) aStart_[c + 1] += aStart_[c];
  std::vector<int> byColumn(count), next(aStart_.begin(), aStart_.end() - 1);
  // Stable within a column: entries keep their input order, and byColumn keeps each one's original
  // index.
  for (std::size_t k = 0; k < count; ++k) byColumn[std::size_t(next[std::size_t(columns[k])]++)] = int(k);
  aRow_.assign(count, 0);
  for (std::size_t p = 0; p < count; ++p) aRow_[p] = rows[std::size_t(byColumn[p])];
  // Two entries at one place would be loaded over each other.
  std::vector<int> seen(w, -1);
  // seen[r] holds the last column that touched row r, so meeting the current column again means a
  // duplicate; the initial -1 never matches.
  for (std::size_t c = 0; c < w; ++c)
    for (int p = aStart_[c]; p < aStart_[c + 1]; ++p) {
      int& s = seen[std::size_t(aRow_[std::size_t(p)])];
      if (s == int(c)) return false;
      s = int(c);
    }
  n_ = n;
  // n_ must be set before ordering, which reads it.
  minimumDegreeOrder();
  // Then by step: the columns in the order they are factorised.
  std::vector<int> start(aStart_), stepRows(count);
  aSlot_.assign(count, 0);
  std::size_t at = 0;
  for (std::size_t k = 0; k < w; ++k) {
    const std::size_t c = std::size_t(order_[k]);
    aStart_[k] = int(at);
    for (int p = start[c]; p < start[c + 1]; ++p, ++at) {
      stepRows[at] = aRow_[std::size_t(p)];
      aSlot_[at] = entries[std::size_t(byColumn[std::size_t(p)])];
    }
  }
  aStart_[w] = int(at);
  aRow_ = std::move(stepRows);
  // aStep_ is filled by fullFactor, once every row has its step.
  aStep_.assign(count, 0);
  stepOf_.assign(w, -1);
  rowAt_.assign(w, 0);
  lStart_.assign(w + 1, 0);
  uStart_.assign(w + 1, 0);
  lRow_.clear();
  lValue_.clear();
  uRow_.clear();
  uValue_.clear();
  inverse_.assign(w, 0.0);
  x_.assign(w, 0.0);
  w_.assign(w, 0.0);
  scale_.assign(w, 0.0);
  stepScale_.assign(w, 0.0);
  reach_.assign(w, 0);
  stack_.assign(w, 0);
  resume_.assign(w, 0);
  mark_.assign(w, 0);
  generation_ = 0;
  offDiagonal_ = 0;
  return true;
}

// Minimum degree on the pattern of A + Aᵀ, the lowest unknown first on a
// tie; each elimination joins its neighbours into one clique.
void TPivotingLU::minimumDegreeOrder() {
  // Dense bitsets of n·⌈n/64⌉ words (n = 100 gives 2 words per row), and each step scans all
  // unknowns, so time and memory grow with n².
  const int n = n_;
  const std::size_t words = (std::size_t(n) + 63) / 64;
  std::vector<std::uint64_t> adjacent(words * std::size_t(n), 0);
  auto row = [&](int r) { return adjacent.data() + std::size_t(r) * words; };
  auto join = [&](int r, int c) { row(r)[std::size_t(c) / 64] |= std::uint64_t(1) << (c % 64); };
  // The diagonal is left out, and each off-diagonal entry sets both (r, c) and (c, r).
  for (int c = 0; c < n; ++c)
    for (int p = aStart_[std::size_t(c)]; p < aStart_[std::size_t(c) + 1]; ++p)
      if (const int r = aRow_[std::size_t(p)]; r != c) {
        join(r, c);
        join(c, r);
      }
  auto degreeOf = [&](int r) {
    int d = 0;
    for (std::size_t k = 0; k < words; ++k) d += std::popcount(row(r)[k]);
    return d;
  };
  std::vector<int> degree(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) degree[std::size_t(r)] = degreeOf(r);
  std::vector<char> done(static_cast<std::size_t>(n), 0);
  order_.clear();
  for (int step = 0; step < n; ++step) {
    int v = -1;
    for (int u = 0; u < n; ++u)
      if (!done[std::size_t(u)] && (v < 0 || degree[std::size_t(u)] < degree[std::size_t(v)])) v = u;
    done[std::size_t(v)] = 1;
    order_.push_back(v);
    const std::uint64_t* rv = row(v);
    for (std::size_t k = 0; k < words; ++k)
      for (std::uint64_t bits = rv[k]; bits; bits &= bits - 1) {
        // Each neighbour u gains all of v's neighbours and loses itself and v; v's own row is left
        // alone because v is done.
        const int u = int(k * 64) + std::countr_zero(bits);
        std::uint64_t* ru = row(u);
        for (std::size_t m = 0; m < words; ++m) ru[m] |= rv[m];
        ru[std::size_t(u) / 64] &= ~(std::uint64_t(1) << (u % 64));
        ru[std::size_t(v) / 64] &= ~(std::uint64_t(1) << (v % 64));
        degree[std::size_t(u)] = degreeOf(u);
      }
  }
}

// Iterative depth-first search: resume_ holds, per stack level, the next L entry to try, and a row
// with no step yet has no L column and is a leaf. Each row is written below top as it finishes, so
// reach_[top..n) lists a row before the rows its column updates. The generation mark is shared by
// all calls made for one column.
int TPivotingLU::reach(int start, int top) {
  int head = 0;
  stack_[0] = start;
  while (head >= 0) {
    const int i = stack_[std::size_t(head)];
    const int j = stepOf_[std::size_t(i)];
    if (!marked(i)) {
      mark_[std::size_t(i)] = generation_;
      resume_[std::size_t(head)] = j < 0 ? 0 : lStart_[std::size_t(j)];
    }
    const int end = j < 0 ? 0 : lStart_[std::size_t(j) + 1];
    int p = resume_[std::size_t(head)];
    while (p < end && marked(lRow_[std::size_t(p)])) ++p;
    if (p < end) {
      resume_[std::size_t(head)] = p + 1;
      stack_[std::size_t(++head)] = lRow_[std::size_t(p)];
    } else {
      --head;
      reach_[std::size_t(--top)] = i;
    }
  }
  return top;
}

bool TPivotingLU::factor(const cplx* values) {
  const int n = n_;
  if (n == 0) return false;
  // Rows scaled to their largest |re| + |im|, as the dense decomposition
  // scales them for its choice; an empty row or anything not finite is
  // left to it.
  std::fill(scale_.begin(), scale_.end(), 0.0);
  double total = 0;
  // total adds every entry's size, so one infinity or NaN anywhere makes it not finite.
  for (std::size_t k = 0, count = aSlot_.size(); k < count; ++k) {
    const double a = norm1(values[aSlot_[k]]);
    total += a;
    double& s = scale_[std::size_t(aRow_[k])];
    s = a > s ? a : s;
  }
  if (!std::isfinite(total)) return false;
  for (double& s : scale_) {
    // A row whose entries are all zero gets an infinite reciprocal here, and factor returns false.
    s = 1 / s;
    if (!std::isfinite(s)) return false;
  }
  // refactor is tried only after a finished full factorisation; when it fails, the pivots are
  // chosen again.
  if (factored_ && refactor(values)) return true;
  factored_ = fullFactor(values);
  ++fullFactors_;
  return factored_;
}

bool TPivotingLU::refactor(const cplx* values) {
  const int n = n_;
  cplx* x = x_.data();
  const int *aStart = aStart_.data(), *aStep = aStep_.data(), *aSlot = aSlot_.data();
  const int *lStart = lStart_.data(), *lRow = lRow_.data(), *uStart = uStart_.data(), *uRow = uRow_.data();
  cplx *lValue = lValue_.data(), *uValue = uValue_.data();
  double* scale = stepScale_.data();
  // After fullFactor the rows are named by step, so the scales are regrouped by step.
  for (int k = 0; k < n; ++k) scale[k] = scale_[std::size_t(rowAt_[std::size_t(k)])];
  double size = 0;
  for (int k = 0; k < n; ++k) {
    const int uBegin = uStart[k], uEnd = uStart[k + 1], lBegin = lStart[k], lEnd = lStart[k + 1];
    // Only positions in the stored structure are cleared; A's entries lie within it, because
    // fullFactor built the structure from those same rows.
    for (int q = uBegin; q < uEnd; ++q) x[uRow[q]] = 0.0;
    x[k] = 0.0;
    for (int q = lBegin; q < lEnd; ++q) x[lRow[q]] = 0.0;
    // aStep maps each entry to its row's step, which is where the last factorisation put that row.
    for (int p = aStart[k], end = aStart[k + 1]; p < end; ++p) x[aStep[p]] = values[aSlot[p]];
    // The U entries are stored in the order fullFactor took its updates, which is already
    // topological.
    for (int q = uBegin; q < uEnd; ++q) {
      const cplx xj = x[uRow[q]];
      uValue[q] = xj;
      size += norm1(xj);
      if (xj == 0.0) continue;
      for (int r = lStart[uRow[q]], end = lStart[uRow[q] + 1]; r < end; ++r) subProduct(x[lRow[r]], lValue[r], xj);
    }
    // The pivot of the last full factorisation while it passes the threshold.
    const cplx d = x[k];
    const double pivotSize = scale[k] * norm1(d);
    for (int q = lBegin; q < lEnd; ++q)
      if (!(PIVOT_THRESHOLD * scale[lRow[q]] * norm1(x[lRow[q]]) <= pivotSize)) return false;
    const double m2 = d.real() * d.real() + d.imag() * d.imag();
    if (!(m2 >= DBL_MIN && m2 <= DBL_MAX)) return false;
    // 1/d computed as conj(d)/|d|².
    const cplx inv{d.real() / m2, -d.imag() / m2};
    inverse_[std::size_t(k)] = inv;
    for (int q = lBegin; q < lEnd; ++q) {
      const cplx v = product(x[lRow[q]], inv);
      lValue[q] = v;
      size += norm1(v);
    }
  }
  // size adds every stored factor entry, so any infinity or NaN among them shows here.
  return std::isfinite(size);
}

bool TPivotingLU::fullFactor(const cplx* values) {
  const int n = n_;
  std::fill(stepOf_.begin(), stepOf_.end(), -1);
  lRow_.clear();
  lValue_.clear();
  uRow_.clear();
  uValue_.clear();
  offDiagonal_ = 0;
  double size = 0;
  cplx* x = x_.data();
  for (int k = 0; k < n; ++k) {
    const int c = order_[std::size_t(k)];
    // On wrap-around the marks are reset so that stale marks cannot match the new generation.
    if (++generation_ == INT_MAX) {
      std::fill(mark_.begin(), mark_.end(), 0);
      generation_ = 1;
    }
    const int aBegin = aStart_[std::size_t(k)], aEnd = aStart_[std::size_t(k) + 1];
    int top = n;
    // The union of the rows reachable from each of A's rows in this column is the column's nonzero
    // structure.
    for (int p = aBegin; p < aEnd; ++p)
      if (!marked(aRow_[std::size_t(p)])) top = reach(aRow_[std::size_t(p)], top);
    for (int p = top; p < n; ++p) x[reach_[std::size_t(p)]] = 0.0;
    for (int p = aBegin; p < aEnd; ++p) x[aRow_[std::size_t(p)]] = values[aSlot_[std::size_t(p)]];

    // The finished columns' updates in topological order; L is finite, so
    // a zero multiplier adds nothing.
    for (int p = top; p < n; ++p) {
      const int i = reach_[std::size_t(p)], j = stepOf_[std::size_t(i)];
      // A row with no step has no L column yet, so it gives no update.
      if (j < 0) continue;
      const cplx xj = x[i];
      if (xj == 0.0) continue;
      for (int q = lStart_[std::size_t(j)], end = lStart_[std::size_t(j) + 1]; q < end; ++q)
        subProduct(x[lRow_[std::size_t(q)]], lValue_[std::size_t(q)], xj);
    }

    // U's column in that order (its zeros kept: a refactorisation reuses
    // the structure), and the candidates on the rows without a step.
    int best = -1;
    double bestSize = 0, diagonalSize = -1;
    for (int p = top; p < n; ++p) {
      const int i = reach_[std::size_t(p)];
      if (const int j = stepOf_[std::size_t(i)]; j >= 0) {
        uRow_.push_back(j);
        uValue_.push_back(x[i]);
        size += norm1(x[i]);
        continue;
      }
      const double m = scale_[std::size_t(i)] * norm1(x[i]);
      // diagonalSize stays -1 when row c is not reached or already has a step, and then an
      // off-diagonal row is always chosen.
      if (i == c) diagonalSize = m;
      if (m > bestSize) {
        bestSize = m;
        best = i;
      }
    }
    // best stays -1 when every candidate is zero or there are no rows without a step.
    if (best < 0 || !std::isfinite(bestSize)) return false;
    int pivot = best;
    // With bestSize 5 and diagonalSize 0.6, 0.6 ≥ 0.5, so the diagonal c is kept.
    if (diagonalSize >= PIVOT_THRESHOLD * bestSize)
      pivot = c;
    else
      ++offDiagonal_;
    // A pivot whose square leaves the range of normal doubles is left to the
    // full path, whose reciprocal would underflow or overflow on it.
    const cplx d = x[pivot];
    const double m2 = d.real() * d.real() + d.imag() * d.imag();
    if (!(m2 >= DBL_MIN && m2 <= DBL_MAX)) return false;
    const cplx inv{d.real() / m2, -d.imag() / m2};
    inverse_[std::size_t(k)] = inv;
    // L's column is every candidate row other than the pivot, divided by the pivot, zeros
    // included.
    for (int p = top; p < n; ++p) {
      const int i = reach_[std::size_t(p)];
      if (i == pivot || stepOf_[std::size_t(i)] >= 0) continue;
      const cplx v = product(x[i], inv);
      lRow_.push_back(i);
      lValue_.push_back(v);
      size += norm1(v);
    }
    // Set after L is built, so the pivot row did not count as a candidate there.
    stepOf_[std::size_t(pivot)] = k;
    rowAt_[std::size_t(k)] = pivot;
    lStart_[std::size_t(k) + 1] = int(lRow_.size());
    uStart_[std::size_t(k) + 1] = int(uRow_.size());
  }
  // A factor that is not finite would hide behind the skipped zeros.
  if (!std::isfinite(size)) return false;
  // After n steps every row has a distinct step, so L's rows and A's entries can be named by step.
  for (int& r : lRow_) r = stepOf_[std::size_t(r)];
  for (std::size_t p = 0; p < aRow_.size(); ++p) aStep_[p] = stepOf_[std::size_t(aRow_[p])];
  return true;
}

void TPivotingLU::solve(const cplx* b, cplx* out) {
  const int n = n_;
  cplx* w = w_.data();
  // w is indexed by step: step k takes b from the row it pivoted on.
  for (int k = 0; k < n; ++k) w[k] = b[rowAt_[std::size_t(k)]];
  for (int k = 0; k < n; ++k) {
    const cplx wk = w[k];
    if (wk == 0.0) continue;
    for (int q = lStart_[std::size_t(k)], end = lStart_[std::size_t(k) + 1]; q < end; ++q)
      subProduct(w[lRow_[std::size_t(q)]], lValue_[std::size_t(q)], wk);
  }
  // Column-oriented back substitution: each solved w[k] is removed from the rows above it through
  // U's column k.
  for (int k = n - 1; k >= 0; --k) {
    const cplx wk = product(w[k], inverse_[std::size_t(k)]);
    w[k] = wk;
    if (wk == 0.0) continue;
    for (int q = uStart_[std::size_t(k)], end = uStart_[std::size_t(k) + 1]; q < end; ++q)
      subProduct(w[uRow_[std::size_t(q)]], uValue_[std::size_t(q)], wk);
  }
  // Step k solved for unknown order_[k].
  for (int k = 0; k < n; ++k) out[order_[std::size_t(k)]] = w[k];
}

}  // namespace trevum
