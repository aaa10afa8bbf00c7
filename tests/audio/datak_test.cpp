/*
 * Checks how a TDataK item reads a text file of frequency, level in dB and phase in degrees onto
 * the tool's frequency grid, and how it falls back when there is nothing to read. The first test
 * runs a table of file texts against an expectation function evaluated at every grid point.
 * Further tests check named points of one file, files that cannot be opened or hold no data, the
 * conversion to dB and degrees, and pasting from the settings' clipboard under a prompted
 * nickname.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "audio/datak.h"
#include "model/globals.h"
#include "platform/msgbox.h"
#include "platform/prompt.h"
#include "tests/audio/qovfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

using DbDeg = std::pair<double, double>;

// One table row: a label for SCOPED_TRACE, the file text written to r.txt, and the expected
// response.
struct ReaderCase {
  const char* what;
  std::string text;
  // Expected level (dB) and phase (degrees) at grid frequency g; `at` gives
  // the expectation at another frequency (for the value held above the data).
  std::function<DbDeg(double g, const std::function<DbDeg(double)>& at)> expect;
};

// The largest grid frequency below f.
double below(const double* grid, int n, double f) {
  // Starting from grid[0] means an f at or below the first grid point returns grid[0]; since the
  // grid ascends the loop stops at the first point not below f, so with a grid of 1, 2, 5, 10 and
  // f = 10 it returns 5.
  double last = grid[0];
  for (int i = 0; i < n && grid[i] < f; ++i) last = grid[i];
  return last;
}

}  // namespace

using DataKReader = QovTool;

TEST_F(DataKReader, PutsTheFileOntoTheToolGrid) {
  const double* grid = settings.freq();
  const int N = n();
  // Position of g between from and to on a log axis: 0 at from, 1 at to, and 0.5 at about 31.6 Hz
  // between 10 and 100 Hz, so the expectations interpolate linearly in log frequency.
  auto lg = [](double g, double from, double to) { return std::log(g / from) / std::log(to / from); };
  // "10 80 -10" is 9 characters, padded to 199, and the next data follows with no newline; the
  // reader splits after 199 characters, so "100 90 -50" is read as a second line.
  const std::string longFirst = "10 80 -10" + std::string(199 - 9, ' ');
  const ReaderCase cases[] = {
      {"header and three lines", "Freq  dB  deg\n10 80 -10\n100\t90 -50\r\n1000 85 -90\n",
       [&](double g, auto at) -> DbDeg {
         // Below the first file point the first point's values are held, not extrapolated.
         if (g < 10) return {80, -10};
         if (g < 100) return {80 + 10 * lg(g, 10, 100), -10 - 40 * lg(g, 10, 100)};
         if (g < 1000) return {90 - 5 * lg(g, 100, 1000), -50 - 40 * lg(g, 100, 1000)};
         // Above the last file point the data repeats the value at the last grid point below 1000
         // Hz, which is why the expectation calls itself through at.
         return at(below(grid, N, 1000));
       }},
      {"a zero phase is not interpolated", "10 80 0\n100 90 -45\n",
       [&](double g, auto at) -> DbDeg {
         if (g < 10) return {80, 0};
         // A zero phase on either end makes the phase jump halfway in log frequency instead of
         // sloping.
         if (g < 100) return {80 + 10 * lg(g, 10, 100), lg(g, 10, 100) < 0.5 ? 0.0 : -45.0};
         return at(below(grid, N, 100));
       }},
      {"170 and -170 unwrap through 180", "10 0 170\n100 0 -170\n",
       [&](double g, auto at) -> DbDeg {
         if (g < 10) return {0, 170};
         // 170 then -170 is read as 170 then 190, so the phase rises by 20 degrees across the
         // decade and passes 180.
         if (g < 100) return {0, 170 + 20 * lg(g, 10, 100)};
         return at(below(grid, N, 100));
       }},
      {"opposite signs jump at the middle", "10 0 -10\n100 0 10\n",
       [&](double g, auto at) -> DbDeg {
         if (g < 10) return {0, -10};
         if (g < 100) return {0, lg(g, 10, 100) < 0.5 ? -10.0 : 10.0};
         return at(below(grid, N, 100));
       }},
      {"250 dB reads 200 dB", "1000 250 0\n", [](double, auto) -> DbDeg { return {200, 0}; }},
      {"one line at the first grid point leaves the reset response", "1 50 30\n",
       [](double, auto) -> DbDeg { return {0, 0}; }},
      {"one line above the grid fills it", "60000 -20 45\n", [](double, auto) -> DbDeg { return {-20, 45}; }},
      {"a negative frequency is no data", "-10 10 0\n100 60 20\n", [](double, auto) -> DbDeg { return {60, 20}; }},
      {"a nan phase is no data", "10 70 nan\n100 60 20\n", [](double, auto) -> DbDeg { return {60, 20}; }},
      {"a nan magnitude reads -200 dB", "100 nan 20\n", [](double, auto) -> DbDeg { return {-200, 20}; }},
      {"a missing phase on the first point reads 0", "10 80\n100 80 -50\n",
       [&](double g, auto at) -> DbDeg {
         if (g < 10) return {80, 0};
         if (g < 100) return {80, lg(g, 10, 100) < 0.5 ? 0.0 : -50.0};
         return at(below(grid, N, 100));
       }},
      {"a line longer than 199 characters reads as two", longFirst + "100 90 -50\n",
       [&](double g, auto at) -> DbDeg {
         if (g < 10) return {80, -10};
         if (g < 100) return {80 + 10 * lg(g, 10, 100), -10 - 40 * lg(g, 10, 100)};
         return at(below(grid, N, 100));
       }},
      {"lines that do not ascend are passed over", "10 80 -10\n5 0 0\n100 90 -50\n",
       [&](double g, auto at) -> DbDeg {
         // The 5 Hz line does not ascend past 10 Hz, so the result is the same as for 10 and 100
         // Hz alone.
         if (g < 10) return {80, -10};
         if (g < 100) return {80 + 10 * lg(g, 10, 100), -10 - 40 * lg(g, 10, 100)};
         return at(below(grid, N, 100));
       }},
  };
  ScriptedMessageBoxes boxes;
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDataK item(&settings, file("r.txt", c.text), nullptr);
    // The expectation gets at itself, so a case can ask for the value at another frequency; at
    // must be captured by reference because it refers to itself.
    std::function<DbDeg(double)> at = [&](double f) { return c.expect(f, at); };
    int bad = 0;
    // At most three mismatches are reported per case, which keeps a wrong case from flooding the
    // log.
    for (int i = 0; i < N && bad < 3; ++i) {
      const DbDeg e = at(grid[i]);
      // angleDiff compares phases modulo 360, so an expected 190 matches a stored -170.
      const bool ok = std::fabs(db(item.data[i]) - e.first) < 1e-9 && std::fabs(angleDiff(deg(item.data[i]), e.second)) < 1e-9;
      if (!ok) {
        ++bad;
        ADD_FAILURE() << "at " << grid[i] << " Hz: " << db(item.data[i]) << " dB " << deg(item.data[i]) << "°, expected "
                      << e.first << " dB " << e.second << "°";
      }
    }
  }
  EXPECT_TRUE(boxes.calls().empty());
  // The points past the tool's grid are never written.
  TDataK item(&settings, file("r.txt", "60000 -20 45\n"), nullptr);
  // Index N lies past the grid and keeps the reset value 1+0j.
  EXPECT_EQ(item.data[N], std::complex<double>(1, 0));
}

TEST_F(DataKReader, NamedPointsOfTheHeaderCase) {
  // The grid point nearest the middle (in log frequency) of 10 and 100 Hz reads
  // close to 85 dB and -30°, and 1 kHz and above repeats the last point below it.
  TDataK item(&settings, file("r.txt", "Freq dB deg\n10 80 -10\n100 90 -50\n1000 85 -90\n"), nullptr);
  int mid = 0, k = 0;
  for (int i = 0; i < n(); ++i) {
    // 31.6227766 is the square root of 10 times 100; mid ends at the grid point nearest it in log
    // distance, and k at the last grid point below 1 kHz.
    if (std::fabs(std::log(g(i) / 31.6227766)) < std::fabs(std::log(g(mid) / 31.6227766))) mid = i;
    if (g(i) < 1000) k = i;
  }
  EXPECT_NEAR(db(item.data[mid]), 85, 0.1);
  EXPECT_NEAR(deg(item.data[mid]), -30, 0.4);
  for (int i = k + 1; i < n(); ++i) ASSERT_EQ(item.data[i], item.data[k]) << i;
  EXPECT_EQ(item.name, dir.filePath("r.txt").toStdString());
}

TEST_F(DataKReader, MissingOrEmptyFilesKeepTheResetResponse) {
  struct Case {
    const char* what;
    std::string path;
    bool box;
  };
  // Paths that cannot be opened raise one warning box; readable files without usable lines raise
  // none, and all four keep the reset response.
  const Case cases[] = {
      {"no such file", dir.filePath("none.txt").toStdString(), true},
      {"a folder", dir.path().toStdString(), true},
      {"only headers and 0 Hz", file("h.txt", "Frequency response\n\n0 80 10\n# end\n"), false},
      {"empty", file("e.txt", ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessageBoxes boxes;
    TDataK item(&settings, c.path, nullptr);
    // The whole array up to MAX_POINTS is checked, not only the first n() points.
    for (int i = 0; i < MAX_POINTS; ++i) ASSERT_EQ(item.data[i], std::complex<double>(1, 0)) << i;
    ASSERT_EQ(boxes.calls().size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes.calls()[0].text, "Could not open file.\nCheck if path and filename is correct.");
      EXPECT_EQ(boxes.calls()[0].caption, "Browse file");
      EXPECT_EQ(boxes.calls()[0].flags, unsigned(MB_OKCANCEL | MB_ICONWARNING));
    }
  }
}

TEST_F(DataKReader, ToDbDegUsesItsFloorAndOffset) {
  TDataK item(&settings, file("r.txt", "60000 -20 45\n"), nullptr);
  // Zero is floored at 1e-32 before the log and reads phase 0; -1+0j reads 0 dB and 180 degrees;
  // index 2 keeps the file's -20 dB and 45 degrees.
  item.data[0] = 0;
  item.data[1] = {-1, 0};
  item.toDbDeg();
  EXPECT_NEAR(item.mag[0], -640, 1e-9);  // 20·log10(1e-32)
  EXPECT_EQ(item.phase[0], 0);
  EXPECT_NEAR(item.mag[1], 0, 1e-12);
  EXPECT_NEAR(item.phase[1], 180, 1e-9);
  EXPECT_NEAR(item.mag[2], -20, 1e-9);
  EXPECT_NEAR(item.phase[2], 45, 1e-9);
  // The item's curve runs over the tool's grid.
  EXPECT_EQ(item.curve->values, item.mag);
  EXPECT_EQ(item.curve->count(), n());
  EXPECT_EQ(item.curve->layer, 5);
  EXPECT_EQ(item.curve->name, "");
}

TEST_F(DataKReader, PasteTakesTheClipboardUnderANickname) {
  ScriptedPrompts prompts;
  {
    // This item also makes a prompt call, which is why four calls are counted and the first queued
    // answer is checked at index 1.
    TDataK before(&settings, "", nullptr);  // nothing copied yet
    for (int i = 0; i < n(); ++i) {
      ASSERT_EQ(before.data[i], std::complex<double>(1, 0));
      ASSERT_EQ(before.mag[i], 0);
      ASSERT_EQ(before.phase[i], 0);
    }
    EXPECT_EQ(before.name, "Nameless graph");
  }
  for (int i = 0; i < n(); ++i) {
    settings.clipData[i] = {0.5, -0.5};
    settings.clipMag[i] = -3;
    settings.clipPhase[i] = -45;
  }
  // Answers go to the three items in construction order: a name is taken, a cancel keeps the
  // default name, and an empty answer leaves the name empty.
  prompts.queue(std::string("Woofer sum"));
  prompts.queue(std::nullopt);
  prompts.queue(std::string());
  TDataK named(&settings, "", nullptr), cancelled(&settings, "", nullptr), emptied(&settings, "", nullptr);
  EXPECT_EQ(named.name, "Woofer sum");
  EXPECT_EQ(cancelled.name, "Nameless graph");
  EXPECT_EQ(emptied.name, "");
  EXPECT_EQ(named.data[n() - 1], std::complex<double>(0.5, -0.5));
  EXPECT_EQ(named.mag[0], -3);
  EXPECT_EQ(named.phase[0], -45);
  ASSERT_EQ(prompts.calls().size(), 4u);
  EXPECT_EQ(prompts.calls()[1].caption, "Paste graph");
  EXPECT_EQ(prompts.calls()[1].prompt, "Enter a nickname for this graph");
  EXPECT_EQ(prompts.calls()[1].defaultText, "Nameless graph");
}
