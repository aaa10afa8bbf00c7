#include "model/solver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/constants.h"
#include "model/globals.h"
#include "model/netlist.h"
#include "platform/random.h"

namespace trevum {

namespace {

int pinsOf(const TComponentBase& c) { return std::clamp(c.nPins, 0, MAX_PINS); }
int extrasOf(const TComponentBase& c) { return std::clamp(c.extraUnknowns(), 0, MAX_EXTRA_UNKNOWNS); }

// s -= a·b, spelled out: the decomposition's inner loops run this O(n³) times.
inline void subProduct(cplx& s, const cplx& a, const cplx& b) {
  const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  s = {s.real() - (ar * br - ai * bi), s.imag() - (ar * bi + ai * br)};
}

// Complex numbers as (re, im) pairs in arrays of doubles: t -= a·b with b
// fixed, and the scaling a = a·b. The SSE2 lanes take the same products
// and sums as subProduct (the imaginary part's sum in the other order,
// which IEEE addition does not tell apart), so the results are its own to
// the bit.
#if defined(__SSE2__)
struct LaneFactor {
  explicit LaneFactor(const cplx& b) : re(_mm_set1_pd(b.real())), im(_mm_set_pd(b.imag(), -b.imag())) {}
  __m128d times(__m128d a) const { return _mm_add_pd(_mm_mul_pd(a, re), _mm_mul_pd(_mm_shuffle_pd(a, a, 1), im)); }
  void subtractFrom(double* t, const double* a) const {
    _mm_storeu_pd(t, _mm_sub_pd(_mm_loadu_pd(t), times(_mm_loadu_pd(a))));
  }
  __m128d re, im;
};
#else
struct LaneFactor {
  explicit LaneFactor(const cplx& b) : b(b) {}
  void subtractFrom(double* t, const double* a) const {
    cplx s{t[0], t[1]};
    subProduct(s, {a[0], a[1]}, b);
    t[0] = s.real();
    t[1] = s.imag();
  }
  cplx b;
};
#endif

// Zeros n entries. A clear of more than about 2 KB takes the string
// instruction, a step per byte or so; in pieces of 1 KB it runs as plain
// vector stores.
void clearEntries(cplx* p, std::size_t n) {
  constexpr std::size_t PIECE = 1024 / sizeof(cplx);
  for (std::size_t k = 0; k < n; k += PIECE) std::fill(p + k, p + std::min(n, k + PIECE), cplx(0.0));
}

bool finite(const cplx& v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

// std::abs(v) > 0 without the square root: an infinite part wins over NaN.
bool magnitudePositive(const cplx& v) {
  const double x = std::fabs(v.real()), y = std::fabs(v.imag());
  if (std::isinf(x) || std::isinf(y)) return true;
  return (x > 0 || y > 0) && !std::isnan(x) && !std::isnan(y);
}

// Squared magnitudes this far from under- and overflow order two values as
// their magnitudes do whenever they differ by more than PIVOT_MARGIN.
bool orderable(double norm) { return norm >= 1e-280 && norm <= 1e280; }
constexpr double PIVOT_MARGIN = 1e-10;

// The pivot: the last of the largest |scale·s| among the candidates offered
// in order. Squared magnitudes tell the candidates apart; std::abs decides
// where they are too close to be sure, or outside their safe range.
struct PivotSearch {
  explicit PivotSearch(int first) : best(first) {}
  void offer(int i, const cplx& s, double scale, bool scalesFinite) {
    if (s == cplx(0.0) && scalesFinite) {
      if (bestZero) best = i;  // 0 ties only with 0
      return;
    }
    const cplx t = scale * s;
    const double norm = t.real() * t.real() + t.imag() * t.imag();
    bool pick;
    double m = -1;
    if (bestZero && orderable(norm)) {
      pick = true;
    } else if (!bestZero && orderable(norm) && orderable(bigNorm) && norm > bigNorm * (1 + PIVOT_MARGIN)) {
      pick = true;
    } else if (!bestZero && orderable(norm) && orderable(bigNorm) && norm < bigNorm * (1 - PIVOT_MARGIN)) {
      pick = false;
    } else {
      m = std::abs(t);
      if (bigAbs < 0) bigAbs = bestZero ? 0.0 : std::abs(bigT);
      pick = m >= bigAbs;
    }
    if (pick) {
      bestZero = m == 0;
      bigNorm = norm;
      bigT = t;
      bigAbs = m;
      best = i;
    }
  }
  int best;
  bool bestZero = true;  // the best so far (or none yet) has |scale·s| = 0
  double bigNorm = 0;    // its squared magnitude
  double bigAbs = -1;    // its std::abs, -1 until needed
  cplx bigT = 0.0;
};

constexpr int PASSES[] = {int(TStampPass::admittance), int(TStampPass::source), int(TStampPass::transducer),
                          int(TStampPass::coupling), int(TStampPass::block)};

// The diagonal noise draws from a generator of its own, so the program's
// generator (the optimizer's probes) does not change with grid, stride or
// solver path, and the solves do not change with the probes. One per
// thread, as the solves of other threads draw too.
TRandom15& noiseGenerator() {
  thread_local TRandom15 g;
  return g;
}

void noiseRun(int* out, int count) {
  TRandom15& g = noiseGenerator();
  for (int i = 0; i < count; ++i) out[i] = g.next();
}

}  // namespace

double diagonalNoise() { return double(noiseGenerator().next()) / 32767.0 - 0.5; }

void swapInts(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}

// ---------------------------------------------------------------------------
// One sub-network

TAdmittanceMatrix::TAdmittanceMatrix(int& base, const int* list, int count, TComponentArray* store)
    : components(store), nodeList(list), nNodes(list ? std::max(count, 0) : 0) {
  int maxNode = 0;
  for (int k = 0; k < nNodes; ++k) maxNode = std::max(maxNode, nodeList[k]);
  rowOfNode.assign(std::size_t(maxNode) + 1, 0);
  for (int k = 0; k < nNodes; ++k)
    if (nodeList[k] > 0) rowOfNode[nodeList[k]] = k + 1;

  int extras = 0;
  if (components)
    for (TComponentBase* c : components->all)
      if (c->stampPass() != TStampPass::none && touches(*c)) extras += extrasOf(*c);
  nVariables = nNodes + extras;
  extraBase = base;
  base += extras;

  const std::size_t n1 = std::size_t(nVariables) + 1;
  y.assign(n1 * n1, 0.0);
  rhs.assign(n1, 0.0);
  pivots.assign(n1, 0);
  scale_.assign(n1, 0.0);
  rowAt_.assign(n1, 0);
  positionOf_.assign(n1, 0);
  nonZeros_.assign(n1 * n1, 0);
  nonZeroCount_.assign(n1, 0);
  columnFinite_.assign(n1, 1);
  stampers_.resize(MAX_COMPONENTS);
  plan_.reserve(MAX_COMPONENTS);
  const std::size_t m1 = std::size_t(nNodes) + 1;
  diagonalTerms_.reserve(m1 * m1 + m1);
  diagonalStart_.assign(m1 + 1, 0);
  entered_.assign(m1 * m1, 0);
  written_.assign(n1 * n1, 0);
  noise_.assign(n1, 0.0);
  rowScale_.assign(n1, 0.0);
  work_.assign(n1, 0.0);
}

namespace {

// rowOf for a node number: 0 outside the sub-network.
inline int nodeRow(const std::vector<int>& rowOfNode, int node) {
  return node > 0 && std::size_t(node) < rowOfNode.size() ? rowOfNode[node] : 0;
}

}  // namespace

bool TAdmittanceMatrix::hasNode(int node) const {
  return node > 0 && std::size_t(node) < rowOfNode.size() && rowOfNode[node] > 0;
}

bool TAdmittanceMatrix::touches(const TComponentBase& c) const {
  for (int k = 1, n = pinsOf(c); k <= n; ++k)
    if (nodeRow(rowOfNode, c.nodes[k]) > 0) return true;
  return false;
}

int TAdmittanceMatrix::rowOf(const TComponentBase& c, int pin) const {
  if (pin < 1 || pin > pinsOf(c)) return 0;
  return rowAtNode(c.nodes[pin]);
}

int TAdmittanceMatrix::resultIndex(int row) const {
  if (row > nNodes && row <= nVariables) return extraBase + (row - nNodes - 1);
  // Spare entries at the end of the result vector: always 0.
  return std::max(resultSize - MAX_EXTRA_UNKNOWNS, 0);
}

void TAdmittanceMatrix::set(int r, int c, cplx v) {
  if (r < 0 || r > nVariables || c < 0 || c > nVariables) return;
  if (cplx* e = entry(r, c))
    *e = v;
  else if (v != 0.0)
    stray_ = true;
}

cplx TAdmittanceMatrix::get(int r, int c) const {
  if (r < 0 || r > nVariables || c < 0 || c > nVariables) return 0.0;
  const std::size_t k = std::size_t(r) * std::size_t(nVariables + 1) + std::size_t(c);
  if (compact_) return slotOf_[k] >= 0 ? values_[std::size_t(slotOf_[k])] : 0.0;
  return y[k];
}

void TAdmittanceMatrix::addRhs(int r, cplx v) {
  if (r >= 0 && r <= nVariables) rhs[r] += v;
}

void TAdmittanceMatrix::setRhs(int r, cplx v) {
  if (r >= 0 && r <= nVariables) rhs[r] = v;
}

void TAdmittanceMatrix::addAdmittance(const TComponentBase& c, int pinA, int pinB, cplx v) {
  if (pinA < 1 || pinA > pinsOf(c) || pinB < 1 || pinB > pinsOf(c)) return;
  // A part shorted onto one node carries no current: entering it would
  // leave -2Y on that node's diagonal.
  const int na = c.nodes[pinA], nb = c.nodes[pinB];
  if (na == nb) return;
  const int a = nodeRow(rowOfNode, na), b = nodeRow(rowOfNode, nb);
  if (a == b) return;
  subtractAt(a, b, v);
  subtractAt(b, a, v);
  if (diagonalsFormed_) {
    add(a, a, v);
    add(b, b, v);
  }
}

void TAdmittanceMatrix::addInputConductance(const TComponentBase& c, int pin) {
  const int r = rowOf(c, pin);
  if (r == 0) return;
  subtractAt(r, 0, 1e-9);
  add(r, r, 1e-9);
}

void TAdmittanceMatrix::stampTransfer(const TComponentBase& c, std::complex<double> h) {
  addInputConductance(c, 1);
  const int in = rowOf(c, 1), out = rowOf(c, 2);
  set(out, in, -h);
  set(out, out, 1.0);
}

void TAdmittanceMatrix::moveRow(int from, int to) {
  if (from < 0 || from > nVariables || to < 0 || to > nVariables || from == to) return;
  const std::size_t w = std::size_t(nVariables) + 1;
  for (int c = 0; c < to; ++c) {
    const std::size_t f = std::size_t(from) * w + std::size_t(c), t = std::size_t(to) * w + std::size_t(c);
    if (!compact_) {
      y[t] = y[f];
      y[f] = 0.0;
      written_[t] = char(written_[t] | written_[f]);
      continue;
    }
    const int sf = slotOf_[f], st = slotOf_[t];
    const cplx v = sf >= 0 ? values_[std::size_t(sf)] : 0.0;
    if (st >= 0)
      values_[std::size_t(st)] = v;
    else if (v != 0.0)
      stray_ = true;
    if (sf >= 0) values_[std::size_t(sf)] = 0.0;
  }
}

template <class F>
void TAdmittanceMatrix::walkPass(int pass, int& row, F&& f) const {
  if (!components) return;
  for (TComponentBase* c : components->all) {
    if (int(c->stampPass()) != pass || !touches(*c)) continue;
    const int k = extrasOf(*c);
    // A list changed since the build could ask for rows that do not exist.
    if (row + k > nVariables) continue;
    const int first = k ? row + 1 : 0;
    row += k;
    f(c, first);
  }
}

void TAdmittanceMatrix::tellIndexes() const {
  int row = nNodes;
  for (int pass : PASSES)
    walkPass(pass, row, [this](TComponentBase* c, int first) {
      if (first) c->setUnknownIndex(resultIndex(first));
    });
}

void TAdmittanceMatrix::formDiagonals() {
  if (sparseDiagonals_) {
    // The same sums without their exact zeros: s starts at +0, so leaving
    // out a +0 term changes nothing.
    cplx* a = y.data();
    const std::size_t w = std::size_t(nVariables) + 1;
    const int* terms = diagonalTerms_.data();
    for (int k = 1; k <= nNodes; ++k) {
      cplx s = 0.0;
      for (int t = diagonalStart_[std::size_t(k)], end = diagonalStart_[std::size_t(k) + 1]; t < end; ++t)
        s += a[terms[t]];
      a[std::size_t(k) * w + std::size_t(k)] -= s;
    }
    for (int t = diagonalStart_[std::size_t(nNodes) + 1], end = int(diagonalTerms_.size()); t < end; ++t)
      a[0] -= a[terms[t]];
    return;
  }
  for (int k = 1; k <= nNodes; ++k) {
    cplx s = 0.0;
    for (int j = 0; j < k; ++j) s += at(k, j);
    for (int j = k + 1; j <= nNodes; ++j) s += at(j, k);
    at(k, k) -= s;
    at(0, 0) -= at(0, k);
  }
}

bool TAdmittanceMatrix::solve(int index) {
  if (!sweeping_) plan();
  if (patternReady_ && !sweeping_ && !planUnchanged()) dropPattern();
  if (patternReady_) stampPattern(index);
  return solveStamped(index);
}

bool TAdmittanceMatrix::solveStamped(int index) {
  // Past this many points with more than a quarter of misses the pivots
  // move too often for the pattern to pay.
  constexpr int TRIAL = 64;
  const bool patternPays = !(tried_ >= TRIAL && 4 * missed_ > tried_);
  if (patternReady_) {
    if (!stray_ && sparseOrders && trySparse()) {
      ++patternSolves;
      ++staticSolves;
      return false;
    }
    if (!stray_ && sparseOrders && solvePivoting()) {
      ++patternSolves;
      ++pivotedSolves;
      return false;
    }
  }
  if (patternReady_ && patternPays) {
    if (!stray_) {
      ++tried_;
      if (current_ >= 0) {
        int r = solvePattern(orders_[std::size_t(current_)]);
        const int next = orders_[std::size_t(current_)].next;
        if (r == 0 && next >= 0 && (r = solvePattern(orders_[std::size_t(next)])) == 1) current_ = next;
        if (r == 1) {
          ++patternSolves;
          return storeSolution();
        }
      }
      ++missed_;
      ++fullSolves;
      // The full path on the same matrix.
      clearEntries(y.data(), y.size());
      for (std::size_t s = 0; s < slotPos_.size(); ++s) y[std::size_t(slotPos_[s])] = values_[s];
      factored_ = false;
      if (decompose()) return true;
      usePivots();
      substitute();
      return storeSolution();
    }
    // A stamp outside the pattern: stamped again in full, the pattern grows.
    stampFull(index, noise_.data());
  } else if (patternReady_) {
    stampFull(index, noise_.data());
  } else {
    stampFull(index, nullptr);
  }
  ++fullSolves;
  if (patternReady_ && !patternPays) {
    if (decompose()) return true;
    substitute();
    return storeSolution();
  }
  buildPattern();
  if (decompose()) return true;
  usePivots();
  substitute();
  return storeSolution();
}

void TAdmittanceMatrix::beginSweep() {
  plan();
  if (patternReady_ && !planUnchanged()) dropPattern();
  sweeping_ = true;
}

void TAdmittanceMatrix::endSweep() { sweeping_ = false; }

void TAdmittanceMatrix::plan() {
  // The stamping components, asked for their pass once; each pass then
  // takes its own in list order, as walkPass does.
  int count = 0;
  const int room = int(stampers_.size());
  if (components)
    for (TComponentBase* c : components->all) {
      if (count >= room) break;
      const TStampPass p = c->stampPass();
      if (p != TStampPass::none && touches(*c)) stampers_[std::size_t(count++)] = {c, int(p)};
    }

  plan_.clear();
  terms_.clear();
  int row = nNodes;
  for (int pass : PASSES) {
    for (int k = 0; k < count; ++k) {
      const Stamper& s = stampers_[std::size_t(k)];
      if (s.pass != pass) continue;
      TComponentBase* c = s.comp;
      const int extras = extrasOf(*c);
      // A list changed since the build could ask for rows that do not exist.
      if (row + extras > nVariables) continue;
      const int first = extras ? row + 1 : 0;
      row += extras;
      Planned e{c, nullptr, first, 0, 0};
      if (pass == int(TStampPass::admittance) && extras == 0) {
        if (const cplx* y = c->plainAdmittance()) {
          // What its stamp's addAdmittance(1, 2) would enter: nothing for a
          // part on one node.
          if (pinsOf(*c) < 2 || c->nodes[1] == c->nodes[2]) continue;
          e.a = nodeRow(rowOfNode, c->nodes[1]);
          e.b = nodeRow(rowOfNode, c->nodes[2]);
          if (e.a == e.b) continue;
          e.admittance = y;
        }
      }
      if (first) planTerms(e);
      plan_.push_back(e);
    }
    if (pass == PASSES[0]) admittanceEnd_ = int(plan_.size());
  }

  sparseDiagonals_ = true;
  for (int k = 0; k < admittanceEnd_ && sparseDiagonals_; ++k) sparseDiagonals_ = plan_[std::size_t(k)].admittance != nullptr;
  if (!sparseDiagonals_) return;
  const int m = nNodes;
  const std::size_t m1 = std::size_t(m) + 1, w = std::size_t(nVariables) + 1;
  std::fill(entered_.begin(), entered_.end(), char(0));
  for (int k = 0; k < admittanceEnd_; ++k) {
    const Planned& e = plan_[std::size_t(k)];
    entered_[std::size_t(e.a) * m1 + std::size_t(e.b)] = 1;
    entered_[std::size_t(e.b) * m1 + std::size_t(e.a)] = 1;
  }
  diagonalTerms_.clear();
  for (int k = 1; k <= m; ++k) {
    diagonalStart_[std::size_t(k)] = int(diagonalTerms_.size());
    for (int j = 0; j < k; ++j)
      if (entered_[std::size_t(k) * m1 + std::size_t(j)]) diagonalTerms_.push_back(int(std::size_t(k) * w + std::size_t(j)));
    for (int j = k + 1; j <= m; ++j)
      if (entered_[std::size_t(j) * m1 + std::size_t(k)]) diagonalTerms_.push_back(int(std::size_t(j) * w + std::size_t(k)));
  }
  diagonalStart_[m1] = int(diagonalTerms_.size());
  for (int k = 1; k <= m; ++k)
    if (entered_[std::size_t(k)]) diagonalTerms_.push_back(k);  // row 0, column k
}

void TAdmittanceMatrix::planTerms(Planned& e) {
  TStampTerm t[MAX_STAMP_TERMS];
  const int count = e.comp->stampTerms(t, MAX_STAMP_TERMS);
  if (count < 0 || count > MAX_STAMP_TERMS) return;
  auto row = [&](int pin) { return pin == TStampTerm::STAMP_EXTRA ? e.first : rowOf(*e.comp, pin); };
  e.termBegin = int(terms_.size());
  // Ground's row and column are never solved: what would go there is left out.
  for (int k = 0; k < count; ++k)
    if (const int r = row(t[k].row), c = row(t[k].column); r > 0 && c > 0)
      terms_.push_back({r, c, t[k].values, t[k].factor});
  e.termEnd = int(terms_.size());
}

void TAdmittanceMatrix::stampTerms(const Planned& e, int index, cplx* values) {
  // What add does, entry by entry.
  for (int k = e.termBegin; k < e.termEnd; ++k) {
    const Term& t = terms_[std::size_t(k)];
    const cplx v = t.values ? t.values[index] * t.factor : cplx(t.factor);
    if (const int s = termSlots_[std::size_t(k)]; s >= 0)
      values[s] += v;
    else if (v != 0.0)
      stray_ = true;
  }
}

void TAdmittanceMatrix::stampAll(int index) {
  if (!sweeping_) plan();
  stampFull(index, nullptr);
}

void TAdmittanceMatrix::stampFull(int index, const double* noise) {
  const int n = nVariables;
  factored_ = false;
  const std::size_t w = std::size_t(n) + 1;
  cplx* a = y.data();
  clearEntries(a, w * w);
  for (int i = 0; i <= n; ++i) at(i, i) = {(noise ? noise[i] : diagonalNoise()) * 1e-31, 0.0};
  clearEntries(rhs.data(), rhs.size());
  compact_ = false;

  diagonalsFormed_ = false;
  const bool inGrid = index >= 0 && index < MAX_POINTS;
  const int total = int(plan_.size());
  for (int k = 0; k < total; ++k) {
    if (k == admittanceEnd_) {
      formDiagonals();
      diagonalsFormed_ = true;
    }
    const Planned& e = plan_[std::size_t(k)];
    if (e.admittance) {
      const std::size_t ab = std::size_t(e.a) * w + std::size_t(e.b), ba = std::size_t(e.b) * w + std::size_t(e.a);
      written_[ab] = written_[ba] = 1;
      if (!inGrid) continue;
      const cplx v = e.admittance[index];
      a[ab] -= v;
      a[ba] -= v;
      continue;
    }
    if (e.first) e.comp->setUnknownIndex(resultIndex(e.first));
    e.comp->stamp(*this, index, e.first);
  }
  if (total == admittanceEnd_) {
    formDiagonals();
    diagonalsFormed_ = true;
  }
}

bool TAdmittanceMatrix::storeSolution() {
  const int n = nVariables;
  // An undefined value somewhere (a zero impedance, say) leaves the solution
  // undefined without an empty row: report it like a singular system.
  // x·0 is 0 for every finite x and NaN otherwise.
  const cplx* x = rhs.data();
  double probe = 0;
  for (int i = 1; i <= n; ++i) probe += x[i].real() * 0.0 + x[i].imag() * 0.0;
  if (probe != 0) return true;
  rhs[0] = 0.0;
  copySolution(x);
  return false;
}

void TAdmittanceMatrix::copySolution(const cplx* x) {
  if (!result) return;
  cplx* out = result;
  const int* nodes = nodeList;
  for (int k = 0; k < nNodes; ++k) {
    const int v = nodes[k];
    if (v > 0 && v < resultSize) out[v] = x[k + 1];
  }
  for (int k = 0; k < nVariables - nNodes; ++k) {
    const int e = extraBase + k;
    if (e >= 0 && e < resultSize) out[e] = x[nNodes + 1 + k];
  }
}

// Crout's algorithm with implicit row scaling and partial pivoting. A
// column's inner sums are built up from the finished columns to its left,
// one column at a time, so each entry takes its terms in the order its sum
// would. Circuit matrices are mostly zeros: a product with an exact zero
// factor is left out where the other factor is finite, as it would add
// nothing; NaN and infinity spread as before.
bool TAdmittanceMatrix::decompose() {
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  cplx* a = y.data();
  auto A = [a, w](int r, int c) -> cplx& { return a[std::size_t(r) * w + std::size_t(c)]; };
  factored_ = false;
  // Raw pointers: the char flags could alias anything for the compiler.
  double* scale = scale_.data();
  char* columnFinite = columnFinite_.data();
  int* nonZeros = nonZeros_.data();
  int* nonZeroCount = nonZeroCount_.data();
  int* pivot = pivots.data();

  bool scalesFinite = true;
  for (int i = 1; i <= n; ++i) {
    double big = 0;
    const cplx* row = &A(i, 0);
    int j = 1;
#if defined(__SSE2__)
    // Two entries at a time. MAXPD(t, big) is t > big ? t : big, lane by
    // lane, as the loop below; a NaN t is passed over either way. Every t is
    // +0 or more, so the lanes' order does not matter.
    {
      const double* p = reinterpret_cast<const double*>(row);
      const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
      __m128d bigs = _mm_setzero_pd();
      for (; j + 1 <= n; j += 2) {
        const __m128d e0 = _mm_and_pd(_mm_loadu_pd(p + 2 * j), absMask);
        const __m128d e1 = _mm_and_pd(_mm_loadu_pd(p + 2 * j + 2), absMask);
        bigs = _mm_max_pd(_mm_add_pd(_mm_unpacklo_pd(e0, e1), _mm_unpackhi_pd(e0, e1)), bigs);
      }
      const double b0 = _mm_cvtsd_f64(bigs), b1 = _mm_cvtsd_f64(_mm_unpackhi_pd(bigs, bigs));
      big = b1 > b0 ? b1 : b0;
    }
#endif
    for (; j <= n; ++j) {
      const double t = std::fabs(row[j].real()) + std::fabs(row[j].imag());
      big = t > big ? t : big;
    }
    if (big == 0) return true;
    scale[i] = 1 / big;
    scalesFinite = scalesFinite && scale[i] <= DBL_MAX;
  }

  int* rowAt = rowAt_.data();
  int* positionOf = positionOf_.data();
  for (int i = 0; i <= n; ++i) rowAt[i] = positionOf[i] = i;

  for (int j = 1; j <= n; ++j) {
    // Every row below position k takes L(i, k)·U(k, j), for k = 1, 2, ...
    for (int k = 1; k < j; ++k) {
      const cplx u = A(k, j);
      if (u == cplx(0.0) && columnFinite[k]) continue;
      if (!finite(u)) {
        for (int i = k + 1; i <= n; ++i) subProduct(A(i, j), A(i, k), u);
      } else {
        const int* rows = &nonZeros[std::size_t(k) * w];
        const int count = nonZeroCount[k];
        for (int r = 0; r < count; ++r) {
          const int i = positionOf[rows[r]];
          subProduct(A(i, j), A(i, k), u);
        }
      }
    }

    PivotSearch search(j);
    for (int i = j; i <= n; ++i) search.offer(i, A(i, j), scale[i], scalesFinite);
    const int imax = search.best;
    if (imax != j) {
      for (int k = 1; k <= n; ++k) std::swap(A(imax, k), A(j, k));
      scale[imax] = scale[j];
      std::swap(rowAt[imax], rowAt[j]);
      positionOf[rowAt[imax]] = imax;
      positionOf[rowAt[j]] = j;
    }
    pivot[j] = imax;
    if (A(j, j) == cplx(0.0)) A(j, j) = 1e-30;

    int* rows = &nonZeros[std::size_t(j) * w];
    int count = 0;
    bool allFinite = true;
    if (j != n) {
      const cplx d = A(j, j);
      const double m2 = d.real() * d.real() + d.imag() * d.imag();
      const cplx inv{d.real() / m2, -d.imag() / m2};
      const bool invFinite = finite(inv);
      for (int i = j + 1; i <= n; ++i) {
        const cplx v = A(i, j);
        if (v == cplx(0.0) && invFinite) continue;  // 0·inv
        const cplx q{v.real() * inv.real() - v.imag() * inv.imag(), v.real() * inv.imag() + v.imag() * inv.real()};
        A(i, j) = q;
        if (q == cplx(0.0)) continue;
        rows[count++] = rowAt[i];
        allFinite = allFinite && finite(q);
      }
    }
    nonZeroCount[j] = count;
    columnFinite[j] = allFinite;
  }
  factored_ = true;
  return false;
}

void TAdmittanceMatrix::substitute() {
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  const cplx* a = y.data();
  auto A = [a, w](int r, int c) -> const cplx& { return a[std::size_t(r) * w + std::size_t(c)]; };
  cplx* b = rhs.data();
  const int* pivot = pivots.data();
  const int* positionOf = positionOf_.data();
  const char* columnFinite = columnFinite_.data();

  // The row interchanges, then L column by column from the first entry that
  // is not zero, then U row by row.
  for (int i = 1; i <= n; ++i) std::swap(b[i], b[std::clamp(pivot[i], 1, n)]);
  int first = 0;
  for (int j = 1; j <= n; ++j) {
    if (!first) {
      if (!magnitudePositive(b[j])) continue;
      first = j;
    }
    const cplx v = b[j];
    if (!factored_ || !finite(v)) {
      for (int i = j + 1; i <= n; ++i) subProduct(b[i], A(i, j), v);
    } else if (!(v == cplx(0.0) && columnFinite[j])) {
      const int* rows = &nonZeros_[std::size_t(j) * w];
      const int count = nonZeroCount_[std::size_t(j)];
      for (int r = 0; r < count; ++r) {
        const int i = positionOf[rows[r]];
        subProduct(b[i], A(i, j), v);
      }
    }
  }
  for (int i = n; i >= 1; --i) {
    const cplx* row = &A(i, 0);
    cplx s = b[i];
    for (int j = i + 1; j <= n; ++j) subProduct(s, row[j], b[j]);
    b[i] = complexDivide(s, row[i]);
  }
}

// ---------------------------------------------------------------------------
// The pattern path

bool TAdmittanceMatrix::planUnchanged() const {
  if (planKey_.size() != plan_.size()) return false;
  for (std::size_t k = 0; k < plan_.size(); ++k) {
    const Planned &p = plan_[k], &q = planKey_[k];
    if (p.comp != q.comp || p.admittance != q.admittance || p.first != q.first || p.a != q.a || p.b != q.b ||
        p.termBegin != q.termBegin || p.termEnd != q.termEnd)
      return false;
  }
  return terms_ == termsKey_;
}

void TAdmittanceMatrix::dropPattern() {
  patternReady_ = false;
  orders_.clear();
  current_ = -1;
  sparse_.clear();
  sparseCurrent_ = -1;
  pivotingReady_ = false;
  std::fill(written_.begin(), written_.end(), char(0));
}

void TAdmittanceMatrix::buildPattern() {
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  for (std::size_t i = 0; i < w; ++i) written_[i * w + i] = 1;
  slotOf_.assign(w * w, -1);
  slotPos_.clear();
  for (std::size_t k = 0; k < w * w; ++k)
    if (written_[k]) {
      slotOf_[k] = int(slotPos_.size());
      slotPos_.push_back(int(k));
    }
  values_.assign(slotPos_.size() + 1, 0.0);  // the last stays 0: fill loads from it
  auto slot = [&](int r, int c) { return slotOf_[std::size_t(r) * w + std::size_t(c)]; };
  diagonalSlot_.resize(w);
  for (int i = 0; i <= n; ++i) diagonalSlot_[std::size_t(i)] = slot(i, i);
  planSlots_.assign(2 * plan_.size(), -1);
  for (std::size_t k = 0; k < plan_.size(); ++k)
    if (plan_[k].admittance) {
      planSlots_[2 * k] = slot(plan_[k].a, plan_[k].b);
      planSlots_[2 * k + 1] = slot(plan_[k].b, plan_[k].a);
    }
  termSlots_.resize(terms_.size());
  for (std::size_t k = 0; k < terms_.size(); ++k) termSlots_[k] = slot(terms_[k].r, terms_[k].c);
  plainStamps_.clear();
  for (std::size_t k = 0; k < plan_.size() && int(k) < admittanceEnd_ && plan_[k].admittance; ++k) {
    if (planSlots_[2 * k] < 0 || planSlots_[2 * k + 1] < 0) break;
    plainStamps_.push_back({plan_[k].admittance, planSlots_[2 * k], planSlots_[2 * k + 1]});
  }
  // formDiagonals' sums over the pattern, in its order; ground's column after them.
  const int m = nNodes;
  formTerms_.clear();
  formStart_.assign(std::size_t(m) + 3, 0);
  for (int k = 1; k <= m; ++k) {
    formStart_[std::size_t(k)] = int(formTerms_.size());
    for (int j = 0; j < k; ++j)
      if (slot(k, j) >= 0) formTerms_.push_back(slot(k, j));
    for (int j = k + 1; j <= m; ++j)
      if (slot(j, k) >= 0) formTerms_.push_back(slot(j, k));
  }
  formStart_[std::size_t(m) + 1] = int(formTerms_.size());
  for (int k = 1; k <= m; ++k)
    if (slot(0, k) >= 0) formTerms_.push_back(slot(0, k));
  formStart_[std::size_t(m) + 2] = int(formTerms_.size());
  groundSlot_ = slot(0, 0);
  rowSlots_.clear();
  rowSlotStart_.assign(w + 1, 0);
  for (int r = 1; r <= n; ++r) {
    rowSlotStart_[std::size_t(r)] = int(rowSlots_.size());
    for (int c = 1; c <= n; ++c)
      if (slot(r, c) >= 0) rowSlots_.push_back(slot(r, c));
  }
  rowSlotStart_[w] = int(rowSlots_.size());
  orders_.clear();
  current_ = -1;
  replace_ = tried_ = missed_ = compiled_ = 0;
  sparse_.clear();
  sparseCurrent_ = -1;
  sparseBuilt_ = sparseTried_ = sparseMissed_ = 0;
  pivotingReady_ = false;
  planKey_ = plan_;
  termsKey_ = terms_;
  patternReady_ = true;
}

// The fill of the pivot order on the pattern and the steps of its
// factorisation, in the order the full decomposition takes them: within a
// column every entry takes its updates from the columns to its left in
// turn. False when a pivot lies outside the pattern.
bool TAdmittanceMatrix::compileOrdering(Ordering& o) const {
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  auto at2 = [w](int r, int c) { return std::size_t(r) * w + std::size_t(c); };
  // The rows as the rule sees them at each column, and where they end.
  std::vector<int> rowNow(w), seen(w * w);
  for (int i = 0; i <= n; ++i) rowNow[std::size_t(i)] = i;
  for (int j = 1; j <= n; ++j) {
    for (int i = j; i <= n; ++i) seen[at2(j, i)] = rowNow[std::size_t(i)];
    const int p = o.pivots[std::size_t(j)];
    if (p < j || p > n) return false;
    std::swap(rowNow[std::size_t(j)], rowNow[std::size_t(p)]);
  }
  o.rowAt = rowNow;
  std::vector<int> positionOf(w);
  for (int p = 0; p <= n; ++p) positionOf[std::size_t(rowNow[std::size_t(p)])] = p;

  std::vector<char> s(w * w, 0);
  for (int p = 1; p <= n; ++p)
    for (int c = 1; c <= n; ++c) s[at2(p, c)] = slotOf_[at2(o.rowAt[std::size_t(p)], c)] >= 0;
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k < j; ++k)
      if (s[at2(k, j)])
        for (int i = k + 1; i <= n; ++i)
          if (s[at2(i, k)]) s[at2(i, j)] = 1;

  std::vector<int> e(w * w, -1);
  o.load.clear();
  o.rowEnd.assign(w, 0);
  for (int p = 1; p <= n; ++p) {
    for (int c = 1; c <= n; ++c)
      if (s[at2(p, c)]) {
        e[at2(p, c)] = int(o.load.size());
        const int slot = slotOf_[at2(o.rowAt[std::size_t(p)], c)];
        o.load.push_back(slot >= 0 ? slot : int(slotPos_.size()));
      }
    o.rowEnd[std::size_t(p)] = int(o.load.size());
  }

  o.ops.clear();
  o.candidates.clear();
  o.rivals.clear();
  o.lower.clear();
  o.upper.clear();
  o.opsEnd.assign(w, 0);
  o.candidatesEnd.assign(w, 0);
  o.rivalsEnd.assign(w, 0);
  o.chosen.assign(w, -1);
  o.lowerEnd.assign(w, 0);
  o.upperEnd.assign(w, 0);
  o.diagonal.assign(w, 0);
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k < j; ++k) {
      if (!s[at2(k, j)]) continue;
      const std::size_t head = o.ops.size();
      o.ops.insert(o.ops.end(), {e[at2(k, j)], 0});
      for (int i = k + 1; i <= n; ++i)
        if (s[at2(i, k)]) o.ops.insert(o.ops.end(), {e[at2(i, j)], e[at2(i, k)]});
      o.ops[head + 1] = int(o.ops.size() - head - 2) / 2;
      if (o.ops[head + 1] == 0) o.ops.resize(head);
    }
    o.opsEnd[std::size_t(j)] = int(o.ops.size());
    const int pivotRow = seen[at2(j, o.pivots[std::size_t(j)])];
    int count = 0;
    for (int i = j; i <= n; ++i) {
      const int r = seen[at2(j, i)], p = positionOf[std::size_t(r)];
      if (!s[at2(p, j)]) continue;
      if (r == pivotRow)
        o.chosen[std::size_t(j)] = count;
      else
        o.rivals.insert(o.rivals.end(), {e[at2(p, j)], r});
      o.candidates.insert(o.candidates.end(), {e[at2(p, j)], r});
      ++count;
    }
    o.candidatesEnd[std::size_t(j)] = int(o.candidates.size());
    if (o.chosen[std::size_t(j)] < 0) return false;
    o.rivalsEnd[std::size_t(j)] = int(o.rivals.size());
    o.diagonal[std::size_t(j)] = e[at2(j, j)];
    for (int i = j + 1; i <= n; ++i)
      if (s[at2(i, j)]) o.lower.insert(o.lower.end(), {e[at2(i, j)], i});
    o.lowerEnd[std::size_t(j)] = int(o.lower.size());
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j)
      if (s[at2(i, j)]) o.upper.insert(o.upper.end(), {e[at2(i, j)], j});
    o.upperEnd[std::size_t(i)] = int(o.upper.size());
  }
  // solvePattern addresses the factor and its work vector as arrays of
  // doubles: every entry and position becomes its offset there.
  for (std::size_t k = 0; k < o.ops.size();) {
    const std::size_t last = k + 2 + 2 * std::size_t(o.ops[k + 1]);
    o.ops[k] *= 2;
    for (k += 2; k < last; ++k) o.ops[k] *= 2;
  }
  for (std::size_t k = 0; k < o.candidates.size(); k += 2) o.candidates[k] *= 2;
  for (std::size_t k = 0; k < o.rivals.size(); k += 2) o.rivals[k] *= 2;
  for (int& x : o.load) x *= 2;
  for (int& x : o.lower) x *= 2;
  for (int& x : o.upper) x *= 2;
  for (int& x : o.diagonal) x *= 2;
  return true;
}

// After a full decomposition: its pivot order for the next points.
void TAdmittanceMatrix::usePivots() {
  if (!patternReady_) return;
  const int n = nVariables;
  const int before = current_;
  auto follow = [&](int k) {
    if (before >= 0 && before != k) orders_[std::size_t(before)].next = k;
    current_ = k;
  };
  for (std::size_t k = 0; k < orders_.size(); ++k)
    if (std::equal(pivots.begin() + 1, pivots.begin() + n + 1, orders_[k].pivots.begin() + 1)) {
      follow(int(k));
      return;
    }
  // Each pivot order costs about as much as a few full decompositions to compile.
  constexpr int BUDGET = 128;
  if (compiled_ >= BUDGET) return;
  ++compiled_;
  Ordering o;
  o.pivots = pivots;
  if (!compileOrdering(o)) return;
  constexpr std::size_t KEPT = 64;
  if (orders_.size() < KEPT) {
    orders_.push_back(std::move(o));
    follow(int(orders_.size()) - 1);
  } else {
    orders_[std::size_t(replace_)] = std::move(o);
    follow(replace_);
    replace_ = (replace_ + 1) % int(KEPT);
  }
}

void TAdmittanceMatrix::stampPattern(int index) {
  const int n = nVariables;
  factored_ = false;
  cplx* v = values_.data();
  clearEntries(v, values_.size());
  // The draws of diagonalNoise, n + 1 of them, in one step.
  noiseDraws_.resize(std::size_t(n) + 1);
  int* draws = noiseDraws_.data();
  noiseRun(draws, n + 1);
  for (int i = 0; i <= n; ++i) {
    noise_[std::size_t(i)] = double(draws[i]) / 32767.0 - 0.5;
    v[diagonalSlot_[std::size_t(i)]] = {noise_[std::size_t(i)] * 1e-31, 0.0};
  }
  clearEntries(rhs.data(), rhs.size());
  compact_ = true;
  stray_ = false;
  diagonalsFormed_ = false;
  auto formDiagonalsHere = [&] {
    const int* terms = formTerms_.data();
    for (int k = 1; k <= nNodes; ++k) {
      cplx s = 0.0;
      for (int t = formStart_[std::size_t(k)], end = formStart_[std::size_t(k) + 1]; t < end; ++t) s += v[terms[t]];
      v[diagonalSlot_[std::size_t(k)]] -= s;
    }
    for (int t = formStart_[std::size_t(nNodes) + 1], end = int(formTerms_.size()); t < end; ++t)
      v[groundSlot_] -= v[terms[t]];
    diagonalsFormed_ = true;
  };
  const bool inGrid = index >= 0 && index < MAX_POINTS;
  const int total = int(plan_.size()), plain = int(plainStamps_.size());
  if (inGrid)
    for (const TPlainStamp& e : plainStamps_) {
      const cplx y1 = e.admittance[index];
      v[e.ab] -= y1;
      v[e.ba] -= y1;
    }
  for (int k = plain; k < total; ++k) {
    if (k == admittanceEnd_) formDiagonalsHere();
    const Planned& e = plan_[std::size_t(k)];
    if (e.admittance) {
      if (!inGrid) continue;
      const cplx y1 = e.admittance[index];
      const int ab = planSlots_[2 * std::size_t(k)], ba = planSlots_[2 * std::size_t(k) + 1];
      if (ab < 0 || ba < 0) {
        stray_ = true;
        continue;
      }
      v[ab] -= y1;
      v[ba] -= y1;
      continue;
    }
    if (e.first) e.comp->setUnknownIndex(resultIndex(e.first));
    if (e.termBegin < 0)
      e.comp->stamp(*this, index, e.first);
    else if (inGrid)
      stampTerms(e, index, v);
  }
  if (total == admittanceEnd_) formDiagonalsHere();
  compact_ = false;
}

int TAdmittanceMatrix::solvePattern(const Ordering& o) {
  const int n = nVariables;
  const double* v = reinterpret_cast<const double*>(values_.data());
  double* scale = rowScale_.data();
  if (factor_.size() < o.load.size()) factor_.resize(o.load.size());
  double* f = reinterpret_cast<double*>(factor_.data());
  auto F = [f](int k) { return cplx(f[k], f[k + 1]); };
  const int *rowAt = o.rowAt.data(), *rowEnd = o.rowEnd.data();

  // The factor row by row from the stamps, and the full decomposition's row
  // scales on the way (a row holds every entry of its stamps, fill loads 0);
  // anything not finite, or a row without entries, is left to it.
  {
    const int* load = o.load.data();
    double total = 0;
    int k = 0;
    for (int p = 1; p <= n; ++p) {
      double big = 0;
      const int end = rowEnd[p];
#if defined(__SSE2__)
      // Two entries at a time, as decompose takes its row scales; a NaN
      // passes MAXPD by and reaches the total.
      {
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        __m128d bigs = _mm_setzero_pd(), sums = _mm_setzero_pd();
        for (; k + 1 < end; k += 2) {
          const __m128d x0 = _mm_loadu_pd(v + load[k]), x1 = _mm_loadu_pd(v + load[k + 1]);
          _mm_storeu_pd(f + 2 * k, x0);
          _mm_storeu_pd(f + 2 * k + 2, x1);
          const __m128d e0 = _mm_and_pd(x0, absMask), e1 = _mm_and_pd(x1, absMask);
          const __m128d t = _mm_add_pd(_mm_unpacklo_pd(e0, e1), _mm_unpackhi_pd(e0, e1));
          sums = _mm_add_pd(sums, t);
          bigs = _mm_max_pd(t, bigs);
        }
        const double b0 = _mm_cvtsd_f64(bigs), b1 = _mm_cvtsd_f64(_mm_unpackhi_pd(bigs, bigs));
        big = b1 > b0 ? b1 : b0;
        total += _mm_cvtsd_f64(sums) + _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
      }
#endif
      for (; k < end; ++k) {
        const double re = v[load[k]], im = v[load[k] + 1];
        f[2 * k] = re;
        f[2 * k + 1] = im;
        const double a = std::fabs(re) + std::fabs(im);
        total += a;
        big = a > big ? a : big;
      }
      if (big == 0) return -1;
      const int r = rowAt[p];
      scale[r] = 1 / big;
      if (!(scale[r] <= DBL_MAX)) return -1;
      total += std::fabs(rhs[std::size_t(r)].real()) + std::fabs(rhs[std::size_t(r)].imag());
    }
    if (!std::isfinite(total)) return -1;
  }

  // Every table in a local: the stores through the factor may alias anything.
  const int *ops = o.ops.data(), *opsEnd = o.opsEnd.data(), *cand = o.candidates.data(),
            *candEnd = o.candidatesEnd.data(), *chosen = o.chosen.data(), *rival = o.rivals.data(),
            *rivalEnd = o.rivalsEnd.data(), *lower = o.lower.data(), *lowerEnd = o.lowerEnd.data(),
            *diagonal = o.diagonal.data();
  int op = 0, c = 0, q = 0, l = 0;
  double size = 0;
  for (int j = 1; j <= n; ++j) {
    for (const int end = opsEnd[j]; op < end;) {
      const LaneFactor u(F(ops[op]));
      const int last = op + 2 + 2 * ops[op + 1];
      for (op += 2; op < last; op += 2) u.subtractFrom(f + ops[op], f + ops[op + 1]);
    }
    // The pivot the order names wins the rule's search when every other
    // candidate is clearly smaller; otherwise the rule itself decides.
    const cplx d = F(diagonal[j]);
    const cplx tc = scale[rowAt[j]] * d;
    const double nc = tc.real() * tc.real() + tc.imag() * tc.imag();
    bool clear = orderable(nc);
    const double limit = nc * (1 - PIVOT_MARGIN);
    for (const int end = rivalEnd[j]; q < end; q += 2) {
      const cplx t = scale[rival[q + 1]] * F(rival[q]);
      clear = clear && t.real() * t.real() + t.imag() * t.imag() < limit;
    }
    const int cEnd = candEnd[j];
    if (!clear) {
      PivotSearch search(0);
      for (int k = 0; c < cEnd; c += 2, ++k) search.offer(k, F(cand[c]), scale[cand[c + 1]], true);
      if (search.bestZero || search.best != chosen[j]) return 0;
    }
    c = cEnd;
    const double m2 = d.real() * d.real() + d.imag() * d.imag();
    const cplx inv{d.real() / m2, -d.imag() / m2};
    if (!finite(inv)) return -1;
    const int end = lowerEnd[j];
#if defined(__SSE2__)
    {
      const LaneFactor li(inv);
      const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
      __m128d sizes = _mm_setzero_pd();
      for (; l < end; l += 2) {
        double* x = f + lower[l];
        const __m128d p = li.times(_mm_loadu_pd(x));
        _mm_storeu_pd(x, p);
        sizes = _mm_add_pd(sizes, _mm_and_pd(p, absMask));
      }
      size += _mm_cvtsd_f64(sizes) + _mm_cvtsd_f64(_mm_unpackhi_pd(sizes, sizes));
    }
#else
    for (; l < end; l += 2) {
      double* x = f + lower[l];
      const double re = x[0] * inv.real() - x[1] * inv.imag(), im = x[0] * inv.imag() + x[1] * inv.real();
      x[0] = re;
      x[1] = im;
      size += std::fabs(re) + std::fabs(im);
    }
#endif
  }
  // A factor of L that is not finite spreads further on the full path; one
  // of U leaves the solution not finite, which the end of the back
  // substitution finds.
  if (!std::isfinite(size)) return -1;

  // Substitution as the full path's, on the pattern.
  double* b = reinterpret_cast<double*>(work_.data());
  for (int p = 1; p <= n; ++p) {
    const cplx& x = rhs[std::size_t(rowAt[p])];
    b[2 * p] = x.real();
    b[2 * p + 1] = x.imag();
  }
  bool started = false;
  l = 0;
  for (int j = 1; j <= n; ++j) {
    const int end = lowerEnd[j];
    const cplx x(b[2 * j], b[2 * j + 1]);
    if (!started && !magnitudePositive(x)) {
      l = end;
      continue;
    }
    started = true;
    if (x == cplx(0.0)) {
      l = end;
      continue;
    }
    const LaneFactor lx(x);
    for (; l < end; l += 2) lx.subtractFrom(b + lower[l + 1], f + lower[l]);
  }
  const int *upper = o.upper.data(), *upperEnd = o.upperEnd.data();
  bool allFinite = true;
  for (int i = n; i >= 1; --i) {
    double* bi = b + 2 * i;
#if defined(__SSE2__)
    {
      // t -= a·x with x taken from b, in the lanes of LaneFactor.
      const __m128d negateLow = _mm_set_pd(0.0, -0.0);
      __m128d t = _mm_loadu_pd(bi);
      for (int u = upperEnd[i - 1], end = upperEnd[i]; u < end; u += 2) {
        const __m128d a = _mm_loadu_pd(f + upper[u]), x = _mm_loadu_pd(b + upper[u + 1]);
        const __m128d re = _mm_unpacklo_pd(x, x), im = _mm_xor_pd(_mm_unpackhi_pd(x, x), negateLow);
        t = _mm_sub_pd(t, _mm_add_pd(_mm_mul_pd(a, re), _mm_mul_pd(_mm_shuffle_pd(a, a, 1), im)));
      }
      _mm_storeu_pd(bi, t);
    }
#else
    for (int u = upperEnd[i - 1], end = upperEnd[i]; u < end; u += 2)
      LaneFactor(cplx(b[upper[u + 1]], b[upper[u + 1] + 1])).subtractFrom(bi, f + upper[u]);
#endif
    const cplx x = complexDivide({bi[0], bi[1]}, F(diagonal[i]));
    bi[0] = x.real();
    bi[1] = x.imag();
    allFinite = allFinite && finite(x);
  }
  if (!allFinite) return -1;
  for (int i = 1; i <= n; ++i) rhs[std::size_t(i)] = {b[2 * i], b[2 * i + 1]};
  return 1;
}

// ---------------------------------------------------------------------------
// The sparse orders

namespace {

// Systems up to this size get a sparse order; choosing one takes about n³ steps.
constexpr int SPARSE_LIMIT = 300;
// On rows scaled as the full decomposition scales them, a pivot is chosen
// among entries at least this fraction of their column's largest
// (|re| + |im|), and at a later point kept while its squared magnitude is
// at least SPARSE_KEEP times every other entry's in its column: growth
// stays bounded, and a point the order no longer suits takes another order
// or the full decomposition's pivots.
constexpr double SPARSE_CHOOSE = 0.5;
constexpr double SPARSE_KEEP = 0.01;
// A solution this large is left to the full path, which judges overflow.
constexpr double SPARSE_HUGE = 1e150;
// Systems of at least this many unknowns take their sparse orders from the
// pivoting factorisation: its threshold rule on scaled |re| + |im| keeps
// every other scaled entry of a pivot's column within 10·√2 times the
// pivot's modulus, which these weights accept. Markowitz's choice costs about n³ per order, and a large
// network whose pivots move (an undamped ladder) needs an order at each of
// its resonances.
constexpr int PIVOTED_ORDERS_FROM = 40;
constexpr double SPARSE_KEEP_PIVOTED = 0.004;

double norm1(const cplx& v) { return std::fabs(v.real()) + std::fabs(v.imag()); }

}  // namespace

bool TAdmittanceMatrix::chooseSparseOrder(const cplx* a, SparseOrder& o) {
  const int n = nVariables;
  if (n < 1 || n > SPARSE_LIMIT) return false;
  const std::size_t w = std::size_t(n) + 1;
  auto at2 = [w](int r, int c) { return std::size_t(r) * w + std::size_t(c); };
  std::vector<char> s(w * w, 0), rowDone(w, 0), columnDone(w, 0);
  std::vector<cplx> v(w * w, 0.0);
  std::vector<int> rowCount(w, 0), columnCount(w, 0);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c)
      if (slotOf_[at2(r, c)] >= 0) {
        s[at2(r, c)] = 1;
        v[at2(r, c)] = a[at2(r, c)];
        ++rowCount[std::size_t(r)];
        ++columnCount[std::size_t(c)];
      }
  // Rows scaled as the full decomposition scales them for its choice.
  std::vector<double> rowScale(w, 0.0);
  for (int r = 1; r <= n; ++r) {
    double big = 0;
    for (int c = 1; c <= n; ++c) big = std::max(big, norm1(v[at2(r, c)]));
    rowScale[std::size_t(r)] = big > 0 ? 1 / big : 0;
  }
  o.rowAt.assign(w, 0);
  o.columnAt.assign(w, 0);
  // Markowitz: the fewest products (row count - 1)·(column count - 1) among
  // the entries large enough in their column; the relatively larger on a tie.
  for (int k = 1; k <= n; ++k) {
    long bestCost = -1;
    double bestRatio = 0;
    int pr = 0, pc = 0;
    for (int c = 1; c <= n; ++c) {
      if (columnDone[std::size_t(c)]) continue;
      double top = 0;
      for (int r = 1; r <= n; ++r)
        if (!rowDone[std::size_t(r)] && s[at2(r, c)]) top = std::max(top, rowScale[std::size_t(r)] * norm1(v[at2(r, c)]));
      if (!(top > 0) || !std::isfinite(top)) continue;
      for (int r = 1; r <= n; ++r) {
        if (rowDone[std::size_t(r)] || !s[at2(r, c)]) continue;
        const double m = rowScale[std::size_t(r)] * norm1(v[at2(r, c)]);
        if (!(m >= SPARSE_CHOOSE * top)) continue;
        const long cost = long(rowCount[std::size_t(r)] - 1) * long(columnCount[std::size_t(c)] - 1);
        const double ratio = m / top;
        if (bestCost < 0 || cost < bestCost || (cost == bestCost && ratio > bestRatio)) {
          bestCost = cost;
          bestRatio = ratio;
          pr = r;
          pc = c;
        }
      }
    }
    if (bestCost < 0) return false;
    o.rowAt[std::size_t(k)] = pr;
    o.columnAt[std::size_t(k)] = pc;
    rowDone[std::size_t(pr)] = columnDone[std::size_t(pc)] = 1;
    for (int c = 1; c <= n; ++c)
      if (!columnDone[std::size_t(c)] && s[at2(pr, c)]) --columnCount[std::size_t(c)];
    const cplx p = v[at2(pr, pc)];
    for (int r = 1; r <= n; ++r) {
      if (rowDone[std::size_t(r)] || !s[at2(r, pc)]) continue;
      --rowCount[std::size_t(r)];
      const cplx l = v[at2(r, pc)] / p;
      for (int c = 1; c <= n; ++c) {
        if (columnDone[std::size_t(c)] || !s[at2(pr, c)]) continue;
        v[at2(r, c)] -= l * v[at2(pr, c)];
        if (!s[at2(r, c)]) {
          s[at2(r, c)] = 1;
          ++rowCount[std::size_t(r)];
          ++columnCount[std::size_t(c)];
        }
      }
    }
  }

  compileSparseOrder(o, rowScale.data(), SPARSE_KEEP);
  return true;
}

void TAdmittanceMatrix::compileSparseOrder(SparseOrder& o, const double* rowScale, double keep) {
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  auto at2 = [w](int r, int c) { return std::size_t(r) * w + std::size_t(c); };
  // The permuted structure with its fill, then the lists.
  std::vector<char>& s = orderStructure_;
  std::vector<int>& e = orderEntries_;
  s.assign(w * w, 0);
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l)
      s[at2(k, l)] = slotOf_[at2(o.rowAt[std::size_t(k)], o.columnAt[std::size_t(l)])] >= 0;
  for (int k = 1; k <= n; ++k)
    for (int i = k + 1; i <= n; ++i)
      if (s[at2(i, k)])
        for (int j = k + 1; j <= n; ++j)
          if (s[at2(k, j)]) s[at2(i, j)] = 1;
  e.assign(w * w, -1);
  o.load.clear();
  const int zeroSlot = 2 * int(slotPos_.size());
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l)
      if (s[at2(k, l)]) {
        e[at2(k, l)] = 2 * int(o.load.size());
        const int slot = slotOf_[at2(o.rowAt[std::size_t(k)], o.columnAt[std::size_t(l)])];
        o.load.push_back(slot >= 0 ? 2 * slot : zeroSlot);
      }
  o.resultAt.assign(w, -1);
  for (int k = 1; k <= n; ++k) {
    const int u = o.columnAt[std::size_t(k)];
    const int at = u <= nNodes ? nodeList[u - 1] : extraBase + (u - nNodes - 1);
    if (u <= nNodes ? at > 0 && at < resultSize : at >= 0 && at < resultSize) o.resultAt[std::size_t(k)] = at;
  }
  o.steps.clear();
  o.weights.clear();
  o.forward.clear();
  o.backward.clear();
  std::vector<int>& column = orderColumn_;
  for (int k = 1; k <= n; ++k) {
    column.clear();
    for (int i = k + 1; i <= n; ++i)
      if (s[at2(i, k)]) column.push_back(i);
    const std::size_t head = o.steps.size();
    o.steps.insert(o.steps.end(), {e[at2(k, k)], int(column.size()), 0});
    o.forward.push_back(int(column.size()));
    const double pivotScale = rowScale[std::size_t(o.rowAt[std::size_t(k)])];
    for (int i : column) {
      const double ratio = pivotScale > 0 ? rowScale[std::size_t(o.rowAt[std::size_t(i)])] / pivotScale : 1.0;
      o.weights.push_back(keep * ratio * ratio);
      o.steps.insert(o.steps.end(), {e[at2(i, k)], 2 * i});
      o.forward.insert(o.forward.end(), {e[at2(i, k)], 2 * i});
    }
    for (int j = k + 1; j <= n; ++j) {
      if (!s[at2(k, j)]) continue;
      ++o.steps[head + 2];
      o.steps.insert(o.steps.end(), {e[at2(k, j)], 2 * j});
      for (int i : column) o.steps.push_back(e[at2(i, j)]);
    }
  }
  for (int k = n; k >= 1; --k) {
    const std::size_t head = o.backward.size();
    o.backward.push_back(0);
    for (int j = k + 1; j <= n; ++j)
      if (s[at2(k, j)]) {
        ++o.backward[head];
        o.backward.insert(o.backward.end(), {e[at2(k, j)], 2 * j});
      }
  }
}

int TAdmittanceMatrix::solveSparse(const SparseOrder& o) {
  const int n = nVariables;
  const double* v = reinterpret_cast<const double*>(values_.data());
  if (factor_.size() < o.load.size()) factor_.resize(o.load.size());
  double* f = reinterpret_cast<double*>(factor_.data());
  {
    const int* load = o.load.data();
    for (std::size_t e = 0, count = o.load.size(); e < count; ++e) {
      f[2 * e] = v[load[e]];
      f[2 * e + 1] = v[load[e] + 1];
    }
  }
  pivotInverse_.resize(2 * std::size_t(n) + 2);
  double* inverse = pivotInverse_.data();

  // Each pivot against the rest of its column (a NaN fails), the column
  // divided by it, then its row's products taken from the entries below.
  // Nothing is left out for a zero: what is not finite spreads into the
  // solution, whose check below finds it.
  const int* p = o.steps.data();
  const double* weight = o.weights.data();
  for (int k = 1; k <= n; ++k) {
    const double dr = f[p[0]], di = f[p[0] + 1];
    const int nl = p[1], nu = p[2];
    p += 3;
    const double dn = dr * dr + di * di;
    const double ir = dr / dn, ii = -di / dn;
    if (!(std::fabs(ir) <= DBL_MAX && std::fabs(ii) <= DBL_MAX)) return 0;
    inverse[2 * k] = ir;
    inverse[2 * k + 1] = ii;
    const LaneFactor li(cplx(ir, ii));
    const int* col = p;
    for (int q = 0; q < nl; ++q) {
      double* x = f + col[2 * q];
      const double xr = x[0], xi = x[1];
      if (!(weight[q] * (xr * xr + xi * xi) <= dn)) return 0;
#if defined(__SSE2__)
      _mm_storeu_pd(x, li.times(_mm_loadu_pd(x)));
#else
      x[0] = xr * ir - xi * ii;
      x[1] = xr * ii + xi * ir;
#endif
    }
    p += 2 * nl;
    weight += nl;
    for (int r = 0; r < nu; ++r) {
      const LaneFactor uk(cplx(f[p[0]], f[p[0] + 1]));
      const int* targets = p + 2;
      for (int q = 0; q < nl; ++q) uk.subtractFrom(f + targets[q], f + col[2 * q]);
      p += 2 + nl;
    }
  }

  double* b = reinterpret_cast<double*>(work_.data());
  const int* rowAt = o.rowAt.data();
  for (int k = 1; k <= n; ++k) {
    const cplx& x = rhs[std::size_t(rowAt[k])];
    b[2 * k] = x.real();
    b[2 * k + 1] = x.imag();
  }
  p = o.forward.data();
  for (int k = 1; k <= n; ++k) {
    const int nl = *p++;
    const LaneFactor lx(cplx(b[2 * k], b[2 * k + 1]));
    for (int q = 0; q < nl; ++q, p += 2) lx.subtractFrom(b + p[1], f + p[0]);
  }
  double probe = 0, top = 0;
  p = o.backward.data();
  for (int k = n; k >= 1; --k) {
    const int nu = *p++;
    double* bk = b + 2 * k;
    for (int q = 0; q < nu; ++q, p += 2) LaneFactor(cplx(b[p[1]], b[p[1] + 1])).subtractFrom(bk, f + p[0]);
    const double sr = bk[0], si = bk[1], ir = inverse[2 * k], ii = inverse[2 * k + 1];
    bk[0] = sr * ir - si * ii;
    bk[1] = sr * ii + si * ir;
    probe += bk[0] * 0.0 + bk[1] * 0.0;
    top = std::max(top, std::fabs(bk[0]) + std::fabs(bk[1]));
  }
  if (probe != 0 || !(top < SPARSE_HUGE)) return 0;
  if (result) {
    const int* resultAt = o.resultAt.data();
    for (int k = 1; k <= n; ++k)
      if (resultAt[k] >= 0) result[resultAt[k]] = {b[2 * k], b[2 * k + 1]};
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Several points on one sparse order

namespace {

// The lanes of SPARSE_LANES points, one per element: the same operations as
// solveSparse's on each element, in plain (non-fused) arithmetic, so every
// lane's results are its own to the bit.
typedef double Lane __attribute__((vector_size(8 * SPARSE_LANES), may_alias, aligned(8)));
using LaneMask = decltype(Lane{} < Lane{});
typedef double Pair __attribute__((vector_size(16), may_alias, aligned(8)));
static_assert(SPARSE_LANES == 4, "the lanes' transposes take four points");

struct LaneJob {
  const int *load, *steps, *forward, *backward, *rowAt, *resultAt;
  const double* weights;
  int n, count;
  std::size_t loads;
  const double* values[SPARSE_LANES];
  const cplx* rhs[SPARSE_LANES];
  cplx* const* results;
  double *factor, *work, *inverse;
  cplx* scratch;  // as large as a result vector
};

// Offsets of the order's streams address (re, im) pairs of doubles; in the
// lanes an entry takes 2·SPARSE_LANES doubles, real parts first.
constexpr int WIDE = SPARSE_LANES;

template <int>
inline __attribute__((always_inline)) unsigned solveLanesBody(const LaneJob& j) {
  constexpr double HUGE_SOLUTION = 1e150;
  // Every field in a local: the lanes' stores may alias anything.
  const int n = j.n, count = j.count;
  const std::size_t loads = j.loads;
  const int *load = j.load, *steps = j.steps, *forward = j.forward, *backward = j.backward, *rowAt = j.rowAt,
            *resultAt = j.resultAt;
  const double* weights = j.weights;
  double *const f = j.factor, *const b = j.work, *const inverse = j.inverse;
  LaneMask bad{};
  auto L = [](double* x) -> Lane& { return *reinterpret_cast<Lane*>(x); };
  // Four (re, im) pairs into the real and the imaginary parts' lanes.
  auto gather = [](const double* p0, const double* p1, const double* p2, const double* p3, double* to) {
    const Pair a0 = *reinterpret_cast<const Pair*>(p0), a1 = *reinterpret_cast<const Pair*>(p1);
    const Pair a2 = *reinterpret_cast<const Pair*>(p2), a3 = *reinterpret_cast<const Pair*>(p3);
    const Lane x = __builtin_shufflevector(a0, a2, 0, 1, 2, 3), y = __builtin_shufflevector(a1, a3, 0, 1, 2, 3);
    *reinterpret_cast<Lane*>(to) = __builtin_shufflevector(x, y, 0, 4, 2, 6);
    *reinterpret_cast<Lane*>(to + WIDE) = __builtin_shufflevector(x, y, 1, 5, 3, 7);
  };
  {
    const double *v0 = j.values[0], *v1 = j.values[1], *v2 = j.values[2], *v3 = j.values[3];
    for (std::size_t e = 0; e < loads; ++e) {
      const int at = load[e];
      gather(v0 + at, v1 + at, v2 + at, v3 + at, f + 2 * WIDE * e);
    }
  }

  const int* p = steps;
  const double* weight = weights;
  for (int k = 1; k <= n; ++k) {
    const Lane dr = L(f + WIDE * p[0]), di = L(f + WIDE * p[0] + WIDE);
    const int nl = p[1], nu = p[2];
    p += 3;
    const Lane dn = dr * dr + di * di;
    const Lane ir = dr / dn, ii = -di / dn;
    bad |= ~((ir <= DBL_MAX) & (ir >= -DBL_MAX) & (ii <= DBL_MAX) & (ii >= -DBL_MAX));
    L(inverse + 2 * WIDE * k) = ir;
    L(inverse + 2 * WIDE * k + WIDE) = ii;
    const int* col = p;
    for (int q = 0; q < nl; ++q) {
      double* x = f + WIDE * col[2 * q];
      const Lane xr = L(x), xi = L(x + WIDE);
      bad |= ~(weight[q] * (xr * xr + xi * xi) <= dn);
      L(x) = xr * ir - xi * ii;
      L(x + WIDE) = xi * ir + xr * ii;
    }
    p += 2 * nl;
    weight += nl;
    for (int r = 0; r < nu; ++r) {
      const Lane ur = L(f + WIDE * p[0]), ui = L(f + WIDE * p[0] + WIDE);
      const int* targets = p + 2;
      for (int q = 0; q < nl; ++q) {
        double* t = f + WIDE * targets[q];
        const double* a = f + WIDE * col[2 * q];
        const Lane ar = L(const_cast<double*>(a)), ai = L(const_cast<double*>(a) + WIDE);
        L(t) = L(t) - (ar * ur - ai * ui);
        L(t + WIDE) = L(t + WIDE) - (ai * ur + ar * ui);
      }
      p += 2 + nl;
    }
  }

  {
    const double *r0 = reinterpret_cast<const double*>(j.rhs[0]), *r1 = reinterpret_cast<const double*>(j.rhs[1]),
                 *r2 = reinterpret_cast<const double*>(j.rhs[2]), *r3 = reinterpret_cast<const double*>(j.rhs[3]);
    for (int k = 1; k <= n; ++k) {
      const int at = 2 * rowAt[k];
      gather(r0 + at, r1 + at, r2 + at, r3 + at, b + 2 * WIDE * k);
    }
  }
  p = forward;
  for (int k = 1; k <= n; ++k) {
    const int nl = *p++;
    const Lane xr = L(b + 2 * WIDE * k), xi = L(b + 2 * WIDE * k + WIDE);
    for (int q = 0; q < nl; ++q, p += 2) {
      double* t = b + WIDE * p[1];
      double* a = f + WIDE * p[0];
      L(t) = L(t) - (L(a) * xr - L(a + WIDE) * xi);
      L(t + WIDE) = L(t + WIDE) - (L(a + WIDE) * xr + L(a) * xi);
    }
  }
  Lane probe{};
  p = backward;
  for (int k = n; k >= 1; --k) {
    const int nu = *p++;
    double* bk = b + 2 * WIDE * k;
    Lane sr = L(bk), si = L(bk + WIDE);
    for (int q = 0; q < nu; ++q, p += 2) {
      double* a = f + WIDE * p[0];
      const Lane xr = L(b + WIDE * p[1]), xi = L(b + WIDE * p[1] + WIDE);
      sr = sr - (L(a) * xr - L(a + WIDE) * xi);
      si = si - (L(a + WIDE) * xr + L(a) * xi);
    }
    const Lane ir = L(inverse + 2 * WIDE * k), ii = L(inverse + 2 * WIDE * k + WIDE);
    const Lane xr = sr * ir - si * ii, xi = sr * ii + si * ir;
    L(bk) = xr;
    L(bk + WIDE) = xi;
    probe += xr * 0.0 + xi * 0.0;
    const Lane size = reinterpret_cast<Lane>(reinterpret_cast<LaneMask>(xr) & 0x7fffffffffffffffLL) +
                      reinterpret_cast<Lane>(reinterpret_cast<LaneMask>(xi) & 0x7fffffffffffffffLL);
    bad |= ~(size < HUGE_SOLUTION);
  }
  bad |= probe != 0.0;
  unsigned good = 0;
  for (int l = 0; l < count; ++l)
    if (!bad[l]) good |= 1u << l;
  // The lanes back to (re, im) pairs; a lane not solved writes to the scratch vector.
  double* out[SPARSE_LANES];
  for (int l = 0; l < SPARSE_LANES; ++l)
    out[l] = reinterpret_cast<double*>(l < count && good >> l & 1 && j.results[l] ? j.results[l] : j.scratch);
  for (int k = 1; k <= n; ++k) {
    const int at = resultAt[k];
    if (at < 0) continue;
    const Lane re = L(b + 2 * WIDE * k), im = L(b + 2 * WIDE * k + WIDE);
    const Lane x = __builtin_shufflevector(re, im, 0, 4, 2, 6), y = __builtin_shufflevector(re, im, 1, 5, 3, 7);
    *reinterpret_cast<Pair*>(out[0] + 2 * at) = __builtin_shufflevector(x, x, 0, 1);
    *reinterpret_cast<Pair*>(out[1] + 2 * at) = __builtin_shufflevector(y, y, 0, 1);
    *reinterpret_cast<Pair*>(out[2] + 2 * at) = __builtin_shufflevector(x, x, 2, 3);
    *reinterpret_cast<Pair*>(out[3] + 2 * at) = __builtin_shufflevector(y, y, 2, 3);
  }
  return good;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) unsigned solveLanesAvx(const LaneJob& j) { return solveLanesBody<1>(j); }
#endif
unsigned solveLanesPlain(const LaneJob& j) { return solveLanesBody<0>(j); }

unsigned (*chooseLaneSolver())(const LaneJob&) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx")) return solveLanesAvx;
#endif
  return solveLanesPlain;
}

// The part of stampPattern the lanes share: noise, plain admittances and
// the diagonals formed from them, in its order on every lane, into the
// lanes' own (re, im) arrays.
struct StampJob {
  const int* index;  // SPARSE_LANES grid indexes
  const double* noise[SPARSE_LANES];
  const int *diagonalSlot, *terms, *termStart;
  const TPlainStamp* plain;
  int n, nNodes, nPlain, groundSlot;
  std::size_t nValues;  // values including the last, which stays 0
  double* base;         // 2·SPARSE_LANES doubles per value
  double* out[SPARSE_LANES];
};

template <int>
inline __attribute__((always_inline)) void stampLanesBody(const StampJob& j) {
  // Every field in a local: the lanes' stores may alias anything.
  double* const base = j.base;
  const std::size_t nValues = j.nValues;
  const int n = j.n, nNodes = j.nNodes, nPlain = j.nPlain;
  const int *diagonalSlot = j.diagonalSlot, *terms = j.terms, *termStart = j.termStart;
  const TPlainStamp* plain = j.plain;
  const double *n0 = j.noise[0], *n1 = j.noise[1], *n2 = j.noise[2], *n3 = j.noise[3];
  double *o0 = j.out[0], *o1 = j.out[1], *o2 = j.out[2], *o3 = j.out[3];
  auto L = [](double* x) -> Lane& { return *reinterpret_cast<Lane*>(x); };
  clearEntries(reinterpret_cast<cplx*>(base), SPARSE_LANES * nValues);
  for (int i = 0; i <= n; ++i) L(base + 2 * WIDE * diagonalSlot[i]) = Lane{n0[i], n1[i], n2[i], n3[i]} * 1e-31;
  const int i0 = 2 * j.index[0], i1 = 2 * j.index[1], i2 = 2 * j.index[2], i3 = 2 * j.index[3];
  for (int k = 0; k < nPlain; ++k) {
    const TPlainStamp& e = plain[k];
    const double* y = reinterpret_cast<const double*>(e.admittance);
    const Pair a0 = *reinterpret_cast<const Pair*>(y + i0), a1 = *reinterpret_cast<const Pair*>(y + i1);
    const Pair a2 = *reinterpret_cast<const Pair*>(y + i2), a3 = *reinterpret_cast<const Pair*>(y + i3);
    const Lane x = __builtin_shufflevector(a0, a2, 0, 1, 2, 3), z = __builtin_shufflevector(a1, a3, 0, 1, 2, 3);
    const Lane re = __builtin_shufflevector(x, z, 0, 4, 2, 6), im = __builtin_shufflevector(x, z, 1, 5, 3, 7);
    double *ab = base + 2 * WIDE * e.ab, *ba = base + 2 * WIDE * e.ba;
    L(ab) = L(ab) - re;
    L(ab + WIDE) = L(ab + WIDE) - im;
    L(ba) = L(ba) - re;
    L(ba + WIDE) = L(ba + WIDE) - im;
  }
  for (int k = 1; k <= nNodes; ++k) {
    Lane sr{}, si{};
    for (int t = termStart[k], end = termStart[k + 1]; t < end; ++t) {
      sr += L(base + 2 * WIDE * terms[t]);
      si += L(base + 2 * WIDE * terms[t] + WIDE);
    }
    double* d = base + 2 * WIDE * diagonalSlot[k];
    L(d) = L(d) - sr;
    L(d + WIDE) = L(d + WIDE) - si;
  }
  double* g = base + 2 * WIDE * j.groundSlot;
  for (int t = termStart[nNodes + 1], end = termStart[nNodes + 2]; t < end; ++t) {
    L(g) = L(g) - L(base + 2 * WIDE * terms[t]);
    L(g + WIDE) = L(g + WIDE) - L(base + 2 * WIDE * terms[t] + WIDE);
  }
  for (std::size_t s = 0; s < nValues; ++s) {
    const Lane re = L(base + 2 * WIDE * s), im = L(base + 2 * WIDE * s + WIDE);
    const Lane x = __builtin_shufflevector(re, im, 0, 4, 2, 6), y = __builtin_shufflevector(re, im, 1, 5, 3, 7);
    *reinterpret_cast<Pair*>(o0 + 2 * s) = __builtin_shufflevector(x, x, 0, 1);
    *reinterpret_cast<Pair*>(o1 + 2 * s) = __builtin_shufflevector(y, y, 0, 1);
    *reinterpret_cast<Pair*>(o2 + 2 * s) = __builtin_shufflevector(x, x, 2, 3);
    *reinterpret_cast<Pair*>(o3 + 2 * s) = __builtin_shufflevector(y, y, 2, 3);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void stampLanesAvx(const StampJob& j) { stampLanesBody<1>(j); }
#endif
void stampLanesPlain(const StampJob& j) { stampLanesBody<0>(j); }

void (*chooseLaneStamper())(const StampJob&) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx")) return stampLanesAvx;
#endif
  return stampLanesPlain;
}

}  // namespace

bool TAdmittanceMatrix::stampLanes(const int* index, int count, bool* stray) {
  static void (*const run)(const StampJob&) = chooseLaneStamper();
  if (int(plainStamps_.size()) != admittanceEnd_ || count < 1 || count > SPARSE_LANES) return false;
  for (int l = 0; l < count; ++l)
    if (index[l] < 0 || index[l] >= MAX_POINTS) return false;
  const int n = nVariables;
  const std::size_t nValues = values_.size();
  // The draws of diagonalNoise, point by point as stampPattern draws them.
  noiseDraws_.resize(std::size_t(n) + 1);
  int* draws = noiseDraws_.data();
  for (int l = 0; l < count; ++l) {
    noiseRun(draws, n + 1);
    laneNoise_[l].resize(std::size_t(n) + 1);
    double* nz = laneNoise_[l].data();
    for (int i = 0; i <= n; ++i) nz[i] = double(draws[i]) / 32767.0 - 0.5;
  }
  StampJob j{};
  int points[SPARSE_LANES];
  for (int l = 0; l < SPARSE_LANES; ++l) {
    const int from = l < count ? l : 0;
    points[l] = index[from];
    j.noise[l] = laneNoise_[from].data();
    laneValues_[l].resize(nValues);
    j.out[l] = reinterpret_cast<double*>(laneValues_[l].data());
  }
  laneBase_.resize(2 * SPARSE_LANES * nValues);
  j.index = points;
  j.diagonalSlot = diagonalSlot_.data();
  j.terms = formTerms_.data();
  j.termStart = formStart_.data();
  j.plain = plainStamps_.data();
  j.n = n;
  j.nNodes = nNodes;
  j.nPlain = int(plainStamps_.size());
  j.groundSlot = groundSlot_;
  j.nValues = nValues;
  j.base = laneBase_.data();
  run(j);

  // Each point's other stamps on its own values, as stampPattern enters them.
  factored_ = false;
  const int total = int(plan_.size());
  for (int l = 0; l < count; ++l) {
    laneValues_[l].swap(values_);
    clearEntries(rhs.data(), rhs.size());
    compact_ = true;
    stray_ = false;
    diagonalsFormed_ = true;
    for (int k = admittanceEnd_; k < total; ++k) {
      const Planned& e = plan_[std::size_t(k)];
      if (e.first) e.comp->setUnknownIndex(resultIndex(e.first));
      if (e.termBegin < 0)
        e.comp->stamp(*this, index[l], e.first);
      else
        stampTerms(e, index[l], values_.data());
    }
    compact_ = false;
    stray[l] = stray_;
    laneValues_[l].swap(values_);
    laneRhs_[l].swap(rhs);
    if (rhs.size() != laneRhs_[l].size()) rhs.assign(laneRhs_[l].size(), 0.0);
  }
  return true;
}

unsigned TAdmittanceMatrix::solveSparseLanes(const SparseOrder& o, int count, cplx* const* results) {
  static unsigned (*const run)(const LaneJob&) = chooseLaneSolver();
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  laneFactor_.resize(2 * SPARSE_LANES * o.load.size());
  laneWork_.resize(2 * SPARSE_LANES * w);
  laneInverse_.resize(2 * SPARSE_LANES * w);
  laneScratch_.resize(std::size_t(std::max(resultSize, 0)) + 1);
  LaneJob j{};
  j.load = o.load.data();
  j.steps = o.steps.data();
  j.forward = o.forward.data();
  j.backward = o.backward.data();
  j.rowAt = o.rowAt.data();
  j.resultAt = o.resultAt.data();
  j.weights = o.weights.data();
  j.n = n;
  j.count = count;
  j.loads = o.load.size();
  j.results = results;
  j.factor = laneFactor_.data();
  j.work = laneWork_.data();
  j.inverse = laneInverse_.data();
  j.scratch = laneScratch_.data();
  // Lanes past count repeat the first point.
  for (int l = 0; l < SPARSE_LANES; ++l) {
    const int from = l < count ? l : 0;
    j.values[l] = reinterpret_cast<const double*>(laneValues_[from].data());
    j.rhs[l] = laneRhs_[from].data();
  }
  return run(j);
}

void TAdmittanceMatrix::solveLanes(const int* index, int count, cplx* const* results, bool* singular) {
  count = std::clamp(count, 0, SPARSE_LANES);
  cplx* const shared = result;
  // Past this many points with more than a quarter of misses the orders do not suit (as trySparse).
  constexpr int TRIAL = 64;
  const bool lanes = sweeping_ && patternReady_ && sparseOrders && sparseCurrent_ >= 0 &&
                     !(sparseTried_ >= TRIAL && 4 * sparseMissed_ > sparseTried_);
  int last = -1;
  if (!lanes) {
    for (int l = 0; l < count; ++l) {
      result = results[l];
      singular[l] = solve(index[l]);
      if (!singular[l]) last = l;
    }
  } else {
    bool stray[SPARSE_LANES] = {};
    const bool together = stampLanes(index, count, stray);
    for (int l = 0; l < count && !together; ++l) {
      stampPattern(index[l]);
      stray[l] = stray_;
      laneValues_[l].swap(values_);
      laneRhs_[l].swap(rhs);
      laneNoise_[l].swap(noise_);
      // The next stampPattern fills what it takes over.
      if (values_.size() != laneValues_[l].size()) values_.assign(laneValues_[l].size(), 0.0);
      if (rhs.size() != laneRhs_[l].size()) rhs.assign(laneRhs_[l].size(), 0.0);
      if (noise_.size() != laneNoise_[l].size()) noise_.assign(laneNoise_[l].size(), 0.0);
    }
    const int order = sparseCurrent_;
    const unsigned good = solveSparseLanes(sparse_[std::size_t(order)], count, results);
    for (int l = 0; l < count; ++l) {
      if (!stray[l] && (good >> l & 1)) {
        ++sparseTried_;
        ++patternSolves;
        ++staticSolves;
        singular[l] = false;
        last = l;
        continue;
      }
      // This point's own way, on its stamps.
      laneValues_[l].swap(values_);
      laneRhs_[l].swap(rhs);
      laneNoise_[l].swap(noise_);
      stray_ = stray[l];
      skipCurrent_ = !stray[l] && sparseCurrent_ == order;
      result = results[l];
      singular[l] = solveStamped(index[l]);
      skipCurrent_ = false;
      if (!singular[l]) last = l;
    }
  }
  result = shared;
  // The shared vector holds the last solution, as after solve.
  if (last < 0 || !shared) return;
  const cplx* from = results[last];
  for (int k = 0; k < nNodes; ++k) {
    const int v = nodeList[k];
    if (v > 0 && v < resultSize) shared[v] = from[v];
  }
  for (int k = 0; k < nVariables - nNodes; ++k) {
    const int e = extraBase + k;
    if (e >= 0 && e < resultSize) shared[e] = from[e];
  }
}

bool TAdmittanceMatrix::trySparse() {
  // Past this many points with more than a quarter of misses the orders
  // do not suit the network.
  constexpr int TRIAL = 64;
  if (sparseTried_ >= TRIAL && 4 * sparseMissed_ > sparseTried_) return false;
  ++sparseTried_;
  // A point the lanes just failed on the current order fails it again.
  if (sparseCurrent_ >= 0 && !skipCurrent_ && solveSparse(sparse_[std::size_t(sparseCurrent_)]) == 1) return true;
  for (std::size_t k = 0; k < sparse_.size(); ++k)
    if (int(k) != sparseCurrent_ && solveSparse(sparse_[k]) == 1) {
      sparseCurrent_ = int(k);
      return true;
    }
  // A new order from this point's values. Markowitz's costs about as much
  // as a few full decompositions: a sweep of the loudspeaker system takes
  // five; kept, they serve the next sweeps. One from the pivoting
  // factorisation costs about one sparse solve and is made whenever needed.
  constexpr int BUDGET = 32;
  constexpr std::size_t KEPT = 8;
  const bool pivoted = nVariables >= PIVOTED_ORDERS_FROM;
  ++sparseMissed_;
  if (!pivoted && sparseBuilt_ >= BUDGET) return false;
  ++sparseBuilt_;
  // Made in the spare order's storage, which a kept order's takes over.
  SparseOrder& o = spareOrder_;
  if (pivoted) {
    if (!orderFromPivoting(o)) return false;
  } else {
    const std::size_t w = std::size_t(nVariables) + 1;
    sparseDense_.assign(w * w, 0.0);
    for (std::size_t s = 0; s < slotPos_.size(); ++s) sparseDense_[std::size_t(slotPos_[s])] = values_[s];
    if (!chooseSparseOrder(sparseDense_.data(), o)) return false;
  }
  if (solveSparse(o) != 1) return false;
  --sparseMissed_;
  if (sparse_.size() < KEPT) {
    sparse_.emplace_back();
    sparseCurrent_ = int(sparse_.size()) - 1;
  } else {
    sparseCurrent_ = (sparseCurrent_ + 1) % int(KEPT);
  }
  std::swap(sparse_[std::size_t(sparseCurrent_)], o);
  return true;
}

bool TAdmittanceMatrix::preparePivoting() {
  if (pivotingReady_) return true;
  // The pattern's entries of rows and columns 1..n; ground's are never solved.
  const int n = nVariables;
  const std::size_t w = std::size_t(n) + 1;
  std::vector<int> rows, columns, entries;
  for (std::size_t s = 0; s < slotPos_.size(); ++s) {
    const std::size_t r = std::size_t(slotPos_[s]) / w, c = std::size_t(slotPos_[s]) % w;
    if (r == 0 || c == 0) continue;
    rows.push_back(int(r) - 1);
    columns.push_back(int(c) - 1);
    entries.push_back(int(s));
  }
  if (n < 1 || !pivoting_.setPattern(n, rows, columns, entries)) return false;
  pivotingSolution_.assign(w, 0.0);
  orderScale_.assign(w, 0.0);
  pivotingReady_ = true;
  return true;
}

bool TAdmittanceMatrix::orderFromPivoting(SparseOrder& o) {
  const int n = nVariables;
  if (n > SPARSE_LIMIT || !preparePivoting() || !pivoting_.factor(values_.data())) return false;
  const std::size_t w = std::size_t(n) + 1;
  o.rowAt.assign(w, 0);
  o.columnAt.assign(w, 0);
  for (int k = 0; k < n; ++k) {
    o.rowAt[std::size_t(k) + 1] = pivoting_.rowAt(k) + 1;
    o.columnAt[std::size_t(k) + 1] = pivoting_.columnAt(k) + 1;
    orderScale_[std::size_t(k) + 1] = pivoting_.rowScale(k);
  }
  compileSparseOrder(o, orderScale_.data(), SPARSE_KEEP_PIVOTED);
  return true;
}

bool TAdmittanceMatrix::solvePivoting() {
  const int n = nVariables;
  if (!preparePivoting() || !pivoting_.factor(values_.data())) return false;
  cplx* x = pivotingSolution_.data();
  pivoting_.solve(rhs.data() + 1, x + 1);
  // As the sparse orders: a solution not finite, or this large, is left to the full path.
  double probe = 0, top = 0;
  for (int i = 1; i <= n; ++i) {
    probe += x[i].real() * 0.0 + x[i].imag() * 0.0;
    top = std::max(top, norm1(x[i]));
  }
  if (probe != 0 || !(top < SPARSE_HUGE)) return false;
  copySolution(x);
  return true;
}

// ---------------------------------------------------------------------------
// The project's solver

bool TAdmittanceMatrices::listHasNode(int node, const int* list, int count) {
  if (node == 0) return true;
  if (!list) return false;
  for (int i = 0; i < count; ++i)
    if (list[i] == node) return true;
  return false;
}

bool TAdmittanceMatrices::addNeighbours(TCompNode* chainNode, std::vector<int>& list, int& count) {
  for (TSolderPoint* p = chainNode->points; p; p = p->next) {
    TComponentBase* q = p->comp;
    for (int k = 1; k <= pinsOf(*q); ++k) {
      if (k == p->pin) continue;
      const int v = q->nodes[k];
      if (v <= 0 || v > highest_ || listHasNode(v, list.data(), count)) continue;
      if (count >= int(list.size())) return false;
      list[count++] = v;
      if (!collectNodes(q, list, count)) return false;
    }
  }
  return true;
}

bool TAdmittanceMatrices::collectNodes(TComponentBase* c, std::vector<int>& list, int& count) {
  if (!c || !nodeChain) return true;
  for (int k = 1; k <= pinsOf(*c); ++k) {
    TCompNode* cn = nodeChain->find(c, k);
    if (cn && !addNeighbours(cn, list, count)) return false;
  }
  return true;
}

void TAdmittanceMatrices::sortNodes(int sub) {
  if (sub < 0 || sub >= MAX_SUBNETWORKS) return;
  std::vector<int>& l = nodeLists[sub];
  const int count = std::min(nodeCounts[sub], int(l.size()));
  for (int i = 0; i + 1 < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (l[j] < l[i]) swapInts(l[i], l[j]);
}

TAdmittanceMatrices::TAdmittanceMatrices(TCompNode* chain, TComponentArray* store)
    : nodeChain(chain), components(store) {
  highest_ = nodeChain ? std::max(nodeChain->highestNodeNumber(), 0) : 0;

  if (nodeChain && components) {
    for (TComponentBase* g : components->generators) {
      if (pinsOf(*g) < 1) continue;
      const int v = g->nodes[1];
      if (v <= 0 || v > highest_) continue;  // on ground
      bool covered = false;
      for (int s = 0; s < nMatrices && !covered; ++s)
        covered = listHasNode(v, nodeLists[s].data(), nodeCounts[s]);
      // Circuits beyond the tables' room are left unsolved and read 0.
      if (covered || nMatrices >= MAX_SUBNETWORKS) continue;

      std::vector<int>& list = nodeLists[nMatrices];
      list.assign(MAX_NETWORK_NODES, 0);
      int count = 0;
      list[count++] = v;
      TCompNode* cn = nodeChain->find(g, 1);
      if (cn && !addNeighbours(cn, list, count)) {
        list.clear();
        continue;
      }
      nodeCounts[nMatrices] = count;
      sortNodes(nMatrices);
      ++nMatrices;
    }
  }

  int base = highest_ + 1;
  for (int s = 0; s < nMatrices; ++s)
    matrices[s] = std::make_unique<TAdmittanceMatrix>(base, nodeLists[s].data(), nodeCounts[s], components);
  result.assign(std::size_t(base) + MAX_EXTRA_UNKNOWNS, 0.0);
  for (int s = 0; s < nMatrices; ++s) {
    matrices[s]->result = result.data();
    matrices[s]->resultSize = int(result.size());
  }

  // Owners of extra unknowns outside every solved circuit read the spare
  // entries; the others learn their index now, not only at the first solve.
  if (components)
    for (TComponentBase* c : components->all)
      if (extrasOf(*c) > 0) c->setUnknownIndex(base);
  for (int s = 0; s < nMatrices; ++s) matrices[s]->tellIndexes();
}

TAdmittanceMatrices::~TAdmittanceMatrices() = default;

void TAdmittanceMatrices::beginSweep() {
  for (int s = 0; s < nMatrices; ++s) matrices[s]->beginSweep();
}

void TAdmittanceMatrices::endSweep() {
  for (int s = 0; s < nMatrices; ++s) matrices[s]->endSweep();
}

void TAdmittanceMatrices::solveLanes(const int* index, int count, int node, bool* singular) {
  count = std::clamp(count, 0, SPARSE_LANES);
  const std::size_t size = result.size();
  if (lanes_.size() != SPARSE_LANES * size) lanes_.assign(SPARSE_LANES * size, 0.0);
  cplx* lanes[SPARSE_LANES];
  for (int l = 0; l < SPARSE_LANES; ++l) lanes[l] = lanes_.data() + std::size_t(l) * size;
  // Entries no solve writes read as in `result`: sub-networks left out, and
  // those outside every sub-network (always 0, as the lanes start).
  if (node != 0)
    for (int l = 0; l < count; ++l) std::copy(result.begin(), result.end(), lanes[l]);
  // Points outside the grid are not solved, as in solve.
  int points[SPARSE_LANES], lane[SPARSE_LANES], valid = 0;
  cplx* to[SPARSE_LANES];
  for (int l = 0; l < count; ++l) {
    singular[l] = false;
    if (index[l] < 0 || index[l] >= MAX_POINTS) continue;
    points[valid] = index[l];
    lane[valid] = l;
    to[valid++] = lanes[l];
  }
  bool bad[SPARSE_LANES];
  for (int s = 0; s < nMatrices && valid > 0; ++s) {
    if (node != 0 && !matrices[s]->hasNode(node)) continue;
    matrices[s]->solveLanes(points, valid, to, bad);
    for (int k = 0; k < valid; ++k) singular[lane[k]] = singular[lane[k]] || bad[k];
  }
}

bool TAdmittanceMatrices::solve(int index, int node) {
  // Every kind's per-frequency arrays hold MAX_POINTS values.
  if (index < 0 || index >= MAX_POINTS) return false;
  bool singular = false;
  for (int s = 0; s < nMatrices; ++s)
    if (node == 0 || matrices[s]->hasNode(node)) singular = matrices[s]->solve(index) || singular;
  return singular;
}

}  // namespace trevum
