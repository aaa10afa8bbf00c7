// The coefficient-text sections against scipy's freqs and freqz and the FIR
// design against a numpy design of its own (tests/data/gs_poly_fir_reference.py).
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/filters/gsdesignfixture.h"

namespace trevum::testing {
namespace {

// A reference case that adds two things to GoldenCase: the decoded coefficient texts, keyed by one
// letter ("b" or "a"), and the expected FIR taps. The response points go into the inherited h.
struct Case : GoldenCase {
  using GoldenCase::GoldenCase;
  std::map<std::string, std::string> texts;
  std::vector<double> taps;
};

// Turns each '%' followed by two hex digits into that byte and copies every other character as it
// is; for example "1%202" becomes "1 2". A '%' with fewer than two characters after it is copied
// literally.
std::string decoded(const std::string& s) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '%' && k + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(k + 1, 2), nullptr, 16));
      k += 2;
    } else {
      out += s[k];
    }
  }
  return out;
}

// Blank lines and '#' lines are skipped. A "case " line opens a case, a "text " line stores a
// coefficient text, and "taps N" makes the next N lines taps. Any other line is a response point
// of the last case, so the taps must directly follow their count.
std::vector<Case> readCases() {
  std::ifstream in(dataFile("gs_poly_fir_reference.txt"));
  std::vector<Case> cases;
  std::string line;
  std::size_t tapsLeft = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("case ", 0) == 0) {
      cases.emplace_back(line);
    } else if (line.rfind("text ", 0) == 0) {
      // The letter is the one character after "text ", and the text starts at index 7 after a
      // space. A line of 7 characters or fewer stores an empty text.
      cases.back().texts[line.substr(5, 1)] = line.size() > 7 ? decoded(line.substr(7)) : std::string();
    } else if (line.rfind("taps ", 0) == 0) {
      tapsLeft = std::stoul(line.substr(5));
    } else if (tapsLeft > 0) {
      cases.back().taps.push_back(std::stod(line));
      --tapsLeft;
    } else {
      cases.back().h.push_back(readPoint(line));
    }
  }
  return cases;
}

using PolyFirGolden = GsDesignFixture;

TEST_F(PolyFirGolden, CoefficientTextsMatchFreqsAndFreqz) {
  int seen = 0;
  for (const Case& c : readCases()) {
    if (c.kind != "s" && c.kind != "z") continue;
    SCOPED_TRACE(c.name);
    ++seen;
    // s cases run as type 7 and z cases as type 8, and both types share the data returned by
    // poly().
    setType(c.kind == "s" ? 7 : 8);
    // Neither type takes the block gain.
    block->current().gain.val = 3;
    BAMatlab::TCData& d = poly().current();
    d.bCoeffsS = c.texts.at("b");
    d.aCoeffsS = c.texts.at("a");
    if (c.kind == "s") d._fo = c.at("fo");
    // When a z case uses the global rate, the section's own _fs is set to 44100; otherwise the
    // global rate is set to 8000. Either way, the case's rate can reach the response only through
    // the setting under test.
    const bool global = c.kind == "z" && c.at("global") != 0;
    d.useGlobalFs = global;
    if (c.kind == "z") {
      d._fs = global ? 44100 : c.at("fs");
      settings()._fs = global ? c.at("fs") : 8000;
    }
    block->computeResponse();
    // Relative, with a floor where the response is deep down.
    EXPECT_EQ(countMisses(block->response, c.h, settings().freq, 1e-12), 0);
  }
  // Exactly nine s and z cases are expected, so a data file that lost cases fails here.
  EXPECT_EQ(seen, 9);
}

TEST_F(PolyFirGolden, FirTapsAndResponsesMatchTheDesignDoneApart) {
  const std::string added = dataFile("gs_fir_added_response.txt");
  int seen = 0;
  for (const Case& c : readCases()) {
    if (c.kind != "fir") continue;
    SCOPED_TRACE(c.name);
    ++seen;
    setType(12);
    block->current().gain.val = 3;
    FIR& f = fir();
    // p reads one named number of the case, and c.at is expected to fail on a missing name.
    auto p = [&](const char* k) { return c.at(k); };
    f.N = static_cast<int>(p("N"));
    f.fcHp = p("fcHp");
    f.fcLp = p("fcLp");
    f.useGlobalFs = p("useGlobalFs") != 0;
    // As in the text cases, only the rate selected by useGlobalFs carries the case's fs; the other
    // holds a different value.
    f._fs = f.useGlobalFs ? 44100 : p("fs");
    settings()._fs = f.useGlobalFs ? p("fs") : 8000;
    f.firWinType = static_cast<std::int8_t>(p("win"));
    f.nonCausal = p("nonCausal") != 0;
    // "*.txt" stands for no added response file.
    f.added.tFunc->fName = p("added") != 0 ? added : "*.txt";
    f.added.offset = p("offset");
    f.added.minLevel = p("minLevel");
    f.added.subtract = p("subtract") != 0;
    f.added.delay = p("delay");
    f.added.magPhase = static_cast<std::int8_t>(p("magPhase"));
    f.added.normalize = p("normalize") != 0;
    block->computeResponse();
    // The number of taps must equal N before the taps are compared one by one within 1e-9 and the
    // response is compared with the same tolerance.
    ASSERT_EQ(c.taps.size(), static_cast<std::size_t>(f.N));
    for (int j = 0; j < f.N; ++j) ASSERT_NEAR(f.taps[j], c.taps[static_cast<std::size_t>(j)], 1e-9) << j;
    EXPECT_EQ(countMisses(block->response, c.h, settings().freq, 1e-9), 0);
  }
  // Exactly sixteen FIR cases are expected in the data file.
  EXPECT_EQ(seen, 16);
}

}  // namespace
}  // namespace trevum::testing
