#pragma once
// The nodal solver of one project. The network is split into sub-networks,
// one per generator whose circuit no earlier one covers; each keeps its own
// complex system, rebuilt at every grid point from the components' stamps
// and solved by LU decomposition. All sub-networks write into one result
// vector indexed by node number (entry 0 is ground), followed by the extra
// unknowns of sub-network 0, 1, ... and a few spare entries that stay 0.
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/pivotinglu.h"

namespace trevum {

// Zero, or a magnitude within 2^-300 .. 2^300, read from the bits: no step
// of complexDivide can then under- or overflow.
inline bool ordinaryMagnitude(double v) {
  const std::uint64_t m = std::bit_cast<std::uint64_t>(v) << 1;
  constexpr std::uint64_t lo = std::uint64_t(1023 - 300) << 53, hi = std::uint64_t(1023 + 300) << 53;
  return m == 0 || m - lo <= hi - lo;
}

// a / b without the runtime's call: its steps (so its result, to the bit)
// for operands of ordinary size; anything near under- or overflow, infinite,
// NaN or a zero divisor goes to the runtime. Hot in every grid point.
inline std::complex<double> complexDivide(std::complex<double> x, std::complex<double> y) {
  const double a = x.real(), b = x.imag(), c = y.real(), d = y.imag();
  if (!(ordinaryMagnitude(a) && ordinaryMagnitude(b) && ordinaryMagnitude(c) && ordinaryMagnitude(d)) ||
      (c == 0 && d == 0))
    return x / y;
  double re, im;
  if (std::fabs(c) < std::fabs(d)) {
    const double ratio = c / d, denom = c * ratio + d;
    if (ratio != 0) {
      re = (a * ratio + b) / denom;
      im = (b * ratio - a) / denom;
    } else {
      re = (c * (a / d) + b) / denom;
      im = (c * (b / d) - a) / denom;
    }
  } else {
    const double ratio = d / c, denom = d * ratio + c;
    if (ratio != 0) {
      re = (b * ratio + a) / denom;
      im = (b - a * ratio) / denom;
    } else {
      re = (d * (b / c) + a) / denom;
      im = (b - d * (a / c)) / denom;
    }
  }
  return {re, im};
}

// A plain two-pin admittance with the pattern's slots of its two off-diagonal entries.
struct TPlainStamp {
  const std::complex<double>* admittance;
  int ab, ba;
};

class TCompNode;
class TComponentArray;
class TComponentBase;
class TPassiveComponent;

constexpr int MAX_SUBNETWORKS = 10;
// Grid points solved together in one walk of a sparse order.
constexpr int SPARSE_LANES = 4;
constexpr int MAX_NETWORK_NODES = 1000;

// The program's random generator scaled to -0.5 .. 0.5; keeps every diagonal
// entry from being exactly zero.
double diagonalNoise();
void swapInts(int& a, int& b);

// One sub-network's system. Row and column 0 stand for ground and are never
// solved; rows 1..nNodes are the node balances in list order, the rows after
// them the extra unknowns in stamping order.
class TAdmittanceMatrix {
 public:
  // Advances extraBase by the extra unknowns of the components that touch the nodes.
  TAdmittanceMatrix(int& extraBase, const int* nodeList, int nNodes, TComponentArray* components);
  TAdmittanceMatrix(const TAdmittanceMatrix&) = delete;
  TAdmittanceMatrix& operator=(const TAdmittanceMatrix&) = delete;

  bool hasNode(int node) const;
  // Some pin of c lies on a node of this sub-network.
  bool touches(const TComponentBase& c) const;
  // Fills, decomposes and solves at grid index `index` and copies the
  // solution into the result vector; true (and the result left alone) when
  // the system is singular or its solution is not finite.
  bool solve(int index);
  // solve at up to SPARSE_LANES grid indexes; lane k's solution goes to
  // results[k] (vectors shaped as `result`) and singular[k] tells as solve
  // does. The points are stamped in order and solved together on the
  // current sparse order where the sweep allows; a point that order does
  // not suit goes solve's own way, so the solutions are solve's.
  void solveLanes(const int* index, int count, std::complex<double>* const* results, bool* singular);
  // The steps of solve, public for the benchmarks. The system of grid
  // index `index` from the components' stamps:
  void stampAll(int index);
  // In-place LU decomposition with implicit row scaling and partial pivoting; true when singular.
  bool decompose();
  // Forward and back substitution of rhs through the decomposition.
  void substitute();
  // Copies the solution into the result vector; true (and nothing copied) when it is not finite.
  bool storeSolution();
  // Between these the components, their nodes and values' arrays stay put
  // (a sweep over the grid): the stamping order is worked out once.
  void beginSweep();
  void endSweep();

  // ---- for the kinds' stamps ----
  // The row of pin `pin` of c: 0 on ground, outside the sub-network or for a pin c does not have.
  int rowOf(const TComponentBase& c, int pin) const;
  // The row of a node: 0 on ground or outside the sub-network. Inline, for
  // stamps that look up their pins' rows at every grid point.
  int rowAtNode(int node) const {
    return node > 0 && std::size_t(node) < rowOfNode.size() && rowOfNode[std::size_t(node)] > 0
               ? rowOfNode[std::size_t(node)]
               : 0;
  }
  // The result-vector entry of the unknown of an extra row.
  int resultIndex(int row) const;
  // Entries outside 0..nVariables are ignored.
  void add(int r, int c, std::complex<double> v);
  void set(int r, int c, std::complex<double> v);
  std::complex<double> get(int r, int c) const;
  void addRhs(int r, std::complex<double> v);
  void setRhs(int r, std::complex<double> v);
  // Admittance y between two pins of c. Nothing when both lie on one node.
  // In the admittance pass only the off-diagonal entries are written (the
  // diagonals are summed from them afterwards); later it writes all four.
  void addAdmittance(const TComponentBase& c, int pinA, int pinB, std::complex<double> y);
  // A 1 nS path from the pin to ground.
  void addInputConductance(const TComponentBase& c, int pin);
  // A signal block's output equation V(pin 2) = h·V(pin 1) in pin 2's row,
  // after the input conductance at pin 1.
  void stampTransfer(const TComponentBase& c, std::complex<double> h);
  // Moves row `from` into row `to` over columns 0 .. to - 1, leaving zeros behind.
  void moveRow(int from, int to);

  TComponentArray* components;             // not owned
  std::complex<double>* result = nullptr;  // the shared result vector, not owned
  int resultSize = 0;
  const int* nodeList;  // ascending, owned by TAdmittanceMatrices
  int nNodes;
  int nVariables = 0;  // n
  int extraBase = 0;
  std::vector<int> rowOfNode;  // by node number
  std::vector<std::complex<double>> y;
  std::vector<std::complex<double>> rhs;
  std::vector<int> pivots;
  // Points solved on the pattern and on the full path since the build;
  // staticSolves counts those of patternSolves that took a sparse order,
  // pivotedSolves those that chose their own pivots on it.
  long patternSolves = 0, fullSolves = 0, staticSolves = 0, pivotedSolves = 0;
  // Off, the pattern path replays the full decomposition's pivots only
  // (no sparse order, no pivoting of its own).
  bool sparseOrders = true;
  // Sparse orders chosen since the pattern was built.
  int sparseOrdersChosen() const { return sparseBuilt_; }

 private:
  friend class TAdmittanceMatrices;
  // The stamping components of one pass in list order, with the row of each
  // one's first extra unknown; `row` is the running row counter.
  template <class F>
  void walkPass(int pass, int& row, F&& f) const;
  // Every extra-unknown owner learns its index, as a solve would tell it.
  void tellIndexes() const;
  void formDiagonals();
  std::complex<double>& at(int r, int c) { return y[std::size_t(r) * std::size_t(nVariables + 1) + std::size_t(c)]; }

  std::vector<double> scale_;
  bool diagonalsFormed_ = false;
  // The stamping components of one solve with their pass, gathered in one
  // look at the list; room for every component the store can hold.
  struct Stamper {
    TComponentBase* comp;
    int pass;
  };
  std::vector<Stamper> stampers_;
  // The stamps of one grid point in pass order. A plain two-pin admittance
  // is entered straight from its array at rows a and b; the
  // others are asked through stamp with their first extra row.
  struct Planned {
    TComponentBase* comp;
    const std::complex<double>* admittance;  // plain two-pin admittance, else null
    int first, a, b;
    int termBegin = -1, termEnd = -1;  // its grouped stamp in terms_, if it has one
  };
  // A grouped stamp's entry at its row and column: += values[i]·factor, or factor.
  struct Term {
    int r, c;
    const std::complex<double>* values;
    double factor;
    bool operator==(const Term&) const = default;
  };
  std::vector<Term> terms_, termsKey_;
  std::vector<int> termSlots_;  // per term its pattern slot, -1 outside it
  // The grouped stamp of e at grid index `index` into the pattern's values.
  void stampTerms(const Planned& e, int index, std::complex<double>* values);
  void plan();
  // The grouped stamp e's component offers, with its rows, into terms_.
  void planTerms(Planned& e);
  std::vector<Planned> plan_;
  int admittanceEnd_ = 0;  // plan_ entries of the admittance pass
  // When the admittance pass is all plain admittances its entries are
  // known: per node row k (from diagonalStart_[k]) the offsets into y of
  // the entries formDiagonals would add that can be other than zero, in its
  // order; rows of ground's column 0 after them (from diagonalStart_[nNodes + 1]).
  bool sparseDiagonals_ = false;
  std::vector<int> diagonalTerms_, diagonalStart_;
  std::vector<char> entered_;
  bool sweeping_ = false;
  // The decomposition's rows move with the pivots: rowAt_ names the row at
  // each position, positionOf_ is its inverse. For every column of L the
  // rows, by those names, whose entry is not exactly zero, and whether all
  // its entries are finite.
  std::vector<int> rowAt_, positionOf_;
  std::vector<int> nonZeros_, nonZeroCount_;
  std::vector<char> columnFinite_;
  bool factored_ = false;  // the lists above describe the matrix in y

  // ---- the pattern path ----
  // The first solve of a plan records which entries the stamps write (the
  // pattern). Later solves stamp straight into the pattern's slots and
  // factorise on it with a pivot order the full decomposition chose at an
  // earlier point; each pivot is checked by the full decomposition's own
  // rule, so the results are the ones it would give. A point where a pivot
  // differs, a stamp falls outside the pattern or anything is not finite
  // goes through the full path, whose pivot order is then kept for the next
  // points.
  struct Ordering {
    std::vector<int> pivots;             // the full decomposition's, 1..n
    std::vector<int> rowAt;              // final position -> row
    std::vector<int> load;               // per factor entry (row by row) its stamp slot; fill loads a zero
    std::vector<int> rowEnd;             // per position the end of its row in load
    // Per column the updates from each column k to its left: U(k, j), a
    // count, then that many (target, L(i, k)) pairs.
    std::vector<int> ops, opsEnd;
    std::vector<int> candidates, candidatesEnd;  // (entry, row) pairs in the order the rule sees them
    std::vector<int> chosen;             // per column the candidate that must win
    std::vector<int> rivals, rivalsEnd;  // the candidates other than that one
    std::vector<int> lower, lowerEnd;    // (entry, position) pairs of each column of L
    std::vector<int> upper, upperEnd;    // (entry, column) pairs of each row of U
    std::vector<int> diagonal;           // per position its pivot entry
    int next = -1;                       // the order that followed it last, tried before the full path
  };
  // The stamps of grid index `index` into the pattern; `noise` is drawn as stampAll draws it.
  void stampPattern(int index);
  // The full stamp with the noise of the last stampPattern instead of new draws.
  void stampFull(int index, const double* noise);
  // 1: solved on the pattern; 0: a pivot differs; -1: something the full path must judge.
  int solvePattern(const Ordering& o);
  void solveFull(bool fromPattern, int index, bool stray);
  void buildPattern();
  bool compileOrdering(Ordering& o) const;
  void dropPattern();
  void usePivots();
  // The storage of entry (r, c), both within 0..nVariables: the dense
  // matrix's (recorded as written), else the pattern's slot or null.
  std::complex<double>* entry(int r, int c);
  void subtractAt(int r, int c, std::complex<double> v);
  bool planUnchanged() const;

  // ---- the sparse orders ----
  // A pivot sequence chosen by Markowitz's rule with a threshold on the
  // values of one point (rows and columns both permuted, so the fill stays
  // small), compiled into straight lists of loads and updates. Each point
  // checks every pivot against the rest of its column; a point where one
  // falls short, or where anything is not finite, goes the replay's way
  // above, whose results are the full decomposition's.
  struct SparseOrder {
    std::vector<int> rowAt, columnAt;  // per step the row and the unknown it pivots on
    std::vector<int> resultAt;         // per step its unknown's result-vector entry, -1 for none
    std::vector<int> load;             // per factor entry its stamp slot, as an offset into values_ (doubles)
    // Offsets into the factor and the work vector (doubles). Per step, in
    // one stream: its pivot, the count of its column of L and of its row
    // of U, the column's (entry, row) pairs, then per entry of the row its
    // offset and one target per entry of the column.
    std::vector<int> steps;
    // Per entry of the columns of L, in that order: SPARSE_KEEP times the
    // square of its row's scale over its pivot row's, both as the order
    // was chosen, so each point checks the pivots on the rows as scaled then.
    std::vector<double> weights;
    // The substitutions: per step the count, then (entry, row) pairs of
    // its column of L (forward, steps in order) or (entry, column) pairs of
    // its row of U (backward, from the last step).
    std::vector<int> forward, backward;
  };
  // False when no pivot passes the rule at some step; `a` is a dense
  // system of this matrix's shape.
  bool chooseSparseOrder(const std::complex<double>* a, SparseOrder& o);
  // The lists of o from its rowAt and columnAt; each pivot is later kept
  // while keep times the square of every other entry of its column, on
  // rows scaled by rowScale (by row), stays below its own square.
  void compileSparseOrder(SparseOrder& o, const double* rowScale, double keep);
  // o from the pivots the pivoting factorisation chooses at the point in
  // values_; false where it finds none.
  bool orderFromPivoting(SparseOrder& o);
  bool preparePivoting();
  std::vector<char> orderStructure_;
  std::vector<int> orderEntries_, orderColumn_;
  std::vector<double> orderScale_;
  SparseOrder spareOrder_;
  // 1: solved and the solution copied into the result vector; 0: a pivot
  // failed its check or the solution is not finite (nothing written).
  int solveSparse(const SparseOrder& o);
  // solveSparse on `count` points' stamps and right-hand sides at once; a
  // bit per point, set where it was solved and its solution written.
  unsigned solveSparseLanes(const SparseOrder& o, int count, std::complex<double>* const* results);
  // What solve does after stampPattern (or in place of it before the pattern is built).
  bool solveStamped(int index);
  // The solution x[1..n] into the result vector.
  void copySolution(const std::complex<double>* x);
  // The point in values_ and rhs factorised on the pattern with pivots of
  // its own; false (nothing written) where a column has no pivot or
  // anything is not finite or huge: the full path judges that point.
  bool solvePivoting();
  TPivotingLU pivoting_;
  bool pivotingReady_ = false;
  std::vector<std::complex<double>> pivotingSolution_;
  bool trySparse();
  std::vector<SparseOrder> sparse_;
  // Per lane the stamps, right-hand side and noise of its point, swapped
  // in and out of values_, rhs and noise_; the factor and work vector of
  // the lanes hold each entry as SPARSE_LANES real parts, then as many
  // imaginary ones.
  std::vector<std::complex<double>> laneValues_[SPARSE_LANES], laneRhs_[SPARSE_LANES];
  std::vector<double> laneNoise_[SPARSE_LANES];
  std::vector<double> laneFactor_, laneWork_, laneInverse_;
  std::vector<std::complex<double>> laneScratch_;
  std::vector<double> laneBase_;
  // The point in values_ failed the current order in the lanes: trySparse goes on to the others.
  bool skipCurrent_ = false;
  int sparseCurrent_ = -1, sparseBuilt_ = 0, sparseTried_ = 0, sparseMissed_ = 0;
  std::vector<std::complex<double>> sparseDense_;
  std::vector<double> pivotInverse_;
  bool compact_ = false, stray_ = false, patternReady_ = false;
  std::vector<char> written_;
  std::vector<int> slotOf_, slotPos_, diagonalSlot_, planSlots_, formTerms_, formStart_, rowSlots_, rowSlotStart_;
  // The plan's leading plain admittances with their two slots, entered in one loop.
  std::vector<TPlainStamp> plainStamps_;
  // stampPattern for the points of the lanes: the noise, the plain
  // admittances and the diagonals of all of them at once, then each
  // point's other stamps in turn. False (nothing done) where the
  // admittance pass is not all plain admittances.
  bool stampLanes(const int* index, int count, bool* stray);
  int groundSlot_ = -1;
  std::vector<std::complex<double>> values_, factor_, work_;
  std::vector<double> noise_, rowScale_;
  std::vector<int> noiseDraws_;
  std::vector<Planned> planKey_;
  std::vector<Ordering> orders_;
  int current_ = -1, replace_ = 0;
  // Points tried on the pattern and those that had to go the full way since
  // the pattern was built; a plan whose pivots keep moving stays on the
  // full path.
  int tried_ = 0, missed_ = 0, compiled_ = 0;
  bool lastSingular_ = false;
};

// Inline: every stamp of every grid point comes through these.
inline std::complex<double>* TAdmittanceMatrix::entry(int r, int c) {
  const std::size_t k = std::size_t(r) * std::size_t(nVariables + 1) + std::size_t(c);
  if (compact_) {
    const int s = slotOf_[k];
    return s >= 0 ? &values_[std::size_t(s)] : nullptr;
  }
  written_[k] = 1;
  return &y[k];
}

// A value that is not zero outside the pattern sends the point down the full path.
inline void TAdmittanceMatrix::add(int r, int c, std::complex<double> v) {
  if (r < 0 || r > nVariables || c < 0 || c > nVariables) return;
  if (std::complex<double>* e = entry(r, c))
    *e += v;
  else if (v != 0.0)
    stray_ = true;
}

inline void TAdmittanceMatrix::subtractAt(int r, int c, std::complex<double> v) {
  if (std::complex<double>* e = entry(r, c))
    *e -= v;
  else if (v != 0.0)
    stray_ = true;
}

class TAdmittanceMatrices {
 public:
  TAdmittanceMatrices(TCompNode* nodeChain, TComponentArray* components);
  ~TAdmittanceMatrices();
  TAdmittanceMatrices(const TAdmittanceMatrices&) = delete;
  TAdmittanceMatrices& operator=(const TAdmittanceMatrices&) = delete;

  // Solves at grid index `index` every sub-network (node 0) or those that
  // hold the node; true when any of them was singular.
  bool solve(int index, int node);
  // solve at up to SPARSE_LANES grid indexes at once; the solution of lane
  // k in laneResult(k), the point's singular in singular[k]. `result`
  // afterwards holds what solve would have left in it.
  void solveLanes(const int* index, int count, int node, bool* singular);
  const std::complex<double>* laneResult(int k) const { return lanes_.data() + std::size_t(k) * result.size(); }
  // See TAdmittanceMatrix::beginSweep.
  void beginSweep();
  void endSweep();
  static bool listHasNode(int node, const int* list, int count);
  // Grows a node list from every pin of c; false when the list would outgrow MAX_NETWORK_NODES.
  bool collectNodes(TComponentBase* c, std::vector<int>& list, int& count);
  void sortNodes(int sub);

  std::vector<std::complex<double>> result;
  TCompNode* nodeChain;          // not owned
  TComponentArray* components;   // not owned
  int nMatrices = 0;
  std::vector<int> nodeLists[MAX_SUBNETWORKS];
  int nodeCounts[MAX_SUBNETWORKS]{};
  std::unique_ptr<TAdmittanceMatrix> matrices[MAX_SUBNETWORKS];

 private:
  bool addNeighbours(TCompNode* chainNode, std::vector<int>& list, int& count);
  int highest_ = 0;
  // SPARSE_LANES copies of the result vector.
  std::vector<std::complex<double>> lanes_;
};

}  // namespace trevum
