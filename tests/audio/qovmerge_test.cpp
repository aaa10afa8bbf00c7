#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio/qovmerge.h"
#include "tests/audio/qovfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {
using cplx = std::complex<double>;

struct Merge : QovTool {
  TMerge merge{&settings, nullptr};

  // A pasted item of response v on the whole grid, appended to the list.
  TMergeData& paste(int list, cplx v) {
    for (int i = 0; i < MAX_POINTS; ++i) settings.clipData[i] = v;
    merge.addItem(list, "");
    return *merge.items[list].back();
  }
  // The first grid index at or above f.
  int indexAt(double f) const {
    int k = 0;
    while (k < n() && g(k) < f) ++k;
    return k;
  }
};
}  // namespace

TEST_F(Merge, WithoutItemsTheResultIsTheFloor) {
  merge.merge();
  for (int i = 0; i < n(); ++i) ASSERT_EQ(merge.result[i], cplx(1e-32, 0));
}

TEST_F(Merge, OnePartAloneCoversTheGrid) {
  {
    TMergeData& lower = paste(TMerge::LOWER, {0, 2});
    lower.gain = 0.5;
    lower.delay = 1e-3;
    merge.merge();
    for (int i = 0; i < n(); ++i) {
      const cplx w = cplx(0, 1) * std::polar(1.0, -1e-3 * g(i) * 6.28318530718);
      ASSERT_LT(std::abs(merge.result[i] - w), 1e-9) << i;
      ASSERT_LT(std::abs(lower.work[i] - w), 1e-9) << i;
    }
    // The lower item's curve shows the adjusted data.
    EXPECT_NEAR(lower.mag[10], 0, 1e-9);
  }
  merge.clearLists();
  paste(TMerge::UPPER, {0.1, -0.2}).gain = 7;  // the upper part has no gain of its own
  merge.merge();
  for (int i = 0; i < n(); ++i) ASSERT_EQ(merge.result[i], cplx(0.1, -0.2)) << i;
  EXPECT_NEAR(merge.mag[0], 20 * std::log10(std::abs(cplx(0.1, -0.2))), 1e-12);
}

TEST_F(Merge, BothPartsSplitAtTheTransition) {
  TMergeData& lower = paste(TMerge::LOWER, 1);
  paste(TMerge::UPPER, {0, 3});
  const int k = indexAt(500);
  merge.transitionFreq = g(k);  // on a grid point: it takes the upper value
  merge.merge();
  for (int i = 0; i < n(); ++i) ASSERT_EQ(merge.result[i], i < k ? cplx(1, 0) : cplx(0, 3)) << i;

  lower.gain = std::pow(10.0, 6 / 20.0);
  merge.merge();
  EXPECT_NEAR(merge.mag[k - 1], 6, 1e-9);
  EXPECT_NEAR(merge.mag[0], 6, 1e-9);
  EXPECT_NEAR(merge.mag[k], 20 * std::log10(3.0), 1e-9);
  EXPECT_NEAR(merge.phase[k], 90, 1e-9);
}

TEST_F(Merge, OnlyTheSelectedItemsTakePart) {
  paste(TMerge::LOWER, 1);
  TMergeData& second = paste(TMerge::LOWER, 2);
  paste(TMerge::UPPER, 3);
  paste(TMerge::UPPER, 4);
  merge.transitionFreq = 100;
  merge.merge();
  EXPECT_EQ(merge.result[0], cplx(2, 0));
  EXPECT_EQ(merge.result[n() - 1], cplx(4, 0));
  merge.selected = {0, 0};
  merge.merge();
  EXPECT_EQ(merge.result[0], cplx(1, 0));
  EXPECT_EQ(merge.result[n() - 1], cplx(3, 0));

  // Curves: the selected lower item, then the selected upper one.
  merge.selected = {1, 1};
  merge.rebuildCurves();
  EXPECT_EQ(merge.magCurves->curves[1], second.curve.get());
  EXPECT_EQ(merge.magCurves->curves[2], merge.items[1][1]->curve.get());
  merge.selected = {-1, 0};
  merge.rebuildCurves();
  EXPECT_EQ(merge.magCurves->curves[1], merge.items[1][0]->curve.get());
  EXPECT_EQ(merge.magCurves->curves[2], nullptr);
  // "Show result only" leaves the result curve alone.
  settings.showResOnly = true;
  merge.rebuildCurves();
  EXPECT_EQ(merge.magCurves->curves[1], nullptr);
  ASSERT_NE(merge.magCurves->curves[0], nullptr);
  EXPECT_EQ(merge.magCurves->curves[0]->values, merge.mag);
  EXPECT_EQ(merge.phaseCurves->curves[0]->values, merge.phase);
}

TEST_F(Merge, RemovalFollowsTheNearFieldRule) {
  paste(TMerge::UPPER, 1);
  TMergeData& b = paste(TMerge::UPPER, 2);
  paste(TMerge::UPPER, 3);
  merge.selected[1] = 0;
  merge.removeItem(TMerge::UPPER, 0);
  EXPECT_EQ(merge.currentItem(TMerge::UPPER), &b);
  merge.removeItem(TMerge::LOWER, 0);  // an empty list: nothing
  merge.removeItem(7, 0);              // no such list: nothing
  EXPECT_EQ(merge.count(TMerge::UPPER), 2);
  merge.removeItem(TMerge::UPPER, 1);
  merge.removeItem(TMerge::UPPER, 0);
  EXPECT_EQ(merge.count(TMerge::UPPER), 0);
  EXPECT_EQ(merge.selected[1], -1);
  EXPECT_EQ(merge.currentItem(TMerge::UPPER), nullptr);
}
