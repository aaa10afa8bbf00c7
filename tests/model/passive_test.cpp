/*
 * Tests for the passive parts: resistor, inductor, capacitor, switch, wire and the impedance read
 * from a file. Each test makes its own Project, adds parts through the factory and changes the
 * part's `current()` record. It then calls `compute` on the settings' `jOmega` grid and checks
 * `zValues` and `admittance`, or checks what the part writes to the recording main form and
 * canvas. The point stride set by `setPointStep` and the project's `toleranceRun` flag are shared
 * with `compute`. Tests that change the stride put it back to 1 before they end.
 */
#include "model/passive.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "model/componentarray.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/solver.h"
#include "platform/messages.h"
#include "tests/common/componentfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// Wraps the fixture's generic `add` so that each call returns the part already typed as
// `TPassiveComponent*` for the given kind code.
struct Project : TestProject<RecordingMainForm> {
  TPassiveComponent* add(int code) { return TestProject::add<TPassiveComponent>(code); }
};

}  // namespace

TEST(Passive, FactoryMakesEachKindWithItsDefaults) {
  Project pr;
  // One row per kind: the default value and limits copied into both records, the number of text
  // anchors, and how far a pin may be dragged from the origin.
  struct Case {
    int code;
    double val, minVal, maxVal;
    int anchors, maxOffset;
  } cases[] = {
      {COMP_SWITCH, 1.0, 0.001, 1e8, 1, 100},   {COMP_WIRE, 1.0, 0.001, 1e8, 1, 100},
      {COMP_RESISTOR, 1.0, 0.001, 1e8, 2, 40},  {COMP_INDUCTOR, 0.001, 1e-9, 1000, 2, 40},
      {COMP_CAPACITOR, 1e-6, 1e-12, 10, 2, 40}, {COMP_COMPLEX_Z, 1.0, 0.001, 1e8, 2, 40},
  };
  // All kinds go into one project. Each kind is numbered on its own count, which the check after
  // the loop depends on.
  for (const auto& k : cases) {
    TPassiveComponent* c = pr.add(k.code);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, k.code);
    EXPECT_EQ(c->nPins, 2);
    // Pin offsets are in grid units from the origin `pt[0]`: pin 1 is 4 to the left and pin 2 is 4
    // to the right.
    EXPECT_EQ(c->pt[1], (TPoint{-4, 0}));
    EXPECT_EQ(c->pt[2], (TPoint{4, 0}));
    EXPECT_EQ(c->pt[ANCHOR_INDEX], (TPoint{-3, -1}));
    EXPECT_EQ(c->nAnchors, k.anchors) << k.code;
    EXPECT_EQ(c->maxOffset, k.maxOffset) << k.code;
    // Both records start with the same defaults, so a stored variant and the current one agree
    // until one of them is edited.
    for (int r = 0; r < 2; ++r) {
      EXPECT_DOUBLE_EQ(c->records[r].val, k.val) << k.code;
      EXPECT_DOUBLE_EQ(c->records[r].minVal, k.minVal) << k.code;
      EXPECT_DOUBLE_EQ(c->records[r].maxVal, k.maxVal) << k.code;
      // Only the file-based impedance has a file record in each record. Every other kind leaves it
      // null.
      EXPECT_EQ(c->records[r].file != nullptr, k.code == COMP_COMPLEX_Z) << k.code;
    }
    // The default tolerance is +10 % and -10 %, stored as signed fractions.
    EXPECT_EQ(c->current().tolUp, 0.1);
    EXPECT_EQ(c->current().tolDown, -0.1);
    // Every kind but the wire has its symbol, horizontal and vertical.
    EXPECT_EQ(c->bitmaps[0] != nullptr, k.code != COMP_WIRE) << k.code;
    if (c->bitmaps[0]) {
      // `bitmaps[1]` is the vertical symbol, so its width and height are those of `bitmaps[0]`
      // swapped.
      EXPECT_EQ(c->bitmaps[1]->width(), c->bitmaps[0]->height());
      EXPECT_EQ(c->bitmaps[1]->height(), c->bitmaps[0]->width());
    }
  }
  // Numbered per kind.
  EXPECT_EQ(pr.add(COMP_RESISTOR)->num, 2);
  // The loop made one part of each kind, so this resistor and this capacitor are each the second
  // of their kind. Both get 2, no matter how many parts of other kinds exist.
  EXPECT_EQ(pr.add(COMP_CAPACITOR)->num, 2);
}

TEST(Passive, DraggedPinsKeepTheirLeadLimits) {
  // Lead offsets: 4 .. 40 for R, L, C and impedance, 4 .. 100 for the switch, 2 .. 100 for the wire.
  struct Case {
    int code;
    int gx;  // pin 2 dragged to this grid x at the origin's height (origin 20, 20)
    int want;
  } cases[] = {
      {COMP_RESISTOR, 21, 4},  {COMP_RESISTOR, 20, 4},  {COMP_RESISTOR, 90, 40}, {COMP_CAPACITOR, 18, -4},
      {COMP_SWITCH, 21, 4},    {COMP_SWITCH, 130, 100}, {COMP_WIRE, 21, 2},      {COMP_WIRE, 20, 2},
      {COMP_WIRE, 27, 7},
  };
  for (auto& k : cases) {
    // A fresh project for each case, so every part starts with its origin at grid (20, 20) and pin
    // 2 at +4.
    Project pr;
    TPassiveComponent* c = pr.add(k.code);
    // Only pin 2 is selected, so `dragTo` moves that pin and leaves the origin and pin 1 in place.
    c->selected[2] = true;
    // `dragTo` takes pixels, at 6 pixels per grid unit here. This puts the mouse at grid x `gx` on
    // the origin's row, y 20.
    c->dragTo(k.gx * 6, 20 * 6);
    // The offset is the drag target minus the origin, clamped by magnitude. A resistor dragged to
    // 90 gives 70, cut to 40. A capacitor dragged to 18 gives -2, which is raised to -4 and stays
    // on the left. A wire dragged to 27 keeps 7.
    EXPECT_EQ(c->pt[2].x, k.want) << int(k.code) << " to " << k.gx;
  }
}

TEST(Passive, DisplayUnits) {
  Project pr;
  TPassiveComponent* c = pr.add(COMP_RESISTOR);
  struct Case {
    int kind;
    double value;
    const char* name;
    double shown;
    const char* unit;
  } cases[] = {
      {COMP_RESISTOR, 4.7e3, "R1", 4.7, "kOhm"},   {COMP_RESISTOR, 2.2e6, "R1", 2.2, "MOhm"},
      {COMP_RESISTOR, 0.1, "R1", 0.1, "Ohm"},      {COMP_RESISTOR, 0.05, "R1", 50, "mOhm"},
      // A negative value takes the unit of its magnitude.
      {COMP_RESISTOR, -5e3, "R1", -5, "kOhm"},     {COMP_RESISTOR, -2.2e6, "R1", -2.2, "MOhm"},
      {COMP_RESISTOR, -0.05, "R1", -50, "mOhm"},
      // A resistor's 0 has no size: the plain unit.
      {COMP_RESISTOR, 0, "R1", 0, "Ohm"},          {COMP_RESISTOR, -0.0, "R1", 0, "Ohm"},
      {COMP_INDUCTOR, 1.0, "L1", 1000, "mH"},      {COMP_INDUCTOR, 10, "L1", 10, "H"},
      {COMP_INDUCTOR, 2e3, "L1", 2, "kH"},         {COMP_INDUCTOR, 3e6, "L1", 3, "MH"},
      {COMP_INDUCTOR, 1e-4, "L1", 0.1, "mH"},      {COMP_INDUCTOR, 5e-5, "L1", 50, "uH"},
      {COMP_INDUCTOR, 5e-8, "L1", 50, "nH"},       {COMP_CAPACITOR, 1e-3, "C1", 1000, "uF"},
      {COMP_CAPACITOR, 0.01, "C1", 10, "mF"},      {COMP_CAPACITOR, 0.1, "C1", 0.1, "F"},
      {COMP_CAPACITOR, 1e-7, "C1", 0.1, "uF"},     {COMP_CAPACITOR, 2.2e-8, "C1", 22, "nF"},
      {COMP_CAPACITOR, 1e-10, "C1", 0.1, "nF"},    {COMP_CAPACITOR, 4.7e-11, "C1", 47, "pF"},
      {COMP_CAPACITOR, 5e3, "C1", 5, "kF"},        {COMP_CAPACITOR, 2e6, "C1", 2, "MF"},
      {COMP_COMPLEX_Z, 3.0, "Z1", 3.0, ""},        {COMP_SWITCH, 3.0, "", 3.0, ""},
  };
  // `displayUnitFor` takes the kind explicitly, so the one resistor `c` formats values of every
  // kind.
  for (const auto& k : cases) {
    std::string name, unit;
    double mult = 0;
    // `mult` scales the value to the shown number. For example 4.7e3 Ohm gets 1e-3 and shows as
    // 4.7 kOhm, and 5e-8 H gets 1e9 and shows as 50 nH.
    c->displayUnitFor(k.kind, k.value, name, mult, unit);
    EXPECT_EQ(name, k.name) << k.value;
    EXPECT_EQ(unit, k.unit) << k.value;
    // The tolerance is relative to the shown number, which allows for rounding in `mult`. It is
    // exact when the shown number is 0.
    EXPECT_NEAR(k.value * mult, k.shown, 1e-12 * std::fabs(k.shown)) << k.value;
  }
  // A part's own value of 0 in the plain unit; a series resistance of 0 (the
  // resistor kind asked for another part) in milliohms.
  for (const auto& [kind, unit] : {std::pair{COMP_INDUCTOR, "H"}, std::pair{COMP_CAPACITOR, "F"}}) {
    TPassiveComponent* part = pr.add(kind);
    std::string n, u;
    double m = 0;
    // A zero value asked for the part's own kind falls back to the plain unit: H for an inductor,
    // F for a capacitor.
    part->displayUnitFor(kind, 0, n, m, u);
    EXPECT_EQ(u, unit);
    // The same zero asked as a resistance of a non-resistor part (its ri or ESR) is given in
    // milliohms.
    part->displayUnitFor(COMP_RESISTOR, 0, n, m, u);
    EXPECT_EQ(u, "mOhm");
  }
  // The component's own kind and value.
  c->current().val = 4.7e3;
  std::string name, unit;
  double mult = 0;
  // `displayUnit` is `displayUnitFor` fed with the part's own type and `current().val`.
  c->displayUnit(name, mult, unit);
  EXPECT_EQ(name, "R1");
  EXPECT_EQ(unit, "kOhm");
  EXPECT_NEAR(c->current().val * mult, 4.7, 1e-12);
}

TEST(Passive, EditStepsAndSeriesSnapping) {
  Project pr;
  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  TPassiveComponent* cap = pr.add(COMP_CAPACITOR);

  // Additive steps by decade.
  struct StepCase {
    TPassiveComponent* c;
    double val, small, large;
  } steps[] = {
      {r, 4.7, 0.02, 0.2},       {r, 0.47, 0.002, 0.02},    {r, 0.01, 0.001, 0.01},
      {r, 470, 2, 20},           {l, 0.001, 2e-6, 2e-5},    {l, 1e-10, 1e-9, 1e-8},
      {cap, 1e-13, 1e-12, 1e-11}, {cap, 0, 1e-12, 1e-11},
  };
  for (const auto& k : steps) {
    k.c->current().val = k.val;
    double small = 0, large = 0;
    // With snapType 0 the steps are additive and scale with the value's decade: 4.7 gives 0.02 and
    // 0.2, and 470 gives 2 and 20. Below a per-kind floor the small step stays at 1e-3 (R), 1e-9
    // (L) or 1e-12 (C), which are the kinds' default minimum values, and the large step is ten
    // times it.
    k.c->editSteps(small, large);
    EXPECT_NEAR(small, k.small, 1e-9 * k.small) << k.val;
    EXPECT_NEAR(large, k.large, 1e-9 * k.large) << k.val;
  }
  // With snapping on, the steps become factors. Snap 1 uses 1.2 and 1.2 squared (1.44).
  pr.settings().snapType = 1;
  double small = 0, large = 0;
  r->editSteps(small, large);
  EXPECT_EQ(small, 1.2);
  EXPECT_EQ(large, 1.44);
  pr.settings().snapType = 2;
  r->editSteps(small, large);
  // Snap 2 uses 1.13 and 1.13 squared. The large step is checked with its rounding error, so it
  // must come from a multiplication, not a constant.
  EXPECT_EQ(small, 1.13);
  EXPECT_EQ(large, 1.2768999999999997);

  // Arrow keys in the parameter grid: a step, then the snap.
  r->gridRow = 4;
  struct KeyCase {
    int snap;
    double val;
    int key;
    double result;
  } keys[] = {
      {1, 1.2, TPassiveComponent::VK_RIGHT, 1.5},   // 1.44 passes over 1.3
      {1, 1.0, TPassiveComponent::VK_LEFT, 0.82},   // 0.8333
      {2, 1.0, TPassiveComponent::VK_RIGHT, 1.2},   // 1.13
      {2, 10.0, TPassiveComponent::VK_LEFT, 8.2},   // 8.85
      {1, 9.1, TPassiveComponent::VK_RIGHT, 11.0},  // 10.92, in the next decade
      {0, 4.7, TPassiveComponent::VK_RIGHT, 4.72},
      {0, 4.7, TPassiveComponent::VK_LEFT, 4.68},
  };
  // Each key press multiplies or divides by the small step, then snaps. For example 9.1 × 1.2 =
  // 10.92, which snaps to 11 in the next decade. With snap 0, ±0.02 is added to 4.7 and nothing
  // snaps.
  for (const auto& k : keys) {
    pr.settings().snapType = std::uint8_t(k.snap);
    r->current().val = k.val;
    // The first argument is the grid row. Row 4 matches the part's `gridRow`, so the key is taken
    // and true is returned.
    EXPECT_TRUE(r->gridKeyDown(4, k.key, true));
    EXPECT_NEAR(r->current().val, k.result, 1e-12) << k.val;
  }
  // Only its own row and the two arrow keys; no limit is applied.
  pr.settings().snapType = 1;
  r->current().val = 1e8;
  // Row 5 is not the part's row, so the key is refused and the value stays.
  EXPECT_FALSE(r->gridKeyDown(5, TPassiveComponent::VK_RIGHT, true));
  // 0x26 is not one of the part's two arrow constants, so it is refused as well.
  EXPECT_FALSE(r->gridKeyDown(4, 0x26, true));
  EXPECT_EQ(r->current().val, 1e8);
  EXPECT_TRUE(r->gridKeyDown(4, TPassiveComponent::VK_RIGHT, true));
  // 1e8 is the resistor's default maximum, yet the right arrow gives 1.2e8. Key steps skip
  // `setValueInLimits`.
  EXPECT_NEAR(r->current().val, 1.2e8, 1e-4);

  // Direct snapping, ties going up.
  struct SnapCase {
    int snap;
    double in, out;
  } snaps[] = {
      {1, 1.44, 1.5},   {1, 0.8333, 0.82},  {2, 1.13, 1.2},    {1, 4.7e-3, 4.7e-3}, {1, 1.0, 1.0},
      {1, 9.6, 10.0},   {2, 8.5, 8.2},      {1, 2.2e4, 2.2e4}, {0, 1.44, 1.44},     {1, 0.0, 0.0},
      {1, -1.44, -1.44}, {2, 2.449489742783178, 2.7},  // sqrt(2.2 * 2.7) lies exactly between: up
  };
  // Snapping picks the nearer series neighbour by ratio. For 1.44 between 1.3 and 1.5, the
  // geometric middle is about 1.396, so the value goes up to 1.5. Series values in any decade
  // (4.7e-3, 2.2e4) stay as they are, and so do zero, negatives and anything under snap 0.
  for (const auto& k : snaps) {
    pr.settings().snapType = std::uint8_t(k.snap);
    double v = k.in;
    r->snapToSeries(v);
    EXPECT_NEAR(v, k.out, 1e-12 * std::fabs(k.out)) << k.in;
  }
  pr.settings().snapType = 1;
  double inf = INFINITY, nan = NAN;
  // Infinity and NaN pass through `snapToSeries` unchanged.
  r->snapToSeries(inf);
  r->snapToSeries(nan);
  EXPECT_TRUE(std::isinf(inf));
  EXPECT_TRUE(std::isnan(nan));
}

TEST(Passive, CapacitorReactanceKeepsTheGeneralDivisionsBits) {
  // The capacitor's 1/(jωC) is taken without the general division where it
  // lies on the imaginary axis; every bit must stay the division's, also for
  // values that go the general way (huge, negative, no frequency).
  Project pr;
  TGenSettings& st = pr.settings();
  // A zero `jOmega` at point 1 adds a no-frequency case, where 1/(jωC) cannot be formed as a pure
  // imaginary number.
  st.jOmega[1] = {0.0, 0.0};
  TPassiveComponent* c = pr.add(COMP_CAPACITOR);
  c->current().esr = 0.05;
  c->current().loss = 2;
  for (double v : {6.8e-6, 1e-15, 2e6, 1e300, -4.7e-6}) {
    c->current().val = v;
    // The loop values also include a huge value, a negative one and a tiny one, to reach the
    // general path.
    c->compute(st.jOmega);
    for (int i = 0; i < getNumPoints(); ++i) {
      // The reference takes the general complex division of 1 by jωC, then adds the ESR and loss%
      // of the reactance to the real part. The imaginary part is negative, so subtracting it times
      // 2 × 0.01 adds 2 % of |X|.
      std::complex<double> z = complexDivide(1.0, st.jOmega[i] * v);
      z.real(z.real() + 0.05 - z.imag() * 2 * 0.01);
      const std::complex<double> y = complexDivide(1.0, z);
      auto same = [](std::complex<double> a, std::complex<double> b) {
        // Comparing bit patterns catches a last-bit rounding difference or a zero of the other
        // sign, which `==` would let through.
        return std::bit_cast<std::uint64_t>(a.real()) == std::bit_cast<std::uint64_t>(b.real()) &&
               std::bit_cast<std::uint64_t>(a.imag()) == std::bit_cast<std::uint64_t>(b.imag());
      };
      // ASSERT stops at the first mismatch rather than flooding the log across 500 points.
      ASSERT_TRUE(same(c->zValues[i], z)) << v << " at " << i;
      ASSERT_TRUE(same(c->admittance[i], y)) << v << " at " << i;
    }
  }
}

TEST(Passive, ImpedancesAgainstClosedForms) {
  Project pr;
  TGenSettings& st = pr.settings();
  const double twoPi = 2 * 3.141592653589793;
  // Probes at both ends of the grid and two points between.
  const int probes[] = {0, 137, 250, 499};
  auto omega = [&](int i) { return twoPi * st.freq[i]; };

  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  l->current().val = 2.2e-3;
  l->current().ri = 0.35;
  l->compute(st.jOmega);
  for (int i : probes) {
    // The inductor's impedance is ri + jωL.
    const std::complex<double> z(0.35, omega(i) * 2.2e-3);
    EXPECT_NEAR(std::abs(l->zValues[i] - z), 0, 1e-9 * std::abs(z)) << i;
    EXPECT_NEAR(std::abs(l->admittance[i] - 1.0 / z), 0, 1e-9 * std::abs(1.0 / z)) << i;
  }
  // Without a winding resistance a micro-ohm keeps the admittance finite.
  l->current().ri = 0;
  l->compute(st.jOmega);
  // With ri 0 the real part is exactly 1e-6 ohm, so the admittance 1/z never divides by zero at
  // any frequency.
  EXPECT_EQ(l->zValues[0].real(), 1e-6);

  TPassiveComponent* c = pr.add(COMP_CAPACITOR);
  c->current().val = 6.8e-6;
  c->current().esr = 0.12;
  c->current().loss = 1.5;  // percent of the reactance
  c->compute(st.jOmega);
  for (int i : probes) {
    const double x = 1 / (omega(i) * 6.8e-6);
    // Loss 1.5 is a percent, so 0.015·X is added to the 0.12 ohm ESR, and the imaginary part is
    // -X.
    const std::complex<double> z(0.12 + 0.015 * x, -x);
    EXPECT_NEAR(std::abs(c->zValues[i] - z), 0, 1e-9 * std::abs(z)) << i;
    EXPECT_NEAR(std::abs(c->admittance[i] - 1.0 / z), 0, 1e-9 * std::abs(1.0 / z)) << i;
  }

  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  r->current().val = 8.2;
  r->compute(st.jOmega);
  // A resistor's arrays are flat and real, with the admittance exactly 1/val.
  EXPECT_EQ(r->zValues[250], std::complex<double>(8.2));
  EXPECT_EQ(r->admittance[250], std::complex<double>(1 / 8.2));

  // The fixed values of the other kinds and of the degenerate ones.
  TPassiveComponent* sw = pr.add(COMP_SWITCH);
  TPassiveComponent* w = pr.add(COMP_WIRE);
  struct Case {
    TPassiveComponent* c;
    double val;
    int swmode;
    double z, y;
  } cases[] = {
      {sw, 1, 0, 1e12, 1e-12}, {sw, 1, 1, 0.001, 1000}, {w, 1, 0, 1e-9, 1e9},
      {r, 0, 0, 1e-9, 1e9},      // the replaced value serves the admittance too
      {c, 0, 0, 1e12, 1e-12},    // no capacitance: an open circuit
  };
  for (const auto& k : cases) {
    k.c->current().val = k.val;
    k.c->current().swmode = std::uint8_t(k.swmode);
    // ESR and loss are cleared, so the capacitor's zero case has no added real part and its 1e12
    // ohm is exact.
    k.c->current().esr = k.c->current().loss = 0;
    k.c->compute(st.jOmega);
    for (int i : probes) {
      EXPECT_EQ(k.c->zValues[i], std::complex<double>(k.z)) << int(k.c->type) << " " << i;
      // The admittance comes from 1/z, so it is checked to relative precision. The impedances
      // above compare exactly.
      EXPECT_NEAR(k.c->admittance[i].real(), k.y, 1e-12 * k.y) << int(k.c->type);
      EXPECT_EQ(k.c->admittance[i].imag(), 0);
    }
  }
}

// Unchanged inputs keep the arrays; a new grid or stride is a change.
TEST(Passive, ArraysFollowAChangedGridAndStride) {
  Project pr;
  TGenSettings& st = pr.settings();
  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  l->current().val = 1e-3;
  l->current().ri = 0.5;
  // The expected value is read from the settings' current `jOmega`, so after a new grid it checks
  // the rebuilt arrays, not stale ones.
  auto expectOnGrid = [&](int i) {
    EXPECT_EQ(l->zValues[i], std::complex<double>(0.5, st.jOmega[i].imag() * 1e-3)) << i;
  };
  l->compute(st.jOmega);
  expectOnGrid(250);

  // Doubling the low frequency and rebuilding moves every grid point. The part's values are
  // unchanged, yet `compute` must notice the new grid.
  st.currentRange->fLowW *= 2;
  st.buildFrequencyGrid();
  l->compute(st.jOmega);
  expectOnGrid(250);

  // A point the stride skipped is formed once the stride takes it.
  setPointStep(5);
  // At stride 5, point 251 (251 mod 5 = 1) is not among the points formed.
  l->compute(st.jOmega);
  // The arrays are overwritten at 251. A second `compute` with the same inputs and stride leaves
  // it at 0 (checked below), so the skipped point is not formed.
  l->zValues[251] = 0;
  l->compute(st.jOmega);
  EXPECT_EQ(l->zValues[251], std::complex<double>(0));
  // Going back to stride 1 counts as a change, and point 251 is formed again.
  setPointStep(1);
  l->compute(st.jOmega);
  expectOnGrid(251);
}

TEST(Passive, ToleranceRunUsesTheChosenSide) {
  Project pr;
  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  r->current().val = 10;
  r->current().tolUp = 0.05;
  r->current().tolDown = -0.2;
  struct Case {
    bool run, enable, up;
    double z;
  } cases[] = {
      {false, true, true, 10}, {true, false, true, 10}, {true, true, true, 10.5}, {true, true, false, 8},
  };
  for (const auto& k : cases) {
    // The tolerance applies only when the project runs a tolerance analysis and the part has
    // tolerance enabled. The chosen side then scales the value: 10 × (1 + 0.05) = 10.5 up, and 10
    // × (1 - 0.2) = 8 down.
    pr.p->toleranceRun = k.run;
    r->current().tolEnable = k.enable;
    r->current().tolSideUp = k.up;
    r->compute(pr.settings().jOmega);
    // A resistor is flat across the grid, so any point shows the scaled value.
    EXPECT_NEAR(r->zValues[3].real(), k.z, 1e-12) << k.run << k.enable << k.up;
  }
}

// A tolerance analysis flips a part between its sides run after run; the
// arrays it keeps for the other side must be what a fresh part forms, and an
// edit, the end of the run or a new stride must not bring back old ones.
TEST(Passive, FlippedToleranceSidesFormWhatAFreshPartForms) {
  Project pr;
  // Builds an independent capacitor with the same settings. Its arrays are the reference, formed
  // with no history.
  auto capacitor = [&pr](double val, bool up) {
    TPassiveComponent* c = pr.add(COMP_CAPACITOR);
    TPassiveComponent::TCData& d = c->current();
    d.val = val;
    d.esr = 0.1;
    d.loss = 0.5;
    d.tolEnable = true;
    d.tolSideUp = up;
    return c;
  };
  const std::complex<double>* jOmega = pr.settings().jOmega;
  TPassiveComponent* c = capacitor(22e-6, false);
  c->compute(jOmega);
  // The steps flip sides, change the value to 33e-6, switch to stride 5, end the run and start a
  // new one.
  struct Step {
    bool run, up;
    double val;
    int stride;
  } steps[] = {
      {true, true, 22e-6, 1},  {true, false, 22e-6, 1}, {true, true, 22e-6, 1},  {true, false, 22e-6, 1},
      {true, true, 33e-6, 1},  {true, false, 33e-6, 1}, {true, true, 33e-6, 5},  {true, false, 33e-6, 1},
      {true, true, 33e-6, 1},  {false, true, 33e-6, 1}, {true, false, 33e-6, 1}, {true, true, 33e-6, 1},
  };
  int k = 0;
  for (const Step& s : steps) {
    // The stride is set through a free function, not through the project, so it is set before each
    // step's `compute`.
    setPointStep(s.stride);
    pr.p->toleranceRun = s.run;
    c->current().val = s.val;
    c->current().tolSideUp = s.up;
    c->compute(jOmega);
    TPassiveComponent* fresh = capacitor(s.val, s.up);
    fresh->compute(jOmega);
    // Only points the stride takes are compared, since points it skips need not be formed.
    for (int i = 0; i < getNumPoints(); i += s.stride) {
      ASSERT_EQ(c->zValues[i], fresh->zValues[i]) << "step " << k << " point " << i;
      ASSERT_EQ(c->admittance[i], fresh->admittance[i]) << "step " << k << " point " << i;
    }
    ++k;
  }
  // The stride is not owned by the project, so it must be put back to 1 here. Otherwise later
  // tests would see a stride of 5 in their loops.
  setPointStep(1);
  pr.p->toleranceRun = false;
}

TEST(Passive, PowerCurrentAndVoltageAfterTheSolve) {
  Project pr;
  TGenSettings& st = pr.settings();
  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  TPassiveComponent* c = pr.add(COMP_CAPACITOR);
  for (auto* k : {r, l, c}) {
    k->nodes[1] = 1;
    k->nodes[2] = 2;
  }
  r->current().val = 8;
  l->current().val = 1e-3;
  l->current().ri = 0.5;
  // Ground, node 1, node 2: 2 V across each part.
  const std::complex<double> s[3] = {0, {3, 0}, {1, 0}};
  // The weight of point 1 is used for both points 1 and 2 in the expected sums below.
  const double w = st.power->weights[1];

  // Nothing gathered while the power spectrum is off.
  for (auto* k : {r, l, c}) k->takeSolution(s, 0), k->takeSolution(s, 1);
  // With the power spectrum off, `takeSolution` adds nothing, so the sums stay at zero.
  EXPECT_EQ(r->power, 0);

  st.power->enable = true;
  // Points run in the outer loop, so each part sees point 0 first. Point 0 resets its sum, and
  // only points 1 and 2 add to it.
  for (int i : {0, 1, 2})
    for (auto* k : {r, l, c}) k->takeSolution(s, i);
  // Point 0 only resets; the untoleranced value and the plain ri are used.
  EXPECT_NEAR(r->power, 1e-32 + 2 * 4 * w / 8, 1e-15);
  // The inductor's current uses the plain ri with no micro-ohm: |I|² = |V|²/(ri² + (ωL)²) = 4 /
  // (0.25 + ω² · 1e-6) at each point.
  const double omega1 = st.jOmega[1].imag(), omega2 = st.jOmega[2].imag();
  const double i1 = 4 / (0.25 + omega1 * omega1 * 1e-6), i2 = 4 / (0.25 + omega2 * omega2 * 1e-6);
  EXPECT_NEAR(l->currentSq, 1e-32 + (i1 + i2) * w, 1e-12);
  // The capacitor sums the squared voltage, 4 per point, with no impedance involved.
  EXPECT_NEAR(c->voltageSq, 1e-32 + 2 * 4 * w, 1e-12);
}

TEST(Passive, ReportLines) {
  Project pr;
  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  TPassiveComponent* c = pr.add(COMP_CAPACITOR);
  TPassiveComponent* sw = pr.add(COMP_SWITCH);
  r->current().val = 4.7e3;
  r->current().tolEnable = 1;
  r->current().tolUp = 0.05;
  r->current().tolDown = -0.1;
  // `power`, `currentSq` and `voltageSq` are set by hand, since the report only formats what the
  // solve left there.
  r->power = 12.5;
  l->current().val = 1.5e-3;
  l->current().ri = 0.25;
  l->currentSq = 0.25;
  c->current().val = 10e-6;
  c->current().esr = 0.2;
  c->current().loss = 2;
  c->voltageSq = 4;
  for (auto* k : {r, l, c, sw}) k->report();
  // No power, current or voltage while the spectrum is off; the switch writes nothing.
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{
                              "R1\t4.700\tkOhm \t+5.0/-10.0%",
                              "L1\t1.500\tmH, ri = 0.2500ohm",
                              "C1\t10.000\tuF, ESR = 0.2000ohm, loss = 2.00%",
                          }));

  // Clears the recorded lines so the second check sees only the lines written with the spectrum
  // on.
  pr.mf.report.clear();
  pr.settings().power->enable = true;
  // With the tolerance off, its column is dropped and the result column follows the unit.
  r->current().tolEnable = 0;
  for (auto* k : {r, l, c}) k->report();
  r->power = 0.5;
  l->currentSq = 64;
  // The report shows the square root of the sums: 0.25 gives 0.500 A and 64 gives 8.00 A, while
  // the capacitor's 4 gave 2.00 V. Power is shown as it is.
  r->report();
  l->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{
                              "R1\t4.700\tkOhm \t 12.5W",
                              "L1\t1.500\tmH, ri = 0.2500ohm \t 0.500A",
                              "C1\t10.000\tuF, ESR = 0.2000ohm, loss = 2.00% \t 2.00V",
                              "R1\t4.700\tkOhm \t 0.500W",
                              "L1\t1.500\tmH, ri = 0.2500ohm \t 8.00A",
                          }));
}

TEST(Passive, ValueLabel) {
  Project pr;
  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  r->current().val = 4.7e3;
  r->nickName = "Rs";
  r->nodes[1] = 1;
  r->nodes[2] = 2;
  // The canvas gets its own font and alignment first, so the test can check that `draw` restores
  // them.
  TRecordingCanvas cv;
  cv.font.name = "Times New Roman";
  cv.textAlign = TA_RIGHT;
  r->draw(cv, false);

  // The symbol over the middle of the leads.
  auto images = cv.callsOf(TRecordingCanvas::DrawImage);
  ASSERT_EQ(images.size(), 1u);
  // The origin (20, 20) is pixel (120, 120) at 6 pixels per unit, and the symbol's top-left is 12
  // left of it and 4 above it.
  EXPECT_EQ(images[0].pts[0], (TPoint{120 - 12, 120 - 4}));

  // Anchor (-3, -1) above the axis: the box ends at the anchor's height.
  auto texts = cv.callsOf(TRecordingCanvas::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "R1\n4.70kOhm");
  // Anchor (-3, -1) is pixel (102, 114). The box starts at its x, ends at its y, and spans two
  // 14-pixel lines up to 86.
  EXPECT_EQ(texts[0].pts, (std::vector<TPoint>{{102, 86}, {168, 114}}));
  EXPECT_EQ(texts[0].flags, unsigned(DT_WORDBREAK | DT_LEFT));
  EXPECT_EQ(texts[0].font.name, "Arial");
  EXPECT_EQ(texts[0].font.height, 14);
  auto outs = cv.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_EQ(outs[0].text, "Rs");
  // The nickname is placed at the second anchor (0, -5), which is pixel (120, 90), and drawn
  // left-aligned and bottom-aligned.
  EXPECT_EQ(outs[0].pts[0], (TPoint{120, 90}));
  EXPECT_EQ(outs[0].flags, unsigned(TA_LEFT | TA_BOTTOM));
  // `textRect` records the label box just drawn.
  EXPECT_EQ(r->textRect, (TRect{102, 86, 168, 114}));
  // The canvas keeps its own font and alignment.
  EXPECT_EQ(cv.font.name, "Times New Roman");
  EXPECT_EQ(cv.textAlign, unsigned(TA_RIGHT));

  // Vertical with the anchor on the far side: the box ends at the anchor.
  r->rotate();
  EXPECT_EQ(r->rot, 1);
  // After the turn the anchor is moved to the other side of the symbol, so the label switches to
  // right alignment.
  r->pt[ANCHOR_INDEX] = {-3, 2};
  cv.calls.clear();
  r->draw(cv, false);
  texts = cv.callsOf(TRecordingCanvas::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].pts, (std::vector<TPoint>{{42, 88}, {108, 116}}));
  EXPECT_EQ(texts[0].flags, unsigned(DT_WORDBREAK | DT_RIGHT));
  // A second `rotate` brings `rot` back to 0, so the later cases draw horizontally.
  r->rotate();
  EXPECT_EQ(r->rot, 0);

  // Decimals by the size of the shown value, from schemaPrecision 3; the
  // extras of inductor and capacitor, with a real percent sign.
  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  TPassiveComponent* c = pr.add(COMP_CAPACITOR);
  l->current().ri = 0.5;
  c->current().esr = 0.05;
  c->current().loss = 2.5;
  struct Case {
    TPassiveComponent* comp;
    double val;
    int precision;
    const char* text;
  } cases[] = {
      {r, 0.005, 3, "R1\n5.00mOhm"},
      {r, 0.047, 3, "R1\n47.0mOhm"},
      {r, 470, 3, "R1\n470Ohm"},
      {r, 0.5, 3, "R1\n0.500Ohm"},
      {r, 1.5e6, 5, "R1\n1.5000MOhm"},
      {r, 1500, 0, "R1\n 2kOhm"},
      {r, -5000, 3, "R1\n-5.00kOhm"},
      {r, -0.047, 3, "R1\n-47.0mOhm"},
      {r, 0.12, 1, "R1\n0.1Ohm"},
      // 0 in the plain unit and precision.
      {r, 0, 3, "R1\n0.000Ohm"},
      {c, 0, 3, "C1\n0.000F\nESR=50.000mOhm\nloss=2.5%"},
      {l, 1.0, 3, "L1\n1000mH\nri=0.500Ohm"},
      {c, 4.7e-9, 3, "C1\n4.70nF\nESR=50.000mOhm\nloss=2.5%"},
      {c, 1.5e-6, 4, "C1\n1.500uF\nESR=50.000mOhm\nloss=2.5%"},
  };
  // Only `drawValue` is called here, so only the label text is checked. The precision counts
  // digits of the shown number: 0.005 gives 5.00 mOhm at 3, and 1500 at 0 gives " 2kOhm".
  for (const auto& k : cases) {
    k.comp->current().val = k.val;
    // `schemaPrecision` applies to the value line only. The ESR stays at 50.000 mOhm at both 3 and
    // 4.
    pr.settings().schemaPrecision = k.precision;
    cv.calls.clear();
    k.comp->drawValue(cv, false);
    texts = cv.callsOf(TRecordingCanvas::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, k.text);
  }

  // Switch and wire have no label; the impedance from file only its nickname.
  TPassiveComponent* z = pr.add(COMP_COMPLEX_Z);
  z->nickName = "cone";
  for (auto* k : {pr.add(COMP_SWITCH), pr.add(COMP_WIRE), z}) {
    cv.calls.clear();
    k->drawValue(cv, false);
    EXPECT_TRUE(cv.callsOf(TRecordingCanvas::DrawText).empty());
    // The file impedance writes its nickname through `TextOut`. The switch and wire write no text
    // at all.
    EXPECT_EQ(cv.callsOf(TRecordingCanvas::TextOut).size(), k == z ? 1u : 0u);
  }
}

TEST(Passive, ClicksOpenTheirWindowsAndFlipTheSwitch) {
  Project pr;
  // The log records requests for these window names, with the part, control and position of each.
  WindowLog windows({"TResConfig", "TIndConfig", "TCapConfig", "TComplexZd"});
  TPassiveComponent* sw = pr.add(COMP_SWITCH);
  const TRect b = sw->bounds;
  // A switch at (20, 20) covers 24 by 12 pixels around (120, 120).
  ASSERT_EQ(b, (TRect{108, 114, 132, 126}));
  // A copy of the open symbol, to compare with after each flip.
  const QImage open = *sw->bitmaps[0];

  // Outside the body or on another page nothing happens.
  EXPECT_FALSE(sw->leftClick(CONTROL, b.right + 1, b.top));
  // The project shows page 1 and the switch is on page 0, so a click inside its bounds is ignored.
  pr.p->page = 1;
  EXPECT_FALSE(sw->leftClick(CONTROL, b.left, b.top));
  pr.p->page = 0;
  EXPECT_EQ(sw->current().swmode, 0);

  // A left click on the body closes the switch, marks the project modified, swaps the symbol and
  // recomputes z to 1e-3 at once.
  EXPECT_TRUE(sw->leftClick(CONTROL, b.left, b.bottom));
  EXPECT_EQ(sw->current().swmode, 1);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_NE(*sw->bitmaps[0], open);
  EXPECT_EQ(sw->zValues[0], std::complex<double>(0.001));
  pr.p->modified = false;
  EXPECT_TRUE(sw->rightClick(CONTROL, b.right, b.top));
  EXPECT_EQ(sw->current().swmode, 0);
  // The right click flipped the switch back but did not set `modified` again after it was cleared.
  EXPECT_FALSE(pr.p->modified);
  EXPECT_EQ(*sw->bitmaps[0], open);
  EXPECT_EQ(sw->zValues[0], std::complex<double>(1e12));
  // The value-changed messages are posted, so they only arrive once events are processed: one per
  // flip.
  QCoreApplication::processEvents();
  ASSERT_EQ(pr.mf.target.received.size(), 2u);
  for (const auto& m : pr.mf.target.received) {
    EXPECT_EQ(m.msg, WM_VALUE_CHANGED);
    EXPECT_EQ(m.wParam, 26u);
  }

  TPassiveComponent* wire = pr.add(COMP_WIRE);
  // A wire takes neither click.
  EXPECT_FALSE(wire->leftClick(CONTROL, 120, 120));
  EXPECT_FALSE(wire->rightClick(CONTROL, 120, 120));

  // Left: the value popup (R, L, C) or the file window, at the top-left corner.
  struct Case {
    int code;
    const char* window;
  } cases[] = {{COMP_RESISTOR, "TResConfig"}, {COMP_INDUCTOR, "TIndConfig"}, {COMP_CAPACITOR, "TCapConfig"},
               {COMP_COMPLEX_Z, "TComplexZd"}};
  for (const auto& k : cases) {
    TPassiveComponent* c = pr.add(k.code);
    c->rotate();
    c->pt[0] = {30, 30};
    // `layout` recomputes the bounds after the turn and move: vertical, 12 wide and 24 tall around
    // pixel (180, 180).
    c->layout();
    ASSERT_EQ(c->bounds, (TRect{174, 168, 186, 192}));
    pr.mf.popups.clear();
    windows.requests.clear();
    // Each click first closes something through the main form, so `closes` grows by one per click.
    const int closes = pr.mf.closes;
    EXPECT_TRUE(c->leftClick(CONTROL, 180, 190));
    EXPECT_EQ(pr.mf.closes, closes + 1);
    if (k.code == COMP_COMPLEX_Z) {
      ASSERT_EQ(windows.requests.size(), 1u);
      EXPECT_EQ(windows.requests[0].name, "TComplexZd");
      EXPECT_TRUE(pr.mf.popups.empty());
    } else {
      ASSERT_EQ(pr.mf.popups.size(), 1u);
      EXPECT_EQ(pr.mf.popups[0].component, c);
      EXPECT_EQ(pr.mf.popups[0].control, CONTROL);
      // The value popup opens at the top-left corner of the bounds, not at the mouse.
      EXPECT_EQ(pr.mf.popups[0].at, (TPoint{174, 168}));
      EXPECT_TRUE(windows.requests.empty());
    }
    windows.requests.clear();
    // A right click opens the kind's config window, again at the top-left corner.
    EXPECT_TRUE(c->rightClick(CONTROL, 175, 169));
    EXPECT_EQ(pr.mf.closes, closes + 2);
    ASSERT_EQ(windows.requests.size(), 1u);
    EXPECT_EQ(windows.requests[0].name, k.window);
    EXPECT_EQ(windows.requests[0].component, c);
    EXPECT_EQ(windows.requests[0].control, CONTROL);
    EXPECT_EQ(windows.requests[0].at, (TPoint{174, 168}));
  }

  // A double click on its grid row opens the popup where the mouse is.
  TPassiveComponent* r = pr.add(COMP_RESISTOR);
  r->gridRow = 2;
  pr.mf.popups.clear();
  pr.p->modified = false;
  // Row 1 is not this part's `gridRow`, so the double click is refused.
  EXPECT_FALSE(r->gridDblClick(1, 300, 400, nullptr, true));
  EXPECT_TRUE(r->gridDblClick(2, 300, 400, nullptr, true));
  ASSERT_EQ(pr.mf.popups.size(), 1u);
  EXPECT_EQ(pr.mf.popups[0].at, (TPoint{300, 400}));
  EXPECT_EQ(pr.mf.popups[0].control, nullptr);
  // The grid double click marks the project modified, unlike the plain left-click popup above.
  EXPECT_TRUE(pr.p->modified);
}

TEST(Passive, LimitsStoredValuesAndGridTexts) {
  Project pr;
  TPassiveComponent* l = pr.add(COMP_INDUCTOR);
  std::string msg;
  // Drains earlier messages, so each check below sees only what its own call posted.
  while (takePendingMessage(msg)) {
  }

  // 5000 is above the inductor's 1000 maximum. The value is clamped and a message is posted.
  l->setValueInLimits(5000);
  EXPECT_EQ(l->current().val, 1000);
  ASSERT_TRUE(takePendingMessage(msg));
  EXPECT_EQ(msg, "L1 reached upper limit");
  l->setValueInLimits(1e-12);
  EXPECT_EQ(l->current().val, 1e-9);
  ASSERT_TRUE(takePendingMessage(msg));
  EXPECT_EQ(msg, "L1 reached lower limit");
  // NaN leaves the value at 1e-9 and still posts a message.
  l->setValueInLimits(NAN);
  EXPECT_EQ(l->current().val, 1e-9);
  EXPECT_TRUE(takePendingMessage(msg));
  // A value within the limits is taken as is, with no message.
  l->setValueInLimits(0.0033);
  EXPECT_EQ(l->current().val, 0.0033);
  EXPECT_FALSE(takePendingMessage(msg));
  // The new value is computed at once.
  const double omega = pr.settings().jOmega[10].imag();
  // `setValueInLimits` recomputes, so z at point 10 is already jω × 0.0033.
  EXPECT_NEAR(l->zValues[10].imag(), omega * 0.0033, 1e-9);

  // A stored variant keeps values, limits and ri, not the tolerance.
  l->current().ri = 0.4;
  l->current().tolEnable = 1;
  l->current().tolUp = 0.2;
  // The stored record copies value, limits and ri, but its tolerance goes back to the defaults
  // (off, +0.1).
  l->storeValues(1);
  EXPECT_EQ(l->records[1].val, 0.0033);
  EXPECT_EQ(l->records[1].ri, 0.4);
  EXPECT_EQ(l->records[1].tolEnable, 0);
  EXPECT_EQ(l->records[1].tolUp, 0.1);
  l->current().val = 0.01;
  l->current().ri = 0;
  l->current().maxVal = 5;
  // Restoring brings back value, ri and limits, and keeps the current tolerance (0.2 stays).
  l->restoreValues(1);
  EXPECT_EQ(l->current().val, 0.0033);
  EXPECT_EQ(l->current().ri, 0.4);
  EXPECT_EQ(l->current().maxVal, 1000);
  EXPECT_EQ(l->current().tolUp, 0.2);
  // 7 and -1 name no record. The test only requires these calls to return.
  l->storeValues(7);  // no such record
  l->restoreValues(-1);

  // The texts of its grid row.
  std::string name, value, unit;
  // Gives the grid row's three texts: the name, the value scaled into its unit with three
  // decimals, and the unit.
  l->gridTexts(name, value, unit);
  EXPECT_EQ(name, "L1");
  EXPECT_EQ(value, "3.300");
  EXPECT_EQ(unit, "mH");
}

TEST(Passive, BlocksReadAndWriteBackIdentically) {
  Project pr;
  // Each block is in the exact file form. Reading it and saving again must give the same text
  // back.
  struct Case {
    int code;
    std::string block;
  } cases[] = {
      {COMP_SWITCH, onFile({" Component 5", " {", "  release=6 34 0 20080813", "  pt[0]=12 30", "  pt[1]=-4 0",
                            "  pt[2]=6 0", "  pt[T0]=-3 -1", "  num=2", " gname=", "",
                            " <##++--ENDOFSTRING--++##> ", "  page=1", "  rot=1", "  optM=0", "  {",
                            "   swmode=1", "  }", " }"})},
      {COMP_WIRE, onFile({" Component 20", " {", "  release=6 34 0 20080813", "  pt[0]=40 12", "  pt[1]=-2 0",
                          "  pt[2]=20 0", "  pt[T0]=-3 -1", "  num=7", " gname=", "", " <##++--ENDOFSTRING--++##> ",
                          "  page=0", "  rot=0", "  optM=0", "  {", "  }", " }"})},
      {COMP_RESISTOR, onFile({" Component 21", " {", "  release=6 34 0 20080813", "  pt[0]=30 20", "  pt[1]=-4 0",
                              "  pt[2]=4 0", "  pt[T0]=-3 -1", "  pt[T1]=0 -5", "  num=3", " gname=", "woofer R",
                              " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=1", "  optM=1",
                              "  optToImpedance=1", "  {", "   nickName=", "Series R",
                              "   <##++--ENDOFSTRING--++##> ", "   val=4.700000000e+03", "   minVal=1.000000000e+02",
                              "   maxVal=1.000000000e+04", "   tol.enable=1", "   tol.tup=5.000000000e-02",
                              "   tol.tdown=-2.000000000e-02", "  }", " }"})},
      {COMP_INDUCTOR, onFile({" Component 22", " {", "  release=6 34 0 20080813", "  pt[0]=50 20", "  pt[1]=-4 0",
                              "  pt[2]=4 0", "  pt[T0]=-3 -1", "  pt[T1]=0 -5", "  num=1", " gname=", "",
                              " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=0", "  optM=0", "  {",
                              "   val=2.200000000e-03", "   minVal=1.000000000e-09", "   maxVal=1.000000000e+03",
                              "   tol.enable=0", "   tol.tup=1.000000000e-01", "   tol.tdown=-1.000000000e-01",
                              "   ri=3.500000000e-01", "  }", " }"})},
      {COMP_CAPACITOR, onFile({" Component 23", " {", "  release=6 34 0 20080813", "  pt[0]=60 28", "  pt[1]=-4 0",
                               "  pt[2]=4 0", "  pt[T0]=2 1", "  pt[T1]=0 -5", "  num=4", " gname=", "",
                               " <##++--ENDOFSTRING--++##> ", "  page=2", "  rot=1", "  optM=0", "  {",
                               "   nickName=", "Cp", "   <##++--ENDOFSTRING--++##> ", "   val=6.800000000e-06",
                               "   minVal=1.000000000e-12", "   maxVal=1.000000000e+01", "   tol.enable=0",
                               "   tol.tup=1.000000000e-01", "   tol.tdown=-1.000000000e-01",
                               "   esr=1.200000000e-01", "   loss=1.500000000e+00", "  }", " }"})},
  };
  for (const auto& k : cases) {
    TPassiveComponent* c = pr.add(k.code);
    // Components are added in case order, so `all[0]` is the switch and `all[2]` the resistor
    // below.
    loadFrom(*c, k.block);
    EXPECT_EQ(saved(*c), k.block) << k.code;
  }
  // What was read went where it belongs.
  auto* r = dynamic_cast<TPassiveComponent*>(pr.p->components->all[2]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->current().val, 4700);
  EXPECT_EQ(r->current().tolEnable, 1);
  EXPECT_EQ(r->gname, "woofer R");
  EXPECT_EQ(r->nickName, "Series R");
  // A switch read closed takes its closed symbol and impedance.
  auto* sw = dynamic_cast<TPassiveComponent*>(pr.p->components->all[0]);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->current().swmode, 1);
  EXPECT_EQ(sw->zValues[0], std::complex<double>(0.001));
  // The switch was read closed and rotated, so its vertical symbol differs from a fresh, open
  // switch.
  EXPECT_NE(*sw->bitmaps[1], *pr.add(COMP_SWITCH)->bitmaps[1]);

  // Keys of other kinds are not taken; a block cut short keeps the rest.
  TPassiveComponent* cut = pr.add(COMP_RESISTOR);
  // This resistor block has an inductor's ri and a capacitor's ESR and no closing braces. Only
  // `val` is taken.
  loadFrom(*cut, onFile({" Component 21", " {", "  pt[0]=10 10", "  {", "   ri=5", "   esr=3", "   val=12"}));
  EXPECT_EQ(cut->current().val, 12);
  EXPECT_EQ(cut->current().ri, 0);
  EXPECT_EQ(cut->current().esr, 0);
  // Keys missing from the block keep the factory defaults, such as the 1e8 maximum.
  EXPECT_EQ(cut->current().maxVal, 1e8);
}

TEST(Passive, ImpedanceFromFileBlockAndData) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  {
    // Two rows of frequency, magnitude and degrees, both 6 ohm at 30 degrees, so every grid point
    // between 10 Hz and 100 kHz has the same value.
    std::ofstream f(folder + "cone.zma");
    f << "10 6 30\n100000 6 30\n";
  }
  Project pr;
  // The block names the file relatively, so the project's folder is where it is found.
  pr.p->folder = folder;
  const std::string block =
      onFile({" Component 24", " {", "  release=6 34 0 20080813", "  pt[0]=70 20", "  pt[1]=-4 0", "  pt[2]=4 0",
              "  pt[T0]=-3 -1", "  pt[T1]=0 -5", "  num=1", " gname=", "", " <##++--ENDOFSTRING--++##> ",
              "  page=0", "  rot=0", "  optM=0", "  {", "   nickName=", "Woofer Z", "   <##++--ENDOFSTRING--++##> ",
              "   fileName=", "cone.zma", "   <##++--ENDOFSTRING--++##> ", "   scale=1.500000000e+00", "  }", " }"});
  TPassiveComponent* z = pr.add(COMP_COMPLEX_Z);
  loadFrom(*z, block);
  ASSERT_NE(z->current().file, nullptr);
  TData& d = *z->current().file->data;
  EXPECT_EQ(d.fName, folder + "cone.zma");
  EXPECT_EQ(d.valid, 1);
  // The scale is kept with the file record. The data values below remain the file's 6 ohm,
  // unscaled.
  EXPECT_EQ(z->current().file->scale, 1.5);
  // Linear ohms and degrees: 6 ohm at 30 degrees across the grid.
  const std::complex<double> want = std::polar(6.0, 30 * 3.141592653589793 / 180);
  // Checked at both ends and the middle of the grid.
  for (int i : {0, 250, 499}) EXPECT_NEAR(std::abs(d.values[i] - want), 0, 1e-9) << i;
  // Written back relative to the project's folder.
  EXPECT_EQ(saved(*z), block);

  // A stored variant keeps scale and file; restoring reloads the file.
  z->storeValues(1);
  d.fName = folder + "other.zma";
  z->current().file->scale = 3;
  // Loading an empty name marks the data invalid, so the reload below is visible.
  d.load(std::string());
  EXPECT_EQ(d.valid, 0);
  // Restoring record 1 brings back the scale and loads the stored file name again.
  z->restoreValues(1);
  EXPECT_EQ(z->current().file->scale, 1.5);
  EXPECT_EQ(d.valid, 1);
  EXPECT_NEAR(std::abs(d.values[250] - want), 0, 1e-9);

  // A file that cannot be found is listed as missing; its data stays flat.
  pr.mf.collectMissing = true;
  TPassiveComponent* lost = pr.add(COMP_COMPLEX_Z);
  std::string missing = block;
  // Swaps the 8-character file name, leaving the rest of the block as it was.
  missing.replace(missing.find("cone.zma"), 8, "gone.zma");
  loadFrom(*lost, missing);
  EXPECT_EQ(lost->current().file->data->valid, 0);
  // Without a file, every point holds 1 + 0j.
  EXPECT_EQ(lost->current().file->data->values[10], std::complex<double>(1.0));
  // With `collectMissing` set, the main form gathers the full path of each file it could not open.
  EXPECT_EQ(pr.mf.missingFiles, (std::vector<std::string>{folder + "gone.zma"}));

  // Deleting releases the file data first; nothing afterwards relies on it.
  z->prepareDelete();
  // `prepareDelete` drops the file data pointer, and the calls below must cope with it being null.
  EXPECT_EQ(z->current().file->data, nullptr);
  z->reloadFiles();
  z->restoreValues(1);
  const std::string after = saved(*z);
  // With no data left, the saved block writes an empty name line followed by the pattern "*.txt".
  EXPECT_NE(after.find("   fileName=\r\n*.txt\r\n"), std::string::npos);
}
