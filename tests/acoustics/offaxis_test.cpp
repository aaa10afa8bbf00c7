/*
 * Tests off-axis data: TOffAxisFreq parses "H:" and "V:" rows of angle:level pairs in degrees and
 * dB and interpolates a level for a horizontal and vertical angle, and TOffAxis reads either "F:"
 * block text or a polar export into at most OFFAXIS_MAX_FREQS entries and turns them into a
 * complex factor over log frequency. Text reaches the readers through in-memory TextFile readers,
 * except the last test, which writes a real file into a temporary project folder. Each test builds
 * its own objects with a null or local owner, so tests share no state.
 */
#include "acoustics/offaxis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/textfile.h"
#include "tests/common/componentfixture.h"

namespace trevum {
namespace {

// Degrees to radians: rows hold degrees, while responseAt takes its angles in radians.
constexpr double DEG = 3.14159265358979323846 / 180;

// Feeds a string to TOffAxis::read through a memory reader; the default format is the "F:" block
// text.
void readText(TOffAxis& d, const std::string& text, int format = OFFAXIS_TEXT) {
  auto f = TextFile::memoryReader(text);
  d.read(*f, format);
}

// Copies one plane's row into (angle, level) pairs, so a whole row is checked with one EXPECT_EQ.
std::vector<std::pair<float, float>> rowOf(const TOffAxisFreq& e, bool vertical) {
  std::vector<std::pair<float, float>> out;
  const int n = vertical ? e.nV : e.nH;
  for (int i = 0; i < n; ++i)
    out.emplace_back(vertical ? e.angleV[i] : e.angleH[i], vertical ? e.levelV[i] : e.levelH[i]);
  return out;
}

using Row = std::vector<std::pair<float, float>>;

// By these cases a row whose first angle is above 0 gets a leading 0:0 reference, one that starts
// at or below 0 keeps its own angles, and a bare "H:" leaves the row empty.
TEST(OffAxisFreq, ReadRowStartsAtTheReferenceAndDropsWhatItCannotKeep) {
  struct Case {
    const char* line;
    bool vertical;
    Row row;
  };
  const Case cases[] = {
      {"H: 10:-1 20:-3", false, {{0, 0}, {10, -1}, {20, -3}}},
      {"H: 0:0 10:-2", false, {{0, 0}, {10, -2}}},
      {"V:\t5:-1", true, {{0, 0}, {5, -1}}},
      {"H: -10:-2 0:0", false, {{-10, -2}, {0, 0}}},
      // A pair without a level and a trailing blank add nothing.
      {"H: 10:-1 20 30: ", false, {{0, 0}, {10, -1}}},
      {"H:", false, {}},
  };
  for (const Case& c : cases) {
    TOffAxisFreq e(nullptr);
    e.readRow(c.line);
    EXPECT_EQ(rowOf(e, c.vertical), c.row) << c.line;
    // Reading one plane's row leaves the other plane's count at zero.
    EXPECT_EQ(c.vertical ? e.nH : e.nV, 0) << c.line;
  }

  // Several lines add to one row, which keeps at most 49 entries.
  TOffAxisFreq e(nullptr);
  // 30 pairs per line: the first read gives the 0:0 reference plus 30 entries (31), and the second
  // adds only 18 more before the cap of 49.
  std::string line = "H:";
  for (int a = 1; a <= 30; ++a) line += " " + std::to_string(a) + ":-" + std::to_string(a);
  e.readRow(line);
  e.readRow(line);
  ASSERT_EQ(e.nH, 49);
  // Index 30 is the first line's last angle; index 31 is the second line's first angle, 1, with no
  // second reference before it.
  EXPECT_EQ(e.angleH[30], 30);
  EXPECT_EQ(e.angleH[31], 1);
  EXPECT_EQ(e.angleH[48], 18);
}

// The level is the horizontal row's level plus the vertical row's, e.g. 30 degrees past the last H
// angle holds -2, and 5 degrees on V gives -2, summing to -4.
TEST(OffAxisFreq, LevelAtInterpolatesMirrorsAndFallsBackToTheOtherRow) {
  auto freq = [](const char* h, const char* v) {
    TOffAxisFreq e(nullptr);
    if (*h) e.readRow(h);
    if (*v) e.readRow(v);
    return e;
  };
  struct Case {
    const char* h;
    const char* v;
    double angleH, angleV, level;
    const char* what;
  };
  // Mirroring: -5 on a 0..10 row reads as 5 (-1) and -10 as 10 (-4), giving -5; a row with its own
  // negative angles interpolates -10:-2 to 0:0 directly.
  const Case cases[] = {
      {"H: 0:0 10:-2", "V: 0:0 10:-4", 5, 0, -1, "between two angles"},
      {"H: 0:0 10:-2", "V: 0:0 10:-4", 30, 5, -4, "past the last angle, plus the vertical row"},
      {"H: 0:0 10:-2", "V: 0:0 10:-4", -5, -10, -5, "rows without negative angles are mirrored"},
      {"H: -10:-2 0:0 10:-4", "V: 0:0 10:0", -5, 0, -1, "a row with negative angles is not"},
      {"H: 0:-5", "V: 0:0 10:-4", 0, 5, -4, "a one-entry row doubles the other row"},
      {"H: 0:0 10:-2", "", 5, 30, -2, "an empty row takes the other plane's level"},
      {"", "", 5, 5, 0, "no rows at all"},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(freq(c.h, c.v).levelAt(c.angleH, c.angleV), c.level) << c.what;

  // Polar rows may start above 0: below it the first two entries extrapolate.
  TOffAxisFreq e(nullptr);
  // Rows set by hand to 10:-1 and 20:-3, a slope of -0.2 dB per degree, so 0 degrees extrapolates
  // to -1 + 2 = 1 before adding V at 10 (-1).
  e.nH = e.nV = 2;
  e.angleH = e.angleV = {10, 20};
  e.levelH = e.levelV = {-1, -3};
  EXPECT_DOUBLE_EQ(e.levelAt(0, 10), 1 + -1);
  // Two equal angles give the first one's level, never a division by zero.
  e.angleH = {10, 10};
  // With both H angles at 10, 5 degrees gives the first level, -1, plus V at 10 (-1).
  EXPECT_DOUBLE_EQ(e.levelAt(5, 10), -1 + -1);
}

// Two blocks, flat vertically; horizontally -3 dB and -9 dB at 10 degrees.
const char* TWO_BLOCKS =
    "F:100\n"
    "H: 0:0 10:-3\n"
    "V: 0:0 10:0\n"
    "F:1000\n"
    "H: 0:0 10:-9\n"
    "V: 0:0 10:0\n";

// Two blocks load as count 2 with loaded set; on axis both rows give 0 dB, so the factor is
// exactly 1 + 0i.
TEST(OffAxis, ResponseAtInterpolatesOverLogFrequencyAndAddsAPhaseLag) {
  TOffAxis d(nullptr);
  readText(d, TWO_BLOCKS);
  ASSERT_EQ(d.count, 2);
  ASSERT_EQ(d.loaded, 1);

  const std::complex<double> onAxis = d.responseAt(300, 0, 0);
  EXPECT_EQ(onAxis.real(), 1.0);
  EXPECT_EQ(onAxis.imag(), 0.0);

  // Expected phase lag: 45 degrees per 3 dB up to 3 dB, then 45 degrees times (|dB|/3)^0.4, so -15
  // dB gives x = 5 and 45·5^0.4 degrees, as checked below.
  auto lagOf = [](double db) {
    const double x = std::fabs(db) / 3;
    return (x > 1 ? std::pow(x, 0.4) : x) * 45 * DEG;
  };
  // The geometric mean of 100 and 1000 Hz, about 316 Hz, lies halfway on a log axis, so -3 and -9
  // dB give -6; outside the blocks the nearest block holds; at 1000 Hz -5 degrees mirrors to 5,
  // halfway to -9, giving -4.5.
  const struct {
    double f, angleH, db;
    const char* what;
  } cases[] = {
      {100, 10, -3, "-3 dB at a block"},
      {std::sqrt(100.0 * 1000.0), 10, -6, "halfway on a log axis"},
      {20, 10, -3, "below the first block"},
      {20000, 10, -9, "above the last block"},
      {1000, -5, -4.5, "mirrored and between angles"},
  };
  for (const auto& c : cases) {
    const std::complex<double> r = d.responseAt(c.f, c.angleH * DEG, 0);
    EXPECT_NEAR(std::abs(r), std::pow(10.0, 0.05 * c.db), 1e-12) << c.what;
    EXPECT_NEAR(std::arg(r), -lagOf(c.db), 1e-9) << c.what;
  }
  EXPECT_NEAR(std::arg(d.responseAt(100, 10 * DEG, 0)), -45 * DEG, 1e-9);
  EXPECT_NEAR(lagOf(-15), 45 * DEG * std::pow(5.0, 0.4), 1e-12);

  // Nothing loaded: a neutral factor.
  TOffAxis empty(nullptr);
  // An object that read nothing returns exactly 1 + 0i.
  EXPECT_EQ(empty.responseAt(1000, 0.5, 0.5), std::complex<double>(1, 0));
}

// Lines before the first valid "F:" are dropped; out-of-range or unreadable frequencies open no
// block, so the "V:" row still lands in the F:200 block, and the duplicate F:200 opens a second
// entry.
TEST(OffAxis, TextFileKeepsWhatItCanRead) {
  TOffAxis d(nullptr);
  readText(d,
           "H: 0:0 10:-20\n"  // before any block: ignored
           "garbage line\n"
           "F:200\n"
           "H: 0:0 10:-2\n"
           "F:1\n"        // out of range: rows go on filling the block before
           "F:100000\n"
           "F:abc\n"
           "V: 0:0 10:-4\n"
           "F:200\n"      // a duplicate frequency
           "H: 0:0 10:-6\n"
           "  H: 0:0 10:-8\n");  // not at the line start: ignored
  ASSERT_EQ(d.count, 2);
  EXPECT_EQ(rowOf(*d.entries[0], false), (Row{{0, 0}, {10, -2}}));
  EXPECT_EQ(rowOf(*d.entries[0], true), (Row{{0, 0}, {10, -4}}));
  EXPECT_EQ(rowOf(*d.entries[1], false), (Row{{0, 0}, {10, -6}}));
  // Equal neighbouring frequencies never divide by zero.
  for (double f : {150.0, 200.0, 250.0}) {
    const std::complex<double> r = d.responseAt(f, 10 * DEG, 0);
    EXPECT_TRUE(std::isfinite(r.real()) && std::isfinite(r.imag())) << f;
  }

  // Huge numbers are clamped to what a float holds.
  readText(d, "F:500\nH: 1e300:-1e300 nan:5\n");
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.entries[0]->nH, 3);
  EXPECT_TRUE(std::isfinite(d.entries[0]->levelH[1]));

  // A file with no block loads nothing; each read replaces the entries.
  readText(d, "H: 0:0 10:-1\n");
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.loaded, 0);
  EXPECT_EQ(d.entries[0], nullptr);
}

// OFFAXIS_MAX_FREQS + 1 blocks at 2, 3, ... Hz; the extra block is dropped, so the last kept one
// is at 1 + OFFAXIS_MAX_FREQS Hz and the trailing row does not reach it.
TEST(OffAxis, TextFileKeepsAtMostTheMostFrequencies) {
  std::string text;
  for (int i = 0; i <= OFFAXIS_MAX_FREQS; ++i) text += "F:" + std::to_string(2 + i) + "\nH: 0:0 10:-1\n";
  text += "H: 20:-30\n";  // belongs to the block that is not kept
  TOffAxis d(nullptr);
  readText(d, text);
  ASSERT_EQ(d.count, OFFAXIS_MAX_FREQS);
  EXPECT_EQ(d.entries[OFFAXIS_MAX_FREQS], nullptr);
  EXPECT_EQ(d.entries[OFFAXIS_MAX_FREQS - 1]->freq, 1 + OFFAXIS_MAX_FREQS);
  EXPECT_EQ(d.entries[OFFAXIS_MAX_FREQS - 1]->nH, 2);
}

// A polar export: header, frequency table, angles, then one column per angle.
struct Polar {
  std::string count = "2";
  std::vector<std::pair<double, double>> freqs = {{100, 2}, {1000, 4}};
  std::string format = "3";
  std::string angleCount = "3";
  std::vector<double> angles = {-10, 0, 10};
  std::vector<std::vector<double>> columns = {{1, 1}, {4, 8}, {2, 4}};
  bool marker = true;

  std::string text() const {
    std::string s = "Polar export\nline 2\nline 3\n" + count + "\nnotes\n";
    if (!marker) return s;
    s += std::string("xx ") + OFFAXIS_DATA_MARKER + " xx\nFreq\tMag\n";
    for (auto [f, m] : freqs) s += std::to_string(f) + "\t" + std::to_string(m) + "\n";
    s += format + "\n";
    for (int i = 0; i < 32; ++i) s += "skipped\n";
    s += angleCount + "\na\nb\nc\n";
    for (double a : angles) s += std::to_string(a) + "\n";
    for (const auto& col : columns)
      for (double e : col) s += std::to_string(e) + "\n";
    return s;
  }
};

// Both planes get the same angles; levels are dB ratios.
TEST(OffAxis, PolarExportRelatesLevelsToTheOnAxisColumns) {
  TOffAxis d(nullptr);
  readText(d, Polar().text(), OFFAXIS_POLAR);
  ASSERT_EQ(d.count, 2);
  const TOffAxisFreq& e = *d.entries[1];
  EXPECT_EQ(e.freq, 1000);
  ASSERT_EQ(e.nH, 3);
  ASSERT_EQ(e.nV, 3);
  EXPECT_EQ(e.angleV[0], -10);
  // Before 0 degrees relative to the frequency table, after it to the 0-degree column.
  EXPECT_NEAR(e.levelH[0], 20 * std::log10(1.0 / 4), 1e-5);
  EXPECT_NEAR(e.levelH[1], 0, 1e-5);
  EXPECT_NEAR(e.levelV[2], 20 * std::log10(4.0 / 8), 1e-5);
  EXPECT_NEAR(d.entries[0]->levelH[2], 20 * std::log10(2.0 / 4), 1e-5);
}

// Each bad export still gives a finite response; loaded is set exactly when entries were kept.
TEST(OffAxis, BadPolarExportsLoadWhatTheyCan) {
  struct Case {
    Polar p;
    int count;
    int angles;
    const char* what;
  };
  Polar noMarker, notThree, negative, garbage, manyAngles, truncated;
  noMarker.marker = false;
  notThree.format = "2";
  negative.count = "-5";
  garbage.count = "lots";
  manyAngles.angleCount = "60";
  manyAngles.angles.assign(60, 0);
  for (int i = 0; i < 60; ++i) manyAngles.angles[i] = i;
  manyAngles.columns.assign(60, {1, 1});
  // The angle count claims 99 but only -10, 0, 10 and one column value follow, so four lines are
  // read as angles.
  truncated.angleCount = "99";
  truncated.columns = {{1}};
  const Case cases[] = {
      {noMarker, 2, 0, "no data marker: empty entries"},
      {notThree, 2, 0, "format line not 3: frequencies only"},
      {negative, 0, 0, "negative count"},
      {garbage, 0, 0, "unreadable count"},
      {manyAngles, 2, OFFAXIS_MAX_ANGLES, "more angles than a row holds"},
      {truncated, 2, 4, "file ends in the angle list: every line read is an angle"},
  };
  for (const Case& c : cases) {
    TOffAxis d(nullptr);
    readText(d, c.p.text(), OFFAXIS_POLAR);
    EXPECT_EQ(d.count, c.count) << c.what;
    EXPECT_EQ(d.loaded, c.count > 0) << c.what;
    if (c.count > 0) {
      EXPECT_EQ(d.entries[0]->nH, c.angles) << c.what;
    }
    const std::complex<double> r = d.responseAt(500, 0.3, -0.2);
    EXPECT_TRUE(std::isfinite(r.real()) && std::isfinite(r.imag())) << c.what;
  }
  // Without a marker the two entries exist with frequency 0, and the response stays neutral.
  TOffAxis d(nullptr);
  readText(d, noMarker.text(), OFFAXIS_POLAR);
  EXPECT_EQ(d.entries[1]->freq, 0);
  EXPECT_EQ(d.responseAt(500, 0.3, 0), std::complex<double>(1, 0));
}

// With OFFAXIS_MAX_FREQS + 3 frequencies, the reader must step over the surplus values of each
// column so the next column starts at its own first frequency.
TEST(OffAxis, PolarExportWithMoreFrequenciesThanKeptStaysInStep) {
  Polar p;
  const int n = OFFAXIS_MAX_FREQS + 3;
  p.count = std::to_string(n);
  p.freqs.clear();
  for (int i = 0; i < n; ++i) p.freqs.emplace_back(10 + i, 1);
  p.angles = {0, 10};
  p.angleCount = "2";
  p.columns.assign(2, std::vector<double>(n, 1));
  // The last kept frequency's 10-degree magnitude; the surplus ones follow it.
  p.columns[1][OFFAXIS_MAX_FREQS - 1] = 0.5;
  TOffAxis d(nullptr);
  readText(d, p.text(), OFFAXIS_POLAR);
  ASSERT_EQ(d.count, OFFAXIS_MAX_FREQS);
  const TOffAxisFreq& last = *d.entries[OFFAXIS_MAX_FREQS - 1];
  EXPECT_EQ(last.freq, 10 + OFFAXIS_MAX_FREQS - 1);
  EXPECT_NEAR(last.levelH[1], 20 * std::log10(0.5), 1e-5);
  EXPECT_NEAR(d.entries[0]->levelH[1], 0, 1e-5);
}

// The stored name is a Windows path; load finds "horn.txt" by its base name in the project folder
// and stores that path.
TEST(OffAxis, LoadLooksInTheProjectFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  testing::TestProject<> tp;
  tp.p->folder = dir.path().toStdString() + "/";
  TComponentBase owner(COMP_USER_NOTE, 0, COMPONENT_SCALE, tp.p.get());
  {
    std::ofstream out(tp.p->folder + "horn.txt", std::ios::binary);
    out << TWO_BLOCKS;
  }
  TOffAxis d(&owner);
  d.fName = "C:\\measurements\\horn.txt";
  d.load(OFFAXIS_TEXT);
  EXPECT_EQ(d.loaded, 1);
  EXPECT_EQ(d.count, 2);
  EXPECT_EQ(d.fName, tp.p->folder + "horn.txt");

  // A file that is found nowhere leaves nothing loaded.
  d.fName = "nowhere.txt";
  d.load(OFFAXIS_TEXT);
  EXPECT_EQ(d.loaded, 0);
  EXPECT_EQ(d.count, 0);
}

}  // namespace
}  // namespace trevum
