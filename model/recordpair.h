#pragma once
// The editable values of a kind (or of one section of it) kept twice: record
// 0 is the current one that the models, windows and files use, record 1 the
// copy a stored variant keeps. Both records are made alike. Storing copies
// the current record into the stored one and restoring copies it back;
// either goes through the record's copyFrom when it has one (a stored copy
// that keeps only part of the record), else copies it whole.
#include <algorithm>
#include <concepts>

namespace trevum {

template <class D>
class TRecordPair {
 public:
  // Both records default-made.
  TRecordPair() = default;
  // Record i made by make(i): records that need their owner, or their index.
  template <class F>
    requires std::invocable<F&, int>
  explicit TRecordPair(F make) : records_{make(0), make(1)} {}
  TRecordPair(const TRecordPair&) = delete;
  TRecordPair& operator=(const TRecordPair&) = delete;

  // Record 0 or 1 (an index outside is taken as the nearer one).
  D& operator[](int i) { return records_[std::clamp(i, 0, 1)]; }
  const D& operator[](int i) const { return records_[std::clamp(i, 0, 1)]; }
  D& current() { return records_[0]; }
  const D& current() const { return records_[0]; }
  D* begin() { return records_; }
  D* end() { return records_ + 2; }

  // Only index 1 is a stored copy; any other index does nothing.
  void store(int i) {
    if (i == 1) copy(records_[1], records_[0]);
  }
  void restore(int i) {
    if (i == 1) copy(records_[0], records_[1]);
  }

 private:
  static void copy(D& to, const D& from) {
    if constexpr (requires { to.copyFrom(from); })
      to.copyFrom(from);
    else
      to = from;
  }

  D records_[2]{};
};

}  // namespace trevum
