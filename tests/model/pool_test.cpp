#include "model/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <set>
#include <vector>

#include "model/globals.h"
#include "model/mainformbase.h"

namespace trevum {
namespace {

TEST(Pool, ComplexArraysAreDistinctZeroAndReusedWithOldValues) {
  TMainFormBase form;
  TDPoZeFiltList pool(&form);
  EXPECT_EQ(pool.mainForm, &form);

  std::complex<double>* a = pool.getComplexArray();
  std::complex<double>* b = pool.getComplexArray();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  for (int i = 0; i < MAX_POINTS; ++i) ASSERT_EQ(a[i], std::complex<double>(0, 0)) << i;

  // Both ends of the array belong to the borrower.
  a[0] = {1, 2};
  a[MAX_POINTS - 1] = {3, 4};
  pool.releaseComplexArray(a);
  std::complex<double>* again = pool.getComplexArray();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again[0], std::complex<double>(1, 2));
  EXPECT_EQ(again[MAX_POINTS - 1], std::complex<double>(3, 4));

  // Nothing free now: the next one is new.
  std::complex<double>* c = pool.getComplexArray();
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
}

TEST(Pool, RealArraysAreDistinctAndReused) {
  TDPoZeFiltList pool(nullptr);
  double* a = pool.getRealArray();
  double* b = pool.getRealArray();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  a[MAX_POINTS - 1] = 7.5;
  pool.releaseRealArray(a);
  EXPECT_EQ(pool.getRealArray(), a);
  EXPECT_EQ(a[MAX_POINTS - 1], 7.5);
}

TEST(Pool, BuffersAreLentBySlotAndReused) {
  TDPoZeFiltList pool(nullptr);
  int s0 = -1, s1 = -1;
  std::complex<double>* b0 = pool.getBuffer(s0);
  std::complex<double>* b1 = pool.getBuffer(s1);
  ASSERT_NE(b0, nullptr);
  ASSERT_NE(b1, nullptr);
  EXPECT_NE(b0, b1);
  EXPECT_EQ(s0, 0);
  EXPECT_EQ(s1, 1);
  b1[TDPoZeFiltList::BUFFER_SIZE - 1] = {5, 6};

  pool.releaseBuffer(s1);
  int s = -1;
  EXPECT_EQ(pool.getBuffer(s), b1);
  EXPECT_EQ(s, s1);
  EXPECT_EQ(b1[TDPoZeFiltList::BUFFER_SIZE - 1], std::complex<double>(5, 6));
}

TEST(Pool, ReturnsOfArraysItDoesNotHoldAreIgnored) {
  TDPoZeFiltList pool(nullptr);
  std::complex<double>* c = pool.getComplexArray();
  double* r = pool.getRealArray();
  int slot = -1;
  std::complex<double>* buf = pool.getBuffer(slot);

  std::vector<std::complex<double>> foreignC(MAX_POINTS);
  std::vector<double> foreignR(MAX_POINTS);
  pool.releaseComplexArray(foreignC.data());
  pool.releaseComplexArray(c + 1);  // inside a pooled array, not the array itself
  pool.releaseComplexArray(nullptr);
  pool.releaseRealArray(foreignR.data());
  pool.releaseRealArray(nullptr);
  for (int bad : {-1, 1, 1000, 99999}) pool.releaseBuffer(bad);

  // Nothing became free: every further request is new and never the foreign array.
  std::complex<double>* c2 = pool.getComplexArray();
  EXPECT_NE(c2, c);
  EXPECT_NE(c2, foreignC.data());
  double* r2 = pool.getRealArray();
  EXPECT_NE(r2, r);
  EXPECT_NE(r2, foreignR.data());
  int slot2 = -1;
  EXPECT_NE(pool.getBuffer(slot2), buf);
  EXPECT_NE(slot2, slot);
}

// The pool never runs out: it grows rather than hands out an array that a
// borrower still holds, and returned arrays are lent again before it grows.
TEST(Pool, GrowsWhenEverythingIsLentAndReusesBeforeGrowing) {
  TDPoZeFiltList pool(nullptr);
  constexpr int count = 300;
  std::vector<double*> lent;
  for (int i = 0; i < count; ++i) {
    double* a = pool.getRealArray();
    ASSERT_NE(a, nullptr);
    a[0] = i;
    lent.push_back(a);
  }
  EXPECT_EQ(std::set<double*>(lent.begin(), lent.end()).size(), static_cast<std::size_t>(count));

  // Give back every other one (the last included); the same arrays come back.
  std::set<double*> returned;
  for (int i = 1; i < count; i += 2) {
    pool.releaseRealArray(lent[i]);
    returned.insert(lent[i]);
  }
  std::set<double*> relent;
  for (std::size_t i = 0; i < returned.size(); ++i) relent.insert(pool.getRealArray());
  EXPECT_EQ(relent, returned);
  // The borrowers' values are untouched.
  for (int i = 0; i < count; ++i) EXPECT_EQ(lent[i][0], i);

  double* fresh = pool.getRealArray();
  EXPECT_EQ(std::find(lent.begin(), lent.end(), fresh), lent.end());
}

}  // namespace
}  // namespace trevum
