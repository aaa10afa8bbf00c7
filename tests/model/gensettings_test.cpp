/*
 * Exercises TGenSettings beyond its file block: it builds the logarithmic, linear and mixed
 * frequency grids, guards unusable ranges, and derives speed of sound from temperature, program
 * and working paths, and curve captions. It also checks power weights and the reference curve,
 * both redone whenever buildFrequencyGrid makes a new grid, as well as polar curve assignment and
 * group delay over the grid. The last tests check the emulator's frequency tables, built from the
 * settings grid and the input sample rate. Point count, point stride, speed of sound and
 * TREVUM6WORKINGDIR are process-wide, so TearDown restores them. Tests that read data files first
 * point form.settings at their settings object.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/data.h"
#include "model/emulatorservices.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "platform/textfile.h"

namespace trevum {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

struct TestMainForm : TMainFormBase {
  TGenSettings* settings = nullptr;
  TGenSettings* currentSettings() const override { return settings; }
};

// Finds the data folder by cutting this source path at "/model/":
// …/tests/model/gensettings_test.cpp gives …/tests/data/name.
std::string dataPath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/model/")) + "/data/" + name;
}

class GenSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    setNumPoints(1000);
    setPointStep(1);
    setSpeedOfSound(344.0);
    // Only the path test sets this variable; it is cleared so that workingPath falls back to the
    // data folder in every other test.
    unsetenv("TREVUM6WORKINGDIR");
  }
  TestMainForm form;
};

void expectRel(double actual, double expected, double rel, const std::string& what) {
  // The tolerance scales with the expected value, so an expected 0 must match exactly.
  EXPECT_NEAR(actual, expected, std::fabs(expected) * rel) << what;
}

// Grid values made by tests/data/gensettings_reference.py (standard-library
// Python, closed forms a·(b/a)^(i/(n−1)) and a + i·(b − a)/(n − 1)).
struct GridCase {
  const char* name;
  int fStep;
  double fLowW, fHighW;
  int nPoint;
  // Pairs of grid index and expected frequency, checked only at these sample points.
  std::vector<std::pair<int, double>> points;
};

// Linear case: the step is (20000 − 20)/332 = 60.1807…, so point 1 is 80.18 and point 166 is
// 10010. In the 10-point mixed case, every sample keeps the ratio 50000^(1/9) ≈ 3.327 up to the
// last point.
const GridCase GRID_CASES[] = {
    {"default log 1..50000, 500",
     0,
     1,
     50000,
     500,
     {{0, 1}, {1, 1.021919705260437}, {100, 8.7433397697765027}, {250, 226.04421085934004},
      {498, 48927.523114213232}, {499, 50000}}},
    {"linear 20..20000, 333",
     1,
     20,
     20000,
     333,
     {{0, 20}, {1, 80.180722891566262}, {166, 10010}, {331, 19939.819277108432}, {332, 20000}}},
    {"mixed 1..50000, 500",
     2,
     1,
     50000,
     500,
     {{0, 1}, {200, 76.445990329755432}, {374, 3325.6252572492963}, {375, 3398.521982694866},
      {376, 3774.3403538021653}, {450, 31584.899815742327}, {499, 50000}}},
    {"mixed 1..50000, 10",
     2,
     1,
     50000,
     10,
     {{0, 1}, {1, 3.327421191989242}, {2, 11.071731788899109}, {3, 36.840314986403861}, {4, 122.58324480531907},
      {5, 407.88608654802408}, {6, 1357.2088082974528}, {7, 4516.005350683412}, {8, 15026.651907000785},
      {9, 50000}}},
};

TEST_F(GenSettingsTest, ConstructorBuildsTheDefaultLogarithmicGrid) {
  TGenSettings s(&form);
  EXPECT_EQ(s.currentRange, &s.rangeSets[0]);
  EXPECT_EQ(getNumPoints(), 500);
  for (auto [i, f] : GRID_CASES[0].points) expectRel(s.freq[i], f, 1e-12, cformat("point %d", i));
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(s.jOmega[i].real(), 0.0);
    // jOmega is purely imaginary, 2π·f with 2π written as 6.28318530718, as the program writes it.
    EXPECT_DOUBLE_EQ(s.jOmega[i].imag(), 6.28318530718 * s.freq[i]);
  }
}

TEST_F(GenSettingsTest, GridsMatchIndependentValues) {
  for (const GridCase& c : GRID_CASES) {
    TGenSettings s(&form);
    TGenSettings::RangeSettings& r = s.rangeSets[3];
    r.fStep = std::uint8_t(c.fStep);
    r.fLowW = c.fLowW;
    r.fHighW = c.fHighW;
    r.nPoint = c.nPoint;
    s.numSetting = 3;
    // Set 3 is used so the grid must come from the selected set; numSetting and currentRange are
    // both set by hand to select it.
    s.currentRange = &r;
    s.buildFrequencyGrid();
    EXPECT_EQ(getNumPoints(), c.nPoint) << c.name;
    for (auto [i, f] : c.points) expectRel(s.freq[i], f, 1e-12, cformat("%s point %d", c.name, i));
    // The last point lands exactly on fHighW, so the last jOmega is 2π·fHighW.
    EXPECT_DOUBLE_EQ(s.jOmega[c.nPoint - 1].imag(), 6.28318530718 * c.fHighW) << c.name;
  }
}

TEST_F(GenSettingsTest, MixedGridEndsInEvenlySpacedQuarter) {
  TGenSettings s(&form);
  s.currentRange->fStep = 2;
  s.buildFrequencyGrid();
  const double step = s.freq[499] - s.freq[498];
  // With 500 points, the steps from point 375 to point 499 all equal the final step.
  for (int i = 376; i < 500; ++i) EXPECT_NEAR(s.freq[i] - s.freq[i - 1], step, 1e-8) << i;
  // The first 375 points keep the ratio of a 500-point logarithmic grid.
  EXPECT_NEAR(s.freq[374] / s.freq[373], std::pow(50000.0, 1.0 / 499), 1e-12);
}

TEST_F(GenSettingsTest, UnknownSpacingKeepsTheGridAndOnlyItsPoints) {
  TGenSettings s(&form);
  // Spacing 3 matches none of the three known kinds; the frequencies stay as they were and only
  // the point count changes.
  const std::vector<double> before(s.freq, s.freq + 500);
  s.currentRange->fStep = 3;
  s.currentRange->nPoint = 300;
  s.currentRange->fHighW = 1000;
  s.buildFrequencyGrid();
  EXPECT_EQ(getNumPoints(), 300);
  EXPECT_EQ(std::vector<double>(s.freq, s.freq + 500), before);
  // More points than the kept grid has would sit at 0 Hz.
  s.currentRange->nPoint = 700;
  s.buildFrequencyGrid();
  EXPECT_EQ(getNumPoints(), 500);
  EXPECT_EQ(std::vector<double>(s.freq, s.freq + 500), before);
}

TEST_F(GenSettingsTest, GridGuardsValuesThatTheFormulasCannotTake) {
  struct Case {
    int fStep;
    int nPoint;
    double fLowW, fHighW;
    int wantPoints;
    double wantLow, wantHigh;
  };
  // Point counts below 2 become 2, more than 1000 become 1000, and a mixed grid is raised to at
  // least 8 points. A zero, negative or NaN fLowW becomes 1, and an infinite fHighW becomes 50000.
  // The rewritten count is also stored back into the range set.
  const Case cases[] = {
      {0, 0, 1, 50000, 2, 1, 50000},       {0, 1, 1, 50000, 2, 1, 50000},    {1, -5, 10, 100, 2, 10, 100},
      {0, 5000, 1, 50000, 1000, 1, 50000}, {2, 4, 1, 50000, 8, 1, 50000},    {2, 7, 1, 50000, 8, 1, 50000},
      {0, 500, 0, 50000, 500, 1, 50000},   {2, 500, -5, 50000, 500, 1, 50000}, {0, 500, NaN, 50000, 500, 1, 50000},
      {0, 500, 1, Inf, 500, 1, 50000},     {1, 500, NaN, 1000, 500, 1, 1000},
  };
  for (const Case& c : cases) {
    TGenSettings s(&form);
    TGenSettings::RangeSettings& r = *s.currentRange;
    r.fStep = std::uint8_t(c.fStep);
    r.nPoint = c.nPoint;
    r.fLowW = c.fLowW;
    r.fHighW = c.fHighW;
    s.buildFrequencyGrid();
    const std::string what = cformat("fStep %d nPoint %d fLowW %g fHighW %g", c.fStep, c.nPoint, c.fLowW, c.fHighW);
    EXPECT_EQ(r.nPoint, c.wantPoints) << what;
    EXPECT_EQ(getNumPoints(), c.wantPoints) << what;
    EXPECT_NEAR(s.freq[0], c.wantLow, 1e-9) << what;
    EXPECT_NEAR(s.freq[c.wantPoints - 1], c.wantHigh, 1e-9 * c.wantHigh) << what;
    for (int i = 0; i < c.wantPoints; ++i) {
      // Every point must be finite, positive and strictly rising, whatever the input.
      ASSERT_TRUE(std::isfinite(s.freq[i]) && s.freq[i] > 0) << what << " point " << i;
      if (i > 0) {
        ASSERT_GT(s.freq[i], s.freq[i - 1]) << what << " point " << i;
      }
    }
  }
}

TEST_F(GenSettingsTest, SpeedOfSoundFollowsTheAmbientTemperature) {
  // The global is set to another value first, so that the constructor's update is visible.
  setSpeedOfSound(344.0);
  TGenSettings s(&form);
  // 331·√(1 + 21.5/273), by the reference script.
  EXPECT_NEAR(s.speedOfSound(), 343.78689678771991, 1e-10);
  EXPECT_NEAR(getSpeedOfSound(), 343.78689678771991, 1e-10);
  s.tAmbient = 0;
  // At 0 °C the root is 1, leaving exactly 331.
  EXPECT_DOUBLE_EQ(s.speedOfSound(), 331.0);
  // Only the constructor and the settings window pass it on.
  EXPECT_NEAR(getSpeedOfSound(), 343.78689678771991, 1e-10);
}

TEST_F(GenSettingsTest, ProgramAndWorkingPaths) {
  TGenSettings s(&form);
  const std::string data =
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/";
  EXPECT_EQ(s.programFolder, data);
  EXPECT_TRUE(QDir(QString::fromStdString(data)).exists());
  EXPECT_EQ(s.programPath(), data);
  EXPECT_EQ(s.programPath("Trevum_init.qel"), data + "Trevum_init.qel");

  EXPECT_EQ(s.workingPath("a.qel"), data + "a.qel");
  setenv("TREVUM6WORKINGDIR", "/home/me/projects", 1);
  EXPECT_EQ(s.workingPath("a.qel"), "/home/me/projects/a.qel");
  // A trailing '/' is not doubled, and a Windows-style path with its own trailing backslash is
  // joined as it is. An empty value falls back to the data folder.
  setenv("TREVUM6WORKINGDIR", "/home/me/projects/", 1);
  EXPECT_EQ(s.workingPath("a.qel"), "/home/me/projects/a.qel");
  EXPECT_EQ(s.workingPath(), "/home/me/projects/");
  setenv("TREVUM6WORKINGDIR", "C:\\projects\\", 1);
  EXPECT_EQ(s.workingPath("a.qel"), "C:\\projects\\a.qel");
  setenv("TREVUM6WORKINGDIR", "", 1);
  EXPECT_EQ(s.workingPath("a.qel"), data + "a.qel");

  // Reading falls back to the shipped resources while the data folder has none.
  const std::string name = "gensettings_test_default.qel";
  EXPECT_NE(s.programReadPath(name), data + name);
  // "resources/" is 10 characters long, so this compares the tail of the path against that folder
  // and the file name.
  EXPECT_EQ(s.programReadPath(name).substr(s.programReadPath(name).size() - (10 + name.size())),
            "resources/" + name);
  auto f = TextFile::openWrite(data + name);
  ASSERT_TRUE(f);
  f->line("x");
  ASSERT_TRUE(f->close());
  EXPECT_EQ(s.programReadPath(name), data + name);
  // The file is removed so that later runs again see the fallback path.
  QFile::remove(QString::fromStdString(data + name));
}

TEST_F(GenSettingsTest, OverlayAndProbeCaptions) {
  TGenSettings s(&form);
  struct Overlay {
    double x, y;
    const char* caption;
  };
  // The padding differs between positive and negative angles, and −9.96 rounds to −10.0 in the
  // caption.
  const Overlay overlays[] = {
      {0, 0, "X:  +0.0\t Y:  +0.0"},
      {5, 5, "X:  +5.0\t Y:  +5.0"},
      {-5, -5, "X:   -5.0\t Y:   -5.0"},
      {25, -25, "X:+25.0\t Y: -25.0"},
      {-9.96, 10, "X:   -10.0\t Y:+10.0"},
  };
  EXPECT_EQ(s.overlays[0]->curve->name, overlays[0].caption);
  for (const Overlay& o : overlays) {
    TGenSettings::OverlaySettings& ov = *s.overlays[7];
    ov.phiX = o.x;
    ov.phiY = o.y;
    ov.updateCaption();
    EXPECT_EQ(ov.curve->name, o.caption) << o.x << " " << o.y;
  }

  struct Probe {
    int n1, n2;
    const char* caption;
  };
  // A node of 0 drops out of the caption unless both nodes are 0; probe 9 starts with an empty
  // caption.
  const Probe probes[] = {{0, 3, "node 3"}, {2, 3, "node 2 - node 3"}, {4, 0, "node 4"}, {0, 0, "node 0"}};
  TGenSettings::VoltageSettings& p = *s.voltageProbes[9];
  EXPECT_EQ(p.curve->name, "");
  for (const Probe& c : probes) {
    p.n1 = c.n1;
    p.n2 = c.n2;
    p.updateCaption();
    EXPECT_EQ(p.curve->name, c.caption);
  }
}

TEST_F(GenSettingsTest, RecordsStartAsTheProjectExpects) {
  TGenSettings s(&form);
  EXPECT_TRUE(s.overlays[0]->show);
  for (int i = 1; i < TGenSettings::N_OVERLAYS; ++i) EXPECT_FALSE(s.overlays[i]->show) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.rangeSets[i].index, i);
  for (int i = 0; i < TGenSettings::N_OVERLAYS; ++i) EXPECT_EQ(s.overlays[i]->index, i);
  for (int i = 0; i < TGenSettings::N_PROBES; ++i) EXPECT_EQ(s.voltageProbes[i]->index, i);
  // Curves point at their records' arrays.
  EXPECT_EQ(s.ref.curve->values, s.ref.values);
  EXPECT_EQ(s.powerResponseCurve->values, s.powerResponse);
  EXPECT_EQ(s.overlays[5]->curve->values, s.overlays[5]->magnitude);
  EXPECT_EQ(s.polar.hCurve[4]->values, s.polar.values[4]);
  EXPECT_EQ(s.powerResponseCurve->name, "Weighted sum");
  EXPECT_EQ(s.ref.curve->name, "Reference");
  EXPECT_EQ(s.polar.angles[0], -90);
  EXPECT_EQ(s.polar.angles[180], 270);
  // 441 samples at the default 44100 Hz come to 10 ms.
  EXPECT_EQ(s.timeDomain.timeAxis[441], 10.0);
  EXPECT_EQ(s.power->owner, &s);
}

// Writes a response file into dir and returns its path.
std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& text) {
  std::string path = dir.path().toStdString() + "/" + name;
  auto f = TextFile::openWrite(path);
  f->write(text);
  // EXPECT rather than ASSERT, since a function returning a value cannot use ASSERT; the path is
  // returned even if the close failed.
  EXPECT_TRUE(f->close());
  return path;
}

TEST_F(GenSettingsTest, PowerWeightsOfAConstantSpectrumOnALinearGrid) {
  TGenSettings s(&form);
  form.settings = &s;
  QTemporaryDir dir;
  const std::string flat = writeFile(dir, "flat.txt", "1 6 0\n100000 6 0\n");
  s.currentRange->fStep = 1;
  s.currentRange->fLowW = 100;
  s.currentRange->fHighW = 10000;
  s.currentRange->nPoint = 101;

  // Nothing loaded: the weights stay.
  s.power->data = std::make_unique<TData>(&form, 0);
  s.power->weights[0] = 0.25;
  // With no file loaded, computeWeights leaves the weights as they were.
  s.power->computeWeights();
  EXPECT_EQ(s.power->weights[0], 0.25);

  s.power->data->load(flat);
  // Weights are not computed again by hand: rebuilding the grid recomputes them from the loaded
  // spectrum, giving 1/101 on each of the 101 points.
  s.buildFrequencyGrid();
  double sum = 0;
  for (int i = 0; i < 101; ++i) {
    EXPECT_NEAR(s.power->weights[i], 1.0 / 101, 1e-15) << i;
    sum += s.power->weights[i];
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);

  // With a stride, only the visited points are weighted (101 points, stride 3:
  // 0, 3, ... 99; 100 is not visited).
  setPointStep(3);
  for (double& w : s.power->weights) w = -7;
  s.power->computeWeights();
  sum = 0;
  for (int i = 0; i < 101; ++i) {
    if (i % 3 == 0) {
      EXPECT_NEAR(s.power->weights[i], 1.0 / 34, 1e-15) << i;
      sum += s.power->weights[i];
    } else {
      EXPECT_EQ(s.power->weights[i], -7) << i;
    }
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST_F(GenSettingsTest, ReferenceCurveIsReloadedOnEveryNewGrid) {
  TGenSettings s(&form);
  form.settings = &s;
  s.ref.data = std::make_unique<TData>(&form, 0);
  s.ref.data->load(dataPath("response_three_lines.txt"));
  s.ref.offset = 2;
  TGenSettings::RangeSettings& r = *s.currentRange;
  r.fStep = 1;
  r.fLowW = 100;
  r.fHighW = 1000;
  // A linear grid from 100 to 1000 Hz with 10 points steps by 100, which puts point 3 at 400 Hz.
  r.nPoint = 10;
  s.buildFrequencyGrid();
  ASSERT_TRUE(s.ref.data->valid);
  // 400 Hz lies on the grid and on a file line of 0 dB.
  EXPECT_NEAR(s.ref.values[3], 2.0, 1e-9);
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(s.ref.values[i], s.ref.data->mag[i] + 2) << i;

  r.fLowW = 400;
  r.fHighW = 500;
  r.nPoint = 2;
  s.buildFrequencyGrid();
  // Two points from 400 to 500 Hz: point 0 is again 400 Hz and gives 2.0, so the file was
  // resampled on the new grid.
  EXPECT_NEAR(s.ref.values[0], 2.0, 1e-9);
}

TEST_F(GenSettingsTest, PolarCurvesOfTheEnabledFrequencies) {
  TGenSettings s(&form);
  TGenSettings::PolarSettings& p = s.polar;
  for (int k = 0; k < 182; ++k) {
    p.values[2][k] = -k * 0.1;
    p.values[5][k] = -20 + k * 0.01;
  }
  p.enableF[2] = p.enableF[5] = true;
  p.freq[5] = 2500;
  TCurves* plotCurves = nullptr;
  const double* plotAngles = nullptr;
  // Slot 40 holds a curve that is not a polar curve, to show that assignCurves clears slots it
  // does not fill.
  p.curves->curves[40] = s.ref.curve.get();  // a leftover that must go

  p.assignCurves(plotCurves, plotAngles);
  EXPECT_EQ(plotCurves, p.curves.get());
  EXPECT_EQ(plotAngles, p.angles);
  // Enabled frequencies fill the slots from 0 in frequency order, and the rest are null. Names
  // show one decimal, from the default 1000 Hz or the 2500 Hz set here.
  EXPECT_EQ(p.curves->curves[0], p.hCurve[2].get());
  EXPECT_EQ(p.curves->curves[1], p.hCurve[5].get());
  EXPECT_EQ(p.curves->curves[2], nullptr);
  EXPECT_EQ(p.curves->curves[40], nullptr);
  EXPECT_EQ(p.hCurve[2]->name, "1000.0Hz");
  EXPECT_EQ(p.hCurve[5]->name, "2500.0Hz");
  EXPECT_EQ(p.hCurve[5]->nPoints, 91);
  EXPECT_FALSE(p.hCurve[5]->shift);
  // Highest value over points 0 … 91 is 0 (curve 2 at angle 0), plus 1 dB.
  EXPECT_DOUBLE_EQ(p.curves->yMax, 1.0);
  EXPECT_DOUBLE_EQ(p.curves->yMin, -29.0);

  p.polar180 = true;
  p.assignCurves(plotCurves, plotAngles);
  EXPECT_EQ(p.hCurve[2]->nPoints, 181);
  EXPECT_TRUE(p.hCurve[2]->shift);
  // Curve 5 rises to -20 + 1.81 at point 181.
  EXPECT_NEAR(p.curves->yMax, 1.0, 1e-12);

  p.enableAll = false;
  p.assignCurves(plotCurves, plotAngles);
  EXPECT_EQ(p.curves->curves[0], nullptr);
  EXPECT_DOUBLE_EQ(p.curves->yMax, 2.0);
  EXPECT_DOUBLE_EQ(p.curves->yMin, -28.0);
}

TEST_F(GenSettingsTest, GroupDelayOverTheSettingsGrid) {
  TGenSettings s(&form);
  s.currentRange->fStep = 1;
  s.currentRange->fLowW = 10;
  s.currentRange->fHighW = 1000;
  s.currentRange->nPoint = 100;
  s.buildFrequencyGrid();
  // 2 ms of pure delay, phase wrapped into -180 … 180 degrees.
  double phase[MAX_POINTS], gd[MAX_POINTS] = {};
  for (int i = 0; i < 100; ++i) phase[i] = std::remainder(-360.0 * s.freq[i] * 0.002, 360.0);
  groupDelayFromPhase(s, phase, gd);
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(gd[i], 2.0, 1e-9) << i;
}

// ---- emulator tables ---------------------------------------------------------

TEST_F(GenSettingsTest, EmulatorSettingsTheFiltersRead) {
  TEmulatorInOut io;
  EXPECT_EQ(io.waveAccess, 1);
  EXPECT_EQ(io.fftCausalMargin, 512);
  EXPECT_EQ(io.gain, 1.0);
  EXPECT_EQ(io.padsio.bufSize, 512);
  EXPECT_EQ(io.paasio.bufSize, 512);
  io.fs_ = 48000;
  io.wavFs = 22050;
  // sampleRate returns fs_ for input 2 and wavFs for input 0.
  EXPECT_EQ(io.sampleRate(), 48000);
  io.emulatorInput = 2;
  EXPECT_EQ(io.sampleRate(), 48000);
  io.emulatorInput = 0;
  EXPECT_EQ(io.sampleRate(), 22050);
}

TEST_F(GenSettingsTest, EmulatorTablesMatchIndependentValues) {
  TGenSettings s(&form);
  form.settings = &s;
  auto emu = std::make_unique<TEmulatorServices>(&form);
  form.emulator = emu.get();
  EXPECT_EQ(emu->nPoints, 500);
  // Values by tests/data/gensettings_reference.py (cmath.exp of −j·k·w, with
  // w = 2π·f/44100 and 16·2π·f/44100); 2π is 6.28318530718 in the program,
  // hence the looser bound on the thirtieth powers.
  EXPECT_EQ(emu->nPointsDS, 334);
  struct Value {
    int i;
    double v;
  };
  for (Value c : {Value{0, 0.00014247585730565955}, Value{250, 0.032205842731165751}, Value{498, 6.9709908015400046}})
    EXPECT_NEAR(emu->omega[c.i], c.v, 1e-11 * c.v) << c.i;
  for (Value c : {Value{0, 0.0022796137168905528}, Value{100, 0.019931437270617202}, Value{333, 3.1163545055179402}})
    EXPECT_NEAR(emu->omegaDS[c.i], c.v, 1e-11 * c.v) << c.i;
  struct Power {
    bool ds;
    int k, i;
    std::complex<double> z;
  };
  const Power powers[] = {
      {false, 1, 250, {0.99948143667117395, -0.032200275615683741}},
      {false, 30, 250, {0.56845034402963246, -0.82271757388097189}},
      {false, 7, 100, {0.99996198100772238, -0.0087198932970291437}},
      {false, 30, 498, {-0.21218719927946567, -0.97722903787287063}},
      {true, 1, 333, {-0.99968153484572964, -0.025235468858061074}},
      {true, 30, 333, {0.72680030787337213, 0.68684882796374591}},
      {true, 5, 100, {0.99503833106796058, -0.099492309780644453}},
  };
  for (const Power& c : powers) {
    std::complex<double> z = c.ds ? emu->zPowDS[c.k][c.i] : emu->zPow[c.k][c.i];
    EXPECT_NEAR(std::abs(z - c.z), 0, 1e-9) << (c.ds ? "DS " : "") << c.k << " " << c.i;
  }
  // The grid's last point stands for half the sample rate.
  EXPECT_EQ(emu->zPow[1][499], std::complex<double>(-1, 0));
  // (−1)^30 = 1, so the thirtieth power of the last point is exactly 1.
  EXPECT_EQ(emu->zPow[30][499], std::complex<double>(1, 0));
  // The working pair starts as the full-rate one.
  for (int i = 0; i < 500; ++i) {
    // The design tables are checked exactly, for every point and every power up to MAX_POWER.
    ASSERT_EQ(emu->designOmega[i], emu->omega[i]);
    for (int k = 0; k <= TEmulatorServices::MAX_POWER; ++k) ASSERT_EQ(emu->designZPow[k][i], emu->zPow[k][i]);
  }

  // A sample rate that is not positive leaves the tables alone.
  emu->io->fs_ = 0;
  // The tables keep their 44.1 kHz values.
  emu->updateFrequencyTables();
  EXPECT_EQ(emu->nPointsDS, 334);
  EXPECT_NEAR(emu->omega[250], 0.032205842731165751, 1e-12);

  // A new grid and rate: 48 kHz over a linear grid of 10 points 100 … 1000 Hz.
  emu->io->fs_ = 48000;
  s.currentRange->fStep = 1;
  s.currentRange->fLowW = 100;
  s.currentRange->fHighW = 1000;
  s.currentRange->nPoint = 10;
  s.buildFrequencyGrid();
  emu->updateFrequencyTables();
  EXPECT_EQ(emu->nPoints, 10);
  EXPECT_EQ(emu->nPointsDS, 10);  // all below 1500 Hz
  // This uses M_PI, where the program's 2π has fewer digits; the 1e-10 tolerance covers the
  // difference. The reduced-rate table again puts its last point at −1.
  EXPECT_NEAR(emu->omegaDS[4], 16 * 2 * M_PI * 500 / 48000, 1e-10);
  EXPECT_EQ(emu->zPowDS[1][9], std::complex<double>(-1, 0));
}

TEST_F(GenSettingsTest, EmulatorTablesWaitForAProject) {
  auto emu = std::make_unique<TEmulatorServices>(&form);
  // Without a settings object the tables stay empty, with 0 points and zeroed powers; a null main
  // form is accepted as well.
  EXPECT_EQ(emu->nPoints, 0);
  EXPECT_EQ(emu->zPow[0][0], std::complex<double>(0, 0));
  auto orphan = std::make_unique<TEmulatorServices>(nullptr);  // no main window at all
  EXPECT_EQ(orphan->nPoints, 0);
}

}  // namespace
}  // namespace trevum
