/*
 * Tests reading and writing .unt unit files. The round trip must give the same bytes, even under a
 * decimal-comma locale. Further tests cover failed writes, missing, truncated and empty files, and
 * how each is reported in the main window's missing and damaged lists. Others cover a unit found
 * beside the project, the indexed points of the nonlinear block, and the older binary layout with
 * its one-time warning box. The fixture gives each test a temporary folder as the project folder
 * and a component that owns the units, and ScriptedMessageBoxes records every box shown.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "acoustics/tsspeaker.h"
#include "tests/common/componentfixture.h"
#include "platform/msgbox.h"

namespace trevum {
namespace {

using S = TTSSpeaker;
using testing::TestProject;

// Binary mode keeps the CRLF line ends, so whole files can be compared byte for byte.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary mode writes the bytes unchanged, so tests control every line end and the binary layouts
// exactly.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A project in a folder of its own, and a component that owns the units.
struct UnitFileTest : ::testing::Test {
  QTemporaryDir dir;
  TestProject<> tp;
  std::unique_ptr<TComponentBase> owner;
  ScriptedMessageBoxes boxes;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Project folder is the temporary folder, so relative paths in unit files resolve there and a
    // unit moved beside the project can be found.
    tp.p->folder = path("");
    // Units in these tests are constructed with this component as their owner.
    owner = std::make_unique<TComponentBase>(COMP_USER_NOTE, 0, COMPONENT_SCALE, tp.p.get());
  }
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

  // A unit with something other than the defaults in every setting.
  void fill(S& u) {
    u.manufacturer = "Acme";
    // Embedded quotes check that the model text survives the file format.
    u.model = "W8 \"pro\"";
    u.dualVc = true;
    u.vcHeatIncrement = 12.5;
    u.vcHeatCoeff = 0.004;
    u.vcHeatKperW = 1.25;
    u.creepModel = 3;
    u.acDelay = 1.5e-5;
    u.autoCompute = false;
    u.hf.enable = true;
    u.hf.offset = -3;
    u.hf.delay = 2e-5;
    u.hf.freq = 800;
    // Lies under the project folder, so the file stores it relative to that folder.
    u.hf.fName = path("data/hf.txt");
    u.param(S::FS).val = 43.21;
    u.param(S::FS).fixed = true;
    u.param(S::RE).tolEnable = true;
    u.param(S::RE).tolUp = 0.05;
    u.param(S::BL).opt = false;
    u.nonLin->enable = true;
    u.nonLin->setBlTable({"-5 6", "0 7", "5 6", "10 3"});
    u.nonLin->setCmsTable({"-3 1.1", "0 1", "3 1.2"});
  }
};

TEST_F(UnitFileTest, WrittenReadAndWrittenAgainIsIdentical) {
  S u(owner.get(), 1);
  fill(u);
  // saveUnt returns 0 on success; it then takes the new file name and clears modified.
  ASSERT_EQ(u.saveUnt(path("a.unt")), 0);
  EXPECT_EQ(u.fileName, path("a.unt"));
  EXPECT_FALSE(u.modified);
  const std::string first = fileText(path("a.unt"));
  // The file starts with its header, uses CRLF line ends, and puts multi-line texts on the line
  // after their key.
  EXPECT_EQ(first.rfind(" Driver unit\r\n {\r\n release=6 34 0 20080813\r\n  manufacturer=\r\nAcme\r\n  <##", 0), 0u);
  // The response path is stored relative to the project's folder.
  EXPECT_NE(first.find("  hf.fName=\r\ndata/hf.txt\r\n"), std::string::npos);
  // Table points are written in exponent form with nine decimals.
  EXPECT_NE(first.find("  NonLinModel\r\n  {\r\n   enable=1\r\n   n_Bl_user=4\r\n   x_Bl_user[0]=-5.000000000e+00 "
                       "6.000000000e+00\r\n"),
            std::string::npos);
  EXPECT_NE(first.find("  fs.fixed=1\r\n"), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 4), " }\r\n");

  // Constructing from a path reads the file; loaded reports success.
  S back(owner.get(), path("a.unt"));
  EXPECT_TRUE(back.loaded);
  EXPECT_FALSE(back.modified);
  EXPECT_EQ(back.manufacturer, "Acme");
  EXPECT_EQ(back.model, "W8 \"pro\"");
  EXPECT_TRUE(back.dualVc);
  EXPECT_EQ(back.vcHeatKperW, 1.25);
  EXPECT_EQ(back.creepModel, 3);
  EXPECT_FALSE(back.autoCompute);
  EXPECT_EQ(back.hf.fName, path("data/hf.txt"));
  EXPECT_EQ(back.hf.freq, 800);
  EXPECT_EQ(back.value(S::FS), 43.21);
  EXPECT_TRUE(back.param(S::FS).fixed);
  EXPECT_TRUE(back.param(S::RE).tolEnable);
  EXPECT_FALSE(back.param(S::BL).opt);
  EXPECT_EQ(back.nonLin->n_Bl_user, 4);
  // Curves are rebuilt from the read tables and must equal the written unit's curves exactly.
  EXPECT_EQ(back.nonLin->blCurve, u.nonLin->blCurve);
  EXPECT_EQ(back.nonLin->cmsAvg, u.nonLin->cmsAvg);

  // Under a locale with a decimal comma the file is the same, byte for byte.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Fails when the German locale is not installed on the test machine.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  const int written = back.saveUnt(path("b.unt"));
  S again(owner.get(), path("b.unt"));
  const int rewritten = again.saveUnt(path("c.unt"));
  // Restored straight after the file work, so only these writes and this read run under the comma
  // locale.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(written, 0);
  EXPECT_EQ(rewritten, 0);
  EXPECT_EQ(fileText(path("b.unt")), first);
  EXPECT_EQ(fileText(path("c.unt")), first);
}

TEST_F(UnitFileTest, AFileThatCannotBeWrittenChangesNothing) {
  S u(owner.get(), 1);
  // Any edit through updateParams marks the unit modified.
  u.updateParams(S::FS);
  // A failed write returns −1 and leaves fileName and modified as they were.
  EXPECT_EQ(u.saveUnt(path("no/such/folder/a.unt")), -1);
  EXPECT_EQ(u.fileName, "*.unt");
  EXPECT_TRUE(u.modified);
}

TEST_F(UnitFileTest, MissingFilesAreListedOnceAndKeepTheDefaults) {
  // While collectMissing is set, a missing unit file is added to the main window's list instead of
  // being reported at once.
  tp.mf.collectMissing = true;
  S a(owner.get(), path("gone.unt"));
  S b(owner.get(), path("gone.unt"));
  S never(owner.get(), "*.unt");
  S test(owner.get(), path("test.unt"));
  EXPECT_FALSE(a.loaded);
  EXPECT_EQ(a.value(S::RE), 8.0);
  EXPECT_EQ(a.manufacturer, "Enter brand here");
  EXPECT_FALSE(a.modified);
  // The list holds gone.unt exactly once although two units asked for it; the "*.unt" placeholder
  // and test.unt add nothing to it.
  EXPECT_EQ(tp.mf.missingFiles, std::vector<std::string>{path("gone.unt")});
}

// A file cut short, or lacking a value every unit file holds, keeps what it
// held and says what it lacked; an empty one is refused. Either is listed
// for the box of the project being read, never as missing.
TEST_F(UnitFileTest, CutAndEmptyFilesSayWhatTheyLack) {
  S written(owner.get(), 1);
  fill(written);
  written.hf.fName = "*.txt";  // no data file to miss
  written.param(S::RE).val = 6.5;
  ASSERT_EQ(written.saveUnt(path("whole.unt")), 0);
  const std::string whole = fileText(path("whole.unt"));
  // Prefix of the file up to the first occurrence of the given text.
  auto upTo = [&](const std::string& text) { return whole.substr(0, whole.find(text)); };
  // getline splits on '\n' and keeps the '\r', so appending '\n' preserves the CRLF line ends of
  // the kept lines.
  auto without = [&](std::initializer_list<const char*> names) {
    std::string out;
    std::istringstream in(whole);
    for (std::string line; std::getline(in, line);) {
      bool drop = false;
      // Parameter lines start with two spaces, then the name and a dot, so "fs" does not drop
      // lines of other parameters.
      for (const char* n : names) drop = drop || line.rfind(std::string("  ") + n + ".", 0) == 0;
      if (!drop) out += line + "\n";
    }
    return out;
  };
  const std::string cut = "cut short (no closing \" }\")";
  const std::string allButRe =
      "no value for Le, Reb, Leb, fs, Qms, Qes, Qts, Rms, Mmd, Mms, Cms, Vas, Sd, Bl, Pmax, Xmax, hg, lvc";
  struct Case {
    const char* what;
    std::string bytes;
    bool loaded;
    std::string damage;
    double re, fs;  // the unit's values after reading
  };
  const Case cases[] = {
      {"whole", whole, true, "", 6.5, 43.21},
      {"empty", "", false, "empty, not a unit file", 8, 50},
      {"blank lines", "\r\n  \r\n\r\n", false, "empty, not a unit file", 8, 50},
      {"header only", " Driver unit\r\n", true, cut + "; no value for Re, " + allButRe.substr(13), 8, 50},
      {"cut after Re's value", upTo("  Re.minVal"), true, cut + "; " + allButRe, 6.5, 50},
      {"cut inside a line", upTo("  fs.val") + "  fs.va", true,
       cut + "; no value for fs, Qms, Qes, Qts, Rms, Mmd, Mms, Cms, Vas, Sd, Bl, Pmax, Xmax, hg, lvc", 6.5, 50},
      {"cut before the closing brace", whole.substr(0, whole.rfind("\r\n }\r\n") + 2), true, cut, 6.5, 43.21},
      {"no value for fs", without({"fs"}), true, "no value for fs", 6.5, 50},
      // Files of earlier releases hold no thermal or semi-inductance values.
      {"older parameters only", without({"Ke", "LambdaS", "Kappa", "Tmin", "Tmax"}), true, "", 6.5, 43.21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tp.mf.missingFiles.clear();
    tp.mf.damagedFiles.clear();
    // Switched on only while the unit is built, so the case shows whether reading lists the file.
    tp.mf.collectMissing = true;
    writeFile(path("u.unt"), c.bytes);
    S u(owner.get(), path("u.unt"));
    tp.mf.collectMissing = false;
    EXPECT_EQ(u.loaded, c.loaded);
    EXPECT_EQ(u.damage, c.damage);
    EXPECT_EQ(u.value(S::RE), c.re);
    EXPECT_EQ(u.value(S::FS), c.fs);
    EXPECT_TRUE(tp.mf.missingFiles.empty());
    if (c.damage.empty())
      EXPECT_TRUE(tp.mf.damagedFiles.empty());
    else
      EXPECT_EQ(tp.mf.damagedFiles, std::vector<std::string>{path("u.unt") + ": " + u.damage});
  }
  // None of the cases, damaged or empty, may show a message box.
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(UnitFileTest, AUnitMovedBesideTheProjectIsFoundThere) {
  S u(owner.get(), 1);
  u.manufacturer = "Moved";
  ASSERT_EQ(u.saveUnt(path("w.unt")), 0);
  tp.mf.collectMissing = true;
  // A foreign absolute path with a backslash separator; the file is looked up by its name in the
  // project folder, the unit takes the new path, and nothing is listed as missing.
  S back(owner.get(), "/elsewhere/units\\w.unt");
  EXPECT_TRUE(back.loaded);
  EXPECT_EQ(back.manufacturer, "Moved");
  EXPECT_EQ(back.fileName, path("w.unt"));
  EXPECT_TRUE(tp.mf.missingFiles.empty());
}

TEST_F(UnitFileTest, NonlinearBlockReadsOnlyThePointsItHolds) {
  const std::string text = testing::onFile({
      " Driver unit", " {", "  NonLinModel", "  {", "   enable=1",
      // Point 10 must not be taken for point 1; point 2 is missing, point 5
      // lies beyond the count.
      "   n_Bl_user=4", "   x_Bl_user[10]=9 9", "   x_Bl_user[0]=-1 4", "   x_Bl_user[1]=0 5",
      "   x_Bl_user[3]=2 3", "   x_Bl_user[5]=3 3", "   x_Bl_user[x]=3 3",
      // A count beyond the table is cut; zero or negative compliance is dropped.
      "   n_Cms_user=5000", "   x_Cms_user[0]=-1 0", "   x_Cms_user[1]=0 1e-3", "   x_Cms_user[2]=1 -2e-3",
      "   x_Cms_user[999]=4 2e-3", "   x_Cms_user[1000]=5 2e-3", "  }", " }"});
  writeFile(path("n.unt"), text);
  S u(owner.get(), path("n.unt"));
  const S::NonLinModel& m = *u.nonLin;
  EXPECT_TRUE(m.enable);
  // Of the count of 4, only indices 0, 1 and 3 are present; index 5 lies beyond the count, and 10
  // and "x" are ignored.
  ASSERT_EQ(m.n_Bl_user, 3);
  EXPECT_EQ(m.xBl[0], -1);
  EXPECT_EQ(m.xBl[1], 0);
  EXPECT_EQ(m.xBl[2], 2);
  EXPECT_EQ(m.blUser[2], 3);
  // Count 5000 is cut to the table size; the zero and negative compliances at indices 0 and 2 are
  // dropped; index 1000 lies past the table, leaving the points at 0 and 4 mm.
  ASSERT_EQ(m.n_Cms_user, 2);
  EXPECT_EQ(m.xCms[0], 0);
  EXPECT_EQ(m.xCms[1], 4);
  for (double c : m.cmsCurve) EXPECT_GT(c, 0);

  writeFile(path("z.unt"), testing::onFile({" Driver unit", " {", "  NonLinModel", "  {", "   n_Bl_user=0", "  }",
                                            "  Bl.val=7", " }"}));
  S z(owner.get(), path("z.unt"));
  EXPECT_FALSE(z.nonLin->blValid);
  EXPECT_EQ(z.value(S::BL), 7);
  // A zero count leaves no valid table, so the curve is flat at blNominal.
  for (double b : z.nonLin->blCurve) EXPECT_EQ(b, z.nonLin->blNominal);
}

// The previous version's binary layout, built from its description.
std::string legacyUnit(const std::string& make, const std::string& model, const std::string& note, int check = 12345) {
  // Layout: a little-endian 16-bit word at 0, floats at 10 and 14, two 100-byte texts at 18 and
  // 118, and 19 doubles from 220 to 371. The note length sits at 374 and the note at 376, followed
  // by four zero bytes and a 16-bit check word. The file is 380 bytes plus the note.
  std::string b(376, '\0');
  auto put16 = [&](std::size_t at, int v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
  };
  // memcpy stores floats and doubles in host byte order.
  auto putF = [&](std::size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  put16(0, 100);
  putF(10, 0.5f);
  putF(14, 0.25e-3f);
  std::memcpy(&b[18], make.data(), std::min<std::size_t>(make.size(), 100));
  std::memcpy(&b[118], model.data(), std::min<std::size_t>(model.size(), 100));
  for (int i = 0; i < 19; ++i) {
    const double d = 1000 + i;
    std::memcpy(&b[220 + std::size_t(i) * 8], &d, 8);
  }
  put16(374, int(note.size()));
  b += note;
  b += std::string(4, '\0');
  put16(378 + note.size(), check);
  return b;
}

TEST_F(UnitFileTest, LegacyBinaryUnitLoadsWithItsWarning) {
  writeFile(path("old.unt"), legacyUnit("OldMake", "OldModel", "some note"));
  S u(owner.get(), 1);
  // The old layout holds no value for these, so they must keep whatever the unit had before
  // loading.
  u.param(S::KE).val = 0.5;
  u.param(S::TMAX).val = 7;
  u.loadUnt(path("old.unt"));
  EXPECT_TRUE(u.loaded);
  EXPECT_FALSE(u.modified);
  EXPECT_EQ(u.manufacturer, "OldMake");
  EXPECT_EQ(u.model, "OldModel");
  EXPECT_EQ(u.value(S::REB), 0.5);
  EXPECT_EQ(u.value(S::LEB), double(0.25e-3f));
  // Pairs of a parameter and its slot among the 19 doubles; slots 1 and 4 are not checked.
  const std::pair<int, int> mapped[] = {{S::SD, 0},    {S::VAS, 2},  {S::CMS, 3},  {S::QMS, 5},  {S::QES, 6},
                                        {S::QTS, 7},   {S::PMAX, 8}, {S::XMAX, 9}, {S::HG, 10},  {S::LVC, 11},
                                        {S::MMD, 12},  {S::MMS, 13}, {S::RMS, 14}, {S::FS, 15},  {S::BL, 16},
                                        {S::RE, 17},   {S::LE, 18}};
  for (auto [p, d] : mapped) EXPECT_EQ(u.value(p), 1000 + d) << u.param(p).name;
  EXPECT_EQ(u.value(S::KE), 0.5);
  EXPECT_EQ(u.value(S::TMAX), 7);
  EXPECT_EQ(u.value(S::LAMBDAS), 1e-12);
  // After a binary load every parameter is fixed.
  for (int i = 0; i < S::N_PARAMS; ++i) EXPECT_TRUE(u.param(i).fixed) << i;
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Trevum 5.25 or older .unt file");
  EXPECT_EQ(boxes.calls()[0].text,
            "The opened file was a Trevum 5.25 or older .unt file.\nIf you save this file later in Trevum 6\nit "
            "cannot be opened in older versions of Trevum");
}

// A make or model that fills its field without a terminator ends there; the
// unit keeps its first 99 characters.
TEST_F(UnitFileTest, LegacyTextsWithoutTerminatorEndAtTheirField) {
  // Both texts fill all 100 bytes of their field with no terminating zero.
  writeFile(path("full.unt"), legacyUnit(std::string(100, 'x'), std::string(100, 'y'), "abc"));
  S u(owner.get(), path("full.unt"));
  EXPECT_EQ(u.manufacturer, std::string(99, 'x'));
  EXPECT_EQ(u.model, std::string(99, 'y'));
  // Fixed Re shows the file was taken by the binary path.
  EXPECT_TRUE(u.param(S::RE).fixed);
}

// Damaged binary files are read as text: nothing is taken from them, nothing
// is read past their end (the sanitizers watch), and no warning is shown.
TEST_F(UnitFileTest, DamagedLegacyUnitsFallBackToText) {
  const std::string good = legacyUnit("M", "N", "abc");
  std::vector<std::pair<std::string, std::string>> damaged = {
      {"wrong check word", legacyUnit("M", "N", "abc", 12346)},
  };
  std::string negative = good;
  // 0xffff as the length word, negative when read as a signed 16-bit value.
  negative[374] = char(0xff);
  negative[375] = char(0xff);
  damaged.push_back({"negative length", negative});
  std::string past = good;
  past[374] = char(0x00);
  // Length 0x4000, far past the end of the file.
  past[375] = char(0x40);
  damaged.push_back({"length past the end", past});
  // Truncations range from a single byte to one byte short of a whole file.
  for (std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(17), std::size_t(200), std::size_t(375),
                        good.size() - 1})
    damaged.push_back({"truncated to " + std::to_string(n), good.substr(0, n)});

  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    writeFile(path("bad.unt"), bytes);
    S u(owner.get(), path("bad.unt"));
    EXPECT_TRUE(u.loaded);
    EXPECT_EQ(u.manufacturer, "Enter brand here");
    EXPECT_EQ(u.value(S::RE), 8.0);
    // Re stays unfixed, so the binary path took nothing from the file.
    EXPECT_FALSE(u.param(S::RE).fixed);
  }
  EXPECT_TRUE(boxes.calls().empty());
}

}  // namespace
}  // namespace trevum
