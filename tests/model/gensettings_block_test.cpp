// The " GenSettings" block: its layout on file, reading it back, and what a
// damaged or cut-off block does.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/data.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "platform/textfile.h"

namespace trevum {
namespace {

// Main form whose currentSettings returns whatever settings pointer a test stores in it; the
// pointer stays null unless the test assigns it, as the reference and power file test does before
// the block is read.
struct TestMainForm : TMainFormBase {
  TGenSettings* settings = nullptr;
  TGenSettings* currentSettings() const override { return settings; }
};

class GenSettingsBlockTest : public ::testing::Test {
 protected:
  // Loading a block and building a grid change the global point count, and the tests read it back
  // through getNumPoints; restoring 1000 points and a stride of 1 keeps one test's grid out of the
  // next.
  void TearDown() override {
    setNumPoints(1000);
    setPointStep(1);
  }
  TestMainForm form;
};

// Saves s through an in-memory writer and returns everything written; the layout test shows each
// line of it ends with CR LF.
std::string saveText(TGenSettings& s) {
  auto w = TextFile::memoryWriter();
  s.save(*w);
  return w->contents();
}

// Reads text (LF line ends) into s: the first line goes to load as the line
// just read. Returns the line load leaves and the first line after it.
std::pair<std::string, std::string> loadText(TGenSettings& s, const std::string& text) {
  auto r = TextFile::memoryReader(text);
  std::string line;
  // The first line is taken here so that load receives it as the current line, the way a project
  // reader hands over the line it has just met.
  r->readLine(line);
  // load updates line in place to the last line it consumed; after a complete block that is the
  // closing " }".
  s.load(line, *r);
  std::string next;
  // "<end>" marks that load left nothing behind, which the cut-off tests expect.
  if (!r->readLine(next)) next = "<end>";
  return {line, next};
}

// The expected pieces below are written with LF only; this turns each LF into CR LF so they can be
// matched against saved text.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// Every saved field away from its initial value, pens included.
void fillAll(TGenSettings& s) {
  s.infDist = false;
  s.excessPhase = true;
  s.mDist = 2.75;
  s.snapType = 2;
  s.showGroupBorders = false;
  s.showNodeNum = false;
  s.showLegends = false;
  s.showCallouts = false;
  s.schemaPrintScale = 4;
  s.schemaPrecision = 5;
  s.numSetting = 3;
  s.powerResponseOffset = -3.25;
  s.showPowerResponse = true;
  s.showOffAxisOverlay = false;
  // Every pen differs from the one the layout text expects, so a pen line that did not round-trip
  // would show in the comparison.
  s.powerResponseCurve->pen = TPen{0x123456, 2, 4};
  s.nonLinMod = 2;
  s.enableOffAxisDiffract = false;
  s._fs = 96000;
  s.powerRespRMS = false;
  s.tAmbient = -7.125;
  // Brace lists fill the fields in declaration order; each of these ten values differs from the
  // matching default in DEFAULT_HEAD (range 30, headRoom 2, and so on).
  s.spl = {45, 3.5, 2, false, false, true, 12.5, -7.5, true, 101.25};
  s.impedance = {false, false, true, 0.5, 123.456789012};
  s.xfer = {false, true};
  s.groupDelay = {-2.5, 25, 1.0e-3};
  for (int i = 0; i < TGenSettings::N_OVERLAYS; ++i) {
    auto& o = *s.overlays[i];
    // Overlay 3 gets phiX 5·3 − 45 = −30 and phiY 90 − 22.5 = 67.5, which the round-trip test
    // reads back as the caption "X: -30.0\t Y:+67.5".
    o.phiX = 5.0 * i - 45;
    o.phiY = 90 - 7.5 * i;
    o.powerResponseWeight = 0.01 * (i + 1);
    o.show = i % 3 == 1;
    o.curve->pen = TPen{TColor(0x10000 * i + 0x33), i % 5, 1 + i % 3};
  }
  // Only sets 0 to 7 are filled, matching the eight RangeSettings sub-blocks the layout test
  // expects; set 8 keeps its 500 points. Set 3 becomes 3.5 … 43000 Hz, 250 points, logarithmic,
  // and numSetting 3 selects it.
  for (int i = 0; i < 8; ++i) {
    auto& r = s.rangeSets[i];
    r.fLow = 10 + i;
    r.fHigh = 15000 + 100 * i;
    r.fLowW = 2 + 0.5 * i;
    r.fHighW = 40000 + 1000 * i;
    r.nPoint = 100 + 50 * i;
    r.vIn = 2.83 + i;
    r.fStep = std::uint8_t(i % 3);
  }
  auto& p = s.polar;
  p.enableAll = false;
  for (int j = 0; j < TGenSettings::N_POLAR; ++j) {
    p.enableF[j] = j % 2 == 0;
    // Every value ends in .25, so it survives the two-decimal polar frequency format unchanged.
    p.freq[j] = 125.0 * (j + 1) + 0.25;
    p.hCurve[j]->pen = TPen{TColor(0x300 * j + 7), (j + 1) % 5, 2};
  }
  p.normalize = true;
  p.polar180 = true;
  p.mapNormalize = 1;
  p.mapColor = 2;
  p.mapMargin = 6.5;
  p.direction = 1;
  p.enablePolarDiffract = true;
  auto& t = s.timeDomain;
  t.N_ = 4096;
  t.ND = 2000;
  t.f_ = 250;
  t.fs = 48000;
  t.enable = false;
  t.exDelCompTD = 2.5e-4;
  t.type = 3;
  t.curve->pen = TPen{0x00ff00, 1, 2};
  // The name holds a blank and a folder part, and it must come back whole through the multi-line
  // string format.
  s.ref.fileName = "/data/ref curve.txt";
  s.ref.offset = -6.5;
  s.ref.curve->pen = TPen{0x808080, 0, 5};
  s.power->fileName = "spectra/pink.txt";
  s.power->enable = true;
  for (int i = 0; i < TGenSettings::N_PROBES; ++i) {
    auto& v = *s.voltageProbes[i];
    // Probe 4 gets nodes 4 and 16, giving "node 4 - node 16"; probe 0 gets nodes 0 and 20, and its
    // caption names only node 20.
    v.n1 = i;
    v.n2 = 20 - i;
    v.show = i % 2 == 1;
    v.curve->pen = TPen{TColor(0x40 * i + 1), 3, 1};
  }
}

// Sets the overlay, polar, time-domain, probe and power-response pens to fixed values so the
// expected text has known pen lines. Colours are written in decimal, so 0x102030 appears as
// 1056816. The reference pen is left as constructed; the layout expects 8421504 0 3 for it.
void fixPens(TGenSettings& s) {
  s.powerResponseCurve->pen = TPen{0, 0, 3};
  for (auto& o : s.overlays) o->curve->pen = TPen{0x102030, 0, 1};
  for (auto& c : s.polar.hCurve) c->pen = TPen{0x102030, 0, 1};
  s.timeDomain.curve->pen = TPen{0x102030, 0, 1};
  for (auto& v : s.voltageProbes) v->curve->pen = TPen{0x102030, 0, 1};
}

// The initial settings as the block holds them, in pieces (pens fixed).
const char* const DEFAULT_HEAD =
    " GenSettings\n"
    " {\n"
    "  release=6 34 0 20080813\n"
    "  infDist=1\n"
    "  excessPhase=0\n"
    "  mDist=1.000000000e+00\n"
    "  snapType=0\n"
    "  showGroupBorders=1\n"
    "  showNodeNum=1\n"
    "  showLegends=1\n"
    "  showCallouts=1\n"
    "  schemaPrintScale=0\n"
    "  schemaPrecision=3\n"
    "  numSetting=0\n"
    "  powerResponseOffset=0.000000000e+00\n"
    "  showPowerResponse=0\n"
    "  showOffAxisOverlay=1\n"
    "  hCurveMagPowerResponse=0 0 3\n"
    "  nonLinMod=0\n"
    "  enableOffAxisDiffract=1\n"
    "  _fs=4.410000000e+04\n"
    "  powerRespRMS=1\n"
    "  tAmbient=2.150000000e+01\n"
    "  {\n"
    "  SplSettings\n"
    "  {\n"
    "   range=3.000000000e+01\n"
    "   headRoom=2.000000000e+00\n"
    "   showIndividual=0\n"
    "   showPhase=1\n"
    "   showTotal=1\n"
    "   showReference=0\n"
    "   phiX=0.000000000e+00\n"
    "   phiY=0.000000000e+00\n"
    "   _lock=0\n"
    "   lockValue=9.000000000e+01\n"
    "  }\n"
    "  ImpedanceSettings\n"
    "  {\n"
    "   showPhase=1\n"
    "   showTotal=1\n"
    "   useLogScale=0\n"
    "   minZ=1.000000000e-01\n"
    "   maxZ=3.000000000e+01\n"
    "  }\n"
    "  XferSettings\n"
    "  {\n"
    "   showPhase=1\n"
    "   showRef=0\n"
    "  }\n"
    "  GroupDelaySettings\n"
    "  {\n"
    "   minGd=-1.000000000e+00\n"
    "   maxGd=1.000000000e+01\n"
    "   exDelCompGD=0.000000000e+00\n"
    "  }\n"
    "  OverlaySettings0\n"
    "  {\n"
    "   phiX=0.000000000e+00\n"
    "   phiY=0.000000000e+00\n"
    "   powerResponseWeight=0.000000000e+00\n"
    "   show=1\n"
    "   hCurveMag=1056816 0 1\n"
    "  }\n"
    "  OverlaySettings1\n";

// The head piece stops at the OverlaySettings1 keyword, where the identical overlay sub-blocks
// begin. Likewise, only range set 0 is spelled out, since the others differ only in their keyword.
const char* const DEFAULT_RANGE0 =
    "  RangeSettings0\n"
    "  {\n"
    "   fLow=2.000000000e+01\n"
    "   fHigh=2.000000000e+04\n"
    "   fLowW=1.000000000e+00\n"
    "   fHighW=5.000000000e+04\n"
    "   nPoint=500\n"
    "   vIn=1.000000000e+00\n"
    "   fStep=0\n"
    "  }\n";

// String fields take three lines: the key with an empty value, the text itself, and a fixed
// end-of-string line. The enableF and freq lists each start with a blank.
const char* const DEFAULT_TAIL =
    "  PolarSettings\n"
    "  {\n"
    "   enableAll=1\n"
    "   enableF= 0 0 0 0 0 0 0 0 0 0\n"
    "   normalize=0\n"
    "   polar180=0\n"
    "   mapNormalize=2\n"
    "   mapColor=0\n"
    "   mapMargin=3.000000000e+00\n"
    "   freq= 1000.00 1000.00 1000.00 1000.00 1000.00 1000.00 1000.00 1000.00 1000.00 1000.00\n"
    "   direction=0\n"
    "   enablePolarDiffract=0\n"
    "   hCurve[0]=1056816 0 1\n"
    "   hCurve[1]=1056816 0 1\n"
    "   hCurve[2]=1056816 0 1\n"
    "   hCurve[3]=1056816 0 1\n"
    "   hCurve[4]=1056816 0 1\n"
    "   hCurve[5]=1056816 0 1\n"
    "   hCurve[6]=1056816 0 1\n"
    "   hCurve[7]=1056816 0 1\n"
    "   hCurve[8]=1056816 0 1\n"
    "   hCurve[9]=1056816 0 1\n"
    "  }\n"
    "  TimedomainSettings\n"
    "  {\n"
    "   N_=1024\n"
    "   ND=1024\n"
    "   f_=1000\n"
    "   fs=44100\n"
    "   enable=1\n"
    "   exDelCompTD=0.000000000e+00\n"
    "   type=0\n"
    "   hCurve=1056816 0 1\n"
    "  }\n"
    "  RefSettings\n"
    "  {\n"
    "   fileName=\n"
    "*.txt\n"
    " <##++--ENDOFSTRING--++##> \n"
    "   offset=0.000000000e+00\n"
    "   hCurve=8421504 0 3\n"
    "  }\n"
    "  PowerSettings\n"
    "  {\n"
    "   fileName=\n"
    "*.txt\n"
    " <##++--ENDOFSTRING--++##> \n"
    "   enable=0\n"
    "  }\n"
    "  VoltageSettings0\n";

// The last probe sub-block is followed by the closing lines of the sub-block section and then of
// the whole block; the test checks that this is the very end of the saved text.
const char* const DEFAULT_END =
    "  VoltageSettings9\n"
    "  {\n"
    "   n1=0\n"
    "   n2=0\n"
    "   show=0\n"
    "   hCurve=1056816 0 1\n"
    "  }\n"
    "  }\n"
    " }\n";

TEST_F(GenSettingsBlockTest, WritesTheBlockLayout) {
  TGenSettings s(&form);
  fixPens(s);
  // save does not write this field's value: after saving, release[0] reads 6 again, and release[3]
  // reads 20080813.
  s.release[0] = 99;
  const std::string text = saveText(s);
  for (const char* piece : {DEFAULT_HEAD, DEFAULT_RANGE0, DEFAULT_TAIL, DEFAULT_END}) {
    EXPECT_NE(text.find(crlf(piece)), std::string::npos) << piece;
  }
  EXPECT_EQ(text.find(crlf(DEFAULT_HEAD)), 0u);
  EXPECT_EQ(text.substr(text.size() - crlf(DEFAULT_END).size()), crlf(DEFAULT_END));
  EXPECT_EQ(s.release[0], 6);
  EXPECT_EQ(s.release[3], 20080813);

  // The sub-blocks follow each other in this order, and nothing else sits
  // at the sub-block keywords' depth.
  std::vector<std::string> want = {"  SplSettings", "  ImpedanceSettings", "  XferSettings", "  GroupDelaySettings"};
  for (int i = 0; i < 20; ++i) want.push_back(cformat("  OverlaySettings%d", i));
  for (int i = 0; i < 8; ++i) want.push_back(cformat("  RangeSettings%d", i));
  for (const char* k : {"  PolarSettings", "  TimedomainSettings", "  RefSettings", "  PowerSettings"}) want.push_back(k);
  for (int i = 0; i < 10; ++i) want.push_back(cformat("  VoltageSettings%d", i));
  std::vector<std::string> got;
  std::size_t pos = 0;
  // Splits the text at CR LF; the assertion also fails if the last line lacks its CR LF.
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    std::string line = text.substr(pos, end - pos);
    // A sub-block keyword is a line with exactly two leading blanks, no brace, and no '='. "
    // release=…" is dropped for its '=', and the "*.txt" value lines have no leading blanks.
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ' && line[2] != '{' && line[2] != '}' &&
        line.find('=') == std::string::npos)
      got.push_back(line);
    pos = end + 2;
  }
  EXPECT_EQ(got, want);
}

TEST_F(GenSettingsBlockTest, WrittenReadAndWrittenAgainIsTheSameTextUnderADecimalCommaLocale) {
  // The name is copied into a std::string because the string setlocale returns may be overwritten
  // by the next setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // If this assertion fails, the locale was never changed, so the early return leaves nothing to
  // restore.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be installed";
  TGenSettings a(&form);
  fillAll(a);
  const std::string first = saveText(a);

  TGenSettings b(&form);
  loadText(b, first);
  const std::string second = saveText(b);
  // The locale is put back before any expectation runs, so a failing check cannot leave the
  // decimal comma in place for later tests.
  std::setlocale(LC_ALL, saved.c_str());

  EXPECT_EQ(second, first);
  // Under a comma locale the number is still written with a decimal point and nine decimals.
  EXPECT_NE(first.find("  tAmbient=-7.125000000e+00\r\n"), std::string::npos);
  // What the block implies beyond its own fields.
  EXPECT_EQ(b.currentRange, &b.rangeSets[3]);
  // numSetting 3 picked range set 3: 250 points from 3.5 to 43000 Hz.
  EXPECT_EQ(getNumPoints(), 250);
  EXPECT_DOUBLE_EQ(b.freq[0], 3.5);
  EXPECT_NEAR(b.freq[249], 43000, 1e-9);
  EXPECT_EQ(b.overlays[3]->curve->name, "X: -30.0\t Y:+67.5");
  EXPECT_EQ(b.voltageProbes[4]->curve->name, "node 4 - node 16");
  EXPECT_EQ(b.voltageProbes[0]->curve->name, "node 20");
  EXPECT_EQ(b.ref.fileName, "/data/ref curve.txt");
  EXPECT_EQ(b.release[1], 34);
  // Range sets 8 and 9 are not in the block.
  EXPECT_EQ(b.rangeSets[8].nPoint, 500);
}

TEST_F(GenSettingsBlockTest, PolarFrequenciesKeepTwoDecimals) {
  // Polar frequencies are written with two decimals. 1234.5678 rounds to 1234.57 and 20.004 to
  // 20.00, and the reloaded values show that rounding.
  TGenSettings a(&form);
  a.polar.freq[0] = 1234.5678;
  a.polar.freq[9] = 20.004;
  TGenSettings b(&form);
  loadText(b, saveText(a));
  EXPECT_DOUBLE_EQ(b.polar.freq[0], 1234.57);
  EXPECT_DOUBLE_EQ(b.polar.freq[9], 20.0);
}

// Blocks written by hand: what a reader does with what it finds.
TEST_F(GenSettingsBlockTest, BlockWithoutSubBlocksSetsTheTopLevelAndRebuildsTheGrid) {
  TGenSettings s(&form);
  // Set 2 is prepared as a linear grid of 10 points from 100 to 1000 Hz, so numSetting=2 in the
  // block decides which grid is rebuilt.
  s.rangeSets[2].fStep = 1;
  s.rangeSets[2].fLowW = 100;
  s.rangeSets[2].fHighW = 1000;
  s.rangeSets[2].nPoint = 10;
  s.impedance.minZ = 0.01;
  auto [line, next] = loadText(s,
                               " GenSettings\n {\n"
                               "  tAmbient=3.0e+01\n"
                               "  unknownKey=7\n"
                               "  numSetting=2\n"
                               "  mDist=0.2\n"
                               "  showLegends=0\n"
                               "  release=6 40 0 20200101\n"
                               " }\n"
                               " Component 21\n");
  // load stops on the block's closing line and leaves the following project line unread.
  // unknownKey is skipped without effect.
  EXPECT_EQ(line, " }");
  EXPECT_EQ(next, " Component 21");
  EXPECT_EQ(s.tAmbient, 30);
  EXPECT_FALSE(s.showLegends);
  // A distance below the floor comes back as 0.5: 0.2 here, and NaN in the next test.
  EXPECT_EQ(s.mDist, 0.5);
  EXPECT_EQ(s.release[1], 40);
  EXPECT_EQ(s.currentRange, &s.rangeSets[2]);
  EXPECT_EQ(getNumPoints(), 10);
  EXPECT_DOUBLE_EQ(s.freq[9], 1000);
  // No sub-block section read: the impedance range is left alone.
  EXPECT_EQ(s.impedance.minZ, 0.01);
}

TEST_F(GenSettingsBlockTest, ALineWithoutTheKeywordReadsNothingButStillSelectsClampsAndRebuilds) {
  TGenSettings s(&form);
  s.numSetting = 1;
  s.rangeSets[1].fStep = 1;
  s.rangeSets[1].fLowW = 10;
  s.rangeSets[1].fHighW = 100;
  s.rangeSets[1].nPoint = 91;
  s.mDist = std::numeric_limits<double>::quiet_NaN();
  // The second line is not part of any block, and since load did not consume it, it stays next.
  auto [line, next] = loadText(s, " Component 21\n  mDist=3\n");
  EXPECT_EQ(line, " Component 21");
  EXPECT_EQ(next, "  mDist=3");
  EXPECT_EQ(s.mDist, 0.5);
  EXPECT_EQ(s.currentRange, &s.rangeSets[1]);
  EXPECT_EQ(getNumPoints(), 91);
  // Without reading anything, load still selects set 1, clamps mDist, and rebuilds the grid. Set 1
  // is linear from 10 to 100 with 91 points, a step of 1, so freq[1] is 11.
  EXPECT_DOUBLE_EQ(s.freq[1], 11);
}

TEST_F(GenSettingsBlockTest, SubBlocksAreTakenByTheirOwnRecordsOnly) {
  TGenSettings s(&form);
  s.rangeSets[5].fLow = 33;
  s.rangeSets[5].fStep = 2;
  s.rangeSets[3].fLow = 44;
  s.rangeSets[3].vIn = 9;
  s.rangeSets[3].fStep = 2;
  s.rangeSets[4].fStep = 2;
  s.rangeSets[6].fStep = 2;
  s.overlays[1]->phiX = 11;
  s.overlays[1]->show = true;
  s.voltageProbes[2]->n1 = 7;
  s.voltageProbes[2]->show = true;
  s.impedance.minZ = 0.05;
  loadText(s,
           " GenSettings\n {\n  numSetting=3\n  {\n"
           "  RangeSettings3\n  {\n   fHighW=2.0e+04\n   fLowW=5\n   nPoint=200\n  }\n"
           "  RangeSettings4\n  {\n   logFScale=0\n  }\n"
           "  RangeSettings6\n  {\n   fStep=1\n   logFScale=1\n  }\n"
           "  OverlaySettings10\n  {\n   phiX=-25\n   show=5\n  }\n"
           "  OverlaySettings1 \n  {\n   phiX=99\n  }\n"
           "  VoltageSettings2\n  {\n   n2=4\n  }\n"
           "  SplSettings\n  {\n   phiY=12\n   range=40\n  }\n"
           "  }\n }\n");
  // Set 3: reset, then read; its spacing is kept, and "fLow=" did not take
  // the "fLowW=" line.
  const auto& r3 = s.rangeSets[3];
  EXPECT_EQ(r3.fLow, 20);
  EXPECT_EQ(r3.fHigh, 20000);
  EXPECT_EQ(r3.fLowW, 5);
  EXPECT_EQ(r3.fHighW, 20000);
  EXPECT_EQ(r3.nPoint, 200);
  // vIn 9 and fLow 44, set before the load, are gone: the sub-block reset them to 1.0 and 20.
  EXPECT_EQ(r3.vIn, 1.0);
  EXPECT_EQ(r3.fStep, 2);
  // The older spacing key, and the later of two spacing lines.
  EXPECT_EQ(s.rangeSets[4].fStep, 1);
  // Set 4's sub-block held no nPoint line, yet the reset still returns it to 500.
  EXPECT_EQ(s.rangeSets[4].nPoint, 500);
  EXPECT_EQ(s.rangeSets[6].fStep, 0);
  // Set 5 had no sub-block.
  EXPECT_EQ(s.rangeSets[5].fLow, 33);
  EXPECT_EQ(s.rangeSets[5].fStep, 2);
  // Overlay 10's keyword is not overlay 1's, nor is a keyword with a trailing blank.
  EXPECT_EQ(s.overlays[10]->phiX, -25);
  // show=5 reads as true, and the caption is rebuilt from the new phiX.
  EXPECT_TRUE(s.overlays[10]->show);
  EXPECT_EQ(s.overlays[10]->curve->name, "X: -25.0\t Y:  +0.0");
  EXPECT_EQ(s.overlays[1]->phiX, 11);
  EXPECT_TRUE(s.overlays[1]->show);
  // A probe's sub-block resets its nodes and display flag first.
  EXPECT_EQ(s.voltageProbes[2]->n1, 0);
  EXPECT_EQ(s.voltageProbes[2]->n2, 4);
  EXPECT_FALSE(s.voltageProbes[2]->show);
  EXPECT_EQ(s.voltageProbes[2]->curve->name, "node 4");
  EXPECT_EQ(s.spl.phiY, 12);
  EXPECT_EQ(s.spl.range, 40);
  // The section was read: the impedance range floor holds without its sub-block.
  EXPECT_EQ(s.impedance.minZ, 0.1);
  // The grid follows set 3, which numSetting=3 selected, with its 200 points.
  EXPECT_EQ(getNumPoints(), 200);
}

TEST_F(GenSettingsBlockTest, ImpedanceFloor) {
  // A low, negative or NaN impedance floor is raised to 0.1, while maxZ 50 is taken as written.
  for (const char* v : {"0.01", "-3", "nan"}) {
    TGenSettings s(&form);
    loadText(s, std::string(" GenSettings\n {\n  {\n  ImpedanceSettings\n  {\n   minZ=") + v +
                    "\n   maxZ=50\n  }\n  }\n }\n");
    EXPECT_EQ(s.impedance.minZ, 0.1) << v;
    EXPECT_EQ(s.impedance.maxZ, 50) << v;
  }
}

// Counts and indexes that would size or index an array are taken only
// within their range; otherwise the field keeps the value it had.
TEST_F(GenSettingsBlockTest, CountsAndIndexesOutOfRangeAreRefused) {
  struct Case {
    const char* lines;  // inside the sub-block section
    const char* top;    // top-level lines
    int numSetting, nPoint, N, ND, fs, n1, n2;
  };
  const char* td = "  TimedomainSettings\n  {\n";
  // Accepted in these cases: numSetting 0 to 9, nPoint 1000, N_ 65536, ND 8192 after N_ 65536, and
  // fs 8000. Refused: numSetting 12 or −1, nPoint 5000, −3 or 1, N_ 131072, 2, 0 or 1000 (whose ND
  // 100 is still taken), ND 0 or 5000, fs 0 or negative, and negative nodes. An N_ of 4 read after
  // ND 4096 leaves both at 4.
  const Case cases[] = {
      {"", "  numSetting=12\n", 0, 500, 1024, 1024, 44100, 0, 0},
      {"", "  numSetting=-1\n", 0, 500, 1024, 1024, 44100, 0, 0},
      {"", "  numSetting=9\n", 9, 500, 1024, 1024, 44100, 0, 0},
      {"  RangeSettings0\n  {\n   nPoint=5000\n  }\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"  RangeSettings0\n  {\n   nPoint=-3\n  }\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"  RangeSettings0\n  {\n   nPoint=1\n  }\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"  RangeSettings0\n  {\n   nPoint=1000\n  }\n", "", 0, 1000, 1024, 1024, 44100, 0, 0},
      {"   N_=1000\n   ND=100\n", "", 0, 500, 1024, 100, 44100, 0, 0},
      {"   N_=131072\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   N_=2\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   N_=0\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   N_=65536\n   ND=8192\n", "", 0, 500, 65536, 8192, 44100, 0, 0},
      {"   ND=4096\n   N_=4\n", "", 0, 500, 4, 4, 44100, 0, 0},
      {"   ND=0\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   ND=5000\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   fs=0\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   fs=-8000\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"   fs=8000\n", "", 0, 500, 1024, 1024, 8000, 0, 0},
      {"  VoltageSettings0\n  {\n   n1=-1\n   n2=-5\n  }\n", "", 0, 500, 1024, 1024, 44100, 0, 0},
      {"  VoltageSettings0\n  {\n   n1=3\n   n2=12\n  }\n", "", 0, 500, 1024, 1024, 44100, 3, 12},
  };
  for (const Case& c : cases) {
    TGenSettings s(&form);
    std::string section = c.lines;
    // A case starting with three blanks holds time-domain field lines, so it is wrapped in a
    // TimedomainSettings sub-block. The other cases are already complete sub-blocks.
    if (section.compare(0, 3, "   ") == 0) section = td + section + "  }\n";
    // Top-level lines go before the opening brace of the sub-block section, as in the saved
    // layout.
    const std::string text = std::string(" GenSettings\n {\n") + c.top + "  {\n" + section + "  }\n }\n";
    loadText(s, text);
    EXPECT_EQ(s.numSetting, c.numSetting) << text;
    // The selected range set always follows numSetting, whether the value was taken or refused.
    EXPECT_EQ(s.currentRange, &s.rangeSets[c.numSetting]) << text;
    EXPECT_EQ(s.rangeSets[0].nPoint, c.nPoint) << text;
    EXPECT_EQ(s.timeDomain.N_, c.N) << text;
    EXPECT_EQ(s.timeDomain.ND, c.ND) << text;
    EXPECT_EQ(s.timeDomain.fs, c.fs) << text;
    EXPECT_EQ(s.voltageProbes[0]->n1, c.n1) << text;
    EXPECT_EQ(s.voltageProbes[0]->n2, c.n2) << text;
  }
}

TEST_F(GenSettingsBlockTest, SnapTypeOutsideTheThreeModesIsRefused) {
  const struct {
    const char* value;
    int want;
  } cases[] = {{"1", 1}, {"2", 2}, {"3", 0}, {"7", 0}, {"-1", 0}, {"258", 0}};
  for (const auto& c : cases) {
    TGenSettings s(&form);
    loadText(s, std::string(" GenSettings\n {\n  snapType=") + c.value + "\n }\n");
    EXPECT_EQ(int(s.snapType), c.want) << c.value;
  }
}

TEST_F(GenSettingsBlockTest, BlockCutOffByTheEndOfTheFileKeepsWhatWasRead) {
  struct Case {
    const char* text;
    double tAmbient, phiY;
    int nPoint;
  };
  const Case cases[] = {
      {" GenSettings\n {\n  tAmbient=12\n", 12, 0, 500},
      {" GenSettings\n {\n  tAmbient=12\n  {\n  SplSettings\n  {\n   phiY=4\n", 12, 4, 500},
      {" GenSettings\n {\n  {\n  RangeSettings0\n  {\n   nPoint=64\n", 21.5, 0, 64},
      {" GenSettings\n {\n  {\n  RefSettings\n  {\n   fileName=\nabc\n", 21.5, 0, 500},
      {" GenSettings\n", 21.5, 0, 500},
  };
  for (const Case& c : cases) {
    TGenSettings s(&form);
    auto [line, next] = loadText(s, c.text);
    EXPECT_EQ(next, "<end>") << c.text;
    EXPECT_EQ(s.tAmbient, c.tAmbient) << c.text;
    EXPECT_EQ(s.spl.phiY, c.phiY) << c.text;
    EXPECT_EQ(getNumPoints(), c.nPoint) << c.text;
    EXPECT_EQ(s.currentRange, &s.rangeSets[0]) << c.text;
  }
}

// A sub-block that lost its closing line ends at the block's own closing
// line, so the project lines after the settings stay for the project reader.
TEST_F(GenSettingsBlockTest, SubBlockWithoutItsClosingLineStopsAtTheBlockEnd) {
  TGenSettings s(&form);
  auto [line, next] = loadText(s,
                               " GenSettings\n {\n  {\n"
                               "  SplSettings\n  {\n   phiX=3\n"
                               " }\n"
                               " Component 21\n   phiX=9\n  }\n");
  EXPECT_EQ(line, " }");
  EXPECT_EQ(next, " Component 21");
  EXPECT_EQ(s.spl.phiX, 3);
}

TEST_F(GenSettingsBlockTest, ReferenceAndPowerFilesAreLoadedOnTheNewGrid) {
  QTemporaryDir dir;
  const std::string refPath = dir.path().toStdString() + "/ref.txt";
  const std::string powPath = dir.path().toStdString() + "/pow.txt";
  for (const std::string& p : {refPath, powPath}) {
    auto f = TextFile::openWrite(p);
    // Two lines carrying the same value, 3, from 10 Hz to 100 kHz; both files cover the whole grid
    // built below.
    f->write("10 3 0\n100000 3 0\n");
    ASSERT_TRUE(f->close());
  }
  TGenSettings s(&form);
  // The form reports these settings while their reference and power data are read.
  form.settings = &s;
  s.ref.data = std::make_unique<TData>(&form, 0);
  s.power->data = std::make_unique<TData>(&form, 0);
  loadText(s, " GenSettings\n {\n  numSetting=1\n  {\n"
              "  RangeSettings1\n  {\n   fLowW=100\n   fHighW=1000\n   nPoint=10\n   fStep=1\n  }\n"
              "  RefSettings\n  {\n   fileName=\n" + refPath + "\n <##++--ENDOFSTRING--++##> \n   offset=2.5\n  }\n"
              "  PowerSettings\n  {\n   fileName=\n" + powPath + "\n <##++--ENDOFSTRING--++##> \n   enable=1\n  }\n"
              "  }\n }\n");
  EXPECT_EQ(s.ref.fileName, refPath);
  ASSERT_TRUE(s.ref.data->valid);
  ASSERT_TRUE(s.power->data->valid);
  EXPECT_EQ(getNumPoints(), 10);
  // Each value is the file's 3 plus the offset of 2.5.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(s.ref.values[i], 5.5, 1e-9) << i;
  // A constant spectrum on a linear grid weighs every point alike.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(s.power->weights[i], 0.1, 1e-12) << i;
  EXPECT_TRUE(s.power->enable);

  // A file that is not there leaves its data unloaded; the rest is read on.
  TGenSettings t(&form);
  form.settings = &t;
  t.ref.data = std::make_unique<TData>(&form, 0);
  loadText(t, " GenSettings\n {\n  {\n"
              "  RefSettings\n  {\n   fileName=\n/nowhere/ref.txt\n <##++--ENDOFSTRING--++##> \n  }\n"
              "  XferSettings\n  {\n   showRef=1\n  }\n"
              "  }\n }\n");
  EXPECT_FALSE(t.ref.data->valid);
  EXPECT_TRUE(t.xfer.showRef);
}

}  // namespace
}  // namespace trevum
