#include "acoustics/horn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "tests/common/componentfixture.h"
#include "tests/common/placedcircuit.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using H = THornComponent;
using testing::PlacedCircuit;
using testing::TestProject;

constexpr double PI = std::numbers::pi;

void setRow(THornComponent& h, int row, double v) {
  h.paramAt(row)->val = v;
  h.updateParams(row);
}

TEST(Horn, NewHornParametersAndCurves) {
  TestProject<> tp;
  auto h = tp.make<THornComponent>(COMP_HORN);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->nickName, "Horn 1");
  const char* names[] = {"length", "T area", "M area", "loss", "Co", "flare rate", "shape"};
  ASSERT_EQ(h->paramListSize(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(h->paramAt(i)->name, names[i]);
    EXPECT_EQ(h->paramAt(i)->showOnSchematic, i < 5) << i;
    EXPECT_FALSE(h->paramAt(i)->showInGrid);
  }
  EXPECT_EQ(h->stampPass(), TStampPass::transducer);
  EXPECT_EQ(h->extraUnknowns(), 1);
  EXPECT_EQ(h->graphCurve(TGraphCurve::throatImpedance, 1)->name, "Horn 1, imag");
  EXPECT_EQ(h->graphCurve(TGraphCurve::throatImpedance, 0)->values, h->throatRe.data());
  h->rotate();
  EXPECT_EQ(h->rot, 0);
  h->pt[0] = {20, 20};
  h->layout();
  EXPECT_EQ(h->bounds, (TRect{96, 96, 144, 144}));
  EXPECT_EQ(h->pointPos(3), (TPoint{24, 16}));
}

TEST(Horn, DependentGeometry) {
  TestProject<> tp;
  auto h = tp.make<THornComponent>(COMP_HORN);
  auto& d = *h->data;
  // Length or an area: the flare rate; the default shape lies above its limit.
  h->updateParams(H::LENGTH);
  EXPECT_NEAR(d.flareRate.val, std::log(100.0) / 2, 1e-6);
  EXPECT_EQ(d.shape.val, 1.0);
  EXPECT_TRUE(d.flareRate.showOnSchematic);
  setRow(*h, H::CO, 340);
  EXPECT_NEAR(d.mArea.val, 1.0, 1e-9);
  // T = 0.5: the two directions are not inverses of each other.
  setRow(*h, H::SHAPE, 0.5);
  setRow(*h, H::M_AREA, 1.0);
  EXPECT_NEAR(d.flareRate.val, 2.445800, 1e-6);
  setRow(*h, H::FLARE_RATE, d.flareRate.val);
  EXPECT_NEAR(d.mArea.val, 1.329996, 1e-6);
  // A shape below the limit 1 - sqrt(16 Sm / 7 St) is raised to it.
  d.shape.val = 0;
  setRow(*h, H::T_AREA, 0.5);
  setRow(*h, H::M_AREA, 0.1);
  EXPECT_NEAR(d.shape.val, 1 - std::sqrt(16 * 0.1 / (7 * 0.5)), 1e-12);
  // A contracting horn: the mouth area from the throat's.
  setRow(*h, H::SHAPE, 1);
  setRow(*h, H::FLARE_RATE, -0.5);
  EXPECT_NEAR(d.mArea.val, 0.5 / std::exp(2 * 0.5 * 2), 1e-12);
  d.isConical = true;
  h->updateParams(H::LOSS);
  EXPECT_FALSE(d.flareRate.showOnSchematic);
}

TEST(Horn, ProfileStartsAtTheThroatAndEndsAtTheMouth) {
  TestProject<> tp;
  auto h = tp.make<THornComponent>(COMP_HORN);
  auto& d = *h->data;
  for (bool conical : {false, true})
    for (double m : {1.0, -1.0}) {
      SCOPED_TRACE(std::to_string(conical) + " " + std::to_string(m));
      d.isConical = conical;
      d.tArea.val = 0.01;
      setRow(*h, H::FLARE_RATE, m);
      EXPECT_NEAR(h->radiusAt(0), std::sqrt(0.01 / PI), 1e-9);
      EXPECT_NEAR(h->radiusAt(d.length.val), std::sqrt(d.mArea.val / PI), 1e-9);
    }
}

TEST(Horn, MouthRadiationImpedance) {
  TestProject<> tp;
  auto h = tp.make<THornComponent>(COMP_HORN);
  testing::GlobalsGuard g;
  setNumPoints(2);
  setPointStep(1);
  const cplx jw[2] = {{0, 2 * PI * 100}, {0, 2 * PI * 1000}};
  h->compute(jw);
  EXPECT_NEAR(h->mouthRadiationImpedance[0].real(), 176.476, 5e-4);
  EXPECT_NEAR(h->mouthRadiationImpedance[0].imag(), 199.145, 5e-4);
  EXPECT_NEAR(h->mouthRadiationImpedance[1].real(), 396.155, 5e-4);
  EXPECT_NEAR(h->mouthRadiationImpedance[1].imag(), 44.704, 5e-4);
}

// A horn driven at its throat by 1 Pa; its mouth grounded (pressure
// release) or left open (closed end: no volume velocity).
struct HornCircuit : PlacedCircuit {
  THornComponent* h = nullptr;
  explicit HornCircuit(bool groundedMouth) {
    h = tp.make<THornComponent>(COMP_HORN).release();
    h->pt[0] = {40, 20};
    place(h, {{"in", {36, 16}}, {"0", {36, 24}}, {groundedMouth ? "0" : "m", {44, 16}}, {"0", {44, 24}}});
    generator("in", {20, 16});
    wire("in", {20, 16}, {36, 16});
    ground({36, 24});
    ground({44, 24});
    if (groundedMouth) ground({44, 16});
  }
  void shape(double L, double st, double sm, double loss, bool conical) {
    auto& d = *h->data;
    d.isConical = conical;
    d.length.val = L;
    d.tArea.val = st;
    d.mArea.val = sm;
    d.loss.val = loss;
    h->updateParams(H::LENGTH);
  }
};

TEST(Horn, StraightPipeThroatImpedance) {
  for (bool grounded : {true, false}) {
    SCOPED_TRACE(grounded);
    HornCircuit c(grounded);
    c.shape(1.0, 0.01, 0.01, 0, true);
    c.grid(20, 1000, 60);
    ASSERT_NO_FATAL_FAILURE(c.build());
    ASSERT_TRUE(c.solveGrid());
    for (int i = 0; i < getNumPoints(); ++i) {
      const double kL = 2 * PI * c.settings().freq[i] / 340 * 1.0;
      const cplx want = grounded ? cplx(0, std::tan(kL)) : cplx(0, -1 / std::tan(kL));
      EXPECT_LT(std::abs(c.h->throatImpedance[std::size_t(i)] - want), 1e-6 * (1 + std::abs(want)))
          << c.settings().freq[i];
      EXPECT_EQ(c.h->throatRe[std::size_t(i)], c.h->throatImpedance[std::size_t(i)].real());
    }
  }
}

// A 10 m exponential horn with flare rate 0.5/m (cutoff 27 Hz) and mouth
// 22 m², its reflections damped by loss 0.5: from 100 Hz up the throat sees
// the infinite horn within 1e-3.
TEST(Horn, LongExponentialHornNearsTheInfiniteHorn) {
  HornCircuit c(true);
  c.shape(10, 0.001, 0.001 * std::exp(10.0), 0.5, false);
  ASSERT_NEAR(c.h->data->flareRate.val, 0.5, 1e-12);
  c.grid(100, 5000, 40);
  ASSERT_NO_FATAL_FAILURE(c.build());
  ASSERT_TRUE(c.solveGrid());
  const double fc = 0.5 * 340 / (2 * PI);
  for (int i = 0; i < getNumPoints(); ++i) {
    const double r = fc / c.settings().freq[i];
    const cplx want(std::sqrt(1 - r * r), r);
    EXPECT_LT(std::abs(c.h->throatImpedance[std::size_t(i)] - want), 1e-3) << c.settings().freq[i];
  }
}

// Where γ meets g0 (114.6 Hz) or gL (9.4 Hz) of the default horn at shape
// 0.5, a coefficient's denominator vanishes: the solve stays regular and
// the throat impedance continuous there.
TEST(Horn, PointsWhereTheWaveConstantMeetsAnEndTermStayFinite) {
  for (bool atThroat : {true, false}) {
    SCOPED_TRACE(atThroat);
    HornCircuit c(true);
    auto& d = *c.h->data;
    d.shape.val = 0.5;
    c.h->updateParams(H::LENGTH);
    // A flare rate and an angular frequency whose wave constant is g to the
    // last bit, searched among the neighbours of the derived values.
    const double c0 = d.co.val;
    auto endTerm = [&] {
      return atThroat ? c.h->areaSlope(0) / (2 * d.tArea.val) : c.h->areaSlope(d.length.val) / (2 * d.mArea.val);
    };
    double w = 0, g = 0, mu = 0;
    bool exact = false;
    for (int j = 0; j < 400 && !exact; ++j) {
      d.flareRate.val = std::nextafter(d.flareRate.val, 10.0);
      mu = d.flareRate.val;
      g = endTerm();
      w = std::sqrt(mu * mu - g * g) * c0;
      for (int k = 0; k < 50; ++k) w = std::nextafter(w, 0.0);
      for (int k = 0; k < 100 && !exact; ++k) {
        const double kw = w / c0;
        exact = std::sqrt(cplx(mu * mu - kw * kw, 0.0)) == cplx(g, 0);
        if (!exact) w = std::nextafter(w, 1e9);
      }
    }
    ASSERT_TRUE(exact) << w / (2 * PI) << " g " << g << " mu " << mu;
    EXPECT_NEAR(w / (2 * PI), atThroat ? 114.6 : 9.4, 0.05);
    c.grid(w / (2 * PI) * 0.999999, w / (2 * PI) * 1.000001, 3);
    c.settings().freq[1] = w / (2 * PI);
    c.settings().jOmega[1] = cplx(0, w);
    ASSERT_NO_FATAL_FAILURE(c.build());
    ASSERT_TRUE(c.solveGrid());
    const cplx* z = c.h->throatImpedance.data();
    ASSERT_TRUE(std::isfinite(std::abs(z[1])));
    EXPECT_LT(std::abs(z[1] - z[0]), 1e-4 * std::abs(z[0]));
    EXPECT_LT(std::abs(z[1] - z[2]), 1e-4 * std::abs(z[0]));
  }
}

TEST(Horn, BlockReportAndClicks) {
  TestProject<testing::RecordingMainForm> tp;
  THornComponent* h = tp.add<THornComponent>(COMP_HORN);
  h->data->isConical = true;
  h->data->loss.val = 0.002;
  h->report();
  const std::vector<std::string> want = {"Horn 1",        " Conical",        " length\t200.00 cm", " T area\t1.00 cm^2",
                                         " M area\t10000.00 cm^2",  " loss\t0.002 ", " Co\t340.0 m/s"};
  EXPECT_EQ(tp.mf.report, want);

  // Read back: the kind keys and a non-conical horn shows its flare.
  h->data->isConical = false;
  h->hCurveMag->pen = {0x123456, psDot, 3};
  const std::string block = testing::saved(*h);
  EXPECT_NE(block.find("    isConical=0\r\n    hCurveMag="), std::string::npos);
  EXPECT_NE(block.find("   flare_rate.val="), std::string::npos);
  testing::expectWrittenBackAsRead(*tp.p, COMP_HORN, block);
  THornComponent read(COMPONENT_SCALE, tp.p.get());
  testing::loadFrom(read, block);
  EXPECT_TRUE(read.data->shape.showOnSchematic);
  EXPECT_EQ(read.hCurveMag->pen, h->hCurveMag->pen);

  testing::WindowLog log({"THornConfig"});
  h->pt[0] = {20, 20};
  h->layout();
  EXPECT_TRUE(h->leftClick(testing::CONTROL, 120, 120));
  EXPECT_FALSE(h->leftClick(testing::CONTROL, 150, 120));
  EXPECT_EQ(log.requests.size(), 1u);
}

}  // namespace
}  // namespace trevum
