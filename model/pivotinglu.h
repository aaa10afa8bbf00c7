#pragma once
// A sparse LU factorisation that chooses its pivots afresh at every
// factorisation: left-looking (each column solved against the finished
// columns of L, on the entries it can reach), the columns in a minimum
// degree order of the pattern, and in each column the diagonal kept while
// it is not much smaller than the largest candidate on rows scaled to their
// largest entry (threshold partial pivoting). A network whose pivots move
// from point to point, such as an undamped LC ladder crossing its
// resonances, stays sparse with it where a fixed pivot order keeps failing.
#include <complex>
#include <cstddef>
#include <vector>

namespace trevum {

class TPivotingLU {
 public:
  using cplx = std::complex<double>;

  // n unknowns; entry k of the pattern lies at (rows[k], columns[k]), both
  // 0 .. n - 1, no two at one place, and reads values[entries[k]] at each
  // factorisation. The diagonal should be in it. False (and nothing kept)
  // for a pattern that breaks these rules.
  bool setPattern(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                  const std::vector<int>& entries);
  // False when some column has no candidate that is not zero, or anything
  // met on the way is not finite; solve is then not to be called. The
  // pivots and structure of the last factorisation are reused while every
  // pivot passes the threshold; otherwise they are chosen again.
  bool factor(const cplx* values);
  // The solution, by unknown, of the system with right-hand side b, by row.
  void solve(const cplx* b, cplx* x);

  int size() const { return n_; }
  // Entries of L and U (diagonal included) of the last factorisation.
  std::size_t factorEntries() const { return lRow_.size() + uRow_.size() + std::size_t(n_); }
  // Columns whose pivot was not on the diagonal when the pivots were last chosen.
  int offDiagonalPivots() const { return offDiagonal_; }
  // Factorisations that chose their pivots (and structure) afresh.
  long pivotChoices() const { return fullFactors_; }
  // After a factorisation: the row and the column (the unknown) of each
  // step, and each row's scale (1 over its largest |re| + |im|).
  int rowAt(int step) const { return rowAt_[std::size_t(step)]; }
  int columnAt(int step) const { return order_[std::size_t(step)]; }
  double rowScale(int row) const { return scale_[std::size_t(row)]; }

 private:
  void minimumDegreeOrder();
  // The last pivots and structure on new values; false where a pivot no
  // longer passes the threshold or anything is not finite.
  bool refactor(const cplx* values);
  bool fullFactor(const cplx* values);
  // Depth-first search from row `start` through the finished columns of L;
  // the rows reached go onto reach_ below `top`, in topological order.
  int reach(int start, int top);
  bool marked(int row) const { return mark_[std::size_t(row)] == generation_; }

  int n_ = 0;
  // The pattern by column in the order of the steps (each entry's row, its
  // value's index and its row's step), and per step its column.
  std::vector<int> aStart_, aRow_, aSlot_, aStep_, order_;
  // Per row its step (-1 while no step has pivoted on it), per step its row.
  std::vector<int> stepOf_, rowAt_;
  // L by column without its unit diagonal (rows by name while factoring,
  // by step afterwards); U by column without the diagonal (rows by step, in
  // the order its updates are taken), and the inverse of each step's pivot.
  std::vector<int> lStart_, lRow_, uStart_, uRow_;
  std::vector<cplx> lValue_, uValue_, inverse_;
  std::vector<cplx> x_, w_;
  // Row scales by row and by step.
  std::vector<double> scale_, stepScale_;
  std::vector<int> reach_, stack_, resume_, mark_;
  int generation_ = 0;
  int offDiagonal_ = 0;
  long fullFactors_ = 0;
  bool factored_ = false;  // the structure above is that of a finished factorisation
};

}  // namespace trevum
