// The optimizer preset: its defaults, its "NetOptSettings" block as written
// and read back, and what the reader makes of damaged blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/grammar.h"
#include "model/mainformbase.h"
#include "optimizer/netoptsettings.h"

namespace trevum::testing {
namespace {

// Saves into memory and returns the text, keyword line first.
std::string written(TNetOptSettings& s) {
  auto f = TextFile::memoryWriter();
  s.save(*f);
  return f->contents();
}

// The block of a new preset, line by line in the order of the file.
std::string defaultBlock() {
  // There are eight crossover points and two EQ entries. Each key sits on its own line with a
  // leading space and a CRLF ending.
  std::string xo;
  for (int i = 0; i < 8; ++i)
    xo += cformat(
        " xoPoint[%d].f_=1.000000000e+03\r\n xoPoint[%d].fTol=1.000000000e-01\r\n xoPoint[%d].gap_=6.000000000e+00\r\n"
        " xoPoint[%d].gapTol=1.000000000e+00\r\n xoPoint[%d].inUse=0\r\n xoPoint[%d].gapInUse=0\r\n",
        i, i, i, i, i, i);
  std::string peq;
  for (int i = 0; i < 2; ++i)
    peq += cformat(
        " peq[%d].f=1.000000000e+03\r\n peq[%d].Q=1.000000000e+00\r\n peq[%d].dB=0.000000000e+00\r\n"
        " peq[%d].slope=6.000000000e+00\r\n peq[%d].on=0\r\n peq[%d].peqType=1\r\n",
        i, i, i, i, i, i);
  // Numbers are written with nine decimals in exponent form, and the two filter slopes with six. A
  // text value sits on the line after its key and is closed by the marker line.
  return "NetOptSettings\r\n{\r\n release=6 34 0 20080813\r\n"
         " hp.fc=5.500000000e+01\r\n hp.order=0\r\n hp.Q=7.070000000e-01\r\n hp.align=1\r\n hp.slope=1.200000e+01\r\n"
         " hp.enable=1\r\n"
         " lp.fc=2.000000000e+03\r\n lp.order=0\r\n lp.Q=7.070000000e-01\r\n lp.align=1\r\n lp.slope=-1.200000e+01\r\n"
         " lp.enable=1\r\n" +
         peq +
         " targetEnable=0\r\n targetFileName=\r\n*.txt\r\n <##++--ENDOFSTRING--++##> \r\n"
         " slope=0.000000000e+00\r\n level_=0.000000000e+00\r\n levelLock=0\r\n incl.fl=2.000000000e+02\r\n"
         " incl.fu=1.600000000e+04\r\n excl.fl=1.000000000e+00\r\n excl.fu=2.000000000e+00\r\n" +
         xo +
         " zMin.val=0.000000000e+00\r\n zMin.fl=2.000000000e+01\r\n zMin.fu=2.000000000e+04\r\n"
         " box.lockTotalVolume=0\r\n negInterference=0\r\n stepSizeAuto=0\r\n liveUpdate=0\r\n netOptTo=0\r\n fast=1\r\n"
         " nickName=\r\nPreset\r\n <##++--ENDOFSTRING--++##> \r\n"
         " phase.enable_=0\r\n phase.enableImported=0\r\n phase.fileName=\r\n*.txt\r\n <##++--ENDOFSTRING--++##> \r\n"
         " phase.fl=2.000000000e+01\r\n phase.fu=2.000000000e+04\r\n phase.delay=0.000000000e+00\r\n"
         " phase.precedence=1.000000000e+00\r\n targetZOptPhasePrecedence=0.000000000e+00\r\n targetZOptPhase=0\r\n"
         "}\r\n";
}

// Reads the lines after the keyword line into a new preset.
void readInto(TNetOptSettings& s, const std::string& body) {
  // The body must start after the keyword line. Reading stops at the closing brace line, or at the
  // end of the text when there is none.
  auto f = TextFile::memoryReader(body);
  s.load(*f);
}

TEST(NetOptSettings, ANewPresetWritesTheDefaultBlock) {
  TMainFormBase mf;
  TNetOptSettings s(&mf);
  EXPECT_EQ(s.owner, &mf);
  EXPECT_FALSE(s.phase.enable_);
  EXPECT_EQ(written(s), defaultBlock());
  EXPECT_EQ(s.release[0], 6);
  EXPECT_EQ(s.release[3], 20080813);
}

// Every saved field is set away from its default, and so are three run-time fields. The second
// preset must write identical text, which covers every saved field at once. The run-time fields
// come back at their defaults: 0.02, 0 and 0.1.
TEST(NetOptSettings, EverySavedFieldSurvivesTheRoundTripAndTheRunTimeOnesStartAgain) {
  TMainFormBase mf;
  TNetOptSettings a(&mf);
  a.netOptTo = 2;
  a.hp = {31.5, 4, 18, 0.5, false, 2};
  a.lp = {2500, 8, -30, 1.3, true, 4};
  a.peq[1] = {123.4, -4.5, 2.5, 3, 2, true};
  a.targetFileName = "/data/target ä.txt";
  a.targetEnable = a.targetZOptPhase = a.levelLock = a.box.lockTotalVolume = true;
  a.targetZOptPhasePrecedence = 0.51;
  a.slope = -1.5;
  a.level_ = 3.25;
  a.incl = {100, 10000};
  a.excl = {800, 900};
  a.xoPoint[7] = {1800, 0.2, 4, 0.5, true, true, 99, 98};
  a.zMin = {3.2, 50, 500};
  a.phase = {"phase.txt", true, true, 30, 3000, 2.5e-4, 2};
  a.negInterference = a.stepSizeAuto = a.liveUpdate = true;
  a.fast = false;
  a.nickName = std::string(49, 'n');
  // Not saved: they start from their defaults in every run.
  a.stepSize = 0.5;
  a.targetZOffset = 4;
  a.boxTotalVolume = 2;
  const std::string text = written(a);

  TNetOptSettings b(&mf);
  auto f = TextFile::memoryReader(text);
  std::string keyword;
  // load expects the keyword line to have been consumed already.
  ASSERT_TRUE(f->readLine(keyword));
  b.load(*f);
  EXPECT_EQ(written(b), text);
  EXPECT_EQ(b.nickName, a.nickName);
  EXPECT_EQ(b.targetFileName, a.targetFileName);
  EXPECT_EQ(b.phase.fileName, "phase.txt");
  EXPECT_EQ(b.hp.align, 2);
  EXPECT_EQ(b.lp.order, 8);
  EXPECT_DOUBLE_EQ(b.xoPoint[7].f_, 1800);
  EXPECT_TRUE(b.targetZOptPhase);
  EXPECT_DOUBLE_EQ(b.targetZOptPhasePrecedence, 0.51);
  EXPECT_DOUBLE_EQ(b.stepSize, 0.02);
  EXPECT_DOUBLE_EQ(b.targetZOffset, 0);
  EXPECT_DOUBLE_EQ(b.boxTotalVolume, 0.1);
  // Only the filter slopes are written with six decimals.
  EXPECT_NE(text.find(" lp.slope=-3.000000e+01\r\n"), std::string::npos);
  EXPECT_NE(text.find(" lp.fc=2.500000000e+03\r\n"), std::string::npos);
}

// Each case reads a bare body into a new preset. A refused value therefore leaves the default, or
// the last value accepted before it.
TEST(NetOptSettings, TheReaderTakesOnlyValuesItCanUse) {
  struct Case {
    const char* name;
    std::string body;
    std::function<void(const TNetOptSettings&)> check;
  };
  const std::vector<Case> cases = {
      {"order past the flat-delay table", " hp.order=3\r\n lp.order=3\r\n lp.order=9\r\n hp.order=-1\r\n}\r\n",
       [](const TNetOptSettings& s) {
         // Orders 3, 9 and -1 are each refused, leaving 0, while 2, 4 and 8 are taken in other
         // cases.
         EXPECT_EQ(s.lp.order, 0);
         EXPECT_EQ(s.hp.order, 0);
       }},
      {"alignment, mode and EQ kind outside their lists",
       " hp.align=7\r\n lp.align=-2\r\n netOptTo=3\r\n peq[0].peqType=3\r\n peq[1].peqType=-1\r\n}\r\n",
       [](const TNetOptSettings& s) {
         EXPECT_EQ(s.hp.align, 1);
         EXPECT_EQ(s.lp.align, 1);
         // netOptTo 3 and EQ kinds 3 and -1 are refused, while netOptTo 2 and EQ kind 2 survive
         // the round trip above.
         EXPECT_EQ(s.netOptTo, 0);
         EXPECT_EQ(s.peq[0].peqType, 1);
         EXPECT_EQ(s.peq[1].peqType, 1);
       }},
      {"values that divide at 0 or below",
       " hp.fc=0\r\n lp.fc=-5\r\n hp.Q=0\r\n peq[0].f=0\r\n peq[1].Q=-1\r\n xoPoint[2].f_=0\r\n}\r\n",
       [](const TNetOptSettings& s) {
         // Zero or negative frequencies and Q values keep the defaults 55, 2000, 0.707, 1000, 1
         // and 1000.
         EXPECT_DOUBLE_EQ(s.hp.fc, 55);
         EXPECT_DOUBLE_EQ(s.lp.fc, 2000);
         EXPECT_DOUBLE_EQ(s.hp.Q, 0.707);
         EXPECT_DOUBLE_EQ(s.peq[0].f, 1000);
         EXPECT_DOUBLE_EQ(s.peq[1].Q, 1);
         EXPECT_DOUBLE_EQ(s.xoPoint[2].f_, 1000);
       }},
      {"numbers that are not finite", " slope=nan\r\n level_=inf\r\n phase.delay=-inf\r\n zMin.val=nan\r\n}\r\n",
       [](const TNetOptSettings& s) {
         // NaN and both infinities leave each field at its default of 0.
         EXPECT_DOUBLE_EQ(s.slope, 0);
         EXPECT_DOUBLE_EQ(s.level_, 0);
         EXPECT_DOUBLE_EQ(s.phase.delay, 0);
         EXPECT_DOUBLE_EQ(s.zMin.val, 0);
       }},
      {"texts longer than their fields",
       " nickName=\r\n" + std::string(79, 'x') + "\xC3\xA4\r\n <##++--ENDOFSTRING--++##> \r\n targetFileName=\r\n" +
           std::string(298, 'a') + "\xC3\xA4\r\n <##++--ENDOFSTRING--++##> \r\n}\r\n",
       [](const TNetOptSettings& s) {
         // The name's 81 bytes are cut to 49. The file name's 300 bytes, 298 ASCII plus one
         // two-byte character, come back as the 298.
         EXPECT_EQ(s.nickName, std::string(49, 'x'));
         // The two-byte character across the limit goes whole.
         EXPECT_EQ(s.targetFileName, std::string(298, 'a'));
       }},
      {"keys left out keep their values", " hp.order=2\r\n unknown=5\r\n}\r\n",
       [](const TNetOptSettings& s) {
         // The unknown key is passed over, and keys missing from the body keep their defaults.
         EXPECT_EQ(s.hp.order, 2);
         EXPECT_EQ(s.nickName, "Preset");
         EXPECT_DOUBLE_EQ(s.incl.fu, 16000);
         EXPECT_TRUE(s.fast);
       }},
      {"a block the file ends in", " nickName=\r\nlast\r\n <##++--ENDOFSTRING--++##> \r\n lp.order=4\r\n",
       [](const TNetOptSettings& s) {
         // With no closing line, every line to the end is read. In the next case the line after
         // the brace is never read, so lp.order keeps 2.
         EXPECT_EQ(s.nickName, "last");
         EXPECT_EQ(s.lp.order, 4);
       }},
      {"nothing after the closing line", " lp.order=2\r\n}\r\n lp.order=3\r\n",
       [](const TNetOptSettings& s) { EXPECT_EQ(s.lp.order, 2); }},
      // The flag's key begins the weight's: the weight's line sets the flag
      // from its whole part, and the flag's own line after it settles it.
      {"the phase weight's line alone", " targetZOptPhasePrecedence=1.000000000e+00\r\n}\r\n",
       [](const TNetOptSettings& s) {
         // A precedence of 1.0 alone turns the flag on, because its whole part is 1.
         EXPECT_TRUE(s.targetZOptPhase);
         EXPECT_DOUBLE_EQ(s.targetZOptPhasePrecedence, 1);
       }},
      {"the phase weight's line, then the flag's",
       " targetZOptPhasePrecedence=2.000000000e+00\r\n targetZOptPhase=0\r\n}\r\n",
       [](const TNetOptSettings& s) {
         EXPECT_FALSE(s.targetZOptPhase);
         EXPECT_DOUBLE_EQ(s.targetZOptPhasePrecedence, 2);
       }},
  };
  TMainFormBase mf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNetOptSettings s(&mf);
    readInto(s, c.body);
    c.check(s);
  }
}

// setDefaults brings back the whole default block, clears next and resets the run-time step size.
// Only the owner is kept.
TEST(NetOptSettings, DefaultsPutBackEveryFieldButTheOwner) {
  TMainFormBase mf;
  TNetOptSettings s(&mf), other(&mf);
  // Saved and unsaved fields both change first, so the reset has work to do in each kind.
  readInto(s, " lp.order=4\r\n slope=3\r\n}\r\n");
  s.next = &other;
  s.stepSize = 1;
  s.xoPoint[0].gapUpper = 5;
  s.setDefaults();
  EXPECT_EQ(written(s), defaultBlock());
  EXPECT_EQ(s.next, nullptr);
  EXPECT_DOUBLE_EQ(s.stepSize, 0.02);
  EXPECT_EQ(s.owner, &mf);
}

}  // namespace
}  // namespace trevum::testing
