#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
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

struct TestMainForm : TMainFormBase {
  TGenSettings* settings = nullptr;
  std::string folder;
  TGenSettings* currentSettings() const override { return settings; }
  std::string currentProjectFolder() const override { return folder; }
};

std::string dataPath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/model/")) + "/data/" + name;
}

std::complex<double> fromDb(double db, double deg) { return std::polar(std::pow(10.0, db / 20), deg * M_PI / 180); }

// Every test maps onto a linear grid of 10 points, 100, 200 … 1000 Hz.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<TGenSettings>(&form);
    form.settings = settings.get();
    TGenSettings::RangeSettings& r = *settings->currentRange;
    r.fStep = 1;
    r.fLowW = 100;
    r.fHighW = 1000;
    r.nPoint = 10;
    settings->buildFrequencyGrid();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    settings.reset();
    setNumPoints(1000);
    setPointStep(1);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir.path().toStdString() + "/" + name;
    auto f = TextFile::openWrite(path);
    f->write(text);
    EXPECT_TRUE(f->close());
    return path;
  }
  static int count(const TData::TDataOffAxis* s) {
    int n = 0;
    for (; s; s = s->next) ++n;
    return n;
  }
  static std::vector<double> angles(const TData::TDataOffAxis* s) {
    std::vector<double> a;
    for (; s; s = s->next) a.push_back(s->angle);
    return a;
  }

  TestMainForm form;
  std::unique_ptr<TGenSettings> settings;
  QTemporaryDir dir;
};

TEST_F(DataTest, ThreeLineFileIsInterpolatedOntoTheGrid) {
  TData d(&form, 0);
  d.load(dataPath("response_three_lines.txt"));
  ASSERT_EQ(d.valid, 1);
  EXPECT_EQ(d.hasOffAxis, 0);
  // dB and degrees by tests/data/gensettings_reference.py: below 150 Hz the
  // first line, at 200 and 300 Hz the phase of the nearer line across the sign
  // change, from 800 Hz on the value of the 700 Hz point.
  const double want[10][2] = {
      {-6.0000000000000009, -29.999999999999993}, {-4.2401703156685429, -29.999999999999996},
      {-1.7598296843314578, 10.000000000000002},  {0, 10},
      {1.931568569324174, 26.096404744368108},    {3.5097750043269382, 39.248125036057814},
      {4.844129532345625, 50.367746102880197},    {4.844129532345625, 50.367746102880197},
      {4.844129532345625, 50.367746102880197},    {4.844129532345625, 50.367746102880197},
  };
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(d.mag[i], want[i][0], 1e-9) << i;
    EXPECT_NEAR(d.phase[i], want[i][1], 1e-9) << i;
    EXPECT_NEAR(std::abs(d.values[i] - fromDb(want[i][0], want[i][1])), 0, 1e-9) << i;
  }
}

TEST_F(DataTest, FilesOutsideTheGridAndClampedLevels) {
  TData d(&form, 0);
  d.load(dataPath("response_three_lines.txt"));
  const std::vector<std::complex<double>> before(d.values, d.values + 10);

  // Entirely below the grid: nothing written, the previous data stays.
  d.load(write("below.txt", "10 20 0\n50 20 0\n90 20 0\n"));
  EXPECT_EQ(d.valid, 1);
  EXPECT_EQ(std::vector<std::complex<double>>(d.values, d.values + 10), before);

  // Starting above the grid: every point takes the first line.
  d.load(write("above.txt", "5000 12 30\n8000 0 0\n"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(d.mag[i], 12, 1e-9) << i;
    EXPECT_NEAR(d.phase[i], 30, 1e-9) << i;
  }

  struct Clamp {
    int kind;
    const char* level;
    double mag;
  };
  for (Clamp c : {Clamp{0, "250", 200}, Clamp{0, "-250", -200}, Clamp{1, "250", 250}, Clamp{1, "-250", 200}}) {
    TData k(&form, c.kind);
    k.load(write("clamp.txt", std::string("50 ") + c.level + " 0\n2000 " + c.level + " 0\n"));
    EXPECT_NEAR(k.mag[4], c.mag, 1e-9) << c.kind << " " << c.level;
  }
}

TEST_F(DataTest, OffAxisSectionsAreSortedAndInterpolated) {
  TData d(&form, 0);
  d.load(dataPath("response_off_axis.txt"));
  ASSERT_EQ(d.valid, 1);
  ASSERT_EQ(d.hasOffAxis, 1);
  EXPECT_EQ(angles(d.offAxisH), (std::vector<double>{0, 30, 60, 90}));
  EXPECT_EQ(angles(d.offAxisV), (std::vector<double>{-160, 0, 15}));
  const TData::TDataOffAxis* h30 = d.offAxisH->next;
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(d.mag[i], -3, 1e-9) << i;
    // Sets are kept relative to the on-axis response.
    EXPECT_NEAR(h30->mag[i], -3, 1e-9) << i;
    EXPECT_NEAR(h30->phase[i], -20, 1e-9) << i;
    EXPECT_EQ(d.offAxisH->mag[i], 0);
  }

  // Relative level and phase expected at (horizontal, vertical) angles.
  struct Case {
    double h, v, db, deg;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {30, 0, -3, -20},
      {-30, 0, -3, -20},          // no negative horizontal angles: mirrored
      {15, 0, -1.5, -10},         // from the on-axis head into the first set
      {45, 0, -4.5, 75},
      {75, 0, -7.5, 180},         // 170° and -170° meet across the wrap
      {120, 0, -9, -170},         // beyond the last set
      {480, 0, -9, -170},         // folded once to 120°
      {0, 15, -2, 5},
      {0, 200, -10, 50},          // folded to -160°
      {0, -15, -0.9375, 4.6875},  // not mirrored: between -160° and 0°
      {30, 15, -5, -15},
  };
  for (const Case& c : cases) {
    for (int i : {0, 5, 9}) {
      std::complex<double> got = d.responseAt(i, c.h, c.v) / d.values[i];
      EXPECT_NEAR(std::abs(got - fromDb(c.db, c.deg)), 0, 1e-9) << c.h << " " << c.v << " at " << i;
    }
  }
  EXPECT_EQ(d.responseAt(-1, 30, 0), std::complex<double>(1, 0));
  EXPECT_EQ(d.responseAt(MAX_POINTS, 30, 0), std::complex<double>(1, 0));
}

TEST_F(DataTest, SectionLinesChooseTheirList) {
  struct Case {
    const char* line;
    char list;  // 'H', 'V' or 0 for an ignored line
    double angle;
  };
  const Case cases[] = {
      {"## EXTENDED DATA ## OFF AXIS 30.0,0.0", 'H', 30},
      {"## EXTENDED DATA ## OFF AXIS -30.0,0.0", 'V', 0},
      {"## EXTENDED DATA ## OFF AXIS 0.0,-15.0", 'V', -15},
      {"## EXTENDED DATA ## OFF AXIS 20 , 5", 'H', 20},
      {"  ## EXTENDED DATA ## OFF AXIS 0,10", 'V', 10},
      {"## EXTENDED DATA ## OFF AXIS 0.0,0.0", 0, 0},
      {"## EXTENDED DATA ##", 0, 0},
      {"## EXTENDED DATA ## OFF AXIS 45", 0, 0},
      {"## EXTENDED DATA ## OFF AXIS nan,10", 0, 0},
  };
  for (const Case& c : cases) {
    TData d(&form, 0);
    d.load(write("section.txt", std::string("50 0 0\n") + c.line + "\n2000 -6 0\n"));
    ASSERT_EQ(d.valid, 1) << c.line;
    if (c.list == 0) {
      // The lines after it continue the on-axis section.
      EXPECT_EQ(d.hasOffAxis, 0) << c.line;
      EXPECT_LT(d.mag[5], -1) << c.line;
      continue;
    }
    EXPECT_EQ(d.hasOffAxis, 1) << c.line;
    EXPECT_NEAR(d.mag[5], 0, 1e-12) << c.line;  // the on-axis section had no point
    const TData::TDataOffAxis* list = c.list == 'H' ? d.offAxisH : d.offAxisV;
    const TData::TDataOffAxis* other = c.list == 'H' ? d.offAxisV : d.offAxisH;
    EXPECT_EQ(count(list), 2) << c.line;
    EXPECT_EQ(count(other), 1) << c.line;
    bool found = false;
    for (const TData::TDataOffAxis* s = list; s; s = s->next)
      if (s->angle == c.angle && std::abs(s->values[5]) > 0.4) found = true;
    EXPECT_TRUE(found) << c.line;
  }
}

TEST_F(DataTest, AnglesOfAnySizeSortAndEqualAnglesKeepTheirOrder) {
  std::string text = "50 0 0\n2000 0 0\n";
  const double order[] = {1500, 30, 1e6, 30, 0.5, 999, 7e3};
  for (int k = 0; k < 7; ++k)
    text += cformat("## EXTENDED DATA ## OFF AXIS %f,0\n2000 -%d 0\n", order[k], k + 1);
  TData d(&form, 0);
  d.load(write("many.txt", text));
  EXPECT_EQ(angles(d.offAxisH), (std::vector<double>{0, 0.5, 30, 30, 999, 1500, 7e3, 1e6}));
  // The first 30° section (level -2) comes before the second (-4).
  EXPECT_NEAR(d.offAxisH->next->next->mag[3], -2, 1e-9);
  EXPECT_NEAR(d.offAxisH->next->next->next->mag[3], -4, 1e-9);
}

TEST_F(DataTest, SectionsBeyondWhatAListHoldsAreDropped) {
  std::string text = "50 0 0\n2000 0 0\n";
  for (int k = 1; k <= TData::MAX_OFF_AXIS_SETS + 2; ++k) {
    const bool kept = k < TData::MAX_OFF_AXIS_SETS;
    text += cformat("## EXTENDED DATA ## OFF AXIS %d,0\n2000 %s 0\n", k, kept ? "-6" : "-40");
  }
  text += "## EXTENDED DATA ## OFF AXIS 0,-20\n2000 -1 0\n";
  TData d(&form, 0);
  d.load(write("crowd.txt", text));
  ASSERT_EQ(d.valid, 1);
  EXPECT_EQ(count(d.offAxisH), TData::MAX_OFF_AXIS_SETS);
  const TData::TDataOffAxis* last = d.offAxisH;
  while (last->next) last = last->next;
  EXPECT_EQ(last->angle, TData::MAX_OFF_AXIS_SETS - 1);
  EXPECT_NEAR(last->mag[4], -6, 1e-9);
  EXPECT_EQ(angles(d.offAxisV), (std::vector<double>{-20, 0}));
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(d.mag[i], 0, 1e-12) << i;
}

TEST_F(DataTest, MissingFilesAreLookedUpAndListedOnce) {
  form.collectMissing = true;
  form.folder = dir.path().toStdString();
  write("resp.txt", "50 6 0\n2000 6 0\n");
  write("*.txt", "50 9 0\n2000 9 0\n");

  // A placeholder is neither looked up in the project folder nor listed.
  TData d(&form, 0);
  d.load("*.txt");
  EXPECT_EQ(d.valid, 0);
  EXPECT_TRUE(form.missingFiles.empty());
  EXPECT_NEAR(d.mag[4], 0, 1e-12);

  // A stored path that no longer exists is found in the project's folder.
  for (const char* stored : {"/no/such/folder/resp.txt", "C:\\measurements\\resp.txt"}) {
    TData f(&form, 0);
    f.load(stored);
    EXPECT_EQ(f.valid, 1) << stored;
    EXPECT_EQ(f.fName, form.folder + "/resp.txt") << stored;
    EXPECT_NEAR(f.mag[4], 6, 1e-9) << stored;
  }
  EXPECT_TRUE(form.missingFiles.empty());

  // A real missing name is listed once, however often it is loaded.
  TData m(&form, 0);
  m.load("/no/such/folder/gone.txt");
  m.load("");
  TData m2(&form, 1);
  m2.load("/no/such/folder/gone.txt");
  EXPECT_EQ(form.missingFiles, std::vector<std::string>{"/no/such/folder/gone.txt"});
  EXPECT_EQ(m.valid, 0);
  EXPECT_NEAR(m2.mag[4], 1, 1e-9);  // 1 ohm

  // Outside a project read nothing is collected.
  form.collectMissing = false;
  TData q(&form, 0);
  q.load("/no/such/folder/other.txt");
  EXPECT_EQ(form.missingFiles.size(), 1u);
}

TEST_F(DataTest, AFileThatCannotBeOpenedLeavesAFlatResponse) {
  TData d(&form, 0);
  d.load(dataPath("response_off_axis.txt"));
  ASSERT_EQ(d.valid, 1);
  // A folder is not a file; neither is a name that does not exist.
  for (std::string bad : {dir.path().toStdString(), dir.path().toStdString() + "/absent.txt"}) {
    d.load(bad);
    EXPECT_EQ(d.valid, 0) << bad;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d.values[i], std::complex<double>(1, 0)) << bad << " " << i;
    EXPECT_EQ(d.mag[3], 0);
    // The off-axis sets of the last good file stay.
    EXPECT_EQ(count(d.offAxisH), 4) << bad;
  }
  // Reloading a good file brings everything back.
  d.load(dataPath("response_off_axis.txt"));
  EXPECT_EQ(d.valid, 1);
  EXPECT_NEAR(d.mag[3], -3, 1e-9);
}

TEST_F(DataTest, BadFilesLoadWhatTheyCan) {
  std::string longLine = "300 6 0" + std::string(195, ' ') + "600 -6 0\n";
  std::string huge;
  for (int f = 1; f <= 200000; ++f) huge += cformat("%d 3 0\n", f);
  huge += std::string(1 << 20, 'x') + "\n";
  std::string binary;
  for (int k = 0; k < 4096; ++k) binary += char((k * 7919) & 0xff);

  struct Case {
    const char* name;
    std::string text;
    double db4, deg4;  // expected at 500 Hz, NAN when only finiteness counts
  };
  const Case cases[] = {
      {"garbage lines", "hello world\n\n\t\n# note\nabc 5 5\n500 3 0\njunk\n2000 3 0\n", 3, 0},
      // Blank lines are no data: 500 Hz lies between the 200 and 800 Hz lines.
      {"blank lines", "\n200 0 0\n\n \t\n800 6 0\n", 6 * std::log(2.5) / std::log(4.0), 0},
      {"missing phase", "500 3\n2000 3\n", 3, 0},
      {"single line", "500 6 45\n", 6, 45},
      {"no valid line", "frequency level phase\nx y z\n", 0, 0},
      {"not-a-number fields", "500 nan 0\ninf 3 0\n500 3 inf\n50 3 0\n700 3 0\n", 3, 0},
      {"199-character pieces", longLine, 6 - 12 * std::log(500.0 / 300) / std::log(2.0), 0},
      {"huge", huge, 3, 0},
      {"descending", "800 3 0\n200 -3 0\n", NAN, NAN},
      {"repeated frequency", "500 3 10\n500 -3 -10\n900 0 0\n", NAN, NAN},
      {"binary", binary, NAN, NAN},
  };
  for (const Case& c : cases) {
    TData d(&form, 0);
    d.load(write("bad.txt", c.text));
    EXPECT_EQ(d.valid, 1) << c.name;
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(std::isfinite(d.mag[i]) && std::isfinite(d.phase[i])) << c.name << " " << i;
    if (!std::isnan(c.db4)) {
      EXPECT_NEAR(d.mag[4], c.db4, 1e-9) << c.name;
      EXPECT_NEAR(d.phase[4], c.deg4, 1e-9) << c.name;
    }
  }
  // The overlong line gave two data lines: 6 dB at the bottom of the grid,
  // and above 500 Hz the 500 Hz value.
  TData d(&form, 0);
  d.load(write("long.txt", longLine));
  EXPECT_NEAR(d.mag[0], 6, 1e-9);
  EXPECT_NEAR(d.mag[9], d.mag[4], 1e-12);
}

TEST_F(DataTest, ImpedanceDataIsLinearAndItsSetsAreAsRead) {
  TData z(&form, 1);
  z.load(write("z.txt", "50 8 0\n2000 8 0\n## EXTENDED DATA ## OFF AXIS 10,0\n2000 4 90\n"));
  EXPECT_NEAR(z.mag[6], 8, 1e-9);
  EXPECT_NEAR(z.offAxisH->next->values[6].imag(), 4, 1e-9);
  EXPECT_NEAR(z.offAxisH->next->mag[6], 20 * std::log10(4.0), 1e-9);
}

TEST_F(DataTest, WithoutAProjectNothingIsRead) {
  form.settings = nullptr;
  TData d(&form, 0);
  d.load(dataPath("response_three_lines.txt"));
  EXPECT_EQ(d.valid, 0);
  EXPECT_EQ(d.values[0], std::complex<double>(1, 0));
  TData orphan(nullptr, 0);
  orphan.load(dataPath("response_three_lines.txt"));
  EXPECT_EQ(orphan.valid, 0);
}

}  // namespace
}  // namespace trevum
