// The analog sections against scipy (tests/data/gs_sections_reference.py):
// Butterworth of every order from scipy's own design, staggered stages,
// peak/notch, boosts, equaliser and allpass from their polynomials.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

// One reference case: its name and kind, named parameter lists (fc and Q hold one value per stage,
// four in all), and the 1000 expected complex points.
struct Case {
  std::string name, kind;
  std::map<std::string, std::vector<double>> params;
  std::vector<cplx> h;
};

// A "case name kind key=values..." line opens a case, and numbers() splits each value into a list.
// Every later line that is neither blank nor '#' is one "re im" point of the last case, and lines
// before the first case are ignored.
std::vector<Case> readCases() {
  std::ifstream in(dataFile("gs_sections_reference.txt"));
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      std::stringstream s(line.substr(5));
      Case c;
      s >> c.name >> c.kind;
      std::string kv;
      while (s >> kv) {
        const auto eq = kv.find('=');
        c.params[kv.substr(0, eq)] = numbers(kv.substr(eq + 1));
      }
      cases.push_back(c);
    } else if (!cases.empty() && !line.empty() && line[0] != '#') {
      std::stringstream s(line);
      double re, im;
      s >> re >> im;
      cases.back().h.emplace_back(re, im);
    }
  }
  return cases;
}

using SectionsGolden = GsFixture;

TEST_F(SectionsGolden, EverySectionMatchesItsReferenceAtEveryPoint) {
  const std::vector<Case> cases = readCases();
  // Thirty-six cases with 1000 points each are expected, so a short or damaged data file stops
  // here.
  ASSERT_EQ(cases.size(), 36u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.h.size(), 1000u);
    // p returns the i-th value of a key; at() throws if the key is missing or its list is too
    // short.
    auto p = [&](const char* k, int i = 0) { return c.params.at(k).at(static_cast<std::size_t>(i)); };
    block->current().gain.val = p("gain");
    if (c.kind == "lp" || c.kind == "hp") {
      // The kinds map to types: lp 0, hp 1, peak 2, treble 3, bass 4, eq 5, allpass 6.
      setType(c.kind == "lp" ? 0 : 1);
      LpHp::TCData& d = block->lpHp().current();
      d.N = static_cast<int>(p("N"));
      for (int k = 0; k < 4; ++k) {
        d.fc[k]->val = p("fc", k);
        d.Q[k]->val = p("Q", k);
      }
    } else if (c.kind == "peak") {
      setType(2);
      PeakNotch::TCData& d = block->peakNotch().current();
      d.fo.val = p("fo");
      d.Q.val = p("Q");
      d.K.val = p("K");
    } else if (c.kind == "treble" || c.kind == "bass") {
      setType(c.kind == "treble" ? 3 : 4);
      block->boost().current().f.val = p("f");
      block->boost().current().K.val = p("K");
    } else if (c.kind == "eq") {
      setType(5);
      HpLpEQ::TCData& d = block->hpLpEQ().current();
      d.fo.val = p("fo");
      d.Qo.val = p("Qo");
      d.fp.val = p("fp");
      d.Qp.val = p("Qp");
    } else {
      // Any other kind must be allpass, and an unknown kind stops the test.
      ASSERT_EQ(c.kind, "allpass");
      setType(6);
      block->allpass1().current().f.val = p("f");
    }
    block->computeResponse();
    int bad = 0;
    for (int i = 0; i < 1000; ++i) {
      // Relative, with a floor deep in the stop bands.
      const double tol = 1e-6 * std::abs(c.h[i]) + 1e-12;
      // Only the first three misses are printed, while bad counts all of them.
      if (std::abs(at(i) - c.h[i]) > tol && ++bad <= 3)
        ADD_FAILURE() << "point " << i << " at " << settings().freq[i] << " Hz: " << at(i) << " vs " << c.h[i];
    }
    EXPECT_EQ(bad, 0);
  }
}

}  // namespace
}  // namespace trevum::testing
