// The coefficient-text section and the imported-response section: the
// closed-form cases, the response file's settings, reports and file keys.
#include <QDir>
#include <cmath>
#include <string>
#include <vector>

#include "model/grammar.h"
#include "tests/filters/gsdesignfixture.h"

namespace trevum::testing {
namespace {

using TextSections = GsDesignFixture;

TEST_F(TextSections, CoefficientTextsInClosedForm) {
  // The grid has four points: 0, 50 and 1000 Hz, and 22050 Hz, which is half of the default 44100.
  setGrid({0, 50, 1000, 22050});
  setType(7);
  BAMatlab::TCData& d = poly().current();
  // Nothing typed, or no number in a text: exactly 1 everywhere.
  for (auto texts : {std::pair<std::string, std::string>{"", ""}, {"1 2", ""}, {"a, b", "1"}}) {
    d.bCoeffsS = texts.first;
    d.aCoeffsS = texts.second;
    // Types 7 and 8 read the same text data from poly(), so one pair of texts is checked in s and
    // in z.
    for (int t : {7, 8}) {
      setType(t);
      block->computeResponse();
      for (int i = 0; i < 4; ++i) EXPECT_EQ(at(i), cplx(1, 0)) << t << " '" << texts.first << "'";
    }
  }
  // 1 / (s + 1) with s = j·2πf itself; the gain takes no part.
  setType(7);
  // The gain of 10 is set, but the expected value is still 1/(1 + j2πf), since the gain takes no
  // part.
  block->current().gain.val = 10;
  d.bCoeffsS = "1";
  d.aCoeffsS = "1 1";
  block->computeResponse();
  for (int i = 0; i < 4; ++i)
    EXPECT_LT(std::abs(at(i) - 1.0 / cplx(1, 6.28318530718 * settings().freq[i])), 1e-15) << i;

  // Two-tap average at 44.1 kHz: 1 at 0 Hz, the floor over the floor at fs/2.
  setType(8);
  d.bCoeffsS = "0.5 0.5";
  d.aCoeffsS = "1";
  block->computeResponse();
  EXPECT_EQ(at(0), cplx(1, 0));
  // At 22050 Hz, z^-1 is -1, so 0.5 - 0.5 = 0. The section returns the 1e-12 floor in place of
  // that zero.
  EXPECT_EQ(at(3), cplx(1e-12, 0));
  // Switching back keeps the texts: the same numbers in s.
  setType(7);
  block->computeResponse();
  EXPECT_EQ(d.bCoeffsS, "0.5 0.5");
  // In s, the same text reads 0.5 + 0.5 s. At 1000 Hz with _fo at 1 this is 0.5 + j·0.5·2π·1000 ≈
  // 0.5 + j3141.6.
  EXPECT_LT(std::abs(at(2) - cplx(0.5, 0.5 * 6.28318530718 * 1000)), 1e-9);

  // A scale or a rate at 0 or below, or not finite, passes the input.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    // The bad value is tried in turn as the s scale _fo, as the section's own _fs and as the
    // global _fs. The good value is put back after each, so only one is bad at a time.
    d._fo = bad;
    block->computeResponse();
    EXPECT_EQ(at(2), cplx(1, 0)) << bad;
    d._fo = 1;
    setType(8);
    d._fs = bad;
    block->computeResponse();
    EXPECT_EQ(at(2), cplx(1, 0)) << bad;
    d._fs = 44100;
    // With useGlobalFs on, the good section _fs of 44100 is ignored and the bad global rate
    // decides.
    d.useGlobalFs = true;
    settings()._fs = bad;
    block->computeResponse();
    EXPECT_EQ(at(2), cplx(1, 0)) << bad;
    d.useGlobalFs = false;
    setType(7);
  }
}

// A text whose response is not finite marks the block, so the box of the
// singular system it causes can name it; a sound text does not.
TEST_F(TextSections, AResponseThatIsNotFiniteMarksTheBlock) {
  setGrid({0, 50, 1000, 22050});
  BAMatlab::TCData& d = poly().current();
  struct Case {
    int type;
    const char *b, *a;
    bool finite;
  } cases[] = {{7, "1", "1 1", true}, {7, "1e308 1e308", "1e-308", false}, {8, "1e308", "1e-308", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.b + " / " + c.a);
    setType(c.type);
    d.bCoeffsS = c.b;
    d.aCoeffsS = c.a;
    block->computeResponse();
    EXPECT_EQ(block->hasNonFiniteValues(), !c.finite);
  }
}

TEST_F(TextSections, CoefficientNumbersParsedFromTheTexts) {
  BAMatlab::TCData& d = poly().current();
  std::string hundredAndOne;
  // This writes 1 to 101, with CRLF after every seventh number and a space after the others.
  for (int k = 1; k <= 101; ++k) hundredAndOne += std::to_string(k) + (k % 7 ? " " : "\r\n");
  d.bCoeffsS = hundredAndOne;
  // Only 1e-3, -2.5E2, +4, 0x10 and 3. are taken, as 1e-3, -250, 4, 16 and 3. The tokens x, 1,5,
  // inf, 7<tab>8 and nan give nothing, so a tab does not split numbers.
  d.aCoeffsS = "\r\n 1e-3\r\n\r\n-2.5E2  x 1,5 +4 0x10 inf 7\t8 nan 3.";
  poly().parseCoefficients();
  // Parsing keeps 100 values: the first is 1, the hundredth is 100, and the 101st is dropped.
  ASSERT_EQ(d.nB, 100);
  EXPECT_EQ(d.bValues[0], 1);
  EXPECT_EQ(d.bValues[99], 100);
  EXPECT_EQ(std::vector<double>(d.aValues, d.aValues + d.nA), (std::vector<double>{1e-3, -250, 4, 16, 3}));
}

TEST_F(TextSections, CoefficientReportAndTypesSeven) {
  setType(8);
  BAMatlab::TCData& d = poly().current();
  // "junk" is left out, so the report lists two B values.
  d.bCoeffsS = "0.5 junk 0.5";
  d.aCoeffsS = "1";
  d.useGlobalFs = true;
  settings()._fs = 96000;
  block->report();
  EXPECT_EQ(form().report, (std::vector<std::string>{"TF 1", " B(z)/A(z) Matlab digital directform", " fs = 96000Hz",
                                                     " B polynomial coefficients", "  5.000000000e-01",
                                                     "  5.000000000e-01", " A polynomial coefficients",
                                                     "  1.000000000e+00"}));
  form().report.clear();
  setType(7);
  d.bCoeffsS.clear();
  d._fo = 1234.56;
  block->report();
  // For type 7 the report shows fo with one decimal, so 1234.56 becomes 1234.6. An empty B text
  // leaves out the B header as well as its values.
  EXPECT_EQ(form().report, (std::vector<std::string>{"TF 1", " B(s)/A(s) Matlab analog directform", " fo = 1234.6Hz",
                                                     " A polynomial coefficients", "  1.000000000e+00"}));
}

// Level in dB and phase in degrees at the grid frequency f.
struct Imported {
  const char* what;
  const char* file;  // on every line of the file's two lines; null: no file
  double offset, minLevel, delay;
  bool subtract;
  // 0 keeps magnitude and phase, 1 keeps the magnitude only and 2 keeps the phase only, as the
  // report's wording and the cases below show.
  int magPhase;
  double f, db, deg;
};

TEST_F(TextSections, ImportedResponseSettings) {
  setGrid({100, 250, 1000});
  setType(9);
  const Imported cases[] = {
      {"flat file, gain of the block ignored", "0 0", 0, -200, 0, false, 0, 1000, 0, 0},
      {"flat file delayed 1 ms", "0 0", 0, -200, 0.001, false, 0, 250, 0, -90},
      {"no file: the offset and the delay", nullptr, 4, -200, 0.001, false, 0, 250, 4, -90},
      {"subtract with offset 6", "3 -30", 6, -200, 0, true, 0, 1000, -9, 30},
      {"subtract keeps the delay a delay", "0 0", 0, -200, 0.001, true, 0, 250, 0, -90},
      {"floor in add mode", "-40 20", 0, -20, 0, false, 0, 1000, -20, 0},
      {"floor becomes a ceiling when subtracting", "-40 20", 0, -20, 0, true, 0, 1000, 20, 0},
      {"magnitude only", "-6 -45", 0, -200, 0.001, false, 1, 250, -6, 0},
      {"phase only", "-6 -45", 0, -200, 0, false, 2, 1000, 0, -45},
  };
  for (const Imported& c : cases) {
    SCOPED_TRACE(c.what);
    TResponseFileData& d = imported().current();
    // Both lines, at 10 Hz and 100000 Hz, carry the same level and phase, so the file is flat
    // across the grid.
    d.tFunc->fName = c.file ? writeFile("r.txt", std::string("10 ") + c.file + "\r\n100000 " + c.file + "\r\n")
                            : std::string("*.txt");
    d.offset = c.offset;
    d.minLevel = c.minLevel;
    d.delay = c.delay;
    d.subtract = c.subtract;
    d.magPhase = static_cast<std::int8_t>(c.magPhase);
    // The gain of 5 never appears in the expected levels, which come only from the file, the
    // offset, the floor and the delay.
    block->current().gain.val = 5;
    block->computeResponse();
    // Maps the case frequency to its grid index among 100, 250 and 1000.
    const int i = c.f == 100 ? 0 : c.f == 250 ? 1 : 2;
    EXPECT_NEAR(db(at(i)), c.db, 1e-9);
    // phaseDiff compares the phases so that ±360° wraps do not count. For example, a 1 ms delay at
    // 250 Hz is -360 × 250 × 0.001 = -90°.
    EXPECT_NEAR(phaseDiff(deg(at(i)), c.deg), 0, 1e-6);
    if (c.magPhase == 1) {
      EXPECT_EQ(at(i).imag(), 0);
    }
    if (c.magPhase == 2) {
      EXPECT_NEAR(std::abs(at(i)), 1, 1e-15);
    }
  }
}

TEST_F(TextSections, ImportedFileIsReadAtEveryComputeAndAfterARestore) {
  setType(9);
  TResponseFileData& d = imported().current();
  d.tFunc->fName = writeFile("r.txt", "10 -6 0\r\n100000 -6 0\r\n");
  block->computeResponse();
  EXPECT_NEAR(db(at(500)), -6, 1e-9);
  // The file is rewritten under the same name, and the next compute picks up the new -12 dB
  // without any other change.
  writeFile("r.txt", "10 -12 0\r\n100000 -12 0\r\n");
  block->computeResponse();
  EXPECT_NEAR(db(at(500)), -12, 1e-9);

  block->storeValues(1);
  d.tFunc->fName = writeFile("other.txt", "10 3 0\r\n100000 3 0\r\n");
  d.offset = 2;
  block->computeResponse();
  // Restoring brings back the old name and offset, and the values are re-read from r.txt at its
  // latest -12 dB.
  block->restoreValues(1);
  EXPECT_EQ(d.offset, 0);
  EXPECT_EQ(d.tFunc->fName, folder + "r.txt");
  EXPECT_NEAR(db(d.tFunc->values[500]), -12, 1e-9);
}

TEST_F(TextSections, AMissingFileIsListedOnceWhileAProjectOpens) {
  setType(9);
  imported().current().tFunc->fName = folder + "gone.txt";
  const std::string text = saved(*block);
  form().collectMissing = true;
  TGsComponent* other = project.add<TGsComponent>(COMP_GS);
  // The copy is loaded while collectMissing is on, so its missing file is collected as well.
  loadFrom(*other, text);
  for (int k = 0; k < 3; ++k) {
    block->computeResponse();
    other->computeResponse();
  }
  // Two blocks computed three times each still list the one missing file once.
  EXPECT_EQ(form().missingFiles, (std::vector<std::string>{folder + "gone.txt"}));
  // With the file missing, the block passes its input unchanged.
  EXPECT_EQ(at(10), cplx(1, 0));
  form().collectMissing = false;
  form().missingFiles.clear();
  // After collectMissing is turned off, a compute records nothing.
  block->computeResponse();
  EXPECT_TRUE(form().missingFiles.empty());
}

TEST_F(TextSections, ImportedReport) {
  setType(9);
  TResponseFileData& d = imported().current();
  block->current().gain.val = 2;
  block->report();
  EXPECT_EQ(form().report, (std::vector<std::string>{"TF 1", " Transfer function from .txt file",
                                                     " offset    = 0.0dB", " min level = -200.0dB", " add mode",
                                                     "   magnitude and phase"}));
  form().report.clear();
  // The name is 1 + 120 + 9 = 130 characters long, and the report keeps only its last 100.
  const std::string longName = "/" + std::string(120, 'd') + "/resp.txt";
  d.tFunc->fName = longName;
  d.normalize = true;
  d.offset = 6;
  // The report rounds -20.26 to one decimal, giving -20.3.
  d.minLevel = -20.26;
  d.subtract = true;
  d.magPhase = 2;
  block->report();
  EXPECT_EQ(form().report, (std::vector<std::string>{"TF 1", " Transfer function from .txt file",
                                                     " " + longName.substr(longName.size() - 100), " Normalized",
                                                     " offset    = 6.0dB", " min level = -20.3dB",
                                                     " subtract mode", "   phase only"}));
}

TEST_F(TextSections, KeysWrittenReadAndWrittenAgainTheSame) {
  // Coefficient texts over several lines, both types, both rates.
  BAMatlab::TCData& p = poly().current();
  p.bCoeffsS = "1 2\r\n3e-3";
  p.aCoeffsS = "4\r\n\r\n5 x";
  p._fo = 2.5;
  p._fs = 96000;
  p.useGlobalFs = true;
  TResponseFileData& r = imported().current();
  QDir().mkpath(QString::fromStdString(folder + "resp"));
  r.tFunc->fName = folder + "resp/curve.txt";
  r.offset = -3.5;
  r.minLevel = -60;
  r.subtract = true;
  r.magPhase = 1;
  r.delay = 0.002;
  r.normalize = true;
  // Only the active type's section is saved, so a type 9 copy reads an empty b text and a type 7
  // or 8 copy reads "*.txt" as its file.
  for (int t : {7, 8, 9}) {
    SCOPED_TRACE(t);
    setType(t);
    const std::string text = saved(*block);
    if (t == 9) {
      // The file name is written relative to the project folder. The copy's project gets the same
      // folder, so the name reads back as folder + "resp/curve.txt".
      EXPECT_NE(text.find("    offset=-3.500000000e+00\r\n    minLevel=-6.000000000e+01\r\n    subtract=1\r\n"
                          "    magPhase=1\r\n    delay=2.000000000e-03\r\n    normalize=1\r\n    tFunc=\r\n"
                          "resp/curve.txt\r\n    <##++--ENDOFSTRING--++##> \r\n   }\r\n"),
                std::string::npos)
          << text;
    } else {
      // Each CRLF inside a text is written as \r\r\n, and the text ends with its end marker line.
      EXPECT_NE(text.find("    useGlobalFs=1\r\n    _fs=9.600000000e+04\r\n    _fo=2.500000000e+00\r\n"
                          "    aCoeffsS=\r\n4\r\r\n\r\r\n5 x\r\n    <##++--ENDOFSTRING--++##> \r\n"),
                std::string::npos)
          << text;
    }
    TestProject<GsMainForm> fresh;
    fresh.p->folder = folder;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    loadFrom(*copy, text);
    // Saving the loaded copy must reproduce the text exactly.
    EXPECT_EQ(saved(*copy), text);
    auto& c = static_cast<BAMatlab&>(copy->sectionAt(TGsComponent::SEC_BAMATLAB)).current();
    auto& i = static_cast<TFuncImported&>(copy->sectionAt(TGsComponent::SEC_TFUNC_IMPORTED)).current();
    if (t == 9) {
      EXPECT_EQ(i.tFunc->fName, folder + "resp/curve.txt");
      EXPECT_EQ(c.bCoeffsS, "");
    } else {
      EXPECT_EQ(c.bCoeffsS, p.bCoeffsS);
      EXPECT_EQ(c.aCoeffsS, p.aCoeffsS);
      EXPECT_EQ(i.tFunc->fName, "*.txt");
    }
  }
}

// The type's keys with one line changed, read by a fresh block.
struct BadKey {
  int type;
  std::string from, to;
};

// In every case a bad imported value loads as its default: magPhase 0, offset 0, delay 0 and
// minLevel -200. The one exception is subtract=7, which reads as on. A bad _fo or _fs is kept as
// read.
TEST_F(TextSections, NumbersFromAFileThatTheSectionsCannotTake) {
  const BadKey cases[] = {
      {9, "magPhase=0", "magPhase=3"}, {9, "magPhase=0", "magPhase=-1"}, {9, "offset=0.000000000e+00", "offset=nan"},
      {9, "delay=0.000000000e+00", "delay=inf"}, {9, "minLevel=-2.000000000e+02", "minLevel=-inf"},
      {9, "subtract=0", "subtract=7"}, {7, "_fo=1.000000000e+00", "_fo=-2"}, {8, "_fs=4.410000000e+04", "_fs=0"},
  };
  for (const BadKey& c : cases) {
    SCOPED_TRACE(c.to);
    setType(c.type);
    // The texts give types 7 and 8 a real 1/(s + 1), so a response of exactly 1 shows that the
    // input is passed through.
    poly().current().bCoeffsS = "1";
    poly().current().aCoeffsS = "1 1";
    std::string text = saved(*block);
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    loadFrom(*copy, text);
    auto& i = static_cast<TFuncImported&>(copy->sectionAt(TGsComponent::SEC_TFUNC_IMPORTED)).current();
    auto& p = static_cast<BAMatlab&>(copy->sectionAt(TGsComponent::SEC_BAMATLAB)).current();
    EXPECT_EQ(i.magPhase, 0);
    EXPECT_EQ(i.offset, 0);
    EXPECT_EQ(i.delay, 0);
    EXPECT_EQ(i.minLevel, -200);
    EXPECT_EQ(i.subtract, c.to == "subtract=7");
    // The fresh project's settings get 100 log points from 10 to 40000 Hz, so response[50] exists.
    setLogGrid(fresh.settings(), 10, 40000, 100);
    copy->computeResponse();
    EXPECT_TRUE(std::isfinite(std::abs(copy->response[50])));
    if (c.type != 9) {
      // A scale or rate is kept as read; the block passes its input.
      EXPECT_EQ(c.type == 7 ? p._fo : p._fs, c.type == 7 ? -2 : 0);
      EXPECT_EQ(copy->response[50], cplx(1, 0));
    }
  }
  // A text longer than 999 characters is cut there.
  setType(7);
  // 1200 characters are saved, and the reload keeps the first 999.
  poly().current().bCoeffsS = std::string(1200, '1');
  TestProject<GsMainForm> fresh;
  auto copy = fresh.make<TGsComponent>(COMP_GS);
  loadFrom(*copy, saved(*block));
  EXPECT_EQ(static_cast<BAMatlab&>(copy->sectionAt(TGsComponent::SEC_BAMATLAB)).current().bCoeffsS,
            std::string(999, '1'));
}

}  // namespace
}  // namespace trevum::testing
