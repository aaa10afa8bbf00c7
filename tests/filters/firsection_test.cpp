// The FIR section: what its design guarantees (symmetry, a real response
// without the delay, the same taps at any stride), the pool's buffers, the
// values a file may hold, its report, symbol and keys.
#include <QDir>
#include <cmath>
#include <string>
#include <vector>

#include "model/grammar.h"
#include "model/pool.h"
#include "tests/filters/gsdesignfixture.h"

namespace trevum::testing {
namespace {

using FirSection = GsDesignFixture;

// Copies the N taps into a vector so two designs compare with ==.
std::vector<double> tapsOf(const FIR& f) { return std::vector<double>(f.taps, f.taps + f.N); }

TEST_F(FirSection, DefaultDesignIsASymmetricBandPassWithARealResponse) {
  setType(12);
  FIR& f = fir();
  // Index 256 is the middle of the 513 taps the report shows.
  EXPECT_EQ(f.taps[256], 1.0) << "a unit impulse before any design";
  block->computeResponse();
  // Tap j equals tap N-1-j within 1e-15, the symmetry of a linear-phase design.
  for (int j = 0; j < f.N / 2; ++j) ASSERT_NEAR(f.taps[j], f.taps[f.N - 1 - j], 1e-15) << j;
  double peak = 0;
  for (int i = 0; i < getNumPoints(); ++i) {
    // With symmetric taps and the delay left out, the response has no imaginary part beyond
    // rounding.
    EXPECT_LE(std::abs(at(i).imag()), 1e-9 + 1e-12) << i;
    peak = std::max(peak, std::abs(at(i)));
  }
  // The pass band peaks within 0.1 of unity.
  EXPECT_NEAR(peak, 1, 0.1);
  // A band-pass from 500 to 1000 Hz: deep below and above.
  EXPECT_LT(std::abs(at(0)), 1e-2);
  EXPECT_LT(std::abs(at(900)), 1e-2);
}

// With an added response file, normalisation and a 0.3 ms delay in play, the taps must not depend
// on how many grid points the computation visits.
TEST_F(FirSection, StrideOneAndStrideFiveDesignTheSameTaps) {
  setType(12);
  FIR& f = fir();
  f.added.tFunc->fName = dataFile("gs_fir_added_response.txt");
  f.added.normalize = true;
  f.added.delay = 0.0003;
  f.fcHp = 0;
  f.fcLp = 9000;
  block->computeResponse();
  const std::vector<double> one = tapsOf(f);
  setPointStep(5);
  // Clearing the target first means the stride-5 design cannot reuse values left by the stride-1
  // one.
  std::fill(f.target, f.target + MAX_POINTS, cplx(0, 0));
  block->computeResponse();
  EXPECT_EQ(tapsOf(f), one);
}

TEST_F(FirSection, DesignBuffersAreBorrowedPerDesignAndGivenBack) {
  setType(12);
  TDPoZeFiltList& pool = project.pool;
  // Three designs in a row, each of which must give its buffers back to the pool.
  for (int k = 0; k < 3; ++k) block->computeResponse();
  // Both free again: the next borrowers get the first two slots, and no third was made.
  int a = -1, b = -1, c = -1;
  pool.getBuffer(a);
  pool.getBuffer(b);
  pool.getBuffer(c);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  // Released again so later designs find all three slots free.
  pool.releaseBuffer(a);
  pool.releaseBuffer(b);
  pool.releaseBuffer(c);

  // Without a pool the design owns its buffers; without plans it keeps the last taps.
  form().dFiltList = nullptr;
  fir().fcLp = 3000;
  block->computeResponse();
  const std::vector<double> designed = tapsOf(fir());
  form().dFiltList = &pool;
  // With the pool back but no FFT plans, the change to 1500 Hz is not designed and the 3000 Hz
  // taps stay.
  form().fft = nullptr;
  fir().fcLp = 1500;
  block->computeResponse();
  EXPECT_EQ(tapsOf(fir()), designed);
}

// A corner brought down to half the rate (a lowered rate) designs the same
// taps as the corner above it did; the limit stays within the corner's own
// range, and a rate too low for any corner limits none.
TEST_F(FirSection, ACornerBroughtToHalfTheRateDesignsTheSameTaps) {
  setType(12);
  FIR& f = fir();
  f.fcHp = 3000;
  f.fcLp = 30000;
  // First the taps for a 30000 Hz corner, above half the default 48000 rate.
  block->computeResponse();
  const std::vector<double> above = tapsOf(f);
  // limitCorner answers true when it lowers the corner: 30000 drops to 24000.
  EXPECT_TRUE(f.limitCorner());
  EXPECT_EQ(f.fcLp, 24000);
  block->computeResponse();
  // The lowered corner must design the same taps as the corner above half the rate.
  EXPECT_EQ(tapsOf(f), above);
  EXPECT_FALSE(f.limitCorner()) << "within: it stays";
  // firCornerLimit: 48000 gives its half, 24000; 800000 gives FC_MAX; 2 gives 1; 1 gives FC_MAX.
  const struct { double rate, limit; } limits[] = {{48000, 24000}, {800000, FIR::FC_MAX}, {2, 1}, {1, FIR::FC_MAX}};
  for (const auto& l : limits) EXPECT_EQ(firCornerLimit(l.rate), l.limit) << l.rate;
  // A NaN corner is left as it is and reported as unchanged.
  f.fcLp = std::nan("");
  EXPECT_FALSE(f.limitCorner());
}

TEST_F(FirSection, RateAtZeroOrNotFinitePassesTheInput) {
  setType(12);
  FIR& f = fir();
  // Zero, negative, NaN and infinite rates, tried first as the section's own and then as the
  // project's.
  for (double bad : {0.0, -48000.0, std::nan(""), double(INFINITY)}) {
    f._fs = bad;
    block->computeResponse();
    // The input passes unchanged: exactly 1 at point 300.
    EXPECT_EQ(at(300), cplx(1, 0)) << bad;
    f._fs = 48000;
    f.useGlobalFs = true;
    settings()._fs = bad;
    block->computeResponse();
    EXPECT_EQ(at(300), cplx(1, 0)) << bad;
    // Back to the own rate for the next bad value.
    f.useGlobalFs = false;
  }
}

TEST_F(FirSection, ReportAndSymbol) {
  setType(12);
  FIR& f = fir();
  // A gain of 4 appears in neither the report nor the symbol of the FIR.
  block->current().gain.val = 4;
  block->report();
  EXPECT_EQ(form().report, (std::vector<std::string>{"TF 1", " Digital FIR", " Hamming", " fs   = 48000 Hz",
                                                     " fcLp = 1000 Hz", " fcHp = 500 Hz", " N    = 513"}));
  TRecordingCanvas plain;
  block->draw(plain, false);
  std::vector<std::string> texts;
  // TextOut calls in drawing order; the empty text after N stands in the unit column.
  for (const auto& call : plain.callsOf(TRecordingCanvas::TextOut)) texts.push_back(call.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"TF 1", "Hamming", "fs", "48000", "Hz", "fcLp", "1000", "Hz", "fcHp",
                                             "500", "Hz", "N", "513", ""}));

  // The project's rate, a file, no high-pass edge, a low-pass edge beyond fs/2.
  form().report.clear();
  f.useGlobalFs = true;
  settings()._fs = 96000;
  f.fcHp = 0;
  f.fcLp = 50000;
  f.firWinType = FIR::WIN_BH92;
  // A folder name of 110 characters makes the path longer than shown: the report keeps its last
  // 100 characters, the symbol its last 20.
  const std::string name = "/" + std::string(110, 'q') + "/added.txt";
  f.added.tFunc->fName = name;
  f.added.normalize = true;
  f.added.magPhase = 1;
  block->report();
  // With a file name set, the report adds the additional transfer function's lines after N.
  EXPECT_EQ(form().report,
            (std::vector<std::string>{"TF 1", " Digital FIR", " Blackman-Harris 92dB", " fs   = 96000 Hz",
                                      " fcLp = 50000 Hz", " fcHp =  0 Hz", " N    = 513",
                                      " Additional transfer function", " " + name.substr(name.size() - 100),
                                      "  Normalized", " offset    = 0.0dB", " min level = -200.0dB", " add mode",
                                      "  magnitude only"}));
  TRecordingCanvas withFile;
  block->draw(withFile, false);
  struct Line {
    std::string text;
    TPoint at;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  for (const auto& call : withFile.callsOf(TRecordingCanvas::TextOut)) lines.push_back({call.text, call.pts.at(0)});
  // Lines are placed from anchor ANCHOR_INDEX + 1 times block->scale, 14 pixels apart, values at x
  // + 70 and units at x + 75; the file part starts 16 pixels below N and is indented 5.
  const TPoint a = block->pointPos(ANCHOR_INDEX + 1);
  const int x = a.x * block->scale, y = a.y * block->scale;
  EXPECT_EQ(lines, (std::vector<Line>{{"TF 1", lines[0].at},
                                      {"Blackman-Harris 92dB", {x, y}},
                                      {"fs", {x, y + 14}},
                                      {"96000", {x + 70, y + 14}},
                                      {"Hz", {x + 75, y + 14}},
                                      {"N", {x, y + 28}},
                                      {"513", {x + 70, y + 28}},
                                      {"", {x + 75, y + 28}},
                                      {"Add. transfer func.", {x, y + 44}},
                                      {" " + name.substr(name.size() - 20), {x + 5, y + 58}},
                                      {" normalized", {x + 5, y + 72}}}));
  // The text rectangle ends one 14-pixel row below the last line.
  EXPECT_EQ(block->textRect.bottom, y + 86);
}

// Writes the FIR's keys, checks their exact text, loads them into a fresh project in the same
// folder and writes them again.
TEST_F(FirSection, KeysWrittenReadAndWrittenAgainTheSame) {
  setType(12);
  FIR& f = fir();
  f.useGlobalFs = true;
  f._fs = 96000;
  f.firWinType = 3;
  f.N = 1023;
  f.fcLp = 2500.5;
  f.fcHp = 0;
  f.nonCausal = false;
  f.added.offset = 1.5;
  f.added.minLevel = -80;
  f.added.subtract = true;
  f.added.magPhase = 2;
  f.added.delay = 1e-3;
  f.added.normalize = true;
  QDir().mkpath(QString::fromStdString(folder + "files"));
  // The file lies in the project's folder, so its name is written relative to it, as
  // "files/eq.txt".
  f.added.tFunc->fName = folder + "files/eq.txt";
  const std::string text = saved(*block);
  // Compares from gain's last key to the block's end, covering every FIR key.
  const std::string part = text.substr(text.find("    gain.tol.tdown"));
  EXPECT_EQ(part, onFile({"    gain.tol.tdown=-1.000000000e-01", "    useGlobalFs=1", "    _fs=9.600000000e+04",
                          "    firWinType=3", "    N=1023", "    fcLp=2.500500000e+03", "    fcHp=0.000000000e+00",
                          "    nonCausal=0", "    offset=1.500000000e+00", "    minLevel=-8.000000000e+01",
                          "    subtract=1", "    magPhase=2", "    delay=1.000000000e-03", "    normalize=1",
                          "    tFunc=", "files/eq.txt", "    <##++--ENDOFSTRING--++##> ", "   }", "  }", " }"}));
  TestProject<GsMainForm> fresh;
  fresh.p->folder = folder;
  auto copy = fresh.make<TGsComponent>(COMP_GS);
  loadFrom(*copy, text);
  // On loading, the relative name is joined to the fresh project's folder.
  EXPECT_EQ(static_cast<FIR&>(copy->sectionAt(TGsComponent::SEC_FIR)).added.tFunc->fName, folder + "files/eq.txt");
  EXPECT_EQ(saved(*copy), text);
  // No stored copies: a restore leaves the FIR as it is.
  block->storeValues(1);
  f.N = 33;
  block->restoreValues(1);
  EXPECT_EQ(f.N, 33);
}

// Each case edits one key of the saved text, loads it into a fresh project with FFT plans and a
// 200-point log grid, checks what the section kept and that its response stays finite.
TEST_F(FirSection, ValuesFromAFileThatTheDesignCannotTake) {
  setType(12);
  const std::string text = saved(*block);
  struct Case {
    std::string from, to;
    int n, window, magPhase;
    double fcLp;
  } cases[] = {
      {"N=513", "N=99999", 4097, 1, 0, 1000},        {"N=513", "N=-4", 1, 1, 0, 1000},
      {"N=513", "N=0", 1, 1, 0, 1000},               {"firWinType=1", "firWinType=5", 513, 1, 0, 1000},
      {"firWinType=1", "firWinType=-1", 513, 1, 0, 1000}, {"firWinType=1", "firWinType=0", 513, 0, 0, 1000},
      {"magPhase=0", "magPhase=3", 513, 1, 0, 1000}, {"magPhase=0", "magPhase=2", 513, 1, 2, 1000},
      {"fcLp=1.000000000e+03", "fcLp=nan", 513, 1, 0, 1000},
      {"fcLp=1.000000000e+03", "fcLp=1e308", 513, 1, 0, 1e308},
      {"fcLp=1.000000000e+03", "fcLp=-1e308", 513, 1, 0, -1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string t = text;
    t.replace(t.find(c.from), c.from.size(), c.to);
    TestProject<GsMainForm> fresh;
    fresh.mf.fft = &plans();
    setLogGrid(fresh.settings(), 10, 40000, 200);
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    loadFrom(*copy, t);
    FIR& f = static_cast<FIR&>(copy->sectionAt(TGsComponent::SEC_FIR));
    // N 99999 gives 4097, N -4 and 0 give 1; windows 5 and -1 give 1 while 0 is kept; magPhase 3
    // gives 0 while 2 is kept; a NaN fcLp leaves 1000, and ±1e308 are kept as read.
    EXPECT_EQ(f.N, c.n);
    EXPECT_EQ(f.firWinType, c.window);
    EXPECT_EQ(f.added.magPhase, c.magPhase);
    EXPECT_EQ(f.fcLp, c.fcLp);
    copy->computeResponse();
    // Only points 0, 50, 100 and 150 are checked.
    for (int i = 0; i < 200; i += 50) EXPECT_TRUE(std::isfinite(std::abs(copy->response[i]))) << i;
  }
}

}  // namespace
}  // namespace trevum::testing
