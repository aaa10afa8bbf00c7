/*
 * Tests the driver setup's text block. savedText writes a TDriver, loadText reads the text into a
 * fresh setup taken from MeasuredProject::setup(), and the tests compare the texts, the fields and
 * the loaded data. OnDisk adds a temporary directory as the project folder, so data files written
 * there are saved relative to it and read back as full paths. Further tests cover clamping of
 * out-of-range numbers, the length limits on texts, unit sub-blocks that are skipped, and a
 * missing file that stays invalid until reloadFiles.
 */
#include "acoustics/driver.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <string>

#include "acoustics/drivercomponent.h"
#include "model/grammar.h"
#include "tests/acoustics/measuredfixture.h"

namespace trevum {
namespace {

using testing::loadText;
using testing::MeasuredProject;
using testing::savedText;

// The file is opened in binary mode, so the "\n" line ends are written unchanged.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The search resumes one character after each hit; for example, "driver[" occurs twice in a
// two-unit block.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct OnDisk : MeasuredProject {
  QTemporaryDir dir;
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  // path("") ends in "/", so the project folder carries a trailing separator.
  OnDisk() { tp.p->folder = path(""); }
};

TEST(DriverFile, TwoUnitsWithTheirFilesReadBackAsWritten) {
  OnDisk m;
  ASSERT_TRUE(m.dir.isValid());
  writeFile(m.path("spl1.txt"),
            "100 90 0\n1000 92 -30\n10000 88 -60\n## EXTENDED DATA ## OFF AXIS 30,0\n100 89 0\n10000 80 -70\n");
  writeFile(m.path("spl2.txt"), "100 80 0\n10000 85 -90\n");
  writeFile(m.path("imp1.zma"), "100 8 10\n10000 20 40\n");
  writeFile(m.path("imp2.zma"), "100 6 0\n10000 12 30\n");
  writeFile(m.path("tf1.txt"), "100 -3 0\n10000 0 0\n");
  writeFile(m.path("oa1.txt"), "F:1000\nH: 10:-1 20:-3\nV: 10:-2\n");
  writeFile(m.path("oa2.txt"), "F:500\nH: 30:-6\nV: 0:0\n");

  // The setup's own fields and the component's dType are set before any unit data, so the saved
  // text carries all of them.
  auto d = m.setup();
  d->nDriverUnits = 2;
  d->elConn = 1;
  d->invert = 1;
  d->dText = "Two units\r\nbehind a grille";
  d->nickName = "Woofers";
  d->vcHeatIncrement = 25;
  d->vcHeatCoeff = 0.004;
  d->vcHeatKperW = 1.5;
  d->baffleRef = 7;
  m.comp->dType = 2;

  TSpeaker& a = *d->speaker[0];
  a.dX = 0.012;
  a.dY = -0.05;
  a.dZ = 0.003;
  a.phiX = 15;
  a.phiY = -5;
  a.radius = 0.06;
  a.height = 0.04;
  a.scSPL = 0.7;
  a.scImp = 1.1;
  a.delay = 2.5e-5;
  a.enPhaseLag = 0;
  a.splData->load(m.path("spl1.txt"));
  a.splData->splSmoooth = 3;
  a.splData->dShape = 1;
  a.impData->load(m.path("imp1.zma"));
  a.tFuncData->load(m.path("tf1.txt"));
  a.tFuncEnable = 1;
  a.tFuncOffset = 0.5;
  a.offAxisModel = 1;
  a.offAxis->fName = m.path("oa1.txt");
  a.offAxis->load(a.offAxisModel);
  ASSERT_TRUE(a.offAxis->loaded);

  // The second unit's own SPL scaling is kept while it borrows the first unit's data.
  TSpeaker& b = *d->speaker[1];
  b.dX = -0.1;
  b.scSPL = 2;
  b.impAs1 = 0;
  b.splData->load(m.path("spl2.txt"));
  b.impData->load(m.path("imp2.zma"));
  b.offAxisModel = 1;
  b.offAxis->fName = m.path("oa2.txt");
  b.offAxis->load(b.offAxisModel);

  // This text is the reference: loading it and saving again must reproduce it byte for byte.
  const std::string first = savedText(*d);
  // Data files are written relative to the project's folder.
  for (const char* name : {"spl1.txt", "imp1.zma", "tf1.txt", "oa1.txt", "spl2.txt", "imp2.zma", "oa2.txt"})
    EXPECT_NE(first.find("=\r\n" + std::string(name) + "\r\n"), std::string::npos) << name;
  // One "driver[" sub-block per unit in use: two here.
  EXPECT_EQ(occurrences(first, "driver["), 2);

  // dType is cleared on the shared component before loading, so reading 2 back shows the block
  // restores it.
  m.comp->dType = 0;
  auto again = m.setup();
  loadText(*again, first);
  EXPECT_EQ(savedText(*again), first);

  EXPECT_EQ(m.comp->dType, 2);
  EXPECT_EQ(again->dText, d->dText);
  const TSpeaker& a2 = *again->speaker[0];
  const TSpeaker& b2 = *again->speaker[1];
  // A relative name in the text is read back joined to the project folder.
  EXPECT_EQ(a2.splData->fName, m.path("spl1.txt"));
  EXPECT_EQ(b2.impData->fName, m.path("imp2.zma"));
  for (const TData* data : {a2.splData.get(), a2.impData.get(), a2.tFuncData.get(), b2.splData.get()})
    EXPECT_EQ(data->valid, 1);
  EXPECT_TRUE(a2.splData->hasOffAxis);
  EXPECT_TRUE(a2.offAxis->loaded);
  EXPECT_TRUE(b2.offAxis->loaded);
  EXPECT_EQ(b2.scSPL, 2);
  // Impedance values at three indices must match the originals exactly, for the unit with its own
  // data as well.
  for (int i : {0, 400, 999}) {
    EXPECT_EQ(a2.impData->values[i], a.impData->values[i]) << i;
    EXPECT_EQ(b2.impData->values[i], b.impData->values[i]) << i;
  }
  // Curve pens are part of the round trip too.
  EXPECT_EQ(a2.hCurveMag->pen.color, a.hCurveMag->pen.color);

  // SPL data with off-axis sections is not smoothed.
  again->relinkUnits();
  // All 1000 points must equal the raw values exactly after relinking.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a2.smoothedSpl[i], a2.splData->values[i]) << i;
}

// With one unit in use, only driver[0] is written. The values set on speaker[1] are lost, so the
// reloaded unit has dX 0 and splAs1 set. The default nickname is "D" followed by the component
// number.
TEST(DriverFile, OneUnitSetupWritesOneSubBlock) {
  MeasuredProject m;
  auto d = m.setup();
  EXPECT_EQ(d->nickName, cformat("D%d", m.comp->num));
  d->speaker[1]->dX = 5;
  d->speaker[1]->splAs1 = 0;
  const std::string text = savedText(*d);
  EXPECT_EQ(occurrences(text, "driver["), 1);
  // This pins the exact indentation and CRLF line ends at the start of the first sub-block.
  EXPECT_NE(text.find("     driver[0]=\r\n   {\r\n    dX="), std::string::npos);

  auto again = m.setup();
  loadText(*again, text);
  EXPECT_EQ(again->nDriverUnits, 1);
  EXPECT_EQ(again->speaker[1]->dX, 0);
  EXPECT_TRUE(again->speaker[1]->splAs1);
  EXPECT_EQ(savedText(*again), text);
}

// With collectMissing set, a file that does not exist is recorded in missingFiles. Its data stays
// invalid and its values stay at 1+0j.
TEST(DriverFile, MissingSplFileStaysInvalidUntilReloaded) {
  OnDisk m;
  m.tp.mf.collectMissing = true;
  auto d = m.setup();
  d->speaker[0]->splData->fName = m.path("gone.txt");
  d->speaker[0]->splData->valid = 1;
  const std::string saved = savedText(*d);

  auto reopened = m.setup();
  loadText(*reopened, saved);
  const TData& spl = *reopened->speaker[0]->splData;
  EXPECT_EQ(spl.valid, 0);
  EXPECT_EQ(spl.values[500], std::complex<double>(1, 0));
  EXPECT_EQ(m.tp.mf.missingFiles, std::vector<std::string>{m.path("gone.txt")});

  // Saved again, the block records valid=0. Reading that text does not look for the file even
  // after it exists, so missingFiles stays empty. Only reloadFiles reads it.
  const std::string next = savedText(*reopened);
  EXPECT_NE(next.find("    splData->valid=0"), std::string::npos);

  // Read again, the file is not looked for; a reload finds it once it is back.
  m.tp.mf.missingFiles.clear();
  writeFile(m.path("gone.txt"), "100 90 0\n10000 90 0\n");
  auto third = m.setup();
  loadText(*third, next);
  EXPECT_EQ(third->speaker[0]->splData->valid, 0);
  EXPECT_TRUE(m.tp.mf.missingFiles.empty());
  third->reloadFiles();
  EXPECT_EQ(third->speaker[0]->splData->valid, 1);
  // The flat 90 dB file gives a magnitude of 10^(90/20), about 31622.78.
  EXPECT_NEAR(std::abs(third->speaker[0]->smoothedSpl[500]), std::pow(10.0, 90 / 20.0), 1e-6);
}

// These bodies use LF line ends, while saved text uses CRLF; the reader accepts both.
std::string block(const std::string& body) { return "   Driver\n   {\n" + body + "   }\n"; }
// A text value runs from the line after "key=" up to the END_OF_STRING line.
std::string textKey(const std::string& key, const std::string& text) {
  return "    " + key + "=\n" + text + "\n    " + END_OF_STRING + " \n";
}

// Traced cases: a unit count of 7 becomes 2, and 0 or -3 becomes 1; elConn 9 becomes 2 and -1
// becomes 0; offAxisModel 7 or -1 becomes 0, while 2 is kept.
TEST(DriverFile, OutOfRangeValuesAreKeptInRange) {
  MeasuredProject m;
  struct Case {
    int units, conn, model;
    int wantUnits, wantConn, wantModel;
  };
  const Case cases[] = {{7, 9, 7, 2, 2, 0}, {0, -1, -1, 1, 0, 0}, {-3, 1, 2, 1, 1, 2}, {2, 2, 1, 2, 2, 1}};
  for (const Case& c : cases) {
    auto d = m.setup();
    loadText(*d, block(cformat("    nDriverUnits=%d\n    elConn=%d\n     driver[0]=\n   {\n    offAxisModel=%d\n"
                               "    %s \n   }\n",
                               c.units, c.conn, c.model, END_OF_STRING)));
    EXPECT_EQ(d->nDriverUnits, c.wantUnits) << c.units;
    EXPECT_EQ(d->elConn, c.wantConn) << c.conn;
    EXPECT_EQ(d->speaker[0]->offAxisModel, c.wantModel) << c.model;
  }
}

// Lengths are cut as follows: dText from 250 to 199 characters, nickName from 80 to 49, and the
// 405-character file names to their first 299 characters. driver[1] is skipped because only one
// unit is in use, and driver[5] because no such unit exists. baffleRef after them is still read.
TEST(DriverFile, LongTextsAreCutAndStrayUnitBlocksSkipped) {
  MeasuredProject m;
  const std::string longName = "/" + std::string(400, 'n') + ".txt";
  const std::string body = "    nDriverUnits=1\n" + textKey("dText", std::string(250, 't')) +
                           textKey("nickName", std::string(80, 'k')) + "     driver[0]=\n   {\n" +
                           textKey("splData->fName", longName) + textKey("offAxis->fName", longName) +
                           "    dX=1\n   }\n"
                           // A unit the setup does not use, and one that does not exist.
                           "     driver[1]=\n   {\n    dX=2\n   }\n"
                           "     driver[5]=\n   {\n    dX=3\n   }\n"
                           "    baffleRef=4\n";
  auto d = m.setup();
  loadText(*d, block(body));
  EXPECT_EQ(d->dText, std::string(199, 't'));
  EXPECT_EQ(d->nickName, std::string(49, 'k'));
  EXPECT_EQ(d->speaker[0]->splData->fName, longName.substr(0, 299));
  EXPECT_EQ(d->speaker[0]->offAxis->fName, longName.substr(0, 299));
  EXPECT_EQ(d->speaker[0]->dX, 1);
  EXPECT_EQ(d->speaker[1]->dX, 0);
  EXPECT_EQ(d->baffleRef, 4);

  // A block cut short anywhere reads what it holds.
  const std::string whole = block(body);
  // Prefixes cut every 37 bytes, including the empty one, must each load without error and never
  // give a nickname over 49 characters.
  for (std::size_t cut = 0; cut < whole.size(); cut += 37) {
    auto part = m.setup();
    loadText(*part, whole.substr(0, cut));
    EXPECT_LE(part->nickName.size(), 49u);
  }
}

}  // namespace
}  // namespace trevum
