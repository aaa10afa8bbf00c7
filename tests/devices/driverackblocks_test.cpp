// The DriveRack channel blocks: transfer, snaps and model changes, set-up of
// the equaliser's bands, report and symbol lines, file blocks, clicks and
// the block in a solved network.
#include "devices/driverackblocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/passive.h"
#include "model/solver.h"
#include "platform/numtext.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/devices/channelfixture.h"

namespace trevum {
namespace {

using namespace trevum::testing;
using cplx = std::complex<double>;

using Project = TestProject<RecordingMainForm>;

// Wraps the project's typed factory so a test names the block type beside its kind code; the first
// test asserts the returned pointers are non-null before using them.
template <class T>
std::unique_ptr<T> made(Project& pr, int code) {
  return pr.make<T>(code);
}

// ---------------------------------------------------------------------------
// Made by the factory

TEST(DriveRackBlocks, MadeByTheFactoryWithTheirGeometry) {
  Project pr;
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  ASSERT_TRUE(xo && eq);
  EXPECT_EQ(xo->nickName, cformat("Drive Rack XO %d", xo->num));
  EXPECT_EQ(eq->nickName, cformat("DriveRack EQ %d", eq->num));
  for (TDriveRackBlock* b : {static_cast<TDriveRackBlock*>(xo.get()), static_cast<TDriveRackBlock*>(eq.get())}) {
    EXPECT_EQ(b->nPins, 2);
    EXPECT_EQ(b->pt[1], (TPoint{-10, 0}));
    EXPECT_EQ(b->pt[2], (TPoint{10, 0}));
    EXPECT_EQ(b->nAnchors, 2);
    EXPECT_EQ(b->pt[ANCHOR_INDEX], (TPoint{-8, -6}));
    EXPECT_EQ(b->pt[ANCHOR_INDEX + 1], (TPoint{-8, 6}));
    EXPECT_EQ(b->minOffset, 10);
    EXPECT_EQ(b->maxOffset, 40);
    // Placing the block at (20,30) and laying it out gives a box of ±8 by ±6 grid units scaled by
    // 6: (20−8)·6 = 72, (30−6)·6 = 144, (20+8)·6 = 168, (30+6)·6 = 216.
    b->pt[0] = {20, 30};
    b->layout();
    EXPECT_EQ(b->bounds, (TRect{12 * 6, 24 * 6, 28 * 6, 36 * 6}));
    EXPECT_EQ(b->gCurveMag->name, "Mag");
    EXPECT_EQ(b->gCurveMag->values, b->total.mag);
    EXPECT_EQ(b->gCurveMag->pen, (TPen{clBlue, psSolid, 2}));
    EXPECT_EQ(b->gCurvePhase->name, "Phase");
    EXPECT_EQ(b->gCurvePhase->values, b->total.phase);
    EXPECT_EQ(b->gCurvePhase->layer, 4);
    EXPECT_FALSE(b->optGain || b->optDelay);
  }
  // A new crossover starts at 1 dB of channel gain and a new equaliser at 0 dB; the crossover's
  // two sections differ only in lowPass.
  EXPECT_EQ(xo->data[0].gain, 1.0);
  EXPECT_TRUE(xo->lp->lowPass);
  EXPECT_FALSE(xo->hp->lowPass);
  EXPECT_EQ(xo->lp->name, "LPFilter");
  EXPECT_EQ(xo->hp->name, "HPFilter");
  EXPECT_EQ(eq->data[0].gain, 0);
  EXPECT_EQ(eq->peq[8]->name, "PEQ9");
  EXPECT_EQ(eq->geq[9]->name, "GEQ10");
  // Nine parametric bands exist but bandsInUse is 4; a later test shows a band past the fourth
  // still shaping the response.
  EXPECT_EQ(eq->bandsInUse, 4);
  EXPECT_EQ(eq->data[0].eqPrePost, 1);
  // The new equaliser's bands, snapped from 1000 Hz and Q 1.0.
  for (auto& b : eq->peq) {
    EXPECT_NEAR(b->current().freq.val, 1007.9368, 1e-4);
    EXPECT_EQ(b->current().Q.val, 0.94);
    EXPECT_EQ(b->current().gain.val, 0);
    EXPECT_EQ(b->current().eqType, 1);
  }
  // All 31 graphic bands share Q 10, and they run from 20 Hz at the first band to 20000 Hz at the
  // last.
  for (int k = 0; k < 31; ++k) EXPECT_EQ(eq->geq[k]->current().Q.val, 10) << k;
  EXPECT_EQ(eq->geq[0]->current().freq.val, 20);
  EXPECT_EQ(eq->geq[30]->current().freq.val, 20000);
}

// In no list of a kind, computed once per grid, the output an equation row.
TEST(DriveRackBlocks, TraitsAndStoreLists) {
  for (int code : {COMP_DRIVERACK_XO, COMP_DRIVERACK_EQ}) {
    const TKindTraits& t = kindTraits(code);
    EXPECT_EQ(t.lists, 0u);
    EXPECT_EQ(t.computeCount, 1);
    EXPECT_TRUE(t.equationOutput);
    EXPECT_FALSE(t.takesSolution || t.passive || t.radiating);
    Project pr;
    // Adding the block puts it in the store's all and top-level lists; with a lists mask of zero,
    // none of the kind lists 2 to 15 may count it.
    ASSERT_TRUE(pr.add<TDriveRackBlock>(code));
    EXPECT_EQ(pr.store().all.count, 1);
    EXPECT_EQ(pr.store().topLevel.count, 1);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(pr.store().list(i).count, 0) << code << " list " << i;
  }
}

// ---------------------------------------------------------------------------
// Transfer

TEST(DriveRackBlocks, TransferOfNewBypassedAndInvertedBlocks) {
  GlobalsGuard guard;
  Project pr;
  // Three points lie below 24 kHz and two above; the cases expect the block's response only below
  // that limit, and a fixed 1e-6 above it whose sign follows invert.
  setFrequencies(pr.settings(), {20, 1000, 23999, 24001, 40000});
  {
    // Made, the crossover's curve is already at the +1 dB its gain shows.
    std::unique_ptr<TComponentBase> made(createComponent(COMP_DRIVERACK_XO, pr.p.get()));
    auto* b = dynamic_cast<TDriveRackXOComponent*>(made.get());
    ASSERT_TRUE(b);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b->gCurveMag->values[i], b->channel().gain, 1e-12) << i;
      // xo holds the sections alone, flat at 0 dB, while the drawn curve already includes the 1 dB
      // channel gain.
      EXPECT_NEAR(b->xo.mag[i], 0, 1e-12) << i;
    }
  }
  // Expected values: +1 dB is 10^(1/20) ≈ 1.122; bypass drops the gain to unity but invert still
  // negates it, so bypass with invert gives −1; the equaliser starts at 0 dB, hence 1.
  struct Case {
    int code;
    bool bypass, invert;
    cplx below, above;
  } cases[] = {
      {COMP_DRIVERACK_XO, false, false, std::pow(10, 1.0 / 20), 1e-6},
      {COMP_DRIVERACK_XO, true, true, -1.0, -1e-6},
      {COMP_DRIVERACK_XO, false, true, -std::pow(10, 1.0 / 20), -1e-6},
      {COMP_DRIVERACK_XO, true, false, 1.0, 1e-6},
      {COMP_DRIVERACK_EQ, false, false, 1.0, 1e-6},
      {COMP_DRIVERACK_EQ, true, true, -1.0, -1e-6},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TComponentBase> made(createComponent(c.code, pr.p.get()));
    auto* b = dynamic_cast<TDriveRackBlock*>(made.get());
    ASSERT_TRUE(b);
    b->channel().bypass = c.bypass;
    b->channel().invert = c.invert;
    // compute takes the shared jOmega grid and fills total.H, from which mag and phase derive;
    // mag[1] at 1000 Hz must equal the level of the expected value, e.g. 1 dB for 1.122.
    b->compute(pr.settings().jOmega);
    const std::string what = cformat("code %d bypass %d invert %d", c.code, int(c.bypass), int(c.invert));
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(b->total.H[i] - c.below), 1e-12) << what << " " << i;
    for (int i = 3; i < 5; ++i) EXPECT_EQ(b->total.H[i], c.above) << what << " " << i;
    EXPECT_NEAR(b->total.mag[1], levelDb(std::abs(c.below)), 1e-12) << what;
  }
}

TEST(DriveRackBlocks, SectionsAndDelayInTheTransfer) {
  GlobalsGuard guard;
  Project pr;
  setFrequencies(pr.settings(), {100, 500, 1000, 5000, 30000});
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  // Gain 0 dB keeps the channel gain out of the comparisons, leaving only sections and delay.
  xo->data[0].gain = 0;
  xo->data[0].delay = 1e-3;
  xo->hp->current().xoType = 12;
  xo->hp->current().freq.val = 200;
  xo->lp->current().xoType = 3;
  xo->lp->current().freq.val = 2000;
  xo->compute(pr.settings().jOmega);
  for (int i = 0; i < 4; ++i) {
    // Below the limit, xo.H is exactly the product of the two section responses, and total.H adds
    // the delay factor e^(−j2πfτ) with τ = 1 ms; index 4 at 30 kHz is left out of the loop.
    const cplx sections = xo->lp->response[i] * xo->hp->response[i];
    EXPECT_LE(std::abs(xo->xo.H[i] - sections), 1e-15) << i;
    EXPECT_LE(std::abs(xo->total.H[i] - sections * std::polar(1.0, -2 * M_PI * pr.settings().freq[i] * 1e-3)), 1e-12);
  }
  // 1 ms of delay turns the phase a whole turn at 1000 Hz and half a turn at 500 Hz.
  xo->hp->current().xoType = xo->lp->current().xoType = 0;
  xo->compute(pr.settings().jOmega);
  EXPECT_NEAR(std::arg(xo->total.H[2]), 0, 1e-9);
  EXPECT_NEAR(std::fabs(xo->total.phase[1]), 180, 1e-6);
  // At 30 kHz, above the limit, the sections' product is the fixed 1e-6 rather than a computed
  // response.
  EXPECT_EQ(xo->xo.H[4], cplx(1e-6));
  // Quick mode leaves the levels and phases alone.
  setQuickMode(true);
  // 123 is a marker no computed level would take: compute in quick mode must leave it standing.
  xo->total.mag[0] = 123;
  xo->compute(pr.settings().jOmega);
  EXPECT_EQ(xo->total.mag[0], 123);
}

TEST(DriveRackBlocks, EveryParametricBandActsOnlyTheFirstFourAreShown) {
  GlobalsGuard guard;
  Project pr;
  setFrequencies(pr.settings(), {100, 1000, 5000});
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  // "PEQ7" with a gain, as a file may hold it.
  const std::string block = saved(*eq);
  std::string edited = block;
  // Finds the gain line inside the PEQ7 sub-block, then swaps the text between its '=' and the
  // '\r' that ends the line for 6 dB.
  const std::size_t at = edited.find("gain.val", edited.find("    PEQ7"));
  edited.replace(edited.find('=', at) + 1, edited.find('\r', at) - edited.find('=', at) - 1, "6.000000000e+00");
  auto read = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  loadFrom(*read, edited);
  EXPECT_EQ(read->peq[6]->current().gain.val, 6);
  read->compute(pr.settings().jOmega);
  // PEQ7 sits at the default 1008 Hz with Q 0.94, so at the 1000 Hz point its 6 dB lands within
  // 0.01 dB of full.
  EXPECT_NEAR(read->total.mag[1], 6, 0.01);
  pr.mf.report.clear();
  read->report();
  // Although PEQ7 shapes the response, the report holds only the name, gain and delay lines, and
  // valueLines returns just two entries.
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{read->nickName, " gain  = 0.0dB", " delay = 0.00ms"}));
  EXPECT_EQ(read->valueLines().size(), 2u);
}

// ---------------------------------------------------------------------------
// Snaps and model changes

TEST(DriveRackBlocks, BlockGainSnapsAndProbes) {
  Project pr;
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  for (TDriveRackBlock* b : {static_cast<TDriveRackBlock*>(xo.get()), static_cast<TDriveRackBlock*>(eq.get())}) {
    // Gain snaps to 0.5 dB steps within ±20 dB, with halves rounding away from zero: −0.26/0.5 =
    // −0.52 rounds to −1 step, giving −0.5; −7.75/0.5 = −15.5 rounds to −16, giving −8; 25 clamps
    // to 20.
    for (auto [in, want] : {std::pair{20.3, 20.0}, {-0.26, -0.5}, {0.24, 0.0}, {-0.24, 0.0}, {25.0, 20.0},
                            {-7.75, -8.0}, {3.1, 3.0}}) {
      b->channel().gain = in;
      b->snapGain();
      EXPECT_EQ(b->channel().gain, want) << in;
      // A small negative input must snap to +0 and not −0, so signbit is checked as well as the
      // value.
      EXPECT_EQ(std::signbit(b->channel().gain), want < 0) << in;
    }
    b->channel().gain = 19.5;
    // stepGain adds the step without snapping (19.5 + 0.3 = 19.8) but still clamps: a second step
    // stops at 20, and −19.9 − 0.3 stops at −20.
    b->stepGain(true, 0.3);
    EXPECT_DOUBLE_EQ(b->channel().gain, 19.8);
    b->stepGain(true, 0.3);
    EXPECT_EQ(b->channel().gain, 20);
    b->channel().gain = -19.9;
    b->stepGain(false, 0.3);
    EXPECT_EQ(b->channel().gain, -20);
  }
}

TEST(DriveRackBlocks, ModelChangeMovesSectionsOntoTheOtherGrid) {
  Project pr;
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  xo->hp->current().freq.val = 20000;
  xo->lp->current().freq.val = 333;
  xo->data[0].gain = 0.3;
  // Each pass starts from the frequencies the previous model left, so values cross grids in the
  // order 5, 0, 6, 3; the 0.3 dB gain snaps to 0.5 on the first pass, since 0.6 steps round to 1.
  for (int model : {5, 0, 6, 3}) {
    xo->data[0].model = std::uint8_t(model);
    // applyModel re-targets both sections to the chosen family and moves each frequency into the
    // family's range and onto its grid.
    xo->applyModel();
    const TDriveRackFamily& fam = *driveRackFamily(model);
    for (TDriveRackXO* s : {xo->hp.get(), xo->lp.get()}) {
      EXPECT_EQ(s->current().model, model);
      EXPECT_EQ(&s->family(), &fam);
      const double f = s->current().freq.val;
      EXPECT_GE(f, fam.freqMin);
      EXPECT_LE(f, fam.freqMax);
      EXPECT_TRUE(driveRackFreqOnGrid(f, fam)) << model << " " << f;
      // On the family's own series: the rule gives it back or it is a result of it.
      EXPECT_NEAR(driveRackSnapFreq(f, fam), f, f * (fam.freqStep - 1)) << model;
    }
    EXPECT_EQ(xo->data[0].gain, 0.5);
  }
  // The high-pass at 20158.7 Hz of model 5 is 20000 Hz after a change to model 0.
  xo->data[0].model = 5;
  xo->applyModel();
  EXPECT_NEAR(xo->hp->current().freq.val, 20158.7368, 1e-4);
  xo->data[0].model = 0;
  xo->applyModel();
  EXPECT_EQ(xo->hp->current().freq.val, 20000);
}

// PEQ1 .. PEQ4 kinds by model and mode: 0 low shelf, 1 parametric, 2 high shelf.
TEST(DriveRackBlocks, ShelvesByModelAndMode) {
  Project pr;
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  struct Case {
    int model;
    int mode480, mode240Lo, mode240Hi, mode260;
    int kinds[4];
  } cases[] = {
      {0, 0, 0, 0, 0, {1, 1, 1, 1}}, {0, 1, 0, 0, 0, {1, 1, 1, 1}}, {0, 2, 0, 0, 0, {0, 1, 1, 2}},
      {1, 3, 0, 0, 0, {0, 1, 1, 2}}, {2, 2, 1, 1, 3, {0, 1, 1, 2}}, {2, 1, 1, 1, 3, {1, 1, 1, 1}},
      {3, 2, 0, 0, 3, {1, 1, 1, 1}}, {3, 0, 1, 0, 0, {0, 1, 1, 1}}, {4, 0, 0, 1, 0, {1, 1, 1, 2}},
      {4, 0, 1, 1, 0, {0, 1, 1, 2}}, {5, 2, 1, 1, 0, {1, 1, 1, 1}}, {5, 0, 0, 0, 1, {1, 1, 1, 2}},
      {5, 0, 0, 0, 2, {0, 1, 1, 1}}, {5, 0, 0, 0, 3, {0, 1, 1, 2}}, {6, 0, 0, 0, 3, {0, 1, 1, 2}},
      {6, 0, 0, 0, 1, {1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    TDriveRackEQComponent::TCData& d = eq->data[0];
    d.model = std::uint8_t(c.model);
    d.eqMode480 = std::uint8_t(c.mode480);
    d.eqMode240Lo = std::uint8_t(c.mode240Lo);
    d.eqMode240Hi = std::uint8_t(c.mode240Hi);
    d.eqMode260 = std::uint8_t(c.mode260);
    // In these cases, models 0 to 2 take their shelves from eqMode480 (2 or 3 gives both), models
    // 3 and 4 from eqMode240Lo and eqMode240Hi, and models 5 and 6 from eqMode260 (1 high, 2 low,
    // 3 both).
    eq->applyModel();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(eq->peq[k]->current().eqType, c.kinds[k]) << "model " << c.model << " band " << k;
    // Bands five to nine stay parametric in every case here.
    for (int k = 4; k < 9; ++k) EXPECT_EQ(eq->peq[k]->current().eqType, 1);
    // The stored copies stay parametric.
    EXPECT_EQ(eq->peq[0]->data[1].eqType, 1);
    EXPECT_EQ(d.eqType, 0);
    EXPECT_EQ(d.eqPrePost, 1);
  }
}

TEST(DriveRackBlocks, GraphicCentresByModel) {
  Project pr;
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  const double all31[] = {20,   25,   31.5, 40,   50,   63,   80,    100,   125,   160,   200,
                          250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,  2500,
                          3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
  const double first15[] = {25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000};
  auto centre = [&](int k) { return eq->geq[k]->current().freq.val; };
  eq->data[0].model = 6;
  eq->applyModel();
  // Model 6 puts the first 15 bands on every other third-octave centre from 25 Hz, a 2/3-octave
  // series, and leaves bands 16 to 31 at their standard centres.
  for (int k = 0; k < 15; ++k) EXPECT_EQ(centre(k), first15[k]) << k;
  for (int k = 15; k < 31; ++k) EXPECT_EQ(centre(k), all31[k]) << k;
  eq->data[0].model = 0;
  eq->applyModel();
  for (int k = 0; k < 31; ++k) EXPECT_EQ(centre(k), all31[k]) << k;
  eq->data[0].model = 5;
  eq->applyModel();
  // Model 5 shifts the first 28 bands up two places, putting the first band at 31.5 Hz, while the
  // last three keep 12500, 16000 and 20000 Hz.
  for (int k = 0; k < 28; ++k) EXPECT_EQ(centre(k), all31[k + 2]) << k;
  for (int k = 28; k < 31; ++k) EXPECT_EQ(centre(k), all31[k]) << k;
  // Graphic gains are snapped; their frequencies never are.
  eq->geq[3]->current().gain.val = 2.3;
  // Under model 5, band 4 sits at all31[5] = 63 Hz; snapping rounds its 2.3 dB to 2.5 dB and
  // leaves that centre alone.
  eq->snapToDevice();
  EXPECT_EQ(eq->geq[3]->current().gain.val, 2.5);
  EXPECT_EQ(centre(3), 63);
}

TEST(DriveRackBlocks, StoreAndRestore) {
  Project pr;
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  xo->data[0].gain = -3;
  xo->data[0].delay = 2e-3;
  xo->data[0].invert = true;
  xo->hp->current().freq.val = 80;
  // storeValues(1) keeps the channel data and the section settings in slot 1; after both are
  // disturbed, restoreValues(1) brings back each field checked.
  xo->storeValues(1);
  xo->data[0] = TDriveRackXOComponent::TCData();
  xo->hp->current().freq.val = 500;
  xo->restoreValues(1);
  EXPECT_EQ(xo->data[0].gain, -3);
  EXPECT_EQ(xo->data[0].delay, 2e-3);
  EXPECT_TRUE(xo->data[0].invert);
  EXPECT_EQ(xo->hp->current().freq.val, 80);

  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  eq->data[0].eqMode480 = 3;
  eq->peq[2]->current().gain.val = 4;
  eq->geq[30]->current().gain.val = -2;
  // The equaliser's store covers its set-up modes and both kinds of band, parametric and graphic.
  eq->storeValues(1);
  eq->data[0].eqMode480 = 0;
  eq->peq[2]->current().gain.val = 0;
  eq->geq[30]->current().gain.val = 0;
  eq->restoreValues(1);
  EXPECT_EQ(eq->data[0].eqMode480, 3);
  EXPECT_EQ(eq->peq[2]->current().gain.val, 4);
  EXPECT_EQ(eq->geq[30]->current().gain.val, -2);
}

// ---------------------------------------------------------------------------
// Report and symbol

TEST(DriveRackBlocks, ReportLines) {
  Project pr;
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  xo->data[0].bypass = true;
  xo->data[0].delay = 1.2345e-3;
  xo->hp->current().xoType = 10;
  xo->hp->current().freq.val = 80.4;
  xo->lp->current().xoType = 2;
  xo->lp->current().freq.val = 2500;
  // Bypass comes first, then gain, then delay in ms to two places (1.2345 ms → 1.23), then the
  // high-pass before the low-pass; xoType 10 reads as L-R 24, xoType 2 as BS 12, and 80.4 Hz
  // prints as 80.
  xo->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{xo->nickName, " Bypassed", " gain  = 1.0dB", " delay = 1.23ms",
                                                    " HP L-R 24", "  fc = 80Hz", " LP BS 12", "  fc = 2500Hz"}));
  pr.mf.report.clear();
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  eq->data[0].eqMode480 = 2;
  // Mode 2 makes PEQ1 a low shelf and PEQ4 a high shelf; slope 1 prints as 4.5 dB/oct and slope 4
  // as 12 dB/oct, and PEQ3 at 0 dB gives no lines.
  eq->applyModel();
  eq->peq[0]->current().gain.val = 3;
  eq->peq[0]->current().eqSlope = 1;
  eq->peq[1]->current().gain.val = -4.5;
  eq->peq[1]->current().Q.val = 2.63;
  eq->peq[3]->current().gain.val = 1;
  eq->peq[3]->current().eqSlope = 4;
  eq->peq[3]->current().freq.val = 8000;
  eq->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{eq->nickName, " gain  = 0.0dB", " delay = 0.00ms",
                                                    " Lo sh EQ 4.5dB/oct", "  fo = 1008Hz, gain = 3.0dB",
                                                    " Parametric EQ", "  fo = 1008Hz, gain = -4.5dB, Q = 2.63",
                                                    " Hi sh EQ 12dB/oct", "  fo = 8000Hz, gain = 1.0dB"}));
}

TEST(DriveRackBlocks, SymbolLinesBoldWhenOptimized) {
  TestProject<OptimizingForm> pr;
  std::unique_ptr<TComponentBase> made(createComponent(COMP_DRIVERACK_XO, pr.p.get()));
  auto* xo = dynamic_cast<TDriveRackXOComponent*>(made.get());
  ASSERT_TRUE(xo);
  xo->pt[0] = {30, 30};
  xo->hp->current().xoType = 6;
  xo->hp->current().freq.val = 100;
  xo->hp->current().freq.opt = true;
  xo->optDelay = true;
  // optM turns bold on only for the values marked for optimising, here the delay and the high-pass
  // frequency; weight 700 is bold and 400 regular.
  for (bool optimized : {false, true}) {
    xo->optM = optimized;
    TRecordingCanvas c;
    xo->draw(c, false);
    std::vector<std::pair<std::string, int>> texts;
    for (const auto& call : c.calls)
      if (call.op == TRecordingCanvas::TextOut) texts.push_back({call.text, call.font.weight});
    const int b = optimized ? 700 : 400;
    EXPECT_EQ(texts, (std::vector<std::pair<std::string, int>>{
                         {xo->nickName, 400}, {"Gain=1.0dB", 400}, {"Delay=0.00ms", b}, {"HP BW 12", 400},
                         {" fc=100Hz", b}}));
    // The value lines 14 pixels apart from text anchor 2; the box in silver.
    std::vector<int> ys;
    for (const auto& call : c.calls)
      if (call.op == TRecordingCanvas::TextOut) ys.push_back(call.pts[0].y);
    // With pt[0] at (30,30), the name sits at anchor 1, (30−6)·6 = 144, and the first value line
    // at anchor 2, (30+6)·6 = 216.
    EXPECT_EQ(ys, (std::vector<int>{24 * 6, 36 * 6, 36 * 6 + 14, 36 * 6 + 28, 36 * 6 + 42}));
    bool box = false;
    for (const auto& call : c.calls)
      if (call.op == TRecordingCanvas::Rectangle && call.pen.color == clSilver) box = true;
    EXPECT_TRUE(box);
  }
  auto eq = std::unique_ptr<TComponentBase>(createComponent(COMP_DRIVERACK_EQ, pr.p.get()));
  auto* e = dynamic_cast<TDriveRackEQComponent*>(eq.get());
  e->optM = true;
  e->peq[1]->current().gain.val = 2;
  e->peq[1]->current().Q.opt = true;
  e->peq[2]->current().gain.val = -1;
  e->data[0].bypass = true;
  // Seven lines: Bypassed, gain, delay, then a kind line and a value line for each of PEQ2 and
  // PEQ3, the bands with gain; only PEQ2's values go bold, because its Q is marked.
  const auto lines = e->valueLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].text, "Bypassed");
  EXPECT_EQ(lines[3].text, "Parametric EQ");
  EXPECT_EQ(lines[4].text, " fo=1008Hz, Gain=2.0dB, Q=0.94");
  EXPECT_TRUE(lines[4].bold);
  EXPECT_FALSE(lines[6].bold);
}

// ---------------------------------------------------------------------------
// File blocks

TEST(DriveRackBlocks, BlocksWrittenReadAndWrittenAgain) {
  Project pr;
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  xo->data[0].gain = -2.5;
  xo->data[0].delay = 3.5e-4;
  xo->data[0].invert = true;
  xo->data[0].model = 5;
  xo->optGain = true;
  xo->hp->current().xoType = 12;
  xo->hp->current().freq.val = 60;
  xo->hp->current().freq.opt = true;
  xo->lp->current().xoType = 4;
  xo->lp->current().freq.val = 3000;
  // applyModel moves the high-pass from 60 Hz onto model 5's grid, so the expected tail is built
  // from the stored value rather than from 60.
  xo->applyModel();
  const std::string xoBlock = saved(*xo);
  // Channel fields come in a fixed order before the LPFilter sub-block, each line ended by \r\n
  // and indented one more space per nesting level.
  const std::string kindPart = "   {\r\n    gain_=-2.500000000e+00\r\n    optGain=1\r\n    delay_=3.500000000e-04\r\n"
                               "    optDelay=0\r\n    driveRackModel=5\r\n    invert=1\r\n    LPFilter\r\n    {\r\n";
  EXPECT_NE(xoBlock.find(kindPart), std::string::npos) << xoBlock;
  const std::string tail = "    HPFilter\r\n    {\r\n     freq.val=" + cformat("%1.9e", xo->hp->current().freq.val) +
                           "\r\n     freq.opt=1\r\n     xoType=12\r\n    }\r\n   }\r\n  }\r\n }\r\n";
  EXPECT_EQ(xoBlock.substr(xoBlock.size() - tail.size()), tail);
  expectWrittenBackAsRead(*pr.p, COMP_DRIVERACK_XO, xoBlock);

  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  eq->data[0].model = 3;
  eq->data[0].eqMode240Hi = 1;
  eq->data[0].delay = 1e-3;
  eq->applyModel();
  eq->peq[3]->current().gain.val = -6;
  eq->peq[3]->current().eqSlope = 0;
  eq->peq[8]->current().Q.val = 12.4;
  eq->peq[8]->current().Q.opt = true;
  eq->geq[20]->current().gain.val = 1.5;
  const std::string eqBlock = saved(*eq);
  // eqType 0 and eqPrePost 1 are written as set at creation; the PEQ sub-blocks come before the
  // graphic ones, whose file names carry two digits.
  EXPECT_NE(eqBlock.find("    driveRackModel=3\r\n    eqPrePost=1\r\n    eqType=0\r\n    eqMode480=0\r\n"
                         "    eqMode240Lo=0\r\n    eqMode240Hi=1\r\n    eqMode260=0\r\n    invert=0\r\n    PEQ1\r\n"),
            std::string::npos);
  EXPECT_LT(eqBlock.find("    PEQ9\r\n"), eqBlock.find("    GEQ01\r\n"));
  expectWrittenBackAsRead(*pr.p, COMP_DRIVERACK_EQ, eqBlock);
  // The band kinds are the set-up's, read back as they were.
  auto read = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  loadFrom(*read, eqBlock);
  // Reading model 3 with eqMode240Hi 1 makes PEQ4 a high shelf (kind 2) again, while its slope 0
  // comes back as written.
  EXPECT_EQ(read->peq[3]->current().eqType, 2);
  EXPECT_EQ(read->peq[3]->current().eqSlope, 0);
  EXPECT_EQ(read->geq[20]->current().gain.val, 1.5);
}

TEST(DriveRackBlocks, BypassIsNotSaved) {
  Project pr;
  for (int code : {COMP_DRIVERACK_XO, COMP_DRIVERACK_EQ}) {
    std::unique_ptr<TComponentBase> c(createComponent(code, pr.p.get()));
    auto* b = dynamic_cast<TDriveRackBlock*>(c.get());
    b->channel().bypass = true;
    const std::string block = saved(*b);
    // No bypass line is written, and reading a block clears a bypass set beforehand, so a loaded
    // block starts unbypassed.
    EXPECT_EQ(block.find("bypass"), std::string::npos);
    std::unique_ptr<TComponentBase> r(createComponent(code, pr.p.get()));
    auto* read = dynamic_cast<TDriveRackBlock*>(r.get());
    read->channel().bypass = true;
    loadFrom(*read, block);
    EXPECT_FALSE(read->channel().bypass) << code;
  }
}

TEST(DriveRackBlocks, OldEqualiserBlockAndOddValues) {
  Project pr;
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  const std::string block = saved(*eq);
  // An old block with eqType 1 and eqPrePost 0 is written back as set up.
  std::string old = withValue(withValue(block, "    eqType", "1"), "eqPrePost", "0");
  auto read = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  loadFrom(*read, old);
  EXPECT_EQ(saved(*read), block);
  // Values a file should not hold.
  struct Case {
    const char* key;
    const char* value;
    std::function<bool(const TDriveRackEQComponent&)> holds;
  } cases[] = {
      {"driveRackModel", "7", [](auto& e) { return e.data[0].model == 0 && &e.peq[0]->family() == &DRIVERACK_FAMILY_A; }},
      {"driveRackModel", "-1", [](auto& e) { return e.data[0].model == 0; }},
      {"eqMode480", "4", [](auto& e) { return e.data[0].eqMode480 == 0; }},
      {"eqMode260", "3", [](auto& e) { return e.data[0].eqMode260 == 3; }},
      {"eqMode240Lo", "2", [](auto& e) { return e.data[0].eqMode240Lo == 0; }},
      {"gain_", "nan", [](auto& e) { return e.data[0].gain == 0; }},
      {"delay_", "inf", [](auto& e) { return e.data[0].delay == 0; }},
      {"gain_", "33", [](auto& e) { return e.data[0].gain == 20; }},
  };
  // Out-of-range numbers fall back: model 7 or −1 becomes model 0 with family A, eqMode480 4 and
  // eqMode240Lo 2 become 0, and nan gain and inf delay become 0; eqMode260 3 is in range and
  // stays, and a gain of 33 clamps to 20 rather than resetting.
  for (const Case& c : cases) {
    auto r = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
    loadFrom(*r, withValue(block, c.key, c.value));
    EXPECT_TRUE(c.holds(*r)) << c.key << "=" << c.value;
  }
  // Band values from a file are clamped and snapped.
  auto r = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  const std::size_t peq2 = block.find("    PEQ2");
  // Each edit starts its search at PEQ2, so only that band changes: 9e9 Hz clamps to 20000, Q 1e-9
  // clamps to 0.2, and −0.74 dB snaps to −0.5, since −1.48 half-steps round to −1.
  loadFrom(*r, withValue(withValue(withValue(block, "freq.val", "9e9", peq2), "Q.val", "1e-9", peq2), "gain.val",
                         "-0.74", peq2));
  EXPECT_EQ(r->peq[1]->current().freq.val, 20000);
  EXPECT_EQ(r->peq[1]->current().Q.val, 0.2);
  EXPECT_EQ(r->peq[1]->current().gain.val, -0.5);
}

TEST(DriveRackBlocks, EachSubBlockReachesItsOwnBand) {
  Project pr;
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  std::string block = saved(*eq);
  // Both edits start from the GEQ10 header, band index 9; its gain arrives as 3 dB, while every
  // graphic band, this one included, reads back Q 10.
  block = withValue(block, "gain.val", "3.000000000e+00", block.find("    GEQ10"));
  block = withValue(block, "Q.val", "5.000000000e+00", block.find("    GEQ10"));
  auto r = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  loadFrom(*r, block);
  for (int k = 0; k < 31; ++k) {
    EXPECT_EQ(r->geq[k]->current().gain.val, k == 9 ? 3 : 0) << k;
    EXPECT_EQ(r->geq[k]->current().Q.val, 10) << k;
  }
  for (auto& b : r->peq) EXPECT_EQ(b->current().gain.val, 0);
}

TEST(DriveRackBlocks, BlocksCutOffAnywhereLoadWithoutHarm) {
  Project pr;
  for (int code : {COMP_DRIVERACK_XO, COMP_DRIVERACK_EQ}) {
    std::unique_ptr<TComponentBase> c(createComponent(code, pr.p.get()));
    // An extra line stands for the next component; the loop loads every prefix that ends at a line
    // break, expecting only that the load finishes.
    const std::string block = saved(*c) + " Component 21\r\n";
    for (std::size_t end = block.find('\n'); end != std::string::npos; end = block.find('\n', end + 1)) {
      std::unique_ptr<TComponentBase> r(createComponent(code, pr.p.get()));
      loadFrom(*r, block.substr(0, end + 1));
    }
    // A sub-block that lost its closing line stops at the block's close:
    // the next component's line stays for the project's reader.
    std::string cut = block;
    // Removes the seven characters of the last sub-block's closing line, found after the last
    // freq.val; loadFrom must then return the next component's line unread.
    const std::size_t close = cut.find("    }\r\n", cut.rfind("freq.val"));
    cut.erase(close, 7);
    std::unique_ptr<TComponentBase> r(createComponent(code, pr.p.get()));
    EXPECT_EQ(loadFrom(*r, cut), " Component 21") << code;
  }
}

// ---------------------------------------------------------------------------
// Clicks and the solved network

TEST(DriveRackBlocks, ClicksOpenTheirWindows) {
  Project pr;
  // The log collects the requests made for the two named windows.
  WindowLog log({"TDriveRack260o", "TDriveRack260i"});
  auto xo = made<TDriveRackXOComponent>(pr, COMP_DRIVERACK_XO);
  auto eq = made<TDriveRackEQComponent>(pr, COMP_DRIVERACK_EQ);
  xo->pt[0] = {20, 20};
  eq->pt[0] = {60, 20};
  xo->layout();
  eq->layout();
  // The crossover at (20,20) spans x 72–168 and y 84–156, and the equaliser at (60,20) spans x
  // 312–408, so each click lands in its own box and the crossover's right-click at 360 misses.
  EXPECT_TRUE(xo->leftClick(CONTROL, 120, 118));
  EXPECT_TRUE(eq->rightClick(CONTROL, 360, 130));
  EXPECT_FALSE(xo->rightClick(CONTROL, 360, 130));
  xo->page = 3;
  // On page 3 the same left-click returns false, and no third request is logged.
  EXPECT_FALSE(xo->leftClick(CONTROL, 120, 118));
  ASSERT_EQ(log.requests.size(), 2u);
  EXPECT_EQ(log.requests[0].name, "TDriveRack260o");
  EXPECT_EQ(log.requests[0].component, xo.get());
  EXPECT_EQ(log.requests[0].at, (TPoint{120, 118}));
  EXPECT_EQ(log.requests[1].name, "TDriveRack260i");
  EXPECT_EQ(log.requests[1].component, eq.get());
}

// Generator → block → 8 Ω to ground: the block's output is H times its input.
TEST(DriveRackBlocks, SolvedOutputIsTheTransferTimesTheInput) {
  // Each set-up gives a non-flat, delayed response, so the output matches only if the network uses
  // the block's full transfer: a high-pass L-R 24 at 500 Hz, or a 6 dB PEQ1 with inversion, each
  // with 0.2 ms of delay.
  expectSolvedOutputIsTransferTimesInput(COMP_DRIVERACK_XO, [](TDspChannelBlock& b) {
    auto& xo = dynamic_cast<TDriveRackXOComponent&>(b);
    xo.hp->current().xoType = 10;
    xo.hp->current().freq.val = 500;
    xo.channel().delay = 2e-4;
  });
  expectSolvedOutputIsTransferTimesInput(COMP_DRIVERACK_EQ, [](TDspChannelBlock& b) {
    auto& eq = dynamic_cast<TDriveRackEQComponent&>(b);
    eq.peq[0]->current().gain.val = 6;
    eq.data[0].invert = true;
    eq.channel().delay = 2e-4;
  });
}

}  // namespace
}  // namespace trevum
