#include "dialogs/core/tsimport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/dialogs_core/tsdriverfixture.h"

namespace trevum {
namespace {

using S = TTSSpeaker;
using Source = TTSImport::ESource;

constexpr double PI = 3.14159265359;
const double DIA_165 = PI * 0.0825 * 0.0825;  // a 165 mm diameter as an area

// The previous version's binary unit, laid out field by field from its
// description: format, two unused words, Reb and Leb as floats, make and
// model in 100 bytes each, 19 doubles, a text of n bytes, the check word.
struct LegacyBytes {
  int format = 100;
  float reb = 0.5f, leb = 0.25e-3f;
  std::string make = "OldMake", model = "OldModel", note = "made by hand";
  // Sd, -, Vas, Cms, -, Qms, Qes, Qts, Pmax, Xmax, hg, lvc, Mmd, Mms, Rms, fs, Bl, Re, Le
  double d[19] = {0.0214, 0, 0.03, 0.0008, 0, 3.2, 0.41, 0.36, 60, 0.004,
                  0.006, 0.012, 0.018, 0.0195, 1.3, 41, 7.1, 5.8, 0.0004};
  int n = -2;  // the note's length unless set
  int check = 12345;

  std::string bytes() const {
    const std::size_t len = note.size();
    std::string b(380 + len, '\0');
    auto put16 = [&](std::size_t at, int v) {
      b[at] = char(v & 0xff);
      b[at + 1] = char((v >> 8) & 0xff);
    };
    put16(0, format);
    std::memcpy(&b[10], &reb, 4);
    std::memcpy(&b[14], &leb, 4);
    std::memcpy(&b[18], make.data(), std::min<std::size_t>(make.size(), 100));
    std::memcpy(&b[118], model.data(), std::min<std::size_t>(model.size(), 100));
    for (std::size_t i = 0; i < 19; ++i) std::memcpy(&b[220 + 8 * i], &d[i], 8);
    put16(374, n == -2 ? int(len) : n);
    std::memcpy(&b[376], note.data(), len);
    put16(378 + len, check);
    return b;
  }
};

// Parameters of the binary layout with their doubles' positions.
const std::pair<int, int> LEGACY_MAP[] = {
    {S::SD, 0},   {S::VAS, 2},  {S::CMS, 3},  {S::QMS, 5}, {S::QES, 6}, {S::QTS, 7},
    {S::PMAX, 8}, {S::XMAX, 9}, {S::HG, 10},  {S::LVC, 11}, {S::MMD, 12}, {S::MMS, 13},
    {S::RMS, 14}, {S::FS, 15},  {S::BL, 16},  {S::RE, 17},  {S::LE, 18},
};

const std::string PRAXIS_HEAD = "Speaker T/S parameters\r\nMeasured by Praxis 1.0\r\n1\r\n2\r\n3\r\n4\r\n";
const std::string KLIPPEL_HEAD = "Parameter Value Unit\r\n";
// 16-character labels, then the names; four lines before the values.
const std::string CLIO_HEAD = "Manufacturer  : Acme Audio\r\nModel         : W8 Pro\r\n1\r\n2\r\n3\r\n4\r\n";

struct TSImportTest : testing::TSDriverFixture {
  QTemporaryDir dir;
  ScriptedMessageBoxes boxes;

  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  std::string file(const std::string& name, const std::string& bytes) const {
    EXPECT_TRUE(TextFile::saveBytes(path(name), bytes));
    return path(name);
  }
  TTSImport parse(Source s, const std::string& text) {
    auto f = TextFile::memoryReader(text);
    switch (s) {
      case TTSImport::PRAXIS:
        return parsePraxis(*f, "/speakers/woofer.txt");
      case TTSImport::KLIPPEL:
        return parseKlippel(*f, "/speakers/woofer.txt");
      default:
        return parseClio(*f, "/speakers/woofer.txt");
    }
  }
  std::set<int> fixedParams() {
    std::set<int> out;
    for (int i = 0; i < S::N_PARAMS; ++i)
      if (unit().param(i).fixed) out.insert(i);
    return out;
  }
};

// The systems' files as their descriptions give them: after the import each
// value stands as converted, exactly the imported parameters are fixed, the
// four the files never give are zeroed, and the unit is named after the file.
TEST_F(TSImportTest, TextFilesFillTheUnitByTheirTables) {
  struct Case {
    const char* what;
    Source source;
    std::string text;
    std::map<int, double> values;
  };
  const std::vector<Case> cases = {
      {"praxis grams, mh, dia, vas", TTSImport::PRAXIS,
       PRAXIS_HEAD + "mms 12.5 grams\r\nls 0.45mh\r\ndia 0.165\r\nvas 30\r\n",
       {{S::MMS, 0.0125}, {S::LE, 0.00045}, {S::SD, DIA_165}, {S::VAS, 0.03}}},
      {"praxis u, =, tab", TTSImport::PRAXIS, PRAXIS_HEAD + "lp=250uh\r\nrp\t12.5\r\nbl = 7.25\r\n",
       {{S::LEB, 250e-6}, {S::REB, 12.5}, {S::BL, 7.25}}},
      {"keys are exact, upper case matches", TTSImport::PRAXIS,
       PRAXIS_HEAD + "FS 30\r\nfsx 40\r\nf 50\r\nRE 6.1 Ohm\r\nQES\r\n\r\n   \r\nmmsx 1\r\n",
       {{S::FS, 30}, {S::RE, 6.1}}},
      {"klippel", TTSImport::KLIPPEL,
       KLIPPEL_HEAD + "f_s 38.5 Hz\r\nR_e = 5.9\r\nL_e_0\t0.0004\r\nMmd 0.017\r\nRms 1.2\r\nC_ms_0 9e-4\r\n"
                      "B_0 6.8\r\nSd 0.0214\r\nLambdaS 0.05\r\nl_2 0.0002\r\nr_2 3\r\nfs 99\r\n",
       {{S::FS, 38.5}, {S::RE, 5.9}, {S::LE, 0.0004}, {S::MMD, 0.017}, {S::RMS, 1.2}, {S::CMS, 9e-4},
        {S::BL, 6.8}, {S::SD, 0.0214}, {S::LAMBDAS, 0.05}, {S::LEB, 0.0002}, {S::REB, 3}}},
      {"clio d", TTSImport::CLIO, CLIO_HEAD + "d : 165 mm\r\nL 1kHz : 0.45 mH\r\nms : 12\r\nvas : 30\r\nqes: 0.5\r\n",
       {{S::SD, DIA_165}, {S::LE, 0.00045}, {S::MMS, 0.012}, {S::VAS, 0.03}}},
      {"clio sd", TTSImport::CLIO, CLIO_HEAD + "sd 0.0214\r\nl1k 0.5\r\ncms : 0.9\r\nre : 6\r\nfs 33\r\n",
       {{S::SD, 0.0214}, {S::LE, 0.0005}, {S::CMS, 0.0009}, {S::RE, 6}, {S::FS, 33}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const TTSImport im = parse(c.source, c.text);
    ASSERT_TRUE(im.accepted);
    ASSERT_TRUE(applyImport(im, *driver));
    std::set<int> imported;
    for (const auto& [p, v] : c.values) {
      EXPECT_NEAR(unit().value(p), v, 1e-12 * std::fabs(v)) << unit().param(p).name;
      imported.insert(p);
    }
    EXPECT_EQ(fixedParams(), imported);
    for (int p : {S::PMAX, S::XMAX, S::HG, S::LVC}) EXPECT_EQ(unit().value(p), 0);
    EXPECT_EQ(unit().fileName, "/speakers/woofer.unt");
    EXPECT_TRUE(driver->unitsModified());
    EXPECT_TRUE(tp.p->modified);
    EXPECT_EQ(posted(), std::vector<std::uintptr_t>{26});
    for (int i = 0; i < S::N_PARAMS; ++i) EXPECT_TRUE(std::isfinite(unit().value(i))) << i;
  }
}

// Qes and Qms are raised above a new Qts before the derivation runs: the
// derivation then starts from Qes 0.404 and Qms 5, whatever the system.
TEST_F(TSImportTest, QtsKeepsTheOtherQualityFactorsAboveIt) {
  for (auto [source, head] : {std::pair{TTSImport::PRAXIS, PRAXIS_HEAD}, {TTSImport::KLIPPEL, KLIPPEL_HEAD},
                              {TTSImport::CLIO, CLIO_HEAD}}) {
    SCOPED_TRACE(source);
    SetUp();
    unit().param(S::QES).val = 0.3;
    unit().param(S::QMS).val = 5;
    ASSERT_TRUE(applyImport(parse(source, head + "qts 0.4\r\n"), *driver));
    const double qms = 1 / (1 / 0.4 - 1 / 0.404);
    EXPECT_NEAR(unit().value(S::QMS), qms, 1e-9);
    EXPECT_NEAR(unit().value(S::QES), 1 / (1 / 0.4 - 1 / qms), 1e-12);
    EXPECT_EQ(unit().value(S::QTS), 0.4);
  }
}

TEST_F(TSImportTest, ClioHeaderTextsInBothForms) {
  // A 15-character label, the make with blanks behind it, then "MODEL : ".
  TTSImport im = parse(TTSImport::CLIO, "Loudspeaker   :Acme Audio   MODEL : W165 Pro\r\n1\r\n2\r\n3\r\n4\r\nfs 40\r\n");
  EXPECT_EQ(im.record.manufacturer, "Acme Audio   ");
  EXPECT_EQ(im.record.model, "W165 Pro");
  ASSERT_TRUE(applyImport(im, *driver));
  EXPECT_EQ(unit().manufacturer, "Acme Audio   ");
  EXPECT_EQ(unit().model, "W165 Pro");
  EXPECT_EQ(unit().value(S::FS), 40);
  EXPECT_EQ(unit().value(S::LEB), 1e-9);
  EXPECT_EQ(unit().value(S::REB), 1e-9);

  im = parse(TTSImport::CLIO, CLIO_HEAD);
  EXPECT_EQ(im.record.manufacturer, "Acme Audio");
  EXPECT_EQ(im.record.model, "W8 Pro");
  // Lines shorter than the offsets give empty texts; long ones are cut.
  im = parse(TTSImport::CLIO, "short MODEL :\r\n");
  EXPECT_EQ(im.record.manufacturer, "");
  EXPECT_EQ(im.record.model, "");
  im = parse(TTSImport::CLIO, "Manufacturer:\r\n" + std::string(16, ' ') + std::string(300, 'm') + "\r\n");
  EXPECT_EQ(im.record.manufacturer, "");
  EXPECT_EQ(im.record.model, std::string(99, 'm'));
}

TEST_F(TSImportTest, BinaryUnitIsTakenAsStoredAndAllFixed) {
  unit().param(S::KE).val = 0.5;
  unit().param(S::TMAX).val = 7;
  const LegacyBytes legacy;
  ASSERT_TRUE(importTSFile(TTSImport::LEGACY, file("woofer.unt", legacy.bytes()), *driver));
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(unit().manufacturer, "OldMake");
  EXPECT_EQ(unit().model, "OldModel");
  EXPECT_EQ(unit().value(S::REB), double(0.5f));
  EXPECT_EQ(unit().value(S::LEB), double(0.25e-3f));
  // As stored: no derivation runs, and Pmax and the others are not zeroed.
  for (auto [p, d] : LEGACY_MAP) EXPECT_EQ(unit().value(p), legacy.d[d]) << unit().param(p).name;
  EXPECT_EQ(unit().value(S::KE), 0.5);
  EXPECT_EQ(unit().value(S::TMAX), 7);
  EXPECT_EQ(fixedParams().size(), std::size_t(S::N_PARAMS));
  EXPECT_EQ(unit().fileName, path("woofer_r6.unt"));
  EXPECT_TRUE(driver->unitsModified());
  EXPECT_EQ(posted(), std::vector<std::uintptr_t>{26});

  // A text file is named after itself in its folder.
  ASSERT_TRUE(importTSFile(TTSImport::KLIPPEL, file("woofer.txt", KLIPPEL_HEAD + "f_s 40\r\n"), *driver));
  EXPECT_EQ(unit().fileName, path("woofer.unt"));
  EXPECT_EQ(fixedParams(), std::set<int>{S::FS});
}

// A refused file changes nothing of the unit or the project and says why;
// a file that does not open changes nothing and says nothing.
TEST_F(TSImportTest, RefusedFilesChangeNothing) {
  const std::string good = LegacyBytes().bytes();
  std::vector<std::pair<std::string, LegacyBytes>> damaged(6);
  damaged[0].first = "format 101";
  damaged[0].second.format = 101;
  damaged[1].first = "check word off";
  damaged[1].second.check = 12346;
  damaged[2].first = "n -1";
  damaged[2].second.n = -1;
  damaged[3].first = "n 32767";
  damaged[3].second.n = 32767;
  damaged[4].first = "NaN";
  damaged[4].second.d[15] = std::numeric_limits<double>::quiet_NaN();
  damaged[5].first = "Inf";
  damaged[5].second.reb = std::numeric_limits<float>::infinity();
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [what, b] : damaged) files.push_back({what, b.bytes()});
  for (std::size_t n = 0; n < good.size(); ++n) files.push_back({"cut to " + std::to_string(n), good.substr(0, n)});

  unit().param(S::FS).fixed = true;
  const std::string before = written();
  auto refused = [&](Source s, const std::string& name, const std::string& bytes, const char* caption,
                     const char* text) {
    SCOPED_TRACE(name);
    boxes.clear();
    EXPECT_FALSE(importTSFile(s, file(s == TTSImport::LEGACY ? "in.unt" : "in.txt", bytes), *driver));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, caption);
    EXPECT_EQ(boxes.calls()[0].text, text);
    EXPECT_EQ(written(), before);
  };
  for (const auto& [what, bytes] : files)
    refused(TTSImport::LEGACY, what, bytes, "Import old .unt file", "This is not a valid Trevum <= 5.25 file");
  for (const char* text : {"Speaker\r\nMeasured by hand\r\nfs 30\r\n", "praxis\r\n", ""})
    refused(TTSImport::PRAXIS, text, text, "TS parameter import", "This is not a valid Praxis TS parameterfile");

  boxes.clear();
  EXPECT_FALSE(importTSFile(TTSImport::CLIO, path("missing.txt"), *driver));
  EXPECT_FALSE(importTSFile(TTSImport::LEGACY, path("missing.unt"), *driver));
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(written(), before);
  EXPECT_FALSE(unit().modified);
  EXPECT_FALSE(tp.p->modified);
  EXPECT_TRUE(posted().empty());
}

// Damage that the importers take: what can be read is read, the rest left.
TEST_F(TSImportTest, DamagedFilesImportWhatTheyCan) {
  // Texts that fill their fields without a terminator end there.
  LegacyBytes full;
  full.make = std::string(100, 'x');
  full.model = std::string(100, 'y');
  ASSERT_TRUE(importTSFile(TTSImport::LEGACY, file("full.unt", full.bytes()), *driver));
  EXPECT_EQ(unit().manufacturer, std::string(99, 'x'));
  EXPECT_EQ(unit().model, std::string(99, 'y'));
  EXPECT_TRUE(driver->unitsModified());

  // Values that are no number, zero or out of range leave their parameter
  // alone and unmarked; the other lines still import, a long line as well.
  SetUp();
  const double sd = unit().value(S::SD);
  const TTSImport im = parse(TTSImport::PRAXIS, PRAXIS_HEAD + "fs 0\r\nbl abc\r\nsd 1e400\r\nqms nan\r\n" +
                                                   std::string(5000, 'q') + "\r\nre 6.2 " +
                                                   std::string(5000, 'x') + "\r\nvas 20\r\n");
  ASSERT_TRUE(applyImport(im, *driver));
  EXPECT_EQ(fixedParams(), (std::set<int>{S::RE, S::VAS}));
  EXPECT_EQ(unit().value(S::RE), 6.2);
  EXPECT_EQ(unit().value(S::VAS), 0.02);
  EXPECT_EQ(unit().value(S::SD), sd);
  for (int i = 0; i < S::N_PARAMS; ++i) EXPECT_TRUE(std::isfinite(unit().value(i))) << i;
  EXPECT_TRUE(driver->unitsModified());
}

// Klippel and CLIO files are not checked: a short one imports nothing, yet
// the unit is renamed and marked as after any import.
TEST_F(TSImportTest, ShortUncheckedFilesImportNothing) {
  for (Source s : {TTSImport::KLIPPEL, TTSImport::CLIO}) {
    for (const char* text : {"", "one line", "a\r\nb\r\nc"}) {
      SetUp();
      const TTSImport im = parse(s, text);
      ASSERT_TRUE(im.accepted);
      EXPECT_TRUE(im.record.values.empty());
      EXPECT_TRUE(applyImport(im, *driver));
      EXPECT_TRUE(driver->unitsModified());
    }
  }
}

}  // namespace
}  // namespace trevum
