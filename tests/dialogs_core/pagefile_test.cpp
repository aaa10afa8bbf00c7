/*
 * Tests the two edit-page files, each of which keeps an outer and an inner page number. Each
 * TPageFile maps to a path under the program folder's "temp/". toBytes and fromBytes convert pages
 * to and from bytes, and read and write go through the file. A read falls back to that file's own
 * default when the file is short, out of range or unreadable. A write refuses pages outside the
 * file's limits and keeps the old file. A copy at the top of the program folder is read until the
 * first write moves it under "temp/".
 */
#include "dialogs/core/pagefile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/gensettings.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"

namespace trevum {
namespace {

using Pages = TPageFile::TPages;

// Each test gets a fresh temporary folder as the program folder, so no page file exists until a
// test writes one.
struct PageFileTest : ::testing::Test {
  QTemporaryDir dir;
  testing::TestProject<> tp;
  // The trailing slash is needed because the page file's path is built by appending "temp/" and
  // the name to this folder, as the expected paths below show.
  void SetUp() override { tp.settings().programFolder = dir.path().toStdString() + "/"; }
  std::string path(const TPageFile& f) { return f.path(tp.settings()); }
  // Reads the whole file unchanged; an absent file gives an empty string.
  std::string bytes(const TPageFile& f) {
    std::ifstream in(path(f), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(PageFileTest, PagesWrittenOnCloseComeBackAtTheNextOpening) {
  // Both files sit under the same "temp/" folder with different names, so writing one never
  // touches the other.
  EXPECT_EQ(path(TS_DRIVER_EDIT_PAGES), dir.path().toStdString() + "/temp/tsdriveredits.cfg");
  EXPECT_EQ(path(DRIVER_EDIT_PAGES), dir.path().toStdString() + "/temp/driveredits.cfg");
  // With no file yet, each gives its own default: {1, 0} for the TS driver pages and {0, 0} for
  // the driver pages.
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{1, 0}));
  EXPECT_EQ(DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 0}));
  ASSERT_TRUE(TS_DRIVER_EDIT_PAGES.write(tp.settings(), {0, 2}));
  // The file is exactly eight bytes, with the 0 stored before the 2, so the first field is written
  // first.
  EXPECT_EQ(bytes(TS_DRIVER_EDIT_PAGES), std::string("\0\0\0\0\2\0\0\0", 8));
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 2}));
  ASSERT_TRUE(DRIVER_EDIT_PAGES.write(tp.settings(), {1, 1}));
  EXPECT_EQ(DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{1, 1}));
  // Writing the driver pages leaves the TS driver file as it was.
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 2}));

  // Pages the controls do not have are not written; the old file stays.
  EXPECT_FALSE(TS_DRIVER_EDIT_PAGES.write(tp.settings(), {0, 3}));
  // A negative page is refused as well as one past the end.
  EXPECT_FALSE(DRIVER_EDIT_PAGES.write(tp.settings(), {-1, 0}));
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 2}));
}

TEST_F(PageFileTest, ShortOrStrangeFilesGiveTheDefaults) {
  const std::string good = TPageFile::toBytes({0, 2});
  // Every prefix from 0 to 7 bytes of a good encoding, the empty one included, is too short and
  // gives the default.
  for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(TS_DRIVER_EDIT_PAGES.fromBytes(good.substr(0, n)), (Pages{1, 0})) << n;
  // Bytes after the first eight are ignored.
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.fromBytes(good + "more"), (Pages{0, 2}));
  // Each of these falls outside the TS driver file's limits in one field or both, so decoding
  // gives the default and not a clamped value.
  for (Pages p : {Pages{-1, 0}, Pages{5, 0}, Pages{0, -1}, Pages{0, 5}, Pages{1, 3}})
    EXPECT_EQ(TS_DRIVER_EDIT_PAGES.fromBytes(TPageFile::toBytes(p)), (Pages{1, 0})) << p.outer << " " << p.inner;
  // The limits belong to each file: {1, 2} is refused by the driver file, whose default is {0, 0}.
  EXPECT_EQ(DRIVER_EDIT_PAGES.fromBytes(TPageFile::toBytes({1, 2})), (Pages{0, 0}));

  // The same through a file, and a folder in the file's place.
  std::filesystem::create_directory(dir.path().toStdString() + "/temp");
  // A file one byte short on disk is treated like the short strings above.
  ASSERT_TRUE(TextFile::saveBytes(path(TS_DRIVER_EDIT_PAGES), good.substr(0, 7)));
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{1, 0}));
  // A folder standing in the file's place makes read give the default and write fail.
  std::filesystem::create_directory(path(DRIVER_EDIT_PAGES));
  EXPECT_EQ(DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 0}));
  EXPECT_FALSE(DRIVER_EDIT_PAGES.write(tp.settings(), {1, 0}));
}

// The pages an earlier version kept at the top of the data folder are read
// while "temp/" has none; the first close moves them there.
TEST_F(PageFileTest, PagesKeptAtTheTopOfTheDataFolderAreTakenOver) {
  // The old location is the file's bare name at the top of the program folder, outside "temp/".
  const std::string old = tp.settings().programPath(TS_DRIVER_EDIT_PAGES.name());
  ASSERT_TRUE(TextFile::saveBytes(old, TPageFile::toBytes({0, 1})));
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 1}));
  // Only the file whose old copy exists takes it over; the other still gives its default.
  EXPECT_EQ(DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 0}));
  // The write puts the new pages under "temp/" and removes the old copy, so later reads cannot
  // fall back to it.
  ASSERT_TRUE(TS_DRIVER_EDIT_PAGES.write(tp.settings(), {0, 2}));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_EQ(bytes(TS_DRIVER_EDIT_PAGES), TPageFile::toBytes({0, 2}));
  EXPECT_EQ(TS_DRIVER_EDIT_PAGES.read(tp.settings()), (Pages{0, 2}));
}

}  // namespace
}  // namespace trevum
