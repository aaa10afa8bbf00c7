/*
 * Tests the path helpers on text alone, treating '/' and '\\' alike as separators and a letter
 * followed by ':' as a drive. folderOf and fileNameOf split a path at its last separator so that
 * joining them gives the path back, and extensionOf takes the part of the name from its last dot.
 */
#include <gtest/gtest.h>

#include "platform/paths.h"

using namespace trevum;

TEST(Paths, AbsoluteWithEitherSeparatorOrADrive) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A drive needs a letter: "1:\\x" and ":x" are relative, while "x:" alone counts as absolute.
  const Case cases[] = {
      {"/x", true},   {"\\\\srv\\x", true}, {"C:\\x", true}, {"c:/x", true}, {"/", true},
      {"x", false},   {"..\\x", false},     {"", false},     {"./x", false}, {"1:\\x", false},
      {":x", false},  {"x:", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(Paths, PartsOfAPathWithEitherSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  };
  // The drive prefix of "C:name.txt" serves as its folder, so folderOf plus fileNameOf still
  // rebuilds the path.
  const Case cases[] = {
      {"C:\\Proj\\box.prj", "C:\\Proj\\", "box.prj", ".prj"},
      {"/home/u/box.prj", "/home/u/", "box.prj", ".prj"},
      {"dir\\sub/file.txt", "dir\\sub/", "file.txt", ".txt"},
      {"dir/sub\\file", "dir/sub\\", "file", ""},
      {"my.dir\\file", "my.dir\\", "file", ""},  // a dot in a folder is no extension
      {"archive.tar.gz", "", "archive.tar.gz", ".gz"},
      {"folder/", "folder/", "", ""},
      {"", "", "", ""},
      {"\\\\srv\\share\\a.b", "\\\\srv\\share\\", "a.b", ".b"},
      {"C:name.txt", "C:", "name.txt", ".txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(extensionOf(c.path), c.ext) << c.path;
    EXPECT_EQ(folderOf(c.path) + fileNameOf(c.path), c.path);
  }
}

TEST(Paths, JoiningAndSlashes) {
  EXPECT_EQ(joinPath("/a/b", "c.txt"), "/a/b/c.txt");
  // joinPath adds a separator only when the folder lacks one and keeps the folder's own kind; an
  // empty folder gets none.
  EXPECT_EQ(joinPath("/a/b/", "c.txt"), "/a/b/c.txt");
  EXPECT_EQ(joinPath("C:\\a\\", "c.txt"), "C:\\a\\c.txt");
  EXPECT_EQ(joinPath("", "c.txt"), "c.txt");
  EXPECT_EQ(withTrailingSeparator("dir"), "dir/");
  EXPECT_EQ(withTrailingSeparator("dir\\"), "dir\\");
  EXPECT_EQ(withTrailingSeparator(""), "");
  // Every backslash becomes '/', and existing slashes stay.
  EXPECT_EQ(withSlashes("C:\\a\\b/c"), "C:/a/b/c");
}
