// The LP/HP alignments: the table itself, its application to the section,
// and the block's response for every row against scipy
// (tests/data/hplp_wizard_reference.py) and the alignments' own definitions.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "filters/hplpalignment.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

TEST(HpLpAlignment, TableAsTheWizardHoldsIt) {
  const char* const want[ALIGN_COUNT][9] = {
      {"Butterworth", "1.000", "1.000 0.707", "1.000 1.000 1.000", "1.000 0.541 1.000 1.307",
       "1.000 0.618 1.000 1.618 1.000", "1.000 0.518 1.000 0.707 1.000 1.932",
       "1.000 0.555 1.000 0.802 1.000 2.247 1.000", "1.000 0.510 1.000 0.601 1.000 0.900 1.000 2.563"},
      {"Linkwitz-Riley", "1 ", "1.000 0.50", "1 ", "1.000 0.707 1.000 0.707", "1 ",
       "1.000 0.512 1.000 0.861 1.000 1.130", "1 ", "1.000 0.541 1.000 1.307 1.000 0.541 1.000 1.307"},
      {"Chebyshev 0.50dB", "1.000", "0.866 0.864", "0.916 1.706 0.537", "0.546 0.705 0.944 2.941",
       "0.654 1.178 0.961 4.545 0.342", "0.381 0.684 0.738 1.810 0.972 6.513",
       "0.489 1.092 0.799 2.576 0.979 8.842 0.249", "0.290 0.677 0.585 1.611 0.842 3.466 0.983 11.531"},
      {"Chebyshev 1.25dB", "1.000", "0.857 1.000", "0.910 2.157 0.422", "0.489 0.821 0.944 3.830",
       "0.629 1.497 0.963 6.000 0.259", "0.335 0.797 0.728 2.367 0.973 8.662",
       "0.467 1.388 0.794 3.408 0.981 11.794 0.187", "0.254 0.788 0.575 2.108 0.840 4.618 0.986 15.397"},
  };
  // Each row is the name followed by the lines for orders 1 to 8, compared as text; a line
  // alternates frequency ratio and Q, and an odd order ends with a lone ratio.
  for (int a = 0; a < ALIGN_COUNT; ++a)
    for (int e = 0; e < 9; ++e) EXPECT_STREQ(HPLP_ALIGNMENT_TABLE[a][e], want[a][e]) << a << " " << e;
  // Linkwitz-Riley offers only the even orders; its odd entries are placeholders.
  EXPECT_EQ(alignmentOrders(ALIGN_LINKWITZ), (std::vector<int>{2, 4, 6, 8}));
  EXPECT_EQ(alignmentOrders(ALIGN_CHEBYSHEV_125), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The placeholders of the odd Linkwitz orders and orders outside the table are never read.
  EXPECT_TRUE(alignmentLine(ALIGN_LINKWITZ, 3).empty());
  EXPECT_TRUE(alignmentLine(ALIGN_BUTTERWORTH, 0).empty());
  EXPECT_TRUE(alignmentLine(ALIGN_BUTTERWORTH, 9).empty());
  EXPECT_TRUE(alignmentLine(ALIGN_COUNT, 2).empty());
  // A line is parsed into its numbers, in table order.
  EXPECT_EQ(alignmentLine(ALIGN_CHEBYSHEV_050, 3), (std::vector<double>{0.916, 1.706, 0.537}));
}

struct HpLpApply : GsFixture {
  LpHpData& lp() { return block->lpHp().current(); }
  // Fills all four stages with marker values so the test can see which stages an alignment
  // overwrote.
  void mark(double f, double q) {
    for (int k = 0; k < 4; ++k) {
      lp().fc[k]->val = f;
      lp().Q[k]->val = q;
    }
  }
};

TEST_F(HpLpApply, WritesOrderMultiplierAndStagesOnly) {
  struct Case {
    int alignment, order;
    bool lowPass;
    // fc is the base frequency times the table's ratio for a low-pass and divided by it for a
    // high-pass: 1000 × 0.866 = 866, 1000 / 0.866 for HP.
    std::vector<double> fc, Q;  // the stages written; the rest stay 123 and 9
  };
  const Case cases[] = {
      {ALIGN_BUTTERWORTH, 3, false, {1000, 1000}, {1.0}},
      {ALIGN_CHEBYSHEV_050, 2, true, {866}, {0.864}},
      {ALIGN_CHEBYSHEV_050, 2, false, {1000 / 0.866}, {0.864}},
      {ALIGN_LINKWITZ, 2, true, {1000}, {0.5}},
      {ALIGN_CHEBYSHEV_125, 7, true, {467, 794, 981, 187}, {1.388, 3.408, 11.794}},
      {ALIGN_BUTTERWORTH, 8, false, {1000, 1000, 1000, 1000}, {0.510, 0.601, 0.900, 2.563}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.alignment << " N=" << c.order << (c.lowPass ? " LP" : " HP"));
    mark(123, 9);
    lp().N = 5;
    // N and fcMult are set to other values each case so their overwrite is seen.
    lp().fcMult = 7;
    ASSERT_TRUE(applyAlignment(lp(), c.alignment, c.order, 1000, c.lowPass));
    EXPECT_EQ(lp().N, c.order);
    // The multiplier takes the base frequency passed in.
    EXPECT_EQ(lp().fcMult, 1000);
    for (int k = 0; k < 4; ++k) {
      // Stages past the alignment's line keep the 123 and 9 markers; order 7 uses three Q stages
      // and four frequencies.
      EXPECT_NEAR(lp().fc[k]->val, k < int(c.fc.size()) ? c.fc[k] : 123, 1e-9) << k;
      EXPECT_NEAR(lp().Q[k]->val, k < int(c.Q.size()) ? c.Q[k] : 9, 1e-12) << k;
    }
  }
  // Applying twice changes nothing; an order the alignment lacks writes nothing.
  ASSERT_TRUE(applyAlignment(lp(), ALIGN_CHEBYSHEV_050, 5, 2000, true));
  std::vector<double> once;
  for (int k = 0; k < 4; ++k) once.insert(once.end(), {lp().fc[k]->val, lp().Q[k]->val});
  ASSERT_TRUE(applyAlignment(lp(), ALIGN_CHEBYSHEV_050, 5, 2000, true));
  // Odd Linkwitz orders and orders past 8 fail and must leave N and fcMult from the last
  // successful call.
  EXPECT_FALSE(applyAlignment(lp(), ALIGN_LINKWITZ, 5, 500, false));
  EXPECT_FALSE(applyAlignment(lp(), ALIGN_BUTTERWORTH, 9, 500, false));
  std::vector<double> twice;
  for (int k = 0; k < 4; ++k) twice.insert(twice.end(), {lp().fc[k]->val, lp().Q[k]->val});
  EXPECT_EQ(once, twice);
  EXPECT_EQ(lp().N, 5);
  EXPECT_EQ(lp().fcMult, 2000);
}

// The block's magnitude in dB at every grid point after an alignment at 1 kHz.
struct AlignedResponse : HpLpApply {
  std::vector<double> dB(int alignment, int order, bool lowPass) {
    // Type 0 is the low-pass section and type 1 the high-pass one.
    setType(lowPass ? 0 : 1);
    EXPECT_TRUE(applyAlignment(lp(), alignment, order, 1000, lowPass));
    block->computeResponse();
    std::vector<double> v;
    for (int i = 0; i < getNumPoints(); ++i) v.push_back(20 * std::log10(std::abs(block->response[i])));
    return v;
  }
  static double maxDiff(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    // Lists of differing length give 1e9, so any tolerance check fails.
    return a.size() == b.size() ? d : 1e9;
  }
};

// scipy's Butterworth magnitudes by "lp"/"hp" and order.
std::map<std::string, std::vector<double>> butterworthTable() {
  std::ifstream in(dataFile("hplp_wizard_reference.txt"));
  std::map<std::string, std::vector<double>> t;
  std::string line, key;
  while (std::getline(in, line)) {
    // A "case " line names the series by the rest of the line, for example "lp 3"; following data
    // lines append their numbers to it.
    if (line.rfind("case ", 0) == 0) {
      key = line.substr(5);
    } else if (!key.empty() && !line.empty() && line[0] != '#') {
      std::stringstream s(line);
      for (double x; s >> x;) t[key].push_back(x);
    }
  }
  return t;
}

TEST_F(AlignedResponse, ButterworthAndLinkwitzRowsMatchScipy) {
  // 200 points over 10 Hz to 40 kHz, each series compared point by point.
  setLogGrid(settings(), 10, 40000, 200);
  const auto ref = butterworthTable();
  // Low- and high-pass for orders 1 to 8 make 16 series.
  ASSERT_EQ(ref.size(), 16u);
  for (bool lowPass : {true, false}) {
    const char* kind = lowPass ? "lp " : "hp ";
    for (int n = 1; n <= 8; ++n) {
      const std::vector<double>& want = ref.at(kind + std::to_string(n));
      ASSERT_EQ(want.size(), 200u);
      EXPECT_LE(maxDiff(dB(ALIGN_BUTTERWORTH, n, lowPass), want), 0.01) << kind << n;
    }
    // Linkwitz-Riley of order n: the squared Butterworth of order n/2; the
    // sixth-order row approximates it.
    for (int n : {2, 4, 6, 8}) {
      std::vector<double> squared = ref.at(kind + std::to_string(n / 2));
      // Doubling the level in dB squares the magnitude: order 4 is compared with twice the order-2
      // Butterworth.
      for (double& x : squared) x *= 2;
      // The sixth-order line uses its own Q values instead of repeating the third-order
      // Butterworth's, hence the wider 0.1 dB tolerance.
      EXPECT_LE(maxDiff(dB(ALIGN_LINKWITZ, n, lowPass), squared), n == 6 ? 0.1 : 0.01) << kind << n;
    }
  }
}

// Peak-to-peak ripple: the highest level less the lowest of the pass band's
// dips (the interior minima and the first point).
double passBandRipple(const std::vector<double>& dB, bool lowPass) {
  std::vector<double> v = dB;
  // Reversed for a high-pass so that the pass band starts the series, as it does for a low-pass.
  if (!lowPass) std::reverse(v.begin(), v.end());
  // The first point counts as a dip, so a band edge lower than every interior minimum sets the low
  // level.
  double low = v[0];
  for (std::size_t i = 1; i + 1 < v.size(); ++i)
    if (v[i] < v[i - 1] && v[i] <= v[i + 1]) low = std::min(low, v[i]);
  return *std::max_element(v.begin(), v.end()) - low;
}

TEST_F(AlignedResponse, ChebyshevRowsHaveTheirNominalRipple) {
  // Fine enough around the band edge for the sharpest peak (Q 15.4).
  setLogGrid(settings(), 20, 4000, 1000);
  for (bool lowPass : {true, false}) {
    // The high-pass grid replaces the low-pass one for the rest of the loop, placing the pass band
    // above 1 kHz.
    if (!lowPass) setLogGrid(settings(), 250, 50000, 1000);
    // Each Chebyshev row must show its named ripple within 0.1 dB; order 1 is left out.
    for (auto [alignment, ripple] : {std::pair{ALIGN_CHEBYSHEV_050, 0.5}, std::pair{ALIGN_CHEBYSHEV_125, 1.25}})
      for (int n = 2; n <= 8; ++n)
        EXPECT_NEAR(passBandRipple(dB(alignment, n, lowPass), lowPass), ripple, 0.1)
            << alignment << " N=" << n << (lowPass ? " LP" : " HP");
  }
}

}  // namespace
}  // namespace trevum::testing
