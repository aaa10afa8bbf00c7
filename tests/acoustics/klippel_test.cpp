/*
 * Tests the transducer model component in three ways: a fresh component's pin count, stamp pass,
 * filter wiring, curve names and store lists; a generator driving it across a solved frequency
 * grid; and a save and read-back of its block. ModelCircuit places the component and a generator
 * on a PlacedCircuit, and the tests then call grid, build and solveGrid in that order before
 * reading results.
 */
#include "acoustics/klippel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "model/curve.h"
#include "model/dpozefilt.h"
#include "tests/common/componentfixture.h"
#include "tests/common/placedcircuit.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;

// A generator of `volts` across the transducer model at (40, 20).
struct ModelCircuit : testing::PlacedCircuit {
  TKlippelComponent* k = nullptr;
  explicit ModelCircuit(double volts) {
    k = tp.make<TKlippelComponent>(COMP_KLIPPEL).release();
    k->pt[0] = {40, 20};
    // Only two pins are placed, both on the left side: "in" at (33, 14) and ground at (33, 26), so
    // the model sits straight across the generator.
    place(k, {{"in", {33, 14}}, {"0", {33, 26}}});
    generator("in", {20, 14}, volts);
    wire("in", {20, 14}, {33, 14});
    ground({33, 26});
  }
};

TEST(TransducerModel, NewComponent) {
  testing::TestProject<> tp;
  auto* k = tp.add<TKlippelComponent>(COMP_KLIPPEL);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->nickName, "KLIPPEL transducer model 1");
  EXPECT_EQ(k->nPins, 2);
  EXPECT_EQ(k->stampPass(), TStampPass::admittance);
  EXPECT_EQ(k->extraUnknowns(), 0);
  ASSERT_NE(k->dFilt, nullptr);
  EXPECT_EQ(k->driverFilter(), k->dFilt);
  EXPECT_EQ(k->dFilt->response, k->filterIn.data());
  EXPECT_EQ(k->dFilt->protFactor, k->filterRef.data());
  EXPECT_EQ(k->zCurveMag->name, "KLIPPEL transducer model 1, mag");
  EXPECT_EQ(k->gCurvePhase->name, "KLIPPEL transducer model 1, phase");
  EXPECT_EQ(k->coneExCurve->name, "KLIPPEL transducer model 1");
  EXPECT_EQ(tp.store().radiators.indexOf(k), 0);
  EXPECT_EQ(tp.store().drivers.indexOf(k), 0);
  EXPECT_EQ(tp.store().curveOwners.indexOf(k), 0);
  // Rotation is fixed; a click opens nothing but is taken.
  k->rotate();
  EXPECT_EQ(k->rot, 0);
  k->pt[0] = {20, 20};
  k->layout();
  // Bounds are grid units times 6; around pt (20, 20) they span x 16 to 24 and y 13 to 27, so 96
  // to 144 and 78 to 162.
  EXPECT_EQ(k->bounds, (TRect{16 * 6, 13 * 6, 24 * 6, 27 * 6}));
  testing::WindowLog windows({"TBoxConfig"});
  // A click inside the bounds at (120, 120) is reported as handled, yet the empty log shows no
  // window was asked for.
  EXPECT_TRUE(k->leftClick(testing::CONTROL, 20 * 6, 20 * 6));
  EXPECT_FALSE(k->rightClick(testing::CONTROL, 30 * 6, 20 * 6));
  EXPECT_TRUE(windows.requests.empty());
}

// The terminal voltage is the model's level, its response and the total.
TEST(TransducerModel, GeneratorAcrossItGivesItsVoltageAndOneOhm) {
  for (double volts : {1.0, 2.0}) {
    SCOPED_TRACE(volts);
    ModelCircuit c(volts);
    setQuickMode(false);
    c.grid(20, 20000, 31);
    ASSERT_NO_FATAL_FAILURE(c.build());
    ASSERT_TRUE(c.solveGrid());
    // The totals are computed here so that the project's hMag read below holds this solve's
    // values.
    c.tp.p->computeTotals();
    const double db = 20 * std::log10(volts);
    for (int i = 0; i < getNumPoints(); ++i) {
      EXPECT_NEAR(c.k->gMag()[i], db, 1e-9) << i;
      EXPECT_NEAR(c.k->gPhase()[i], 0, 1e-9) << i;
      EXPECT_NEAR(c.k->zMag()[i], 1, 1e-12) << i;
      EXPECT_EQ(c.k->zPhase()[i], 0) << i;
      EXPECT_NEAR(std::abs(c.zin(i) - 1.0), 0, 1e-9) << i;
      EXPECT_NEAR(std::abs(c.k->response()[i] - volts), 0, 1e-9) << i;
      EXPECT_EQ(c.k->excursion[i], 2828) << i;
      EXPECT_NEAR(c.tp.p->hMag[i], db, 1e-9) << i;
    }
    // Off-axis calls leave the response as the solution wrote it.
    c.k->computeOffAxis(30, 0, -1);
    EXPECT_NEAR(std::abs(c.k->response()[5] - volts), 0, 1e-9);
  }
  EXPECT_NEAR(20 * std::log10(2.0), 6.02, 0.005);
}

TEST(TransducerModel, BlockHoldsEightPinsAndReadsBackWithTwo) {
  testing::TestProject<> tp;
  auto k = tp.make<TKlippelComponent>(COMP_KLIPPEL);
  k->pt[0] = {30, 40};
  k->nickName = "Sub";
  const std::string block = testing::saved(*k);
  // The block records eight points even though nPins stays 2 after saving.
  EXPECT_NE(block.find("  pt[8]="), std::string::npos);
  EXPECT_EQ(block.substr(block.size() - 21), "   {\r\n   }\r\n  }\r\n }\r\n");
  EXPECT_EQ(k->nPins, 2);
  auto back = tp.make<TKlippelComponent>(COMP_KLIPPEL);
  // loadFrom hands back the text after the block, so " next" returns whole only if the reader
  // stops at the block's last brace.
  EXPECT_EQ(testing::loadFrom(*back, block + " next\r\n"), " next");
  EXPECT_EQ(back->nPins, 2);
  EXPECT_EQ(back->nickName, "Sub");
  EXPECT_EQ(back->coneExCurve->name, "Sub");
  // Saving the read-back copy gives the same bytes, so reading and writing lose nothing.
  EXPECT_EQ(testing::saved(*back), block);
}

}  // namespace
}  // namespace trevum
