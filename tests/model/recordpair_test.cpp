// The current record and its stored copy: made alike, stored and restored
// whole or through the record's own partial copy, only at index 1.
#include "model/recordpair.h"

#include <gtest/gtest.h>

namespace trevum::testing {
namespace {

struct Whole {
  int a = 1;
  int b = 2;
};

// Keeps only `kept` in a stored copy; `made` tells which record it is.
struct Partial {
  explicit Partial(int i) : made(i) {}
  void copyFrom(const Partial& o) { kept = o.kept; }
  int made;
  int kept = 0;
  int notKept = 0;
};

}  // namespace

TEST(RecordPair, StoresAndRestoresOnlyTheStoredCopy) {
  TRecordPair<Whole> whole;
  whole.current() = {5, 6};
  for (int i : {-1, 0, 2}) whole.store(i);
  EXPECT_EQ(whole[1].a, 1) << "no other index stores";
  whole.store(1);
  EXPECT_EQ(whole[1].a, 5);
  EXPECT_EQ(whole[1].b, 6);
  whole.current() = {7, 8};
  for (int i : {-1, 0, 2}) whole.restore(i);
  EXPECT_EQ(whole.current().a, 7) << "no other index restores";
  whole.restore(1);
  EXPECT_EQ(whole.current().a, 5);
  EXPECT_EQ(whole.current().b, 6);

  TRecordPair<Partial> partial([](int i) { return Partial(i); });
  EXPECT_EQ(partial[0].made, 0);
  EXPECT_EQ(partial[1].made, 1);
  partial.current().kept = 3;
  partial.current().notKept = 4;
  partial.store(1);
  EXPECT_EQ(partial[1].kept, 3);
  EXPECT_EQ(partial[1].notKept, 0) << "the record's own copy decides what is kept";
  EXPECT_EQ(partial[1].made, 1);
  partial.current().kept = 9;
  partial.restore(1);
  EXPECT_EQ(partial.current().kept, 3);
  EXPECT_EQ(partial.current().notKept, 4);
  int n = 0;
  for (Partial& r : partial) EXPECT_EQ(r.made, n++);
  EXPECT_EQ(n, 2);
}

}  // namespace trevum::testing
