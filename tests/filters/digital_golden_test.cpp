// The digital sections and the biquad block against scipy
// (tests/data/digital_sections_reference.py): pole-zero products, cookbook
// biquads with their single-precision steps, first-order bilinear forms,
// rounded coefficients, the degenerate designs, and the rounding itself.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "filters/biquadblock.h"
#include "filters/digitalsections.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

// One reference case: name, kind ("pz", "bq" or "blk", as run() takes them), its named parameter
// lists and the expected complex response at each grid point.
struct Case {
  std::string name, kind;
  std::map<std::string, std::vector<double>> params;
  std::vector<cplx> h;
};

// One rounding check: the word length and the values before and after quantize.
struct Rounding {
  int bits;
  std::vector<double> in, out;
};

// Splits whitespace-separated key=value tokens and hands the text after the first '=' to
// numbers(); a repeated key keeps the last value.
std::map<std::string, std::vector<double>> keyValues(std::stringstream& s) {
  std::map<std::string, std::vector<double>> m;
  std::string kv;
  while (s >> kv) {
    const auto eq = kv.find('=');
    m[kv.substr(0, eq)] = numbers(kv.substr(eq + 1));
  }
  return m;
}

struct Table {
  std::vector<Case> cases;
  std::vector<Rounding> roundings;
};

// Reads the table line by line: "quant " lines give roundings, "case " lines open a case with its
// name, kind and keys, and any other non-empty line not starting with '#' is a "re im" pair added
// to the latest case.
Table readTable() {
  std::ifstream in(dataFile("digital_sections_reference.txt"));
  Table t;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("quant ", 0) == 0) {
      std::stringstream s(line.substr(6));
      auto m = keyValues(s);
      // at() throws if n, in or out is missing, so a malformed rounding line stops the test.
      t.roundings.push_back({int(m.at("n").at(0)), m.at("in"), m.at("out")});
    } else if (line.rfind("case ", 0) == 0) {
      std::stringstream s(line.substr(5));
      Case c;
      s >> c.name >> c.kind;
      c.params = keyValues(s);
      t.cases.push_back(c);
    } else if (!t.cases.empty() && !line.empty() && line[0] != '#') {
      std::stringstream s(line);
      double re, im;
      s >> re >> im;
      t.cases.back().h.emplace_back(re, im);
    }
  }
  return t;
}

// Adds a separate biquad block to the project next to the fixture's block; the "blk" cases run on
// it.
struct DigitalGolden : GsFixture {
  TZephDSPBiQuadComponent* biquad = nullptr;
  DigitalGolden() { biquad = project.add<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD); }

  // Sets up the case's section or block, computes it and answers its response.
  const cplx* run(const Case& c) {
    // Parameter k's element i; at() throws on a missing key or index.
    auto p = [&](const char* k, int i = 0) { return c.params.at(k).at(static_cast<std::size_t>(i)); };
    const bool global = p("global") != 0;
    // The own rate differs from the project's whenever the project's is used.
    settings()._fs = global ? p("fs") : 22050;
    const double own = global ? 44100 : p("fs");
    if (c.kind == "pz") {
      // The pole-zero section; all four entries of pF, pR, zF and zR come from the case.
      setType(10);
      PoleZeroD::TCData& d = block->poleZeroD().current();
      for (int k = 0; k < 4; ++k) {
        d.pF[k]->val = p("pF", k);
        d.pR[k]->val = p("pR", k);
        d.zF[k]->val = p("zF", k);
        d.zR[k]->val = p("zR", k);
      }
      d.fs = own;
      d.useGlobalFs = global;
      block->current().gain.val = p("gain");
      block->computeResponse();
      return block->response;
    }
    if (c.kind == "bq") {
      setType(11);
      BiQuadD::TCData& d = block->biQuadD().current();
      d.biQuadType = static_cast<signed char>(p("type"));
      d.Nf = int(p("Nf"));
      d.fo.val = p("fo"), d.Q.val = p("Q"), d.K.val = p("K"), d.S.val = p("S");
      d.fp1.val = p("fp1"), d.Qp1.val = p("Qp1"), d.fp2.val = p("fp2"), d.Qp2.val = p("Qp2");
      d.nBits = int(p("nBits"));
      d._fs = own;
      d.useGlobalFs = global;
      block->current().gain.val = p("gain");
      block->computeResponse();
      // The own rate must come through the computation unchanged even when the project's rate is
      // used.
      EXPECT_EQ(d._fs, own);
      return block->response;
    }
    EXPECT_EQ(c.kind, "blk");
    TZephDSPBiQuadComponent& b = *biquad;
    b.biQuadType = static_cast<signed char>(p("type"));
    b.Nf = int(p("Nf"));
    b.fo.val = p("fo"), b.Q.val = p("Q"), b.K.val = p("K"), b.S.val = p("S");
    b._fs = own;
    b.useGlobalFs = global;
    b.gain.val = p("gain");
    // The block is computed directly over the project's jOmega points rather than through
    // computeResponse.
    b.compute(settings().jOmega);
    return b.response;
  }
};

TEST_F(DigitalGolden, EveryDesignMatchesItsReferenceAtEveryPoint) {
  const Table t = readTable();
  // 75 cases of 1000 points each, the count the loop below walks.
  ASSERT_EQ(t.cases.size(), 75u);
  for (const Case& c : t.cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.h.size(), 1000u);
    const cplx* h = run(c);
    double peak = 0;
    // The largest reference magnitude, used as a floor for the tolerance.
    for (const cplx& v : c.h) peak = std::max(peak, std::abs(v));
    int bad = 0;
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(std::isfinite(h[i].real()) && std::isfinite(h[i].imag())) << i;
      // Relative, with a floor below the case's largest value.
      const double tol = 1e-6 * std::abs(c.h[i]) + 1e-12 * peak + 1e-300;
      // Only the first three misses are reported, but bad counts every one.
      if (std::abs(h[i] - c.h[i]) > tol && ++bad <= 3)
        ADD_FAILURE() << "point " << i << " at " << settings().freq[i] << " Hz: " << h[i] << " vs " << c.h[i];
    }
    EXPECT_EQ(bad, 0);
  }
}

// Where the pole-zero cases put their peak and their null.
TEST_F(DigitalGolden, PoleZeroResonanceAndNullLieWhereTheAnglesSay) {
  const Table t = readTable();
  // Runs the named case and returns the frequency of its largest or smallest magnitude; an unknown
  // name fails and returns 0 Hz.
  auto extreme = [&](const std::string& name, bool largest) {
    for (const Case& c : t.cases) {
      if (c.name != name) continue;
      const cplx* h = run(c);
      int at = 0;
      for (int i = 1; i < 1000; ++i)
        if (largest ? std::abs(h[i]) > std::abs(h[at]) : std::abs(h[i]) < std::abs(h[at])) at = i;
      return settings().freq[at];
    }
    ADD_FAILURE() << name;
    return 0.0;
  };
  // The peak within 5 % of 4800 Hz and the null within 1 % of 11025 Hz.
  EXPECT_NEAR(extreme("pz_resonance_4800", true), 4800, 240);
  EXPECT_NEAR(extreme("pz_null_11025", false), 11025, 0.01 * 11025);
}

TEST_F(DigitalGolden, DegenerateDesignsAreLeftRawAndTheirNeighboursNormalised) {
  const Table t = readTable();
  int raw = 0;
  for (const Case& c : t.cases) {
    if (c.name.rfind("deg_", 0) != 0) continue;
    SCOPED_TRACE(c.name);
    run(c);
    // Coefficients come from the section for "bq" cases and from the separate block otherwise.
    const double* b = c.kind == "bq" ? block->biQuadD().b : biquad->b;
    const double* a = c.kind == "bq" ? block->biQuadD().a : biquad->a;
    // Normalised here means both leading coefficients are exactly 1.
    const bool normalised = b[0] == 1 && a[0] == 1;
    const bool neighbour = c.name.ends_with("_next");
    // The steep shelves stay normalised: only their root is floored.
    const bool shelf = c.name.find("shelf") != std::string::npos;
    // A deg_ case must be left raw unless it is a _next neighbour or a shelf.
    EXPECT_EQ(normalised, neighbour || shelf);
    raw += !normalised;
  }
  // The table holds exactly six raw designs.
  EXPECT_EQ(raw, 6);
}

TEST_F(DigitalGolden, RoundingToAWordLength) {
  for (const Rounding& r : readTable().roundings) {
    std::vector<double> v = r.in;
    // Rounding to r.bits must give the expected values bit for bit, and a further call with -1
    // bits must leave them as they are.
    BiQuadD::quantize(v.data(), r.bits, int(v.size()));
    EXPECT_EQ(v, r.out) << r.bits << " bits, " << r.in[0];
    BiQuadD::quantize(v.data(), -1, int(v.size()));
    EXPECT_EQ(v, r.out);
  }
}

}  // namespace
}  // namespace trevum::testing
