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

using Case = GoldenCase;

std::vector<Case> readCases() {
  std::ifstream in(dataFile("gs_sections_reference.txt"));
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      cases.emplace_back(line);
    } else if (!cases.empty() && !line.empty() && line[0] != '#') {
      cases.back().h.push_back(readPoint(line));
    }
  }
  return cases;
}

using SectionsGolden = GsFixture;

TEST_F(SectionsGolden, EverySectionMatchesItsReferenceAtEveryPoint) {
  const std::vector<Case> cases = readCases();
  ASSERT_EQ(cases.size(), 36u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.h.size(), 1000u);
    auto p = [&](const char* k, int i = 0) { return c.at(k, i); };
    block->current().gain.val = p("gain");
    if (c.kind == "lp" || c.kind == "hp") {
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
      ASSERT_EQ(c.kind, "allpass");
      setType(6);
      block->allpass1().current().f.val = p("f");
    }
    block->computeResponse();
    // Relative, with a floor deep in the stop bands.
    EXPECT_EQ(countMisses(block->response, c.h, settings().freq, 1e-12), 0);
  }
}

}  // namespace
}  // namespace trevum::testing
