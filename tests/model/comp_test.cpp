#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/comp.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"

namespace trevum {
namespace {

class CompTest : public ::testing::Test {
 protected:
  void SetUp() override { clearPending(); }
  void TearDown() override { clearPending(); }
  static void clearPending() {
    std::string drop;
    takePendingMessage(drop);
  }
  static std::string pending() {
    std::string m;
    return takePendingMessage(m) ? m : std::string("<none>");
  }
  static TComp param(int mode, double val, double min = -100, double max = 100) {
    return TComp(nullptr, mode, "Vb", val, min, max, "%2.1f", "%2.3f", "l", 1000.0);
  }
};

TEST_F(CompTest, StepsInEveryMode) {
  // Expected values worked out by hand from the step rules.
  struct Row {
    int mode;
    double from;
    bool up;
    double want;
  } rows[] = {
      // 0: a tenth of the value's decade, a hundredth below 1
      {0, 0, true, 1e-10},      {0, 0, false, -1e-10},   {0, 9.9, true, 10.0},    {0, 10, true, 11},
      {0, 50, false, 49},       {0, 0.5, true, 0.51},    {0, -5, true, -4.9},     {0, 0.05, false, 0.049},
      {0, 99, true, 100},       {0, 1, false, 0.9},
      // 1: a tenth of the value, at least 1e-5
      {1, 1e-6, true, 1.1e-5},  {1, 10, true, 11},       {1, 10, false, 9},       {1, 1e-6, false, -9e-6},
      {1, -20, true, -19.99999}, {1, -20, false, -20.00001},
      // 2: 0.1
      {2, 1, true, 1.1},        {2, 1, false, 0.9},      {2, -0.05, true, 0.05},
      // 3: a tenth of the distance from 1
      {3, 1, true, 1},          {3, 1, false, 1},        {3, 3, true, 3.2},       {3, 3, false, 2.8},
      {3, -1, true, -0.8},      {3, 0, false, -0.1},
      // 4 and 5: factors 1.01 and 1.05
      {4, 1, true, 1.01},       {4, 1.01, false, 1.0},   {4, -2, true, -2.02},
      {5, 2, true, 2.1},        {5, 2.1, false, 2.0},    {5, 0, true, 0},
      // beyond 5: no change
      {6, 3, true, 3},          {6, 3, false, 3},        {255, 3, true, 3},
  };
  for (const Row& r : rows) {
    TComp c = param(r.mode, r.from);
    if (r.up) c.stepUp();
    else c.stepDown();
    EXPECT_NEAR(c.val, r.want, std::fabs(r.want) * 1e-12 + 1e-25)
        << "mode " << r.mode << (r.up ? " up from " : " down from ") << r.from;
    EXPECT_EQ(pending(), "<none>");
  }
}

TEST_F(CompTest, StepsStopAtTheHardLimitsAndWidenTheRange) {
  TComp c = param(2, 9.95, 0, 10);
  c.maxVal = 5;  // a narrower optimizer range
  c.stepUp();
  EXPECT_EQ(c.val, 10);
  EXPECT_EQ(c.maxVal, 10);
  c.stepUp();  // at hardMax
  EXPECT_EQ(c.val, 10);
  EXPECT_EQ(c.maxVal, 10);

  TComp d = param(5, 0.5, 0.3, 10);
  d.minVal = 0.49;
  d.stepDown();
  EXPECT_NEAR(d.val, 0.5 / 1.05, 1e-15);
  EXPECT_EQ(d.minVal, d.val);
  for (int i = 0; i < 20; ++i) d.stepDown();
  EXPECT_EQ(d.val, 0.3);  // hardMin
  EXPECT_EQ(d.minVal, 0.3);
  EXPECT_EQ(d.hardMin, 0.3);
  EXPECT_EQ(d.hardMax, 10);
}

TEST_F(CompTest, AValueOutsideTheBoundsStaysUntilTheNextStep) {
  TComp c = param(2, 1, 0, 100);
  auto f = TextFile::memoryReader("");
  std::string line = "  Vb.val=200";
  c.load(line, *f);
  EXPECT_EQ(c.val, 200);
  EXPECT_EQ(c.maxVal, 100);
  c.stepUp();
  EXPECT_EQ(c.val, 100);

  line = "  Vb.val=-5";
  c.load(line, *f);
  EXPECT_EQ(c.val, -5);
  c.stepDown();
  EXPECT_EQ(c.val, 0);

  // A step mode that changes nothing still takes maxVal up to a loaded value.
  TComp idle = param(6, 1, 0, 100);
  line = "  Vb.val=150";
  idle.load(line, *f);
  idle.stepUp();
  EXPECT_EQ(idle.val, 150);
  EXPECT_EQ(idle.maxVal, 150);
  line = "  Vb.val=-7";
  idle.load(line, *f);
  idle.stepDown();
  EXPECT_EQ(idle.minVal, -7);
}

TEST_F(CompTest, SetLimitedClampsAndLeavesItsMessage) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double minVal, maxVal, v, want;
    const char* message;
  } rows[] = {
      {0, 10, 5, 5, "<none>"},
      {0, 10, 10, 10, "<none>"},
      {0, 10, 0, 0, "<none>"},
      {0, 10, 12, 10, "Vb reached upper limit"},
      {0, 10, -1, 0, "Vb reached lower limit"},
      {0, 10, NaN, 0, "Vb reached lower limit"},
      {0, 10, HUGE_VAL, 10, "Vb reached upper limit"},
      {10, 0, 5, 10, "Vb reached lower limit"},  // both tests run; the second message stays
  };
  for (const Row& r : rows) {
    TComp c = param(0, 3);
    c.minVal = r.minVal;
    c.maxVal = r.maxVal;
    c.setLimited(r.v);
    EXPECT_EQ(c.val, r.want) << r.v;
    EXPECT_EQ(pending(), r.message) << r.v;
  }
}

TEST_F(CompTest, SavesEightKeysWithUnderscoresAndReadsThemBack) {
  TComp a(nullptr, 1, "T area", 1.5e-3, 1e-4, 0.5, "%2.1f", "%2.3f", "cm2", 1e4);
  a.minVal = 2e-4;
  a.maxVal = 0.25;
  a.opt = false;
  a.fixed = true;
  a.tolEnable = true;
  a.tolUp = 0.05;
  a.tolDown = -0.02;
  auto w = TextFile::memoryWriter();
  a.save(*w, "  ");
  const std::string text = w->contents();
  EXPECT_EQ(text,
            "  T_area.val=1.500000000e-03\r\n"
            "  T_area.minVal=2.000000000e-04\r\n"
            "  T_area.maxVal=2.500000000e-01\r\n"
            "  T_area.opt=0\r\n"
            "  T_area.fixed=1\r\n"
            "  T_area.tol.enable=1\r\n"
            "  T_area.tol.tup=5.000000000e-02\r\n"
            "  T_area.tol.tdown=-2.000000000e-02\r\n");

  // Read back in another order, among lines of other keys.
  TComp b(nullptr, 1, "T area", 7, 1e-4, 0.5, "%2.1f", "%2.3f", "cm2", 1e4);
  TComp other(nullptr, 1, "T", 7, 0, 100, "%2.1f", "%2.3f", "", 1);
  auto f = TextFile::memoryReader(text);
  std::vector<std::string> lines;
  std::string line;
  while (f->readLine(line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  lines.insert(lines.begin() + 3, "  Q.val=3");
  std::swap(lines[0], lines[8]);
  auto none = TextFile::memoryReader("");
  for (std::string l : lines) {
    const bool last = l.find(".tol.tdown") != std::string::npos;
    std::string copy = l;
    EXPECT_EQ(b.load(l, *none), last) << copy;
    other.load(copy, *none);
  }
  EXPECT_EQ(b.val, 1.5e-3);
  EXPECT_EQ(b.minVal, 2e-4);
  EXPECT_EQ(b.maxVal, 0.25);
  EXPECT_FALSE(b.opt);
  EXPECT_TRUE(b.fixed);
  EXPECT_TRUE(b.tolEnable);
  EXPECT_EQ(b.tolUp, 0.05);
  EXPECT_EQ(b.tolDown, -0.02);
  EXPECT_EQ(b.hardMin, 1e-4);  // not on file
  EXPECT_EQ(b.hardMax, 0.5);
  // "T_area." keys are not those of a parameter named "T".
  EXPECT_EQ(other.val, 7);
  EXPECT_TRUE(other.opt);

  auto w2 = TextFile::memoryWriter();
  b.save(*w2, "  ");
  EXPECT_EQ(w2->contents(), text);
}

TEST_F(CompTest, LoadOfBadLines) {
  TComp c = param(0, 4);
  auto none = TextFile::memoryReader("");
  std::string line = " Vb.val=";
  c.load(line, *none);
  EXPECT_EQ(c.val, 4);  // missing value: unchanged
  line = " Vb.val=abc";
  c.load(line, *none);
  EXPECT_EQ(c.val, 0);  // not a number: 0
  line = " Vb.opt=0";
  c.load(line, *none);
  EXPECT_FALSE(c.opt);
  line = " Vb.opt=5";
  c.load(line, *none);
  EXPECT_TRUE(c.opt);
  line = " Vb.tol.tup";
  c.load(line, *none);
  EXPECT_EQ(c.tolUp, 0.1);
}

TEST_F(CompTest, ConstructorDisplayNameAndFormats) {
  TComp c(nullptr, 3, "Fs", 30, 10, 200, "%3.0f", "%2.2f", "Hz", 1.0);
  EXPECT_EQ(c.minVal, 10);
  EXPECT_EQ(c.hardMin, 10);
  EXPECT_EQ(c.maxVal, 200);
  EXPECT_EQ(c.hardMax, 200);
  EXPECT_EQ(c.stepMode, 3);
  EXPECT_EQ(c.printFormat(0), "%3.0f");
  EXPECT_EQ(c.printFormat(1), "%2.2f");
  EXPECT_TRUE(c.opt);
  EXPECT_FALSE(c.tolEnable);
  EXPECT_FALSE(c.fixed);
  EXPECT_EQ(c.tolUp, 0.1);
  EXPECT_EQ(c.tolDown, -0.1);

  EXPECT_EQ(c.displayName(false, "Driver1."), "Driver1.Fs");
  EXPECT_EQ(c.displayName(true, "Driver1."), "Driver1.Fs");  // no owner, so no optimizer
  EXPECT_EQ(c.displayName(false, ""), "Fs");

  // Long names and prefixes stay within the name's room.
  TComp longName(nullptr, 0, std::string(150, 'n'), 1, 0, 2, std::string(40, 'f'), "%g", std::string(30, 'u'), 1);
  EXPECT_EQ(longName.name, std::string(99, 'n'));
  EXPECT_EQ(longName.fmt, std::string(19, 'f'));
  EXPECT_EQ(longName.unit, std::string(21, 'u'));
  EXPECT_EQ(longName.displayName(false, ""), longName.name);
  EXPECT_EQ(longName.displayName(false, std::string(300, 'p')), std::string(99, 'p'));
  EXPECT_EQ(longName.displayName(true, "ab"), "ab" + std::string(97, 'n'));
}

TEST_F(CompTest, DisplayNameMarksAParameterTheOptimizerVaries) {
  struct OptimizingForm : TMainFormBase {
    bool visible = true;
    bool optimizerVisible() const override { return visible; }
  } form;
  TGenFilter project(&form, false);
  TComponentBase owner(COMP_RESISTOR, 2, 1, &project);
  owner.optM = true;
  TComp c(&owner, 0, "R", 8, 0, 100, "%2.1f", "%2.3f", "Ohm", 1);

  EXPECT_EQ(c.displayName(true, "R1."), "R1.*R");
  EXPECT_EQ(c.displayName(false, "R1."), "R1.R");
  c.opt = false;
  EXPECT_EQ(c.displayName(true, "R1."), "R1.R");
  c.opt = true;
  form.visible = false;
  EXPECT_EQ(c.displayName(true, "R1."), "R1.R");
}

}  // namespace
}  // namespace trevum
