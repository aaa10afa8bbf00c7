/*
 * Tests TAdd, the tool that sums near-field items. It covers items pasted from clipData, their
 * corrections (radius, delay, baffle step, invert, gain), the total and its curves, the 1e-32
 * floor when nothing is included, removal with its selection rule, the item limit, and
 * pistonSideFactor. The NearField fixture resets the tool's frequency grid through grid() and adds
 * items through paste(), which fills the clipboard data and calls addItem.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include "audio/qovadd.h"
#include "platform/msgbox.h"
#include "tests/audio/qovfixture.h"
#include "tests/common/globalsguard.h"

using namespace trevum;
using namespace trevum::testing;

namespace {
using cplx = std::complex<double>;

struct NearField : QovTool {
  GlobalsGuard guard;  // a grid of the tool's own sets the global count
  TAdd add{&settings, nullptr};

  // The tool's grid as n points from a to b, logarithmic.
  void grid(double a, double b, int n) {
    settings.genSettings->currentRange->fLowW = a;
    settings.genSettings->currentRange->fHighW = b;
    settings.genSettings->currentRange->nPoint = n;
    // buildFrequencyGrid must follow the three range writes; without it n() and the frequencies
    // keep the old grid.
    settings.genSettings->buildFrequencyGrid();
  }
  // A pasted item whose response is v on the whole grid.
  TAddData& paste(cplx v) {
    // All MAX_POINTS entries are filled, so the item holds v whatever the current grid size.
    for (int i = 0; i < MAX_POINTS; ++i) settings.clipData[i] = v;
    add.addItem("");
    return *add.items.back();
  }
};
}  // namespace

TEST_F(NearField, WithoutIncludedItemsTheTotalIsTheFloor) {
  paste({0.3, 0.1}).include = false;
  add.computeSum();
  for (int i = 0; i < n(); ++i) {
    ASSERT_EQ(add.sum[i], cplx(1e-32, 0));
    ASSERT_NEAR(add.mag[i], -633.979, 1e-3);
  }
}

TEST_F(NearField, OneItemOfTheReferenceRadiusIsItsData) {
  TAddData& item = paste({0.3, -0.4});
  item.data[7] = {-2, 1};
  add.computeSum();
  for (int i = 0; i < n(); ++i) ASSERT_LT(std::abs(add.sum[i] - item.data[i]), 1e-15) << i;
  // 0.5 is |0.3 - 0.4i|.
  EXPECT_NEAR(add.mag[0], 20 * std::log10(0.5), 1e-12);
  EXPECT_NEAR(add.phase[7], deg({-2, 1}), 1e-9);
  // The item's own curve shows its corrected response.
  EXPECT_NEAR(item.mag[0], 20 * std::log10(0.5), 1e-12);
}

TEST_F(NearField, CorrectionsOfOneItem) {
  struct Case {
    const char* what;
    double a, b;  // a three-point grid a, √(ab), b
    std::function<void(TAddData&)> set;
    cplx factor[3];
  };
  auto step = [](double f) {
    // With x = (f/200)^2 the step is 0.5(1 + 2jx)/(1 + jx): at 200 Hz, x = 1, the magnitude is 0.5
    // * sqrt(5/2), about 0.79 or -2.04 dB.
    const double x = (f / 200) * (f / 200);
    return 0.5 * cplx(1, 2 * x) / cplx(1, x);
  };
  // For the delay case, phase is -2*pi*f*0.25 ms: -pi/8 at 250 Hz, -pi/2 (-i) at the middle point
  // sqrt(250*4000) = 1000 Hz, and a full turn (1) at 4000 Hz.
  const Case cases[] = {
      {"radius 0.05 m against 0.1 m", 20, 2000, [](TAddData& d) { d.radius = 0.05; }, {0.5, 0.5, 0.5}},
      {"delay 0.25 ms", 250, 4000, [](TAddData& d) { d.delay = 0.25e-3; },
       {std::polar(1.0, -3.14159265359 / 8), cplx(0, -1), 1}},
      {"simple step at 200 Hz", 20, 2000, [](TAddData& d) { d.baffleModel = 1; }, {step(20), step(200), step(2000)}},
      {"a step at 0 Hz is off", 20, 2000, [](TAddData& d) { d.baffleModel = 1, d.stepFreq = 0; }, {1, 1, 1}},
      {"invert and gain", 20, 2000, [](TAddData& d) { d.invert = true, d.gain = 2; }, {-2, -2, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(c.a, c.b, 3);
    while (add.count()) add.removeItem(0);
    TAddData& item = paste({0.6, 0.8});
    c.set(item);
    add.computeSum();
    for (int i = 0; i < 3; ++i) EXPECT_LT(std::abs(add.sum[i] - cplx(0.6, 0.8) * c.factor[i]), 1e-9) << i;
  }
  // The levels the step is known by, and -90° of the delay at 1 kHz.
  EXPECT_NEAR(20 * std::log10(std::abs(step(20))), -6.02, 0.005);
  EXPECT_NEAR(20 * std::log10(std::abs(step(200))), -2.04, 0.005);
  EXPECT_NEAR(20 * std::log10(std::abs(step(2000))), 0.00, 0.005);
  grid(250, 4000, 3);
  add.items[0]->invert = false;
  add.items[0]->gain = 1;
  add.items[0]->delay = 0.25e-3;
  add.computeSum();
  EXPECT_NEAR(angleDiff(add.phase[1], deg({0.6, 0.8})), -90, 1e-6);
}

TEST_F(NearField, ItemsAddUpAndANewItemShowsItsOwnResponse) {
  TAddData& a = paste({1, 0});
  a.radius = 0.2;  // a new item is computed against 0.1 m only when it is made
  TAddData& b = paste({0, 1});
  EXPECT_NEAR(b.phase[3], 90, 1e-9);
  add.refRadius = 0.2;
  add.computeSum();
  // Against the 0.2 m reference, a with radius 0.2 keeps factor 1 and b at the default 0.1 m gets
  // 0.5, as the radius case showed, so the sum is 1 + 0.5i.
  for (int i = 0; i < n(); ++i) ASSERT_LT(std::abs(add.sum[i] - cplx(1, 0.5)), 1e-12);
}

TEST(PistonSideFactor, FollowsTheBesselLawAndItsEnds) {
  const double r = 0.1;
  // Converts ka to frequency by f = ka * 344 / (2 * pi * r).
  auto at = [r](double ka) { return pistonSideFactor(ka * 344 / (6.28318530718 * r), r); };
  // Below ka = 0.1 the factor is exactly 1 and above 10 it is the floor 1e-7; between them it
  // stays within 0.0062 of |2 J1(ka)/ka|.
  EXPECT_EQ(at(0.0999), 1.0);
  EXPECT_EQ(pistonSideFactor(0, r), 1.0);
  EXPECT_NEAR(at(1), 0.879, 0.0062);
  EXPECT_NEAR(at(2), 0.577, 0.0062);
  EXPECT_EQ(at(10.0001), 1e-7);
  EXPECT_EQ(pistonSideFactor(1e6, r), 1e-7);
  double worst = 0;
  for (double ka = 0.1001; ka < 9.999; ka += 0.001)
    worst = std::max(worst, std::fabs(at(ka) - std::fabs(2 * std::cyl_bessel_j(1.0, ka) / ka)));
  EXPECT_LE(worst, 0.0062);
}

TEST_F(NearField, RemovalKeepsTheSelectedIndex) {
  TAddData* items[3] = {&paste(1), &paste(2), &paste(3)};
  // Each added item becomes the selected one, so after three pastes index 2 is selected.
  EXPECT_EQ(add.selected, 2);
  EXPECT_EQ(add.currentItem(), items[2]);
  add.removeItem(-1);  // no row selected: nothing
  add.removeItem(3);   // past the end: nothing
  ASSERT_EQ(add.count(), 3);
  add.selected = 1;
  add.removeItem(1);
  // Removing the selected row keeps the same index, which now names the item that followed.
  EXPECT_EQ(add.currentItem(), items[2]);  // the item that followed
  add.removeItem(1);  // the selected last one
  EXPECT_EQ(add.selected, -1);
  EXPECT_EQ(add.currentItem(), nullptr);
  add.selected = 0;
  add.removeItem(0);
  EXPECT_EQ(add.count(), 0);
  EXPECT_EQ(add.selected, -1);
}

TEST_F(NearField, TheEleventhItemIsRefused) {
  ScriptedMessageBoxes boxes;
  for (int k = 0; k < TAdd::MAX_ITEMS; ++k) paste(k);
  EXPECT_TRUE(boxes.calls().empty());
  add.selected = 3;
  // With the limit reached, addItem shows one box, adds nothing and keeps the selection at 3.
  add.addItem("");
  EXPECT_EQ(add.count(), 10);
  EXPECT_EQ(add.selected, 3);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Only 10 items allowed");
  EXPECT_EQ(boxes.calls()[0].caption, "Add item");
}

TEST_F(NearField, CurveSetsHoldTheTotalAndTheIncludedItems) {
  EXPECT_EQ(add.magCurves->unit, "dB");
  EXPECT_EQ(add.magCurves->curves[0]->name, "Total, mag");
  EXPECT_EQ(add.magCurves->curves[0]->values, add.mag);
  EXPECT_EQ(add.magCurves->curves[0]->count(), n());
  EXPECT_EQ(add.phaseCurves->unit, "deg");
  EXPECT_EQ(add.phaseCurves->curves[0]->name, "Total, phase");
  EXPECT_EQ(add.phaseCurves->yMin, -180);
  TAddData& a = paste(1);
  TAddData& b = paste(2);
  TAddData& c = paste(3);
  b.include = false;
  // Excluded items leave no gap: a and c take slots 1 and 2 and slot 3 is empty; showResOnly then
  // drops the item curves but keeps the total.
  add.rebuildCurves();
  EXPECT_EQ(add.magCurves->curves[1], a.curve.get());
  EXPECT_EQ(add.magCurves->curves[2], c.curve.get());
  EXPECT_EQ(add.magCurves->curves[3], nullptr);
  settings.showResOnly = true;
  add.rebuildCurves();
  EXPECT_EQ(add.magCurves->curves[1], nullptr);
  EXPECT_NE(add.magCurves->curves[0], nullptr);
}
