// The DCX2496 and XTA channel blocks: transfer with its cut, bypass and
// polarity, the parts' records, snapping, report and symbol lines, file
// blocks, clicks and the block in a solved network.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/dcx2496.h"
#include "devices/xta.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/numtext.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/devices/channelfixture.h"

namespace trevum {
namespace {

using namespace trevum::testing;
using cplx = std::complex<double>;

using Project = TestProject<RecordingMainForm>;

// The factory code, the frequency above which the block's records fall to 1e-6, the window its
// clicks open, and its band count.
struct Kind {
  int code;
  double top;
  const char* window;
  int bands;
};
const Kind KINDS[] = {{COMP_DCX2496, 48000, "TDCX2496", 9}, {COMP_XTA_XO, 24000, "TXTAXOD", 8}};

// The caller owns the returned block.
std::unique_ptr<TXOEQBlock> made(Project& pr, int code) { return pr.make<TXOEQBlock>(code); }

// The sections and bands of either kind.
struct Parts {
  TXOEQSection* lp;
  TXOEQSection* hp;
  std::vector<TXOEQBand*> bands;
};
// Borrowed pointers into the block's own parts, valid while the block lives. The reference
// dynamic_cast throws std::bad_cast if the block is neither kind.
Parts partsOf(TXOEQBlock& b) {
  if (auto* d = dynamic_cast<TBehringerDCX2496Component*>(&b)) {
    Parts p{d->lp.get(), d->hp.get(), {}};
    for (auto& e : d->bands) p.bands.push_back(e.get());
    return p;
  }
  auto& x = dynamic_cast<TXTAXOComponent&>(b);
  Parts p{x.lp.get(), x.hp.get(), {}};
  for (auto& e : x.bands) p.bands.push_back(e.get());
  return p;
}

// ---------------------------------------------------------------------------
// Made by the factory

TEST(DcxXtaBlocks, MadeByTheFactoryWithTheirPartsAndTraits) {
  Project pr;
  for (const Kind& k : KINDS) {
    auto b = made(pr, k.code);
    ASSERT_TRUE(b);
    // The nick name carries the block's number.
    EXPECT_EQ(b->nickName, cformat(k.code == COMP_DCX2496 ? "DCX2496 %d" : "XTA %d", b->num));
    const Parts p = partsOf(*b);
    EXPECT_EQ(p.lp->name, "LPFilter");
    EXPECT_TRUE(p.lp->lowPass);
    EXPECT_EQ(p.hp->name, "HPFilter");
    EXPECT_FALSE(p.hp->lowPass);
    ASSERT_EQ(int(p.bands.size()), k.bands);
    for (int i = 0; i < k.bands; ++i) {
      EXPECT_EQ(p.bands[i]->name, cformat("EQ%d", i + 1));
      const TXOEQBand::TCData& d = p.bands[i]->current();
      // Each new band is type 1, slope 0, 1000 Hz, Q 1 and off.
      EXPECT_EQ(d.eqType, 1);
      EXPECT_EQ(d.eqSlope, 0);
      EXPECT_EQ(d.freq, 1000);
      EXPECT_EQ(d.Q, 1.0);
      EXPECT_FALSE(d.on);
    }
    EXPECT_EQ(b->data[0].gain, 0);
    EXPECT_EQ(b->nPins, 2);
    // The magnitude curve reads the block's total magnitudes directly, not a copy.
    EXPECT_EQ(b->gCurveMag->values, b->total.mag);

    const TKindTraits& t = kindTraits(k.code);
    EXPECT_EQ(t.lists, 0u);
    EXPECT_EQ(t.computeCount, 1);
    EXPECT_TRUE(t.equationOutput);
    EXPECT_FALSE(t.takesSolution || t.passive || t.radiating);
  }
}

// ---------------------------------------------------------------------------
// Transfer

TEST(DcxXtaBlocks, BypassAndInvertBelowAndAboveTheCut) {
  GlobalsGuard guard;
  Project pr;
  struct Case {
    bool bypass, invert;
    double below;  // total below the cut over the crossover's, with 6 dB of gain and a high-pass on
  } cases[] = {{true, false, 1}, {true, true, -1}, {false, true, -2}, {false, false, 2}};
  for (const Kind& k : KINDS) {
    // The first three points (20, 1000 and top − 1) lie below the cut; top + 1 and 1.5·top lie
    // above it.
    setFrequencies(pr.settings(), {20, 1000, k.top - 1, k.top + 1, 1.5 * k.top});
    for (const Case& c : cases) {
      auto b = made(pr, k.code);
      // Resets the block data to its defaults before each case, so only the flags and gain below
      // differ.
      b->data[0] = {};
      b->data[0].bypass = c.bypass;
      b->data[0].invert = c.invert;
      b->data[0].gain = 20 * std::log10(2.0);
      // A type 2 high-pass at 10 Hz makes the crossover differ from 1 at every point below the
      // cut.
      partsOf(*b).hp->current().xoType = 2;
      partsOf(*b).hp->current().freq = 10;
      b->compute(pr.settings().jOmega);
      const std::string what = cformat("code %d bypass %d invert %d", k.code, int(c.bypass), int(c.invert));
      for (int i = 0; i < 3; ++i) {
        if (c.bypass) {
          EXPECT_EQ(b->total.H[i], cplx(c.below)) << what << " " << i;
          EXPECT_EQ(b->crossover.H[i], cplx(1)) << what;
        } else {
          EXPECT_LE(std::abs(b->total.H[i] - c.below * b->crossover.H[i]), 1e-12) << what << " " << i;
          EXPECT_NE(b->crossover.H[i], cplx(1)) << what;
        }
      }
      for (int i = 3; i < 5; ++i) {
        // Above the cut all three records are 1e-6, and invert flips only the total's sign,
        // bypassed or not.
        EXPECT_EQ(b->total.H[i], cplx(c.invert ? -1e-6 : 1e-6)) << what << " " << i;
        EXPECT_EQ(b->crossover.H[i], cplx(1e-6)) << what;
        EXPECT_EQ(b->equaliser.H[i], cplx(1e-6)) << what;
      }
      // 20·log10(1e-6) = −120 dB.
      EXPECT_NEAR(b->total.mag[3], -120, 1e-9) << what;
    }
  }
}

// 6 dB and 1 ms with nothing else: 10^0.3 up to the cut, the phase falling a
// whole turn per kHz; the parts' records stay 1.
TEST(DcxXtaBlocks, GainAndDelayAlone) {
  GlobalsGuard guard;
  Project pr;
  for (const Kind& k : KINDS) {
    std::vector<double> f;
    // The points run 20, 34, 57.8 … ×1.7 while below the top; the top itself is added last and
    // must still pass gain and delay.
    for (double v = 20; v < k.top; v *= 1.7) f.push_back(v);
    f.push_back(k.top);
    setFrequencies(pr.settings(), f);
    auto b = made(pr, k.code);
    b->data[0].gain = 6;
    b->data[0].delay = 1e-3;
    b->compute(pr.settings().jOmega);
    for (std::size_t i = 0; i < f.size(); ++i) {
      // 6 dB is 10^0.3 ≈ 1.995, not exactly 2.
      EXPECT_NEAR(std::abs(b->total.H[i]), std::pow(10, 0.3), 1e-12) << f[i];
      // The delay gives phase −2π·f·τ; at 1 kHz with 1 ms that is −2π, one whole turn.
      EXPECT_LE(std::abs(b->total.H[i] - std::polar(std::pow(10, 0.3), -2 * M_PI * f[i] * 1e-3)), 1e-9) << f[i];
      EXPECT_EQ(b->crossover.H[i], cplx(1));
      EXPECT_EQ(b->equaliser.H[i], cplx(1));
    }
  }
}

// The records are the products of the sections and of the bands that are
// on; at stride 5 in quick mode the levels and phases keep what they held.
TEST(DcxXtaBlocks, RecordsAreTheProductsOfTheirParts) {
  GlobalsGuard guard;
  Project pr;
  std::vector<double> f;
  // 40 points from 15 Hz growing by 1.2 each step, up to about 18.4 kHz.
  for (int i = 0; i < 40; ++i) f.push_back(15 * std::pow(1.2, i));
  for (const Kind& k : KINDS) {
    setFrequencies(pr.settings(), f);
    auto b = made(pr, k.code);
    const Parts p = partsOf(*b);
    b->data[0].gain = -2;
    b->data[0].delay = 3e-4;
    p.lp->current() = {4, 3000};
    p.hp->current() = {3, 120};
    p.bands[0]->current() = {0, 1, 200, 4, 1, true};
    p.bands[3]->current() = {1, 0, 1500, -6, 3, true};
    p.bands[7]->current() = {2, 0, 8000, 3, 1, true};
    // Band 5 is off, so it is left out of the expected product.
    p.bands[5]->current() = {1, 0, 700, 9, 2, false};
    b->compute(pr.settings().jOmega);
    // Each part on its own, from the grid.
    auto response = [&](auto& part) {
      // Returns the response by value, so the next part's computation cannot overwrite it.
      part.computeResponse(pr.settings().jOmega);
      return part.response;
    };
    const auto lp = response(*p.lp), hp = response(*p.hp);
    const auto e0 = response(*p.bands[0]), e3 = response(*p.bands[3]), e7 = response(*p.bands[7]);
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] > k.top) {
        EXPECT_EQ(b->total.H[i], cplx(1e-6));
        continue;
      }
      // The crossover is LP × HP; the equaliser is the product of the three bands that are on.
      const cplx xo = lp[i] * hp[i], eq = e0[i] * e3[i] * e7[i];
      EXPECT_LE(std::abs(b->crossover.H[i] - xo), 1e-12 * std::abs(xo)) << k.code << " " << f[i];
      EXPECT_LE(std::abs(b->equaliser.H[i] - eq), 1e-12 * std::abs(eq)) << k.code << " " << f[i];
      // −2 dB is 10^(−0.1). The delay of 0.3 ms adds phase −2π·f·3e-4.
      const cplx t = std::polar(std::pow(10, -0.1), -2 * M_PI * f[i] * 3e-4) * xo * eq;
      EXPECT_LE(std::abs(b->total.H[i] - t), 1e-12 * std::abs(t)) << k.code << " " << f[i];
      EXPECT_NEAR(b->equaliser.mag[i], levelDb(std::abs(eq)), 1e-9);
      EXPECT_NEAR(b->crossover.phase[i], phaseDeg(xo.real(), xo.imag()), 1e-6);
    }
    // The optimizer's probe: every fifth point, quick mode.
    const std::vector<double> mag(b->total.mag, b->total.mag + f.size());
    const std::vector<double> xoMag(b->crossover.mag, b->crossover.mag + f.size());
    // Changes the gain and a band, so a full recompute would change the levels.
    b->data[0].gain = 0;
    p.bands[0]->current().gain = -4;
    setPointStep(5);
    setQuickMode(true);
    b->compute(pr.settings().jOmega);
    EXPECT_EQ(std::vector<double>(b->total.mag, b->total.mag + f.size()), mag);
    EXPECT_EQ(std::vector<double>(b->crossover.mag, b->crossover.mag + f.size()), xoMag);
    // Point 5 is one the stride reaches, so its total is computed and not zero.
    EXPECT_NE(b->total.H[5], cplx(0));
    // Quick mode is turned off again here; setFrequencies puts the point step back to 1 for the
    // next kind.
    setQuickMode(false);
  }
}

// ---------------------------------------------------------------------------
// Snapping, probing, storing

TEST(DcxXtaBlocks, SnapToDeviceMovesPartsNotTheBlock) {
  Project pr;
  auto b = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
  b->data[0].gain = 3.14;
  b->data[0].delay = 1.23456e-3;
  // The band is off but still snaps: 2790 → 2730 (first on the tie), 3.14 dB → 3.1 and Q 0.6 →
  // 0.63.
  b->bands[4]->current() = {1, 0, 2790, 3.14, 0.6, false};
  // 2945 ties between 2920 and 2970; 2970 comes first in the table.
  b->hp->current().freq = 2945;
  b->lp->current() = {6, 21.4};
  b->snapToDevice();
  // The block's own gain and delay keep their unsnapped values.
  EXPECT_EQ(b->data[0].gain, 3.14);
  EXPECT_EQ(b->data[0].delay, 1.23456e-3);
  EXPECT_EQ(b->bands[4]->current().gain, 3.1);
  EXPECT_EQ(b->bands[4]->current().freq, 2730);
  EXPECT_EQ(b->bands[4]->current().Q, 0.63);
  EXPECT_EQ(b->hp->current().freq, 2970);  // also when "Off"
  EXPECT_EQ(b->lp->current().freq, 21);
  EXPECT_EQ(b->bands[0]->current().gain, 0);
}

// XTA blocks are never snapped here: what the probes left stays through
// compute, writing and reading.
TEST(DcxXtaBlocks, XtaValuesStayWhereTheProbesLeftThem) {
  GlobalsGuard guard;
  Project pr;
  auto b = pr.make<TXTAXOComponent>(COMP_XTA_XO);
  // The probe's result, −3.1416, is asserted exactly after compute and after the save and load.
  b->data[0].gain = xtaStepGain(-3, false, 0.0708);
  b->bands[2]->current().freq = xtaStepFreq(1000, true, 0.0123);
  b->bands[2]->current().Q = xtaStepQ(1, false, 0.111);
  b->bands[2]->current().on = true;
  // Type 6 at 19.6 Hz, just below the grid's bottom of about 19.686 Hz.
  b->hp->current() = {6, xtaStepFreq(20, false, 0.05)};
  const TXOEQBand::TCData band = b->bands[2]->current();
  b->compute(pr.settings().jOmega);
  EXPECT_EQ(b->data[0].gain, -3.1416);
  EXPECT_EQ(b->hp->current().freq, 19.6);
  auto r = pr.make<TXTAXOComponent>(COMP_XTA_XO);
  // Writes the block, then reads it into a second block.
  loadFrom(*r, saved(*b));
  EXPECT_EQ(r->data[0].gain, -3.1416);
  // Frequency and Q are compared within a tolerance, because the file keeps ten significant
  // digits.
  EXPECT_NEAR(r->bands[2]->current().freq, band.freq, 1e-9 * band.freq);
  EXPECT_NEAR(r->bands[2]->current().Q, band.Q, 1e-9);
  EXPECT_EQ(r->hp->current().freq, 19.6);
}

TEST(DcxXtaBlocks, StoreAndRestore) {
  Project pr;
  for (const Kind& k : KINDS) {
    auto b = made(pr, k.code);
    const Parts p = partsOf(*b);
    b->data[0] = {};
    b->data[0].gain = -3;
    b->data[0].invert = true;
    p.hp->current() = {2, 80};
    p.bands.back()->current() = {2, 1, 9000, 4, 2, true};
    // Stores the current values in slot 1, wipes them, then restores them; every field must come
    // back.
    b->storeValues(1);
    b->data[0] = {};
    p.hp->current() = {};
    p.bands.back()->current() = {};
    b->restoreValues(1);
    EXPECT_EQ(b->data[0].gain, -3);
    EXPECT_TRUE(b->data[0].invert);
    EXPECT_EQ(p.hp->current().xoType, 2);
    EXPECT_EQ(p.hp->current().freq, 80);
    EXPECT_EQ(p.bands.back()->current().freq, 9000);
    EXPECT_TRUE(p.bands.back()->current().on);
  }
}

// ---------------------------------------------------------------------------
// Report and symbol

TEST(DcxXtaBlocks, ReportLines) {
  Project pr;
  auto d = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
  // Bypass appears as a " Bypassed" line right after the nick name. Band 2 is off and gets no
  // lines; the other bands follow in index order.
  d->data[0].bypass = true;
  d->data[0].gain = -1.25;
  d->data[0].delay = 1.2345e-3;
  // Type 10 at 80.4 Hz is reported as "L-R 48" with fc = 80Hz.
  d->hp->current() = {10, 80.4};
  d->lp->current() = {3, 2500};
  d->bands[0]->current() = {0, 1, 100, 3, 1, true};
  d->bands[1]->current() = {1, 0, 1000, -4.5, 2.8, true};
  d->bands[2]->current() = {1, 0, 1000, 5, 2, false};
  d->bands[8]->current() = {2, 0, 12000, 1, 1, true};
  d->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{
                              d->nickName, " Bypassed", " gain  = -1.2dB", " delay = 1.23ms", " HP L-R 48",
                              "  fc = 80Hz", " LP Bes 12", "  fc=2500Hz", " Lo sh EQ 12dB/oct",
                              "  fo = 100Hz, gain = 3.0dB", " Parametric EQ", "  fo = 1000Hz, gain = -4.5dB, Q = 2.80",
                              " Hi sh EQ 6dB/oct", "  fo = 12000Hz, gain = 1.0dB"}));

  pr.mf.report.clear();
  // The XTA report pins a different text set: no " Bypassed" line, and frequencies through
  // xtaFrequencyText, so 999.95 becomes "1.00kHz".
  auto x = pr.make<TXTAXOComponent>(COMP_XTA_XO);
  x->data[0].bypass = true;
  x->data[0].gain = 2;
  x->hp->current() = {7, 2500};
  x->lp->current() = {1, 50};
  x->bands[7]->current() = {1, 0, 999.95, 6, 0.71, true};
  x->bands[6]->current() = {2, 1, 12500, -2, 1, true};
  x->report();
  EXPECT_EQ(pr.mf.report,
            (std::vector<std::string>{x->nickName, " gain  = 2.0dB", " delay = 0.00ms", " HP 24dB Link/Riley",
                                      "  fc = 2.50kHz", " LP 12dB Bessel", "  fc = 50.0Hz", " Hi sh EQ 12dB/oct",
                                      "  fo = 12.5kHz, gain = -2.0dB", " Parametric EQ",
                                      "  fo = 1.00kHz, gain = 6.0dB, Q = 0.71"}));
}

TEST(DcxXtaBlocks, SymbolLinesBoldWhenOptimized) {
  // OptimizingForm reports the optimizer as shown, which is when optimized values are drawn bold.
  TestProject<OptimizingForm> pr;
  auto d = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
  // With optM and optGain set, the Gain line is bold; Delay stays plain because optDelay is off.
  d->optM = true;
  d->optGain = true;
  d->data[0].bypass = true;
  d->lp->current() = {8, 300};
  // optFreq makes the fc line bold; optQ on band 2 makes that band's whole value line bold.
  d->lp->optFreq = true;
  d->bands[2]->current() = {1, 0, 500, 2, 0.7, true};
  d->bands[2]->optQ = true;
  d->bands[3]->current() = {0, 0, 50, -3, 1, true};
  std::vector<std::pair<std::string, bool>> lines;
  for (const auto& l : d->valueLines()) lines.push_back({l.text, l.bold});
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{{"Bypassed", false},
                                                              {"Gain=0.0dB", true},
                                                              {"Delay=0.00ms", false},
                                                              {"LP L-R 24", false},
                                                              {" fc=300Hz", true},
                                                              {"Parametric EQ", false},
                                                              {" fo=500Hz, Gain=2.0dB, Q=0.70", true},
                                                              {"Lo sh EQ 6dB/oct", false},
                                                              {" fo=50Hz, Gain=-3.0dB", false}}));
  auto x = pr.make<TXTAXOComponent>(COMP_XTA_XO);
  x->data[0].bypass = true;
  x->hp->current() = {4, 12500};
  lines.clear();
  // No XTA line is bold, since none of its opt flags is set.
  for (const auto& l : x->valueLines()) lines.push_back({l.text, l.bold});
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{
                       {"Gain=0.0dB", false}, {"Delay=0.00ms", false}, {"HP 18dB Butterworth", false},
                       {" fc=12.5kHz", false}}));
}

// ---------------------------------------------------------------------------
// File blocks

TEST(DcxXtaBlocks, BlocksWrittenReadAndWrittenAgain) {
  Project pr;
  auto d = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
  d->data[0] = {};
  d->data[0].gain = -2.5;
  d->data[0].delay = 3.5e-4;
  d->data[0].invert = true;
  d->data[0].bypass = true;
  d->optDelay = true;
  d->hp->current() = {9, 60};
  d->hp->optFreq = true;
  d->bands[8]->current() = {2, 1, 8140, 4.4, 1, true};
  d->bands[8]->optGain = true;
  const std::string block = saved(*d);
  // The block keys come in the order gain_, optGain, delay_, optDelay, invert, bypass, followed by
  // LPFilter, HPFilter and EQ1.
  EXPECT_NE(block.find("   {\r\n    gain_=-2.500000000e+00\r\n    optGain=0\r\n    delay_=3.500000000e-04\r\n"
                       "    optDelay=1\r\n    invert=1\r\n    bypass=1\r\n    LPFilter\r\n    {\r\n"
                       "     freq_=1.000000000e+03\r\n     optFreq=0\r\n     xoType=0\r\n    }\r\n    HPFilter\r\n"
                       "    {\r\n     freq_=6.000000000e+01\r\n     optFreq=1\r\n     xoType=9\r\n    }\r\n    EQ1\r\n"),
            std::string::npos)
      << block;
  // The last band, EQ9, is followed by the three closing lines of the block's nesting levels.
  const std::string tail =
      "    EQ9\r\n    {\r\n     freq_=8.140000000e+03\r\n     Q_=1.000000000e+00\r\n     gain_=4.400000000e+00\r\n"
      "     optFreq=0\r\n     optQ=0\r\n     optGain=1\r\n     eqType=2\r\n     eqSlope=1\r\n     on_=1\r\n    }\r\n"
      "   }\r\n  }\r\n }\r\n";
  EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
  // Reads the block and writes it again; the second write must equal the first.
  expectWrittenBackAsRead(*pr.p, COMP_DCX2496, block);
  auto r = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
  loadFrom(*r, block);
  EXPECT_TRUE(r->data[0].bypass);
  EXPECT_TRUE(r->optDelay);

  auto x = pr.make<TXTAXOComponent>(COMP_XTA_XO);
  x->data[0].bypass = true;
  x->data[0].gain = -3.1416;
  x->lp->current() = {5, 1234.5};
  x->bands[7]->current() = {0, 1, 77.7, -25, 1, true};
  x->bands[7]->optFreq = true;
  const std::string xBlock = saved(*x);
  // The XTA block ends with EQ8 and has no EQ9.
  EXPECT_LT(xBlock.find("    EQ8\r\n"), xBlock.find("   }\r\n  }\r\n }\r\n"));
  EXPECT_EQ(xBlock.find("EQ9"), std::string::npos);
  expectWrittenBackAsRead(*pr.p, COMP_XTA_XO, xBlock);
}

// Values from a file are taken as read, unsnapped; what cannot be computed
// keeps what the block held; each sub-block reaches its own part only.
TEST(DcxXtaBlocks, ValuesReadAsWrittenExceptWhatCannotBeComputed) {
  Project pr;
  auto d = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
  const std::string block = saved(*d);
  // Offsets make withValue edit the key inside a given sub-block. Without them the first freq_
  // found would be LPFilter's and the first gain_ the block's own.
  const std::size_t eq1 = block.find("    EQ1"), hp = block.find("    HPFilter");
  struct Case {
    std::string text;
    std::function<bool(TBehringerDCX2496Component&)> holds;
  } cases[] = {
      {withValue(block, "gain_", "3.14159"), [](auto& b) { return b.data[0].gain == 3.14159; }},
      {withValue(block, "gain_", "nan"), [](auto& b) { return b.data[0].gain == 0; }},
      {withValue(block, "delay_", "inf"), [](auto& b) { return b.data[0].delay == 0; }},
      {withValue(block, "freq_", "0", hp), [](auto& b) { return b.hp->current().freq == 1000; }},
      {withValue(block, "freq_", "2790", hp), [](auto& b) { return b.hp->current().freq == 2790; }},
      {withValue(block, "xoType", "11", hp), [](auto& b) { return b.hp->current().xoType == 0; }},
      {withValue(block, "Q_", "-1", eq1), [](auto& b) { return b.bands[0]->current().Q == 1.0; }},
      {withValue(block, "eqType", "9", eq1), [](auto& b) { return b.bands[0]->current().eqType == 1; }},
      {withValue(block, "eqSlope", "5", eq1), [](auto& b) { return b.bands[0]->current().eqSlope == 0; }},
      {withValue(withValue(block, "gain_", "3.14", eq1), "on_", "1", eq1),
       [](auto& b) {
         bool others = true;
         // Only EQ1 may change; bands 2..9 keep gain 0 and stay off.
         for (int k = 1; k < 9; ++k) others = others && b.bands[k]->current().gain == 0 && !b.bands[k]->current().on;
         return b.bands[0]->current().gain == 3.14 && b.bands[0]->current().on && others && b.data[0].gain == 0;
       }},
  };
  // Each case reads into a fresh block, so nothing carries over between cases.
  for (const Case& c : cases) {
    auto r = pr.make<TBehringerDCX2496Component>(COMP_DCX2496);
    loadFrom(*r, c.text);
    EXPECT_TRUE(c.holds(*r)) << c.text;
  }
  // A zero frequency would make the first-order stage infinite: the default stays.
  GlobalsGuard guard;
  auto x = pr.make<TXTAXOComponent>(COMP_XTA_XO);
  std::string xBlock = saved(*x);
  // Edits the first xoType and freq_ in the XTA block, setting type 4 with frequency 0.
  xBlock = withValue(withValue(xBlock, "xoType", "4"), "freq_", "0");
  loadFrom(*x, xBlock);
  EXPECT_EQ(x->lp->current().freq, 1000);
  x->compute(pr.settings().jOmega);
  // Because the default of 1000 is kept, every total stays finite.
  for (int i = 0; i < getNumPoints(); ++i) EXPECT_TRUE(std::isfinite(std::abs(x->total.H[i]))) << i;
}

TEST(DcxXtaBlocks, BlocksCutOffAnywhereLoadWithoutHarm) {
  Project pr;
  for (const Kind& k : KINDS) {
    auto c = made(pr, k.code);
    partsOf(*c).bands[0]->current().on = true;
    // A following component line is appended, as a project file would have it.
    const std::string block = saved(*c) + " Component 21\r\n";
    // Loads every prefix that ends at a line end; each load must simply return.
    for (std::size_t end = block.find('\n'); end != std::string::npos; end = block.find('\n', end + 1)) {
      auto r = made(pr, k.code);
      loadFrom(*r, block.substr(0, end + 1));
    }
    // A sub-block that lost its closing line stops at the block's close:
    // the next component's line stays for the project's reader.
    std::string cut = block;
    // Removes the last "    }\r\n", which is the last band's closing line.
    cut.erase(cut.rfind("    }\r\n"), 7);
    auto r = made(pr, k.code);
    // loadFrom returns the line left unread, which must be the next component's line.
    EXPECT_EQ(loadFrom(*r, cut), " Component 21") << k.code;
    EXPECT_TRUE(partsOf(*r).bands[0]->current().on);
  }
}

// ---------------------------------------------------------------------------
// Clicks and the solved network

TEST(DcxXtaBlocks, ClicksOpenTheirWindows) {
  Project pr;
  WindowLog log({"TDCX2496", "TXTAXOD"});
  for (const Kind& k : KINDS) {
    auto b = made(pr, k.code);
    b->pt[0] = {20, 20};
    // Lays out the block before clicking, so its click areas are placed.
    b->layout();
    log.requests.clear();
    // Clicks inside the symbol on the first page open the window; a left click at x 360 misses,
    // and after moving to page 3 the first spot no longer opens one. That leaves exactly two
    // requests.
    EXPECT_TRUE(b->leftClick(CONTROL, 120, 118));
    EXPECT_TRUE(b->rightClick(CONTROL, 100, 130));
    EXPECT_FALSE(b->leftClick(CONTROL, 360, 130));
    b->page = 3;
    EXPECT_FALSE(b->rightClick(CONTROL, 120, 118));
    ASSERT_EQ(log.requests.size(), 2u);
    EXPECT_EQ(log.requests[0].name, k.window);
    EXPECT_EQ(log.requests[0].component, b.get());
    EXPECT_EQ(log.requests[0].at, (TPoint{120, 118}));
  }
}

TEST(DcxXtaBlocks, SolvedOutputIsTheTransferTimesTheInput) {
  for (const Kind& k : KINDS)
    expectSolvedOutputIsTransferTimesInput(k.code, [](TDspChannelBlock& b) {
      auto& x = dynamic_cast<TXOEQBlock&>(b);
      const Parts p = partsOf(x);
      // A type 2 high-pass at 300 Hz, a 6 dB band, invert and 0.2 ms of delay make H complex and
      // sign-flipped rather than 1.
      p.hp->current() = {2, 300};
      p.bands[1]->current() = {1, 0, 2000, 6, 2, true};
      x.data[0].invert = true;
      x.data[0].delay = 2e-4;
    });
}

}  // namespace
}  // namespace trevum
