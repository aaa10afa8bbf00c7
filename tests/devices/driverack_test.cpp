// DriveRack grids, snaps and probes, and the sections' and bands' responses
// against the golden tables of tests/data/driverack/ (made by the scipy
// script beside them).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "devices/driverack.h"
#include "model/globals.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "tests/common/globalsguard.h"
#include "tests/devices/goldentable.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::GlobalsGuard;

using Rows = testing::GoldenRows;
// Thin wrappers over the shared golden-table helpers that fix the driverack data directory, so the
// tests below name only the table file and how many leading columns form its key.
std::map<std::vector<double>, Rows> readTable(const std::string& name, int keys) {
  return testing::readGoldenTable("driverack", name, keys);
}
std::vector<cplx> gridOf(const Rows& rows) { return testing::goldenGrid(rows); }
void expectNear(cplx got, cplx want, const std::string& what) { testing::expectGoldenNear(got, want, what); }

// ---------------------------------------------------------------------------
// Grids

TEST(DriveRackGrid, QTablesAsListed) {
  // The listed vectors end in 0 like the device tables do, because the comparison covers every
  // element of each array, including that last entry.
  const std::vector<double> a = {0.2,  0.26, 0.33, 0.43, 0.56, 0.73, 0.94, 1.22, 1.57, 2.03,
                                 2.63, 3.41, 4.41, 5.41, 7.38, 9.55, 12.4, 16,   0};
  const std::vector<double> b = {0.105, 0.119, 0.135, 0.154, 0.175, 0.2,    0.227, 0.258, 0.294, 0.305, 0.381,
                                 0.433, 0.493, 0.561, 0.638, 0.726, 0.826,  0.939, 1.068, 1.215, 1.381, 1.573,
                                 1.789, 2.035, 2.315, 2.633, 2.996, 3.408,  3.876, 4.41,  5.016, 5.706, 6.491,
                                 7.384, 8.4,   9.555, 10.869, 12.364, 14.065, 16,  0};
  EXPECT_EQ(std::vector<double>(std::begin(DRIVERACK_Q_TABLE_A), std::end(DRIVERACK_Q_TABLE_A)), a);
  EXPECT_EQ(std::vector<double>(std::begin(DRIVERACK_Q_TABLE_B), std::end(DRIVERACK_Q_TABLE_B)), b);
}

TEST(DriveRackGrid, AnchorTablesAndRangesAsListed) {
  // Collects the (above, anchor) pairs of the first anchorCount entries, so entries past the count
  // play no part in the comparison.
  auto anchors = [](const TDriveRackFamily& f) {
    std::vector<std::pair<double, double>> v;
    for (int k = 0; k < f.anchorCount; ++k) v.push_back({f.anchors[k].above, f.anchors[k].anchor});
    return v;
  };
  EXPECT_EQ(anchors(DRIVERACK_FAMILY_A),
            (std::vector<std::pair<double, double>>{
                {0, 20}, {100, 50}, {200, 100}, {500, 200}, {1250, 500}, {3150, 1250}, {8000, 3150}}));
  // Family B's first anchor is not a round number, so it is listed to full precision and compared
  // exactly.
  EXPECT_EQ(anchors(DRIVERACK_FAMILY_B), (std::vector<std::pair<double, double>>{{0, 19.68626640460736},
                                                                                {125, 62.5},
                                                                                {250, 125},
                                                                                {315, 250},
                                                                                {500, 315},
                                                                                {630, 500},
                                                                                {1000, 630},
                                                                                {2000, 1000},
                                                                                {4000, 2000},
                                                                                {8000, 4000},
                                                                                {16000, 8000}}));
  // Ranges by model, and a model outside 0..6 has none.
  for (int m = 0; m < DRIVERACK_MODEL_COUNT; ++m) {
    // Each pass starts from a fresh block, so no range can carry over from the previous model.
    TDriveRack r(nullptr);
    r.data[0].model = std::uint8_t(m);
    r.setRanges();
    // Models from 5 up take the B ranges and Q table; lower models take the A ones, and the gain
    // range and probes are the same for every model.
    const bool b = m >= 5;
    EXPECT_EQ(r.data[0].freq.min, b ? 19.7 : 20) << m;
    EXPECT_EQ(r.data[0].freq.max, b ? 20159 : 20000) << m;
    EXPECT_EQ(r.data[0].freq.step, b ? 1.02930223664349 : 1.0594630943593) << m;
    EXPECT_EQ(r.data[0].Q.min, b ? 0.105 : 0.2) << m;
    EXPECT_EQ(r.data[0].Q.max, 16) << m;
    EXPECT_EQ(r.qTable, b ? DRIVERACK_Q_TABLE_B : DRIVERACK_Q_TABLE_A) << m;
    EXPECT_EQ(r.data[0].gain.min, -12);
    EXPECT_EQ(r.data[0].gain.max, 12);
    EXPECT_EQ(r.data[0].gain.step, 0.5);
    EXPECT_EQ(r.data[0].gain.probe, 2);
    EXPECT_EQ(r.data[0].Q.probe, 2);
    // The Q field's arrow-key step: the average ratio of neighbouring entries.
    EXPECT_NEAR(r.data[0].Q.step, b ? 1.1376 : 1.2941, 1e-4);
  }
  // Models 7 and -1 have no family, which is why setRanges below has nothing to apply for model 9.
  EXPECT_EQ(driveRackFamily(7), nullptr);
  EXPECT_EQ(driveRackFamily(-1), nullptr);
  TDriveRack r(nullptr);
  r.data[0].model = 5;
  r.setRanges();
  // Model 9 has no family, so setRanges keeps the B ranges set for model 5 and family() still
  // reports family B.
  r.data[0].model = 9;
  r.setRanges();
  EXPECT_EQ(r.data[0].freq.min, 19.7);  // left as it was
  EXPECT_EQ(&r.family(), &DRIVERACK_FAMILY_B);
}

// Picks the field a case sets and whether it is snapped to the grid or stepped from its value.
enum class Op { freq, q, gain, stepFreq, stepQ, stepGain };

// For model 0 the snap is not monotonic: 101 Hz goes down to exactly 100, while 100 goes up to
// 100.7937, and 3150 rises to 3174.8 while 3151 falls to 3149.8. Gain rounds to 0.5 dB steps, so
// 0.74 goes to 0.5 and 0.75 to 1.0. Steps clamp at the range ends, as when Q 15.9 plus 0.5 stops
// at 16, and a step of 0.25 from gain 3 lands on 3.5.
TEST(DriveRackGrid, SnapsClampsAndProbes) {
  struct Case {
    int model;
    Op op;
    double in;
    double x;  // probe step; > 0 up, < 0 down
    double want;
    double tol;
  } cases[] = {
      {0, Op::freq, 1000, 0, 1007.9368, 1e-4},   {0, Op::freq, 100, 0, 100.7937, 1e-4},
      {0, Op::freq, 101, 0, 100.0, 1e-9},        {0, Op::freq, 3150, 0, 3174.8021, 1e-4},
      {0, Op::freq, 3151, 0, 3149.8026, 1e-4},   {0, Op::freq, 25000, 0, 20000, 0},
      {0, Op::freq, 10, 0, 20, 0},               {5, Op::freq, 1000, 0, 1000, 1e-10},
      {5, Op::freq, 20, 0, 20.2631, 1e-4},       {5, Op::freq, 10, 0, 19.7, 0},
      {5, Op::freq, 20000, 0, 20158.7368, 1e-4}, {0, Op::q, 1.0, 0, 0.94, 0},
      {5, Op::q, 1.0, 0, 0.939, 0},              {6, Op::q, 1.1, 0, 1.068, 0},
      {0, Op::q, 100, 0, 16, 0},                 {5, Op::q, 100, 0, 16, 0},
      {0, Op::q, 0.01, 0, 0.2, 0},               {5, Op::q, 0.01, 0, 0.105, 0},
      {0, Op::gain, 0.74, 0, 0.5, 0},            {0, Op::gain, 0.75, 0, 1.0, 0},
      {0, Op::gain, -0.75, 0, -1.0, 0},          {0, Op::gain, 13, 0, 12, 0},
      {0, Op::gain, -0.2, 0, 0, 0},              {0, Op::stepQ, 1.0, 0.01, 1.02, 1e-12},
      {0, Op::stepQ, 15.9, 0.5, 16, 0},          {5, Op::stepQ, 0.11, -0.5, 0.105, 0},
      {0, Op::stepGain, -11.5, -0.5, -12, 0},    {0, Op::stepGain, 3, 0.25, 3.5, 0},
      {0, Op::stepFreq, 19000, 0.1, 20000, 0},   {5, Op::stepFreq, 1100, -0.1, 1000, 1e-9},
      {5, Op::stepFreq, 20, -0.1, 19.7, 0},
  };
  for (const Case& c : cases) {
    TDriveRack r(nullptr);
    r.data[0].model = std::uint8_t(c.model);
    r.setRanges();
    TDriveRack::TCData& d = r.data[0];
    // v points at the field the op acts on, so the input is written to, and the result read from,
    // the same field.
    double* v = c.op == Op::freq || c.op == Op::stepFreq ? &d.freq.val
                : c.op == Op::q || c.op == Op::stepQ     ? &d.Q.val
                                                         : &d.gain.val;
    *v = c.in;
    switch (c.op) {
      case Op::freq: r.snapFreq(); break;
      case Op::q: r.snapQ(); break;
      case Op::gain: r.snapGain(); break;
      // The sign of x chooses the direction and its magnitude the amount, so 0.1 means up by 0.1
      // and -0.5 means down by 0.5.
      case Op::stepFreq: r.stepFreq(c.x > 0, std::fabs(c.x)); break;
      case Op::stepQ: r.stepQ(c.x > 0, std::fabs(c.x)); break;
      case Op::stepGain: r.stepGain(c.x > 0, std::fabs(c.x)); break;
    }
    EXPECT_NEAR(*v, c.want, c.tol) << "model " << c.model << " op " << int(c.op) << " in " << c.in;
    // A gain snapped to 0 is +0.
    EXPECT_EQ(std::signbit(*v), c.want < 0) << c.in;
  }
}

// Results of the rule that it does not give back: read from their text and
// snapped again they move.
TEST(DriveRackGrid, RuleFlipsSomeOfItsOwnResults) {
  // input snaps to result, and result, once written as text and read back, snaps again to back.
  struct Flip {
    const TDriveRackFamily* fam;
    double input, result, back;
  } flips[] = {
      {&DRIVERACK_FAMILY_A, 3151, 3149.802625, 3174.802104}, {&DRIVERACK_FAMILY_A, 3150, 3174.802104, 3149.802625},
      {&DRIVERACK_FAMILY_A, 1249, 1269.920842, 1259.921050}, {&DRIVERACK_FAMILY_A, 8001, 7937.502614, 7937.005260},
      {&DRIVERACK_FAMILY_A, 101, 100.0, 100.793684},         {&DRIVERACK_FAMILY_B, 2001, 2000.0, 2000.125325},
      {&DRIVERACK_FAMILY_B, 2000, 2000.125325, 2000.0},      {&DRIVERACK_FAMILY_B, 631, 629.960525, 630.0},
  };
  for (const Flip& f : flips) {
    // The snap goes through the same %1.9e text form that the sub-blocks are saved in, so the
    // later checks see the value a file would give back.
    const double result = parseDouble(cformat("%1.9e", driveRackSnapFreq(f.input, *f.fam)));
    EXPECT_NEAR(result, f.result, 1e-6) << f.input;
    // Snapping the read-back result moves it again, for example 3150 goes to 3174.802104, which
    // then snaps back to 3149.802625.
    EXPECT_NEAR(driveRackSnapFreq(result, *f.fam), f.back, 1e-6) << f.input;
    // Even though snapping moves it, the read-back result still counts as a point on the grid.
    EXPECT_TRUE(driveRackFreqOnGrid(result, *f.fam)) << f.input;
  }
  // 100 Hz, the snap of 101 Hz, reads back from its text as exactly 100.
  EXPECT_EQ(parseDouble(cformat("%1.9e", driveRackSnapFreq(101, DRIVERACK_FAMILY_A))), 100.0);
}

TEST(DriveRackGrid, SettledValuesSurviveTheFileUnchanged) {
  std::vector<double> sweep;
  // The sweep multiplies by 1.0007 each step, about 14 thousand points from 19 Hz to 20.2 kHz, and
  // then adds the flip inputs from the test above.
  for (double f = 19; f <= 20200; f *= 1.0007) sweep.push_back(f);
  for (double f : {101.0, 3151.0, 3150.0, 1249.0, 8001.0, 2001.0, 2000.0, 631.0}) sweep.push_back(f);
  int flipped = 0;
  for (int model : {0, 5}) {
    TDriveRackXO s(nullptr, "HPFilter");
    s.data[0].model = std::uint8_t(model);
    s.setRanges();
    for (double f : sweep) {
      const double snapped = driveRackSnapFreq(f, s.family());
      const double read = parseDouble(cformat("%1.9e", snapped));
      ASSERT_TRUE(driveRackFreqOnGrid(read, s.family())) << model << " " << f;
      s.data[0].freq.val = read;
      // snap() must leave a value that is already on the grid where it is, even where
      // driveRackSnapFreq would move it, so a saved file reloads unchanged.
      s.snap();
      ASSERT_EQ(s.data[0].freq.val, read) << model << " " << f;
      // flipped counts the points where the plain snap would have moved the value, and it must be
      // above zero so the sweep really covers that case.
      if (std::fabs(driveRackSnapFreq(read, s.family()) - read) > 1e-9 * read) ++flipped;
    }
    // Off the grid (and outside the range) a value still snaps.
    for (double f : {1003.0, 25000.0, 10.0, 20159.0}) {
      s.data[0].freq.val = f;
      s.snap();
      EXPECT_EQ(s.data[0].freq.val, driveRackSnapFreq(f, s.family())) << model << " " << f;
    }
  }
  EXPECT_GT(flipped, 0);
  // NaN is never on the grid.
  EXPECT_FALSE(driveRackFreqOnGrid(std::nan(""), DRIVERACK_FAMILY_A));
}

TEST(DriveRackGrid, RestoreKeepsModelFlagsAndRanges) {
  TDriveRackEQ b(nullptr, "PEQ1");
  TDriveRack::TCData& d = b.data[0];
  d.freq.val = 250;
  d.gain.val = 3;
  d.Q.val = 2.03;
  d.eqSlope = 4;
  d.eqType = 2;
  // Stores copy 1: frequency, gain, Q, slope and kind.
  b.storeValues(1);
  d.freq.val = 800;
  d.gain.val = -6;
  d.Q.val = 0.5;
  d.eqSlope = 0;
  d.eqType = 1;
  // Model 6 and the opt flags are changed only after the store, so the checks below show that
  // restore keeps them and does not bring back stored copies of them.
  d.model = 6;
  d.freq.opt = d.gain.opt = d.Q.opt = true;
  b.restoreValues(1);
  EXPECT_EQ(d.freq.val, 250);
  EXPECT_EQ(d.gain.val, 3);
  EXPECT_EQ(d.Q.val, 2.03);
  EXPECT_EQ(d.eqSlope, 4);
  EXPECT_EQ(d.eqType, 2);
  EXPECT_EQ(d.model, 6);
  EXPECT_TRUE(d.freq.opt && d.gain.opt && d.Q.opt);
  // The ranges after restore are the B ones that model 6 selects.
  EXPECT_EQ(d.freq.min, 19.7);
  EXPECT_EQ(b.qTable, DRIVERACK_Q_TABLE_B);
  // An index other than the one stored copy changes nothing.
  b.storeValues(2);
  b.restoreValues(-1);
  EXPECT_EQ(d.freq.val, 250);
}

// ---------------------------------------------------------------------------
// Sections and bands against the tables

TEST(DriveRackSection, MatchesGoldenStages) {
  GlobalsGuard guard;
  // The key is (type, low-pass flag, corner frequency). Asserting 13 types × 2 directions × 5
  // corners, 130 cases, catches a truncated or badly keyed table.
  const auto cases = readTable("sections.txt", 3);
  ASSERT_EQ(cases.size(), 13u * 2 * 5);
  for (const auto& [key, rows] : cases) {
    TDriveRackXO s(nullptr, key[1] != 0 ? "LPFilter" : "HPFilter");
    // lowPass is set from the key separately from the name the section is built with.
    s.lowPass = key[1] != 0;
    s.data[0].xoType = std::uint8_t(key[0]);
    s.data[0].freq.val = key[2];
    // The jω points come from the rows' first column, the frequency, in the order the rows are
    // listed.
    const std::vector<cplx> jw = gridOf(rows);
    s.computeResponse(jw.data());
    for (std::size_t i = 0; i < rows.size(); ++i)
      expectNear(s.response[i], {rows[i][1], rows[i][2]},
                 cformat("%s type %d fc %g f %g", s.name, int(key[0]), key[2], rows[i][0]));
  }
}

TEST(DriveRackSection, ButterworthAndLinkwitzRileyTypesMatchScipyButter) {
  GlobalsGuard guard;
  const auto cases = readTable("butter.txt", 3);
  ASSERT_EQ(cases.size(), 6u * 2 * 6);
  for (const auto& [key, rows] : cases) {
    TDriveRackXO s(nullptr, "LPFilter");
    s.lowPass = key[1] != 0;
    s.data[0].xoType = std::uint8_t(key[0]);
    s.data[0].freq.val = key[2];
    const std::vector<cplx> jw = gridOf(rows);
    s.computeResponse(jw.data());
    // The device's rounded Q values and single-precision angles.
    const double tol = key[2] >= 200 ? 0.01 : 0.0135;
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_NEAR(levelDb(std::abs(s.response[i])), rows[i][1], tol)
          << DRIVERACK_XO_TYPES[int(key[0])].name << " lp " << key[1] << " fc " << key[2] << " f " << rows[i][0];
  }
}

// A section whose xoType is left as constructed must give exactly 1 at every point, and types 1
// and 5 must agree bit for bit in both directions.
TEST(DriveRackSection, OffIsOneAndBothSixDecibelTypesAgree) {
  GlobalsGuard guard;
  Rows rows;
  for (double f : {20.0, 500.0, 3000.0, 23000.0}) rows.push_back({f});
  const std::vector<cplx> jw = gridOf(rows);
  for (bool lp : {true, false}) {
    TDriveRackXO off(nullptr, "HPFilter"), bs(nullptr, "HPFilter"), bw(nullptr, "HPFilter");
    off.lowPass = bs.lowPass = bw.lowPass = lp;
    off.data[0].freq.val = 700;
    bs.data[0].freq.val = bw.data[0].freq.val = 700;
    bs.data[0].xoType = 1;
    bw.data[0].xoType = 5;
    off.computeResponse(jw.data());
    bs.computeResponse(jw.data());
    bw.computeResponse(jw.data());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(off.response[i], cplx(1, 0));
      EXPECT_EQ(bs.response[i], bw.response[i]);
    }
  }
}

TEST(DriveRackBand, MatchesGoldenStages) {
  GlobalsGuard guard;
  // The key is (kind, slope, f0, gain, Q). The size check only rejects a table that is clearly too
  // short, since the exact count is not fixed here.
  const auto cases = readTable("bands.txt", 5);
  ASSERT_GT(cases.size(), 100u);
  for (const auto& [key, rows] : cases) {
    TDriveRackEQ b(nullptr, "PEQ1");
    b.data[0].eqType = std::uint8_t(key[0]);
    b.data[0].eqSlope = std::uint8_t(key[1]);
    b.data[0].freq.val = key[2];
    b.data[0].gain.val = key[3];
    b.data[0].Q.val = key[4];
    const std::vector<cplx> jw = gridOf(rows);
    b.computeResponse(jw.data());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string what = cformat("type %d slope %d f0 %g G %g Q %g f %g", int(key[0]), int(key[1]), key[2],
                                       key[3], key[4], rows[i][0]);
      expectNear(b.response[i], {rows[i][1], rows[i][2]}, what);
      // 0 dB is flat to the bit, whatever the kind, slope or Q.
      if (key[3] == 0) {
        EXPECT_EQ(b.response[i], cplx(1, 0)) << what;
      }
    }
  }
}

TEST(DriveRackBand, ShelvesAtZeroHertz) {
  GlobalsGuard guard;
  // With every point at 0 Hz and only one point computed, the low shelf (kind 0) must reach the
  // full gain of 10^(G/20), about 1.995 for 6 dB, while the high shelf (kind 2) must stay at 1.
  const std::vector<cplx> jw(MAX_POINTS);  // every point at 0 Hz: z = 1
  setNumPoints(1);
  setPointStep(1);
  for (double G : {6.0, 12.0, -4.5}) {
    TDriveRackEQ lo(nullptr, "PEQ1"), hi(nullptr, "PEQ4");
    lo.data[0].eqType = 0;
    hi.data[0].eqType = 2;
    lo.data[0].gain.val = hi.data[0].gain.val = G;
    lo.computeResponse(jw.data());
    hi.computeResponse(jw.data());
    EXPECT_NEAR(std::abs(lo.response[0]), std::pow(10, G / 20), 1e-9) << G;
    EXPECT_NEAR(std::abs(hi.response[0]), 1, 1e-9) << G;
  }
}

TEST(DriveRackSection, StrideLeavesOtherPointsAlone) {
  GlobalsGuard guard;
  std::vector<cplx> jw(MAX_POINTS);
  // Twenty points at 100 to 2000 Hz in 100 Hz steps. With a point step of 5, only indices 0, 5, 10
  // and 15 are computed, and the others must keep the value 1.
  for (int i = 0; i < 20; ++i) jw[i] = {0, 2 * M_PI * (100 + 100 * i)};
  setNumPoints(20);
  setPointStep(5);
  TDriveRackXO s(nullptr, "LPFilter");
  s.lowPass = true;
  s.data[0].xoType = 12;
  s.computeResponse(jw.data());
  for (int i = 0; i < 20; ++i) {
    if (i % 5 == 0)
      EXPECT_NE(s.response[i], cplx(1, 0)) << i;
    else
      EXPECT_EQ(s.response[i], cplx(1, 0)) << i;
  }
}

// ---------------------------------------------------------------------------
// Sub-blocks

std::string written(const std::function<void(TextFile&)>& save) {
  // The memory writer captures save's exact output, including the CRLF endings and %1.9e numbers,
  // as one string.
  auto f = TextFile::memoryWriter();
  save(*f);
  return f->contents();
}

TEST(DriveRackSubBlock, WrittenAsListed) {
  TDriveRackXO s(nullptr, "LPFilter");
  s.data[0].freq.val = 1259.921;
  s.data[0].freq.opt = true;
  s.data[0].xoType = 12;
  // A section writes only freq.val, freq.opt and xoType.
  EXPECT_EQ(written([&](TextFile& f) { s.save(f); }),
            "    LPFilter\r\n    {\r\n     freq.val=1.259921000e+03\r\n     freq.opt=1\r\n     xoType=12\r\n    }\r\n");
  TDriveRackEQ b(nullptr, "GEQ07");
  b.data[0].eqType = 2;
  b.data[0].gain.val = -1.5;
  // A band writes all three values, then the three opt flags, then eqType and eqSlope. The fields
  // not set here show their defaults: 1000 Hz, Q 1 and slope 2.
  EXPECT_EQ(written([&](TextFile& f) { b.save(f); }),
            "    GEQ07\r\n    {\r\n     freq.val=1.000000000e+03\r\n     Q.val=1.000000000e+00\r\n"
            "     gain.val=-1.500000000e+00\r\n     freq.opt=0\r\n     Q.opt=0\r\n     gain.opt=0\r\n"
            "     eqType=2\r\n     eqSlope=2\r\n    }\r\n");
}

// Feeds the reader as a block reader does: each line to the band.
template <class Band>
std::string readInto(Band& b, const std::string& text) {
  auto f = TextFile::memoryReader(text);
  std::string line, last;
  while (f->readLine(line)) {
    b.load(line, *f);
    last = line;
    // Only a line that begins with one space and a brace ends the feed. Deeper closes such as "
    // }" or "   }" go on to the band like any other line.
    if (line.rfind(" }", 0) == 0) break;
  }
  return last;
}

TEST(DriveRackSubBlock, ReadsItsOwnKeysOnly) {
  struct Case {
    const char* text;
    double freq, gain, Q;
    int slope;
    bool freqOpt;
  } cases[] = {
      // Keys in any order; unknown keys skipped; the kind read is dropped.
      {"    PEQ3\n    {\n     eqType=2\n     gain.val=4.5\n     junk=1\n     Q.val=2\n     freq.val=440\n"
       "     eqSlope=4\n     freq.opt=1\n    }\n",
       440, 4.5, 2, 4, true},
      // Not its name: nothing read.
      {"    PEQ2\n    {\n     freq.val=440\n    }\n", 1000, 0, 1, 2, false},
      // Non-finite numbers and out-of-range slopes keep what was there.
      {"    PEQ3\n    {\n     freq.val=nan\n     gain.val=inf\n     Q.val=-inf\n     eqSlope=5\n    }\n", 1000, 0, 1, 2,
       false},
      {"    PEQ3\n    {\n     eqSlope=-1\n    }\n", 1000, 0, 1, 2, false},
  };
  for (const Case& c : cases) {
    TDriveRackEQ b(nullptr, "PEQ3");
    b.data[0].eqType = 1;
    // Each band starts with kind 1 and default values, so any field that a case leaves unread
    // keeps its default.
    readInto(b, c.text);
    EXPECT_EQ(b.data[0].freq.val, c.freq) << c.text;
    EXPECT_EQ(b.data[0].gain.val, c.gain) << c.text;
    EXPECT_EQ(b.data[0].Q.val, c.Q) << c.text;
    EXPECT_EQ(b.data[0].eqSlope, c.slope) << c.text;
    EXPECT_EQ(b.data[0].freq.opt, c.freqOpt) << c.text;
  }
  // A band that read its sub-block has kind 0 until its block assigns one.
  TDriveRackEQ b(nullptr, "PEQ3");
  b.data[0].eqType = 1;
  readInto(b, cases[0].text);
  // Reading the sub-block resets the kind to 0, even though the text said eqType=2.
  EXPECT_EQ(b.data[0].eqType, 0);
  // A section knows only its three keys; an unknown type reads as "Off".
  TDriveRackXO s(nullptr, "HPFilter");
  // A section ignores Q.val and gain.val and keeps their defaults of 1 and 0. Type 7 is kept, but
  // type 13 is out of range and reads back as 0.
  readInto(s, "    HPFilter\n    {\n     freq.val=80\n     Q.val=3\n     gain.val=3\n     xoType=7\n    }\n");
  EXPECT_EQ(s.data[0].freq.val, 80);
  EXPECT_EQ(s.data[0].Q.val, 1.0);
  EXPECT_EQ(s.data[0].gain.val, 0);
  EXPECT_EQ(s.data[0].xoType, 7);
  readInto(s, "    HPFilter\n    {\n     xoType=13\n    }\n");
  EXPECT_EQ(s.data[0].xoType, 0);
}

TEST(DriveRackSubBlock, MissingCloseEndsAtTheBlocksClose) {
  TDriveRackXO s(nullptr, "LPFilter");
  // The sub-block lost its "    }": it stops at the kind part's close and
  // leaves that line, and the component's close, to the block.
  const std::string last = readInto(s,
                                    "    LPFilter\n    {\n     freq.val=500\n   }\n  }\n }\n Component 21\n"
                                    "    {\n     freq.val=9000\n");
  // freq stays 500 because the section stops reading at "   }", so Component 21's freq.val=9000
  // never reaches it.
  EXPECT_EQ(s.data[0].freq.val, 500);
  // The feed reached the block's " }" line, which shows the section did not swallow the rest of
  // the text.
  EXPECT_EQ(last, " }");
  // The end of the file ends it too.
  TDriveRackXO t(nullptr, "LPFilter");
  // With no close at all, the end of the text ends the read and the value already read is kept.
  readInto(t, "    LPFilter\n    {\n     freq.val=600\n");
  EXPECT_EQ(t.data[0].freq.val, 600);
}

}  // namespace
}  // namespace trevum
