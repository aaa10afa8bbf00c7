#include <gtest/gtest.h>

#include "platform/random.h"

using namespace trevum;

TEST(Random, SeededSequenceIsTheWindowsCLibraryOne) {
  seedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(random15(), e);

  // Seeding again repeats the sequence.
  seedRandom(12345);
  std::vector<int> a, b;
  for (int i = 0; i < 100; ++i) a.push_back(random15());
  seedRandom(12345);
  for (int i = 0; i < 100; ++i) b.push_back(random15());
  EXPECT_EQ(a, b);
}

TEST(Random, ValuesCoverTheFifteenBitRange) {
  seedRandom(7);
  int lo = RAND_MAX_15, hi = 0;
  long long sum = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    int v = random15();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, RAND_MAX_15);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  EXPECT_LT(lo, 10);
  EXPECT_GT(hi, RAND_MAX_15 - 10);
  EXPECT_NEAR(double(sum) / n, RAND_MAX_15 / 2.0, 200);
  // Large seeds wrap as the 32-bit state does.
  seedRandom(0xffffffffu);
  EXPECT_EQ(random15(), int(((0xffffffffu * 214013u + 2531011u) >> 16) & 0x7fff));
}
