// DCX2496 and XTA grids, snaps, probes and frequency texts, and the
// sections' and bands' responses against the golden tables of
// tests/data/dcxxta/ (made by the scipy script beside them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "devices/dcx2496.h"
#include "devices/xta.h"
#include "model/globals.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "tests/common/globalsguard.h"
#include "tests/devices/goldentable.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using namespace trevum::testing;

// ---------------------------------------------------------------------------
// Grids

TEST(DcxGrid, FrequencyTableAsListed) {
  // The device's frequency table as a literal list, compared entry by entry below; 2970 sits
  // between 2730 and 2850 on purpose, as the note after the loop states.
  const std::vector<int> listed = {
      20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
      38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
      56, 57, 58, 59, 60, 61, 63, 65, 66, 68, 69, 70, 71, 72, 74, 75, 77, 79,
      80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100, 102, 104, 107, 109, 111, 114, 116,
      119, 121, 124, 127, 130, 132, 135, 138, 141, 145, 148, 151, 154, 158, 161, 165, 168, 172,
      176, 180, 184, 188, 192, 196, 200, 205, 209, 214, 218, 223, 228, 233, 238, 243, 249, 254,
      260, 266, 271, 277, 284, 290, 296, 303, 309, 316, 323, 330, 337, 345, 352, 360, 368, 376,
      384, 393, 401, 410, 419, 428, 438, 447, 457, 467, 478, 488, 499, 510, 521, 532, 544, 556,
      568, 581, 594, 607, 620, 634, 647, 662, 676, 691, 706, 722, 738, 754, 770, 787, 805, 822,
      840, 859, 878, 897, 917, 937, 957, 979, 1000, 1020, 1040, 1070, 1090, 1110, 1140, 1160, 1190, 1210,
      1240, 1270, 1290, 1320, 1350, 1380, 1410, 1440, 1470, 1500, 1530, 1570, 1600, 1640, 1670, 1710, 1740, 1780,
      1820, 1860, 1900, 1940, 1980, 2030, 2070, 2110, 2160, 2210, 2250, 2300, 2350, 2400, 2460, 2510, 2560, 2620,
      2680, 2730, 2970, 2850, 2920, 2980, 3040, 3110, 3180, 3240, 3310, 3390, 3460, 3530, 3610, 3690, 3770, 3850,
      3930, 4020, 4110, 4190, 4280, 4380, 4470, 4570, 4670, 4770, 4870, 4980, 5080, 5190, 5310, 5420, 5540, 5660,
      5780, 5910, 6030, 6160, 6300, 6430, 6570, 6720, 6860, 7010, 7160, 7320, 7470, 7640, 7800, 7970, 8140, 8320,
      8500, 8680, 8870, 9060, 9260, 9460, 9660, 9870, 10100, 10300, 10500, 10800, 11000, 11200, 11500, 11700, 12000, 12200,
      12500, 12800, 13000, 13300, 13600, 13900, 14200, 14500, 14800, 15100, 15500, 15800, 16100, 16500, 16900, 17200, 17600, 18000,
      18400, 18800, 19200, 19600, 20000,
  };
  // Stops the test when the literal has the wrong length, so the loop below never compares against
  // a short or padded list.
  ASSERT_EQ(listed.size(), 311u);
  for (std::size_t k = 0; k < listed.size(); ++k) EXPECT_EQ(DCX_FREQ_TABLE[k], listed[k]) << k;
  // The slot after the 311th entry must hold 0, the end mark of the table.
  EXPECT_EQ(DCX_FREQ_TABLE[311], 0);
  // The device's own order: 2970 between 2730 and 2850, and no 2790.
  EXPECT_EQ(DCX_FREQ_TABLE[218], 2970);
  // The snap case "nearest 2790" further down only tests the tie rule if 2790 itself is absent
  // from the table.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), 2790), 0);
}

// Builds each expected entry from k = −20 .. 20 rather than listing it. For example, k = −4 gives
// v = 10^(−0.2) ≈ 0.631; floor(log10 v) = −1, so the scale is 10^2 = 100, and round(63.1)/100
// gives 0.63.
TEST(DcxGrid, QTableIsTwoDigitsOfTenToTheKOverTwenty) {
  for (int k = -20; k <= 20; ++k) {
    const double v = std::pow(10, k / 20.0);
    // The scale keeps exactly two significant digits whatever the decade. For k = 20, v = 10 and
    // the scale is 1, so the entry is 10.
    const double scale = std::pow(10, 1 - std::floor(std::log10(v)));
    EXPECT_EQ(DCX_Q_TABLE[k + 20], std::round(v * scale) / scale) << k;
  }
  // Index 41 is one past the 41 entries for k = −20 .. 20 and must hold the 0 end mark.
  EXPECT_EQ(DCX_Q_TABLE[41], 0);
}

// The XTA Q table as a literal of 96 values, checked entry by entry.
TEST(XtaGrid, QTableAsListed) {
  const std::vector<double> listed = {
      0.4, 0.45, 0.47, 0.5, 0.53, 0.56, 0.59, 0.63, 0.67, 0.71, 0.75, 0.79, 0.84, 0.89, 0.94, 1,
      1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2, 2.4, 2.5, 2.7, 2.8,
      3, 3.2, 3.4, 3.6, 3.8, 4, 4.2, 4.5, 4.8, 5, 5.3, 5.7, 6, 6.3, 6.7, 7.1,
      7.6, 8, 8.5, 9, 9.5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21,
      23, 24, 25, 27, 29, 30, 32, 34, 36, 38, 40, 43, 45, 48, 51, 54,
      57, 60, 64, 68, 72, 76, 78, 81, 85, 91, 96, 102, 108, 114, 121, 128,
  };
  // Same guard as for the DCX list: a wrong length stops the test before the loop compares
  // entries.
  ASSERT_EQ(listed.size(), 96u);
  for (std::size_t k = 0; k < listed.size(); ++k) EXPECT_EQ(XTA_Q_TABLE[k], listed[k]) << k;
  // Index 96 holds the 0 end mark after the last entry, 128.
  EXPECT_EQ(XTA_Q_TABLE[96], 0);
}

// Every grid value k = -204 .. 160 is reached and given back; nothing beyond.
TEST(XtaGrid, FrequencyGridIsTheThirtySixthOctaveWalk) {
  // Each grid value 1000·2^(k/36) must come back as itself, within a relative 1e-9. The ends are k
  // = −204 (about 19.686 Hz) and k = 160 (about 21772.64 Hz).
  for (int k = -204; k <= 160; ++k) {
    const double g = 1000 * std::pow(2.0, k / 36.0);
    EXPECT_NEAR(xtaNearestFreq(g), g, 1e-9 * g) << k;
  }
  // One step outside either end snaps back to that end. The top check uses an absolute tolerance
  // of 1e-6, which is relative 1e-10 at about 21.7 kHz.
  EXPECT_NEAR(xtaNearestFreq(1000 * std::pow(2.0, -205 / 36.0)), 1000 * std::pow(2.0, -204 / 36.0), 1e-9);
  EXPECT_NEAR(xtaNearestFreq(1000 * std::pow(2.0, 161 / 36.0)), 1000 * std::pow(2.0, 160 / 36.0), 1e-6);
  // Spot values to three decimals. k = −36 and k = 36 are whole octaves from 1000, so they give
  // exactly 500 and 2000.
  for (auto [k, want] : {std::pair{-203, 20.069}, {-36, 500.0}, {1, 1019.441}, {36, 2000.0}, {155, 19774.311},
                         {156, 20158.737}})
    EXPECT_NEAR(xtaNearestFreq(1000 * std::pow(2.0, k / 36.0)), want, 1e-3) << k;
}

// One probe case: a label for the failure message, the call to run, the expected value, and an
// optional tolerance.
struct GridCase {
  const char* what;
  // Held as a function so that each call runs inside expectCases, where the failure carries the
  // case's label.
  std::function<double()> got;
  double want;
  // A tolerance of 0 means "compare as equal doubles" rather than a zero-width band.
  double tol = 0;
};

// Runs every case. EXPECT_DOUBLE_EQ allows a few units in the last place when tol is 0; otherwise
// EXPECT_NEAR applies the given tolerance.
void expectCases(const std::vector<GridCase>& cases) {
  for (const GridCase& c : cases) {
    if (c.tol == 0)
      EXPECT_DOUBLE_EQ(c.got(), c.want) << c.what;
    else
      EXPECT_NEAR(c.got(), c.want, c.tol) << c.what;
  }
}

// The DCX snaps and probe steps. For "nearest 2945", 2920 and 2970 are both 25 away; 2970 wins
// because it comes earlier in the table. For "nearest 2790", 2730 and 2850 are both 60 away, and
// 2730 comes first. Values past either end clamp, for example 5 → 20 and gain −20 → −15.
TEST(DcxGrid, SnapsAndProbes) {
  expectCases({
      {"nearest 2790: 2730 comes first", [] { return dcxNearestFreq(2790); }, 2730},
      {"nearest 2945: 2970 stands before 2920", [] { return dcxNearestFreq(2945); }, 2970},
      {"nearest 5", [] { return dcxNearestFreq(5); }, 20},
      {"nearest 1e6", [] { return dcxNearestFreq(1e6); }, 20000},
      {"nearest 1009.9", [] { return dcxNearestFreq(1009.9); }, 1000},
      {"Q 0", [] { return dcxNearestQ(0); }, 0.1},
      {"Q 50", [] { return dcxNearestQ(50); }, 10},
      {"Q 0.6", [] { return dcxNearestQ(0.6); }, 0.63},
      {"gain -3.25", [] { return dcxSnapGain(-3.25); }, -3.3},
      {"gain 3.24", [] { return dcxSnapGain(3.24); }, 3.2},
      {"gain -20", [] { return dcxSnapGain(-20); }, -15},
      {"gain 7.25", [] { return dcxSnapGain(7.25); }, 7.3},
      {"freq up from 19000", [] { return dcxStepFreq(19000, true, 0.1); }, 20000},
      {"freq down from 21", [] { return dcxStepFreq(21, false, 0.1); }, 20},
      {"freq down from 1000", [] { return dcxStepFreq(1000, false, 0.25); }, 800},
      {"Q up from 1.0, unsnapped", [] { return dcxStepQ(1.0, true, 0.05); }, 1.1},
      {"Q up to the top", [] { return dcxStepQ(8, true, 0.5); }, 10},
      {"Q down to the floor", [] { return dcxStepQ(0.15, false, 0.5); }, 0.1},
      {"gain up from 14.9", [] { return dcxStepGain(14.9, true, 0.1); }, 15},
      {"gain down", [] { return dcxStepGain(-14, false, 0.7); }, -15},
  });
  // No negative zero from a small negative gain.
  EXPECT_FALSE(std::signbit(dcxSnapGain(-0.04)));
}

// The XTA snaps and steps. "nearest 1010" lands on k = 1 (1019.441), because 1019.441 − 1010 ≈
// 9.44 is less than 1010 − 1000 = 10. Q clamps to 0.4 .. 128 and gain clamps to −40 .. 15.
TEST(XtaGrid, SnapsProbesAndTexts) {
  expectCases({
      {"nearest 1000", [] { return xtaNearestFreq(1000); }, 1000},
      {"nearest 1010", [] { return xtaNearestFreq(1010); }, 1019.441, 1e-3},
      {"nearest 20", [] { return xtaNearestFreq(20); }, 20.069, 1e-3},
      {"nearest 19", [] { return xtaNearestFreq(19); }, 19.686, 1e-3},
      {"nearest 25000", [] { return xtaNearestFreq(25000); }, 21772.64, 1e-2},
      {"Q 0.2", [] { return xtaNearestQ(0.2); }, 0.4},
      {"Q 0.52", [] { return xtaNearestQ(0.52); }, 0.53},
      {"Q 200", [] { return xtaNearestQ(200); }, 128},
      {"gain -50", [] { return xtaSnapGain(-50); }, -40},
      {"gain 7.25", [] { return xtaSnapGain(7.25); }, 7.3},
      {"gain 20", [] { return xtaSnapGain(20); }, 15},
      {"freq down from 20, below the grid", [] { return xtaStepFreq(20, false, 0.05); }, 19.6},
      {"freq up to 22000", [] { return xtaStepFreq(21000, true, 0.1); }, 22000},
      {"Q up to 128", [] { return xtaStepQ(100, true, 0.5); }, 128},
      {"Q down to 0.4", [] { return xtaStepQ(0.5, false, 0.5); }, 0.4},
      {"gain down from -24.9", [] { return xtaStepGain(-24.9, false, 0.1); }, -25},
      // Below the probe's floor a downward probe moves up to it.
      {"gain down from -30", [] { return xtaStepGain(-30, false, 0.1); }, -25},
      {"gain up from 14.9", [] { return xtaStepGain(14.9, true, 0.1); }, 15},
  });
  // The frequency texts keep three significant digits and switch to kHz once the value rounds to
  // 1.00 kHz. So 999.95 gives "1.00kHz" and 9999.95 gives "10.0kHz", while 99.89 stays "99.9Hz".
  for (auto [f, text] : {std::pair{50.0, "50.0Hz"}, {99.89, "99.9Hz"}, {100.0, "100Hz"}, {999.95, "1.00kHz"},
                         {2500.0, "2.50kHz"}, {9999.95, "10.0kHz"}, {12500.0, "12.5kHz"}})
    EXPECT_EQ(xtaFrequencyText(f), text) << f;
}

// The nearest searches equal a brute-force nearest (the first entry on a
// tie) and give their own results back.
TEST(DeviceGrids, NearestSearchesAreTheBruteForceNearest) {
  // std::min_element with a strict < keeps the first of equal minima. That makes the earlier table
  // entry win on a tie, which is the rule the device searches must match.
  auto bruteForce = [](const std::vector<double>& table, double v) {
    return *std::min_element(table.begin(), table.end(),
                             [v](double a, double b) { return std::fabs(a - v) < std::fabs(b - v); });
  };
  // Copies of the tables without their 0 end marks: 311, 41 and 96 entries.
  const std::vector<double> dcxFreq(DCX_FREQ_TABLE, DCX_FREQ_TABLE + 311);
  const std::vector<double> dcxQ(DCX_Q_TABLE, DCX_Q_TABLE + 41);
  const std::vector<double> xtaQ(XTA_Q_TABLE, XTA_Q_TABLE + 96);
  std::vector<double> xtaGrid;
  // The 365 XTA grid values, k = −204 .. 160, built the same way as in the grid test above.
  for (int k = -204; k <= 160; ++k) xtaGrid.push_back(1000 * std::pow(2.0, k / 36.0));

  // The step of 0.5 + 0.1 % of f is dense at low frequencies and widens to about 25 Hz near the
  // top. The sweep runs past both table ends, so clamping the input before the brute force checks
  // the end snaps too.
  for (double f = 1; f < 25000; f += 0.5 + f * 0.001) {
    EXPECT_EQ(dcxNearestFreq(f), bruteForce(dcxFreq, std::clamp(f, 20.0, 20000.0))) << f;
    // Clamping to XTA_FREQ_MIN / XTA_FREQ_MAX stands in for the grid's ends. The comparison is
    // relative, because the searched value and the pow-built one are compared only within 1e-9.
    const double g = bruteForce(xtaGrid, std::clamp(f, XTA_FREQ_MIN, XTA_FREQ_MAX));
    EXPECT_NEAR(xtaNearestFreq(f), g, 1e-9 * g) << f;
  }
  // Halfway between neighbours (ties) the entry met first wins.
  for (int k = 0; k + 1 < 311; ++k) {
    // Each exact midpoint is a tie between neighbours, so this loop exercises the first-entry rule
    // at every gap.
    const double mid = (dcxFreq[k] + dcxFreq[k + 1]) / 2;
    EXPECT_EQ(dcxNearestFreq(mid), bruteForce(dcxFreq, mid)) << mid;
  }
  // Q grows 1.3 % per step from 0.01 to 200, crossing both clamp ends of both tables.
  for (double q = 0.01; q < 200; q *= 1.013) {
    EXPECT_EQ(dcxNearestQ(q), bruteForce(dcxQ, std::clamp(q, 0.1, 10.0))) << q;
    EXPECT_EQ(xtaNearestQ(q), bruteForce(xtaQ, std::clamp(q, 0.4, 128.0))) << q;
  }
  // Every table entry is a fixed point of its search.
  for (double t : dcxFreq) EXPECT_EQ(dcxNearestFreq(t), t);
  for (double t : dcxQ) EXPECT_EQ(dcxNearestQ(t), t);
  for (double t : xtaQ) EXPECT_EQ(xtaNearestQ(t), t);
  // Snapping twice must equal snapping once exactly. The raw grid value is only compared within a
  // tolerance above.
  for (double g : xtaGrid) EXPECT_EQ(xtaNearestFreq(xtaNearestFreq(g)), xtaNearestFreq(g)) << g;
}

// ---------------------------------------------------------------------------
// Sections and bands against the tables

struct Device {
  // The device name is used in the golden file names and in failure messages.
  const char* name;
  const TXOEQDevice& d;
};
// Every section and band test below runs once per device.
const Device DEVICES[] = {{"dcx", DCX_DEVICE}, {"xta", XTA_DEVICE}};

// Each golden case is keyed by three numbers: type, low-pass flag and cutoff. Its rows hold a
// frequency and the two values that expectGoldenNear compares with the response.
TEST(DeviceSections, MatchGoldenStages) {
  GlobalsGuard guard;
  for (const Device& dev : DEVICES) {
    const auto cases = readGoldenTable("dcxxta", std::string(dev.name) + "_sections.txt", 3);
    // The table must hold every combination: each type, both sides, and five cutoffs.
    ASSERT_EQ(cases.size(), std::size_t(dev.d.xoTypeCount) * 2 * 5) << dev.name;
    for (const auto& [key, rows] : cases) {
      // Only the name depends on key[1]. The lowPass flag is set on the next line.
      TXOEQSection s(dev.d, nullptr, key[1] != 0 ? "LPFilter" : "HPFilter");
      s.lowPass = key[1] != 0;
      s.current().xoType = std::int8_t(key[0]);
      s.current().freq = key[2];
      // goldenGrid turns the rows' frequencies into the jω points that computeResponse reads.
      const auto jw = goldenGrid(rows);
      s.computeResponse(jw.data());
      for (std::size_t i = 0; i < rows.size(); ++i)
        expectGoldenNear(s.response[i], {rows[i][1], rows[i][2]},
                         cformat("%s %s %s fc %g f %g", dev.name, s.name, dev.d.xoTypes[int(key[0])].name, key[2],
                                 rows[i][0]));
    }
  }
}

// Checks the Butterworth and Linkwitz–Riley types against scipy's butter, comparing magnitude in
// dB only.
TEST(DeviceSections, ButterworthAndLinkwitzRileyTypesMatchScipyButter) {
  GlobalsGuard guard;
  for (const Device& dev : DEVICES) {
    const auto cases = readGoldenTable("dcxxta", std::string(dev.name) + "_butter.txt", 3);
    ASSERT_FALSE(cases.empty());
    for (const auto& [key, rows] : cases) {
      // The name stays "LPFilter" for both sides here; the lowPass flag set from key[1] picks the
      // side.
      TXOEQSection s(dev.d, nullptr, "LPFilter");
      s.lowPass = key[1] != 0;
      s.current().xoType = std::int8_t(key[0]);
      s.current().freq = key[2];
      const auto jw = goldenGrid(rows);
      s.computeResponse(jw.data());
      // Far down in a stop band (an 8th-order high-pass at 10 kHz gives
      // −630 dB at 20 Hz) neither side has digits left to compare.
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows below −300 dB are skipped because, as the comment above says, no digits are left to
        // compare there.
        if (rows[i][1] < -300) continue;
        // Magnitude only, with a 0.01 dB tolerance.
        EXPECT_NEAR(levelDb(std::abs(s.response[i])), rows[i][1], 0.01)
            << dev.name << " " << dev.d.xoTypes[int(key[0])].name << " lp " << key[1] << " fc " << key[2] << " f "
            << rows[i][0];
      }
    }
  }
  // "But 6" is scipy's first-order Butterworth.
  const auto cases = readGoldenTable("dcxxta", "dcx_but6.txt", 2);
  // Six cases, each keyed by the low-pass flag and the cutoff.
  ASSERT_EQ(cases.size(), 6u);
  for (const auto& [key, rows] : cases) {
    TBehringerDCX2496XO s(nullptr, "LPFilter");
    s.lowPass = key[0] != 0;
    // Type 1 is "But 6" on the DCX, per the comment above.
    s.current().xoType = 1;
    s.current().freq = key[1];
    const auto jw = goldenGrid(rows);
    s.computeResponse(jw.data());
    for (std::size_t i = 0; i < rows.size(); ++i)
      expectGoldenNear(s.response[i], {rows[i][1], rows[i][2]}, cformat("lp %g fc %g f %g", key[0], key[1], rows[i][0]));
  }
}

// Each golden band case is keyed by type, slope, f0, gain and Q, giving 3 × 5 × 7 = 105 cases per
// device.
TEST(DeviceBands, MatchGoldenStages) {
  GlobalsGuard guard;
  for (const Device& dev : DEVICES) {
    const auto cases = readGoldenTable("dcxxta", std::string(dev.name) + "_bands.txt", 5);
    ASSERT_EQ(cases.size(), 3u * 5 * 7) << dev.name;
    for (const auto& [key, rows] : cases) {
      TXOEQBand b(dev.d, nullptr, "EQ1");
      TXOEQBand::TCData& d = b.current();
      d.eqType = std::uint8_t(key[0]);
      d.eqSlope = std::uint8_t(key[1]);
      d.freq = key[2];
      d.gain = key[3];
      d.Q = key[4];
      // The band is switched on; an off band passes unchanged, as OffSectionsAndBandsPassUnchanged
      // shows.
      d.on = true;
      const auto jw = goldenGrid(rows);
      b.computeResponse(jw.data());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string what = cformat("%s type %d slope %d f0 %g G %g Q %g f %g", dev.name, int(key[0]),
                                         int(key[1]), key[2], key[3], key[4], rows[i][0]);
        expectGoldenNear(b.response[i], {rows[i][1], rows[i][2]}, what);
        // A parametric band at 0 dB passes unchanged.
        if (key[0] == 1 && key[3] == 0) {
          // Type 1 at 0 dB must equal 1 to within 1e-15, beyond what the golden tolerance asks.
          EXPECT_NEAR(std::abs(b.response[i] - 1.0), 0, 1e-15) << what;
        }
      }
    }
  }
}

// Low shelf at 0 Hz, high shelf at half the sample rate and a parametric
// band at its own frequency all give 10^(G/20), whatever w0, α or slope.
TEST(DeviceBands, ClosedFormsAtTheirTellingFrequencies) {
  // Only point 0 is filled and computed: one point, step 1.
  GlobalsGuard guard;
  setNumPoints(1);
  setPointStep(1);
  // The vector is sized to MAX_POINTS, though only jw[0] is set for each case.
  std::vector<cplx> jw(MAX_POINTS);
  for (const Device& dev : DEVICES)
    for (double G : {-12.0, -3.5, 6.0, 15.0})
      for (double f0 : {60.0, 1000.0, 9000.0})
        for (int slope : {0, 1}) {
          const std::string what = cformat("%s G %g f0 %g slope %d", dev.name, G, f0, slope);
          // Each type is checked at its own frequency: type 0 (low shelf) at 0 Hz, type 2 (high
          // shelf) at fs/2, and type 1 (parametric) at f0.
          for (auto [type, at] : {std::pair{0, 0.0}, {2, dev.d.sampleRate / 2}, {1, f0}}) {
            TXOEQBand b(dev.d, nullptr, "EQ1");
            // The fields are eqType, eqSlope, freq, gain, Q and on. Q changes with the slope (4 or
            // 0.3), so α differs between runs while the expected level does not.
            b.current() = {std::uint8_t(type), std::uint8_t(slope), f0, G, slope ? 4.0 : 0.3, true};
            jw[0] = {0, 2 * M_PI * at};
            b.computeResponse(jw.data());
            // The expected level is 10^(G/20), for example 6 dB → about 1.995. The tolerance is
            // relative 1e-9.
            EXPECT_NEAR(std::abs(b.response[0]), std::pow(10, G / 20), 1e-9 * std::pow(10, G / 20))
                << what << " type " << type;
          }
        }
}

// The section keeps its default type, which this test treats as off, and the band has on = false.
TEST(DeviceSections, OffSectionsAndBandsPassUnchanged) {
  GlobalsGuard guard;
  GoldenRows rows;
  // The points include 23000 Hz, above the DCX frequency table's end.
  for (double f : {20.0, 500.0, 3000.0, 23000.0}) rows.push_back({f});
  const auto jw = goldenGrid(rows);
  for (const Device& dev : DEVICES) {
    TXOEQSection s(dev.d, nullptr, "HPFilter");
    s.current().freq = 700;
    TXOEQBand b(dev.d, nullptr, "EQ3");
    b.current() = {0, 1, 700, 12, 2, false};
    // Both responses are prefilled with 7, so a pass shows compute wrote 1 rather than leaving old
    // values.
    s.response.assign(MAX_POINTS, 7.0);
    b.response.assign(MAX_POINTS, 7.0);
    s.computeResponse(jw.data());
    b.computeResponse(jw.data());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Exact comparison: an off part must give exactly 1 + 0i.
      EXPECT_EQ(s.response[i], cplx(1, 0)) << dev.name;
      EXPECT_EQ(b.response[i], cplx(1, 0)) << dev.name;
    }
  }
}

// A Bessel stage above 1000 Hz starts from the corrected frequency; the
// first-order stage of an odd type runs at the section frequency itself.
TEST(DeviceSections, StageFrequencies) {
  // cos w0 of a low-pass stage from its b1 = 1 − c.
  auto stageHz = [](const TBiquad& b, double fs) { return std::acos(1 - b.b1) * fs / 6.28318530718; };
  // DCX type 3 low-pass at 1000 Hz. At exactly 1000 Hz the first stage sits at 1.272 × 1000 = 1272
  // Hz, with no correction.
  TBehringerDCX2496XO lp(nullptr, "LPFilter");
  lp.lowPass = true;
  lp.current().xoType = 3;
  lp.current().freq = 1000;
  // stageHz inverts b1 = 1 − cos w0 to get w0·fs/2π in Hz.
  EXPECT_NEAR(stageHz(lp.stages()[0], DCX_SAMPLE_RATE), 1272, 1e-6);
  lp.current().freq = 1001;
  // x is the section frequency in kHz; above 1000 Hz the stage frequency is 1272 Hz times the
  // polynomial in x.
  const double x = 1.001;
  EXPECT_NEAR(stageHz(lp.stages()[0], DCX_SAMPLE_RATE),
              1.272 * 1000 * (-0.00505882461858 * x * x + 1.02752816807944 * x - 0.05742698205196), 1e-6);
  // "18dB Bessel" high-pass at 500 Hz: one stage at 500/1.38 Hz with Q 0.81, then 500 Hz first order.
  TXTAXO hp(nullptr, "HPFilter");
  // Type 3 on the XTA is the "18dB Bessel" of the comment above: one biquad and one first-order
  // stage.
  hp.current().xoType = 3;
  hp.current().freq = 500;
  const auto st = hp.stages();
  ASSERT_EQ(st.size(), 2u);
  // The first stage runs at 500/1.38 Hz with Q 0.81. Its high-pass biquad has b0 = (1 + cos w0)/2
  // and a0 = 1 + α, with α = sin w0 / (2Q).
  const double c = std::cos(6.28318530718 * 500 / 1.38 / XTA_SAMPLE_RATE);
  const double alpha = std::sin(6.28318530718 * 500 / 1.38 / XTA_SAMPLE_RATE) / (2 * 0.81);
  EXPECT_NEAR(st[0].b0, (1 + c) / 2, 1e-15);
  EXPECT_NEAR(st[0].a0, 1 + alpha, 1e-15);
  // The first-order stage at 500 Hz has b0 = cot(π·500/fs), and b2 = 0 marks it as first order.
  const double g = 1 / std::tan(3.14159265359 * 500 / XTA_SAMPLE_RATE);
  EXPECT_NEAR(st[1].b0, g, 1e-9);
  EXPECT_EQ(st[1].b2, 0);
  // "But 6" is a first-order stage only; "But 18" one second-order stage with Q 1 and one first-order.
  TBehringerDCX2496XO s(nullptr, "HPFilter");
  // Type 1 gives a single stage. Type 5 gives two, the second of them first order (a2 = 0).
  s.current().xoType = 1;
  EXPECT_EQ(s.stages().size(), 1u);
  s.current().xoType = 5;
  ASSERT_EQ(s.stages().size(), 2u);
  EXPECT_EQ(s.stages()[1].a2, 0);
}

// ---------------------------------------------------------------------------
// Sub-blocks

std::string written(const std::function<void(TextFile&)>& save) {
  // Writes to memory, so the exact text, including CRLF line ends and indentation, can be
  // compared.
  auto f = TextFile::memoryWriter();
  save(*f);
  return f->contents();
}

TEST(DeviceSubBlocks, WrittenAsListed) {
  // A written section has name and braces at four spaces and keys at five. The order is freq_,
  // optFreq, xoType, and frequencies are written in %.9e form.
  TBehringerDCX2496XO s(nullptr, "HPFilter");
  s.current().freq = 80;
  s.current().xoType = 10;
  s.optFreq = true;
  EXPECT_EQ(written([&](TextFile& f) { s.save(f); }),
            "    HPFilter\r\n    {\r\n     freq_=8.000000000e+01\r\n     optFreq=1\r\n     xoType=10\r\n    }\r\n");
  TXTAEQ b(nullptr, "EQ8");
  // The band fields are eqType 2, slope 1, 12500 Hz, −3.5 dB, Q 0.7, on.
  b.current() = {2, 1, 12500, -3.5, 0.7, true};
  b.optQ = true;
  EXPECT_EQ(written([&](TextFile& f) { b.save(f); }),
            "    EQ8\r\n    {\r\n     freq_=1.250000000e+04\r\n     Q_=7.000000000e-01\r\n"
            "     gain_=-3.500000000e+00\r\n     optFreq=0\r\n     optQ=1\r\n     optGain=0\r\n     eqType=2\r\n"
            "     eqSlope=1\r\n     on_=1\r\n    }\r\n");
}

// Reads `body` (the lines after the name) into a band or section named
// `name`, handed the line `first`.
template <class T>
void readInto(T& part, const std::string& first, const std::string& body) {
  // load receives the name line separately in `line`, then reads the body from the file.
  auto f = TextFile::memoryReader(body);
  std::string line = first;
  part.load(line, *f);
}

// A DCX band reads 1234.5 Hz unsnapped. Q, which is missing from the lines, keeps its default of
// 1.
TEST(DeviceSubBlocks, KeysInAnyOrderTakenAsReadExceptWhatCannotBeComputed) {
  TBehringerDCX2496EQ b(nullptr, "EQ2");
  readInto(b, "    EQ2", "    {\r\n     on_=1\r\n     eqType=0\r\n     gain_=3.14\r\n     freq_=1234.5\r\n    }\r\n");
  EXPECT_EQ(b.current().freq, 1234.5);  // not snapped
  EXPECT_EQ(b.current().gain, 3.14);
  EXPECT_EQ(b.current().eqType, 0);
  EXPECT_TRUE(b.current().on);
  EXPECT_EQ(b.current().Q, 1.0);  // missing: kept
  // A line without the name starts nothing.
  readInto(b, "    EQ1", "    {\r\n     gain_=9\r\n    }\r\n");
  // The line named EQ1 does not match this band's name EQ2, so gain_=9 is not read and 3.14 stays.
  EXPECT_EQ(b.current().gain, 3.14);

  // One key line and a check on the band's data after reading it.
  struct Case {
    const char* line;
    std::function<bool(const TXOEQBand::TCData&)> band;
  } bandCases[] = {
      {"     freq_=0", [](auto& d) { return d.freq == 1000; }},
      {"     freq_=-50", [](auto& d) { return d.freq == 1000; }},
      {"     freq_=nan", [](auto& d) { return d.freq == 1000; }},
      {"     Q_=0", [](auto& d) { return d.Q == 1.0; }},
      {"     Q_=inf", [](auto& d) { return d.Q == 1.0; }},
      {"     gain_=-inf", [](auto& d) { return d.gain == 0; }},
      {"     gain_=-40", [](auto& d) { return d.gain == -40; }},
      {"     eqType=3", [](auto& d) { return d.eqType == 1; }},
      {"     eqType=-1", [](auto& d) { return d.eqType == 1; }},
      {"     eqType=2", [](auto& d) { return d.eqType == 2; }},
      {"     eqSlope=2", [](auto& d) { return d.eqSlope == 0; }},
      {"     eqSlope=1", [](auto& d) { return d.eqSlope == 1; }},
  };
  // Each line is read into a fresh XTA band preset to type 0 and slope 1. The expected 1 and 0
  // therefore show that a rejected type or slope ends at those values, not at the preset. Zero,
  // negative or non-finite freq and Q and −inf gain keep the defaults of 1000, 1 and 0; −40 dB is
  // taken.
  for (const Case& c : bandCases) {
    TXTAEQ x(nullptr, "EQ5");
    x.current().eqType = 0;
    x.current().eqSlope = 1;
    readInto(x, "    EQ5", std::string("    {\r\n") + c.line + "\r\n    }\r\n");
    EXPECT_TRUE(c.band(x.current())) << c.line;
  }
  // On the DCX, xoType 11 and −3 become 0 while 10 and 7 are taken; the preset 4 is not kept.
  // freq_=0 leaves 1000.
  for (auto [value, want] : {std::pair{"11", 0}, {"-3", 0}, {"10", 10}, {"7", 7}}) {
    TBehringerDCX2496XO s(nullptr, "LPFilter");
    s.current().xoType = 4;
    readInto(s, "    LPFilter", std::string("    {\r\n     xoType=") + value + "\r\n     freq_=0\r\n    }\r\n");
    EXPECT_EQ(s.current().xoType, want) << value;
    EXPECT_EQ(s.current().freq, 1000);
  }
  TXTAXO s(nullptr, "LPFilter");
  readInto(s, "    LPFilter", "    {\r\n     xoType=8\r\n    }\r\n");
  // On the XTA, xoType 8 becomes 0.
  EXPECT_EQ(s.current().xoType, 0);
}

// The band's own "    }" line is missing, so reading goes on into the outer closing lines.
TEST(DeviceSubBlocks, MissingCloseEndsAtTheBlocksClose) {
  TXTAEQ b(nullptr, "EQ1");
  auto f = TextFile::memoryReader("    {\r\n     gain_=2\r\n   }\r\n  }\r\n }\r\n Component 3\r\n");
  std::string line = "    EQ1";
  b.load(line, *f);
  // Reading stops at the first outer close, three spaces deep, and leaves that line in `line` for
  // the caller.
  EXPECT_EQ(line, "   }");
  EXPECT_EQ(b.current().gain, 2);
}

}  // namespace
}  // namespace trevum
