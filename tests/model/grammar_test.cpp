/*
 * Tests the block-file grammar by having a Record write itself with the writer helpers and read
 * itself back, offering every line to every key reader in turn, so round trips through memory and
 * through a real file can be compared field by field and byte by byte. A block is read by taking
 * its keyword line first; load then reads key lines until the closing line or the end of the file,
 * and nested blocks and multi-line texts and data consume their own lines. The remaining tests
 * drive single readers on one key line, covering prefix matching, value splitting, bad, absent and
 * surplus values, text joining up to the end-of-string marker, UTF-8 cuts, data blocks and the
 * block-end test.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "model/grammar.h"

namespace trevum {
namespace {

// ---- a small block with every kind of key, written and read back ----------

struct Record {
  // writeRelease overwrites this with FILE_RELEASE as it writes, so the zeros never reach the file
  // and a record read back carries the release that was written.
  FileRelease release{{0, 0, 0, 0}};
  std::string note;    // several lines
  std::string author;  // one line
  std::string empty;   // no text at all
  TPen pen;
  TPen outPen;
  std::array<int, 3> counts{};
  std::array<double, 4> levels{};
  double gain = 0;     // key "gain", a prefix of "gainMax"
  double gainMax = 0;
  std::array<bool, 5> flags{};
  std::vector<double> data;  // a block of numbers
  int subValue = 0;          // inside a nested block

  // load reads the data block into a zero-filled buffer of this size, so values beyond the 64th
  // are dropped; sampleRecord uses 13.
  static constexpr int DATA_CAPACITY = 64;

  // Each f.line ends in CR LF; keys sit one blank in and the block closes with "}" at column zero,
  // which is what load stops on.
  void save(TextFile& f) {
    f.line("Record");
    f.line("{");
    writeRelease(f, " ", release);
    // The key line ends at "=", then the text's lines follow and the marker line (one blank each
    // side) closes them; readText joins everything up to that marker.
    f.line(" note=");
    writeText(f, note);
    f.line(" %s ", END_OF_STRING);
    f.line(" author=");
    writeText(f, author);
    f.line(" %s ", END_OF_STRING);
    f.line(" empty=");
    writeText(f, empty);
    f.line(" %s ", END_OF_STRING);
    writePen(f, " pen", pen);
    writePen(f, " outPen", outPen);
    // The third count is the largest int, so the round trip also covers the int limit.
    f.line(" counts=%d %d %d", counts[0], counts[1], counts[2]);
    // %1.9e keeps ten significant digits, which is why levels and data are compared within a
    // relative 1e-9 rather than exactly.
    f.line(" levels=%1.9e %1.9e %1.9e %1.9e", levels[0], levels[1], levels[2], levels[3]);
    // gainMax is written first here, but the order on file is irrelevant; load reading "gainMax"
    // before "gain" is what keeps the two apart.
    f.line(" gainMax=%1.9e", gainMax);
    f.line(" gain=%1.9e", gain);
    f.line(" flags=%d %d %d %d %d", flags[0], flags[1], flags[2], flags[3], flags[4]);
    f.line(" data=");
    // A newline follows every fifth value and the last, a blank the others: 13 values give lines
    // of 5, 5 and 3. An empty vector writes no number line, only the marker.
    for (std::size_t i = 0; i < data.size(); ++i) f.print(i % 5 == 4 || i + 1 == data.size() ? "%1.9e\n" : "%1.9e ", data[i]);
    // The data marker stands at column zero; readDataBlock reads across lines until it.
    f.line("%s", END_OF_DATA);
    // The nested block closes with " }", which isBlockEnd does not take for the outer "}", so the
    // outer loop is not ended early.
    f.line(" Sub");
    f.line(" {");
    f.line("  value=%d", subValue);
    f.line(" }");
    f.line("}");
  }

  // Reads until the line " }" or the end of the file; any line whose key starts with "value" sets
  // subValue.
  void loadSub(TextFile& f) {
    std::string line;
    while (f.readLine(line) && !isBlockEnd(line, " }")) readInt(line, "value", subValue);
  }

  // Called after the keyword line has been read.
  void load(TextFile& f) {
    std::string line;
    // Stops at "}" at column zero, or at the end of the file when the block is not closed.
    while (f.readLine(line) && !isBlockEnd(line, "}")) {
      // Each reader does nothing on a line with another key, so keys may come in any order and
      // unknown ones fall through every reader.
      readInts(line, "release", std::span<int>(release.v, 4));
      // On a match readText also consumes the following lines through the marker, so the loop's
      // next readLine gets the line after it.
      readText(line, f, "note", note);
      readText(line, f, "author", author);
      readText(line, f, "empty", empty);
      readPen(line, "pen", pen);
      readPen(line, "outPen", outPen);
      readInts(line, "counts", counts);
      readDoubles(line, "levels", levels);
      readDouble(line, "gainMax", gainMax);  // the longer key first
      // readDouble("gainMax") has already taken the values off a gainMax line, so this prefix
      // match finds none; in the other order gain would get gainMax's value.
      readDouble(line, "gain", gain);
      readBools(line, "flags", flags);
      std::array<double, DATA_CAPACITY> buf{};
      int n = 0;
      // data is assigned only when this line was the data key; readDataBlock leaves the marker in
      // line, which matches no later reader nor "}".
      if (readDataBlock(line, f, "data", buf, &n)) data.assign(buf.begin(), buf.begin() + n);
      // loadSub consumes the nested lines through " }", so the outer loop resumes after the nested
      // block.
      if (keyMatches(line, "Sub")) loadSub(f);
    }
  }
};

// Values chosen for edge cases: a note with an indented and an empty inner line, an empty text,
// the largest int, tiny, huge and zero levels, and 13 data values whose scale runs from 1e-6 to
// 1e6.
Record sampleRecord() {
  Record r;
  r.note = "first line of the note\r\n  indented second line\r\n\r\nfourth after an empty one";
  r.author = "A. Writer";
  r.pen = {rgb(200, 10, 30), psDashDot, 3};
  // As a signed 32-bit int 0x80000005 is -2147483643, the text checked in the layout test below.
  r.outPen = {TColor(0x80000005), psClear, 1};  // a system colour is negative on file
  r.counts = {3, -7, 2147483647};
  r.levels = {1.0 / 3.0, -2.5e-12, 6.02214076e23, 0.0};
  r.gain = 0.125;
  r.gainMax = 12.5;
  r.flags = {true, false, true, true, false};
  for (int i = 0; i < 13; ++i) r.data.push_back(std::sin(i) * std::pow(10.0, i - 6));
  r.subValue = 42;
  return r;
}

std::string writeToMemory(Record& r) {
  auto w = TextFile::memoryWriter();
  r.save(*w);
  return w->contents();
}

// Takes the keyword line here, as load expects; EXPECT rather than ASSERT lets the helper return a
// record even when that line is wrong.
Record readFromMemory(const std::string& text) {
  auto f = TextFile::memoryReader(text);
  std::string line;
  EXPECT_TRUE(f->readLine(line));
  EXPECT_EQ(line, "Record");
  Record r;
  r.load(*f);
  return r;
}

// Levels and data use a relative tolerance, so a zero in them must still come back exactly zero.
void expectSameRecord(const Record& a, const Record& b) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.release.v[i], b.release.v[i]);
  EXPECT_EQ(a.note, b.note);
  EXPECT_EQ(a.author, b.author);
  EXPECT_EQ(a.empty, b.empty);
  EXPECT_EQ(a.pen, b.pen);
  EXPECT_EQ(a.outPen, b.outPen);
  EXPECT_EQ(a.counts, b.counts);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a.levels[i], b.levels[i], std::fabs(a.levels[i]) * 1e-9);
  EXPECT_EQ(a.gain, b.gain);
  EXPECT_EQ(a.gainMax, b.gainMax);
  EXPECT_EQ(a.flags, b.flags);
  ASSERT_EQ(a.data.size(), b.data.size());
  for (std::size_t i = 0; i < a.data.size(); ++i) EXPECT_NEAR(a.data[i], b.data[i], std::fabs(a.data[i]) * 1e-9);
  EXPECT_EQ(a.subValue, b.subValue);
}

TEST(GrammarBlock, WrittenAndReadBackIsIdenticalOnTheSecondWrite) {
  Record original = sampleRecord();
  const std::string first = writeToMemory(original);

  // The layout on file: CR LF line ends, inner text lines CR CR LF, the release line.
  EXPECT_NE(first.find("Record\r\n{\r\n release=6 34 0 20080813\r\n note=\r\n"), std::string::npos);
  // Each inner CR LF of the note is written as CR CR LF, the empty third line as a lone CR before
  // its CR LF; the last line ends in plain CR LF.
  EXPECT_NE(first.find("first line of the note\r\r\n  indented second line\r\r\n\r\r\nfourth after an empty one\r\n"
                       " <##++--ENDOFSTRING--++##> \r\n"),
            std::string::npos);
  // An empty text still writes one empty line before the marker.
  EXPECT_NE(first.find(" empty=\r\n\r\n <##++--ENDOFSTRING--++##> \r\n"), std::string::npos);
  EXPECT_NE(first.find(" outPen=-2147483643 5 1\r\n"), std::string::npos);
  EXPECT_NE(first.find(" gain=1.250000000e-01\r\n"), std::string::npos);
  // Every LF must follow a CR; p > 0 keeps first[p - 1] inside the string.
  for (std::size_t p = first.find('\n'); p != std::string::npos; p = first.find('\n', p + 1))
    ASSERT_TRUE(p > 0 && first[p - 1] == '\r') << "bare LF at " << p;

  Record back = readFromMemory(first);
  expectSameRecord(original, back);
  // A second write equal to the first shows that reading loses nothing the writer puts out.
  EXPECT_EQ(writeToMemory(back), first);

  // Bare LF line ends read as plain CR LF ones: a text keeps a bare LF
  // between its lines, written CR LF, the rest as before.
  std::string lfOnly, crLf;
  // Dropping every CR also strips those inside the texts; crLf then puts one CR before each LF, so
  // both forms hold the note's lines with plain LF between them.
  for (char c : first)
    if (c != '\r') lfOnly += c;
  for (char c : lfOnly) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Record fromLf = readFromMemory(lfOnly);
  expectSameRecord(readFromMemory(crLf), fromLf);
  EXPECT_EQ(fromLf.note, "first line of the note\n  indented second line\n\nfourth after an empty one");
  // With the note restored every other field matches, so only text line ends depend on the
  // line-end style.
  fromLf.note = original.note;
  expectSameRecord(original, fromLf);
  Record again = readFromMemory(lfOnly);
  // The note's bare LFs are written as CR LF, so the output equals crLf, not the original.
  EXPECT_EQ(writeToMemory(again), crLf);
}

TEST(GrammarBlock, RoundTripThroughARealFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("record.txt").toStdString();
  Record original = sampleRecord();
  // A long line: the reader must take it whole, across its read buffer.
  original.author = std::string(200000, 'w') + "end";
  {
    auto w = TextFile::openWrite(path);
    ASSERT_TRUE(w);
    original.save(*w);
    // close must succeed before the file is opened for reading.
    ASSERT_TRUE(w->close());
  }
  auto f = TextFile::openRead(path);
  ASSERT_TRUE(f);
  std::string line;
  ASSERT_TRUE(f->readLine(line));
  EXPECT_EQ(line, "Record");
  Record back;
  back.load(*f);
  expectSameRecord(original, back);
  // Comparing written output also checks the 200000-character author line after its trip through
  // the file.
  EXPECT_EQ(writeToMemory(back), writeToMemory(original));
}

TEST(GrammarBlock, MissingClosingLineReadsToTheEndOfTheFile) {
  Record original = sampleRecord();
  std::string text = writeToMemory(original);
  ASSERT_EQ(text.substr(text.size() - 3), "}\r\n");
  // Drops the final "}" and its line end; load then ends at the end of the file with every field
  // read.
  text.resize(text.size() - 3);
  expectSameRecord(original, readFromMemory(text));

  // Cut inside the text and inside the data block: both end with the file.
  const std::string cutText = "Record\r\n{\r\n note=\r\nline one\r\r\nline two\r\n";
  // Without a marker the text ends with the file: the CR CR LF becomes CR LF and the last line
  // keeps no line end.
  EXPECT_EQ(readFromMemory(cutText).note, "line one\r\nline two");
  const std::string cutData = "Record\r\n{\r\n data=\r\n1 2 3\r\n4\r\n";
  EXPECT_EQ(readFromMemory(cutData).data, (std::vector<double>{1, 2, 3, 4}));
}

// LF-only line ends; "newerKey" and the garbage line match no reader, a two-blank indent still
// matches, and flags gives two values, leaving the other three false.
TEST(GrammarBlock, KeysInAnyOrderAndUnknownKeysSkipped) {
  const std::string text =
      "Record\n{\n newerKey=1 2 3\n flags=0 1\n  counts=5 6 7\n\n garbage line\n pen=255 2 4\n}\n"
      " gain=9\n";  // after the block: not read
  Record r = readFromMemory(text);
  EXPECT_EQ(r.flags, (std::array<bool, 5>{false, true, false, false, false}));
  EXPECT_EQ(r.counts, (std::array<int, 3>{5, 6, 7}));
  EXPECT_EQ(r.pen, (TPen{255, psDot, 4}));
  // Lines after the closing "}" are not read, so gain keeps 0.
  EXPECT_EQ(r.gain, 0);
}

// ---- the key-line readers --------------------------------------------------

TEST(GrammarKeyLine, KeyMatchesIsAPrefixTestAfterLeadingBlanks) {
  // Leading blanks are skipped on both sides and the test is a prefix one, so "tfNumerator"
  // matches "tfNum"; an empty or all-blank key matches nothing.
  struct Row {
    const char* line;
    const char* key;
    bool match;
  } rows[] = {
      {"   tfNum=3 7", "tfNum", true},   {"   tfNum=3 7", "   tfNum", true}, {"tfNum=3 7", "  tfNum", true},
      {"   tfNumerator=1", "tfNum", true}, {"release2=1", "release", true},  {"   tfDen=3 7", "tfNum", false},
      {"   tf", "tfNum", false},         {"", "tfNum", false},            {"   ", "tfNum", false},
      {"tfNum=1", "", false},            {"tfNum=1", "   ", false},
  };
  for (const Row& r : rows) EXPECT_EQ(keyMatches(r.line, r.key), r.match) << '"' << r.line << "\" / \"" << r.key << '"';
}

TEST(GrammarKeyLine, ReadIntsStoresTheValuesAfterTheKey) {
  std::array<int, 4> v{-1, -1, -1, -1};
  std::string line = "   tfDen=3 7";
  int n = -1;
  // n counts the values stored; slots beyond them keep what they held.
  EXPECT_TRUE(readInts(line, "tfDen", v, &n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(v, (std::array<int, 4>{3, 7, -1, -1}));

  // Ends right after "=": a match that stores nothing.
  v = {-1, -1, -1, -1};
  line = "   tfDen=";
  EXPECT_TRUE(readInts(line, "tfDen", v, &n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v, (std::array<int, 4>{-1, -1, -1, -1}));

  // Another key: no match, nothing touched.
  line = "   tfNum=3 7";
  // A non-matching reader leaves both the slots and the line text unchanged.
  EXPECT_FALSE(readInts(line, "tfDen", v, &n));
  EXPECT_EQ(v, (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(line, "   tfNum=3 7");
}

TEST(GrammarKeyLine, ReadBoolsStoresOneForAnyNonZero) {
  std::array<bool, 4> b{false, true, false, true};
  std::string line = " radiator=1 0 5 0";
  EXPECT_TRUE(readBools(line, " radiator", b));
  EXPECT_EQ(b, (std::array<bool, 4>{true, false, true, false}));
  // Any nonzero reads as true; "x" is no number and reads as 0, so false.
  line = " radiator=-3 x";
  EXPECT_TRUE(readBools(line, " radiator", b));
  EXPECT_EQ(b, (std::array<bool, 4>{true, false, true, false}));
}

TEST(GrammarKeyLine, ValuesAreSplitAtEveryRunOfSeparators) {
  std::array<double, 5> d{};
  // Tabs, blanks and "=" all separate, and a run of them counts as one.
  std::string line = " levels=\t1.5  ==2.5\t \t-3e2 +4";
  int n = 0;
  EXPECT_TRUE(readDoubles(line, "levels", d, &n));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(d, (std::array<double, 5>{1.5, 2.5, -300, 4, 0}));
}

TEST(GrammarKeyLine, BadValuesReadAsZeroAndMissingOnesLeaveTheSlots) {
  struct Row {
    const char* line;
    std::array<double, 3> want;
  } rows[] = {
      {" v=abc 2.5x -", {0, 2.5, 0}},        // no number gives 0; the numeric prefix is taken
      {" v=1.5", {1.5, 7, 7}},               // missing values keep their slots
      {" v=", {7, 7, 7}},                    // no values at all
      {" v", {7, 7, 7}},                     // not even "="
      {" v=1e999 -1e999 1e-999", {HUGE_VAL, -HUGE_VAL, 0}},
      {" v= .5 -.25e1 0x10", {0.5, -2.5, 16}},
  };
  for (const Row& r : rows) {
    std::array<double, 3> d{7, 7, 7};
    std::string line = r.line;
    EXPECT_TRUE(readDoubles(line, "v", d)) << r.line;
    EXPECT_EQ(d, r.want) << r.line;
  }
  std::array<int, 3> i{7, 7, 7};
  std::string line = " n=12abc x 99999999999";
  EXPECT_TRUE(readInts(line, "n", i));
  // For ints, "12abc" gives 12, "x" gives 0 and a value past the int range becomes the largest
  // int.
  EXPECT_EQ(i, (std::array<int, 3>{12, 0, 2147483647}));
}

TEST(GrammarKeyLine, ValuesBeyondTheCapacityAreDropped) {
  std::array<double, 5> store{9, 9, 9, 9, 9};
  std::string line = " v=1 2 3 4 5 6";
  int n = 0;
  // Only the two slots of the span are written; n counts those two, not the six on the line.
  EXPECT_TRUE(readDoubles(line, "v", std::span<double>(store.data() + 1, 2), &n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(store, (std::array<double, 5>{9, 1, 2, 9, 9}));
}

TEST(GrammarKeyLine, OnlyTheFirstMatchingReaderGetsTheValues) {
  std::string line = " release=6 34 0 20080813";
  std::array<int, 4> first{}, later{-1, -1, -1, -1};
  int n = -1;
  EXPECT_TRUE(readInts(line, "release", first));
  EXPECT_EQ(first, (std::array<int, 4>{6, 34, 0, 20080813}));
  // The first matching reader took the values off the line, so this one matches but stores none.
  EXPECT_TRUE(readInts(line, "rel", later, &n));  // a prefix of the key: matches, finds nothing
  EXPECT_EQ(n, 0);
  EXPECT_EQ(later, (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_TRUE(readInts(line, "release", later, &n));
  EXPECT_EQ(n, 0);

  // A short key read first takes the values of a longer one.
  line = " gainMax=5";
  double gain = 0, gainMax = 0;
  EXPECT_TRUE(readDouble(line, "gain", gain));
  EXPECT_TRUE(readDouble(line, "gainMax", gainMax));
  EXPECT_EQ(gain, 5);
  EXPECT_EQ(gainMax, 0);
}

TEST(GrammarKeyLine, PenReadsWhatIsPresent) {
  TPen pen{clBlack, psSolid, 1};
  std::string line = "  pen=255";
  // Colour, style and width are read in that order; absent ones keep their old values.
  EXPECT_TRUE(readPen(line, "pen", pen));
  EXPECT_EQ(pen, (TPen{255, psSolid, 1}));
  line = "  pen=65280 2";
  EXPECT_TRUE(readPen(line, "pen", pen));
  EXPECT_EQ(pen, (TPen{65280, psDot, 1}));
  line = "  pen=";
  EXPECT_TRUE(readPen(line, "pen", pen));
  EXPECT_EQ(pen, (TPen{65280, psDot, 1}));
  line = "  outPen=1 1 1";
  // "outPen" does not start with "pen", so no match.
  EXPECT_FALSE(readPen(line, "pen", pen));

  auto w = TextFile::memoryWriter();
  // The colour is written as a signed int, here -2147483630.
  writePen(*w, "  pen", TPen{TColor(0x80000012), psDashDotDot, 2});
  EXPECT_EQ(w->contents(), "  pen=-2147483630 4 2\r\n");
  line = "  pen=-2147483630 4 2";
  EXPECT_TRUE(readPen(line, "pen", pen));
  EXPECT_EQ(pen, (TPen{TColor(0x80000012), psDashDotDot, 2}));
}

TEST(GrammarKeyLine, ReadTextJoinsTheLinesUpToTheMarker) {
  // A line holding the marker anywhere ends the text and is dropped whole, text before the marker
  // included; CR CR LF inside the text reads as CR LF and a plain line end as LF.
  struct Row {
    const char* following;  // the lines after the key line
    const char* want;
    const char* next;  // the line the file continues with
  } rows[] = {
      {"first\r\r\nsecond\r\n <##++--ENDOFSTRING--++##> \r\nafter\r\n", "first\r\nsecond", "after"},
      // Plain line ends inside the text stay plain.
      {"first\r\nsecond\r\n <##++--ENDOFSTRING--++##> \r\nafter\r\n", "first\nsecond", "after"},
      {"a\r\r\nb\r\nc\r\n <##++--ENDOFSTRING--++##> \r\nafter\r\n", "a\r\nb\nc", "after"},
      {" <##++--ENDOFSTRING--++##> \r\nafter\r\n", "", "after"},
      {"\r\n <##++--ENDOFSTRING--++##> \r\nafter\r\n", "", "after"},
      {"one\r\r\ntwo\r\n<##++--ENDOFSTRING--++##>\r\nafter\r\n", "one\r\ntwo", "after"},
      {"text\r\nbefore<##++--ENDOFSTRING--++##>after\r\nnext\r\n", "text", "next"},
      {"only\nLF\n<##++--ENDOFSTRING--++##>\nafter\n", "only\nLF", "after"},
      {"no marker\r\r\nat all\r\n", "no marker\r\nat all", nullptr},
  };
  for (const Row& r : rows) {
    auto f = TextFile::memoryReader(r.following);
    std::string line = " nickName=", text = "old";
    EXPECT_TRUE(readText(line, *f, "nickName", text));
    EXPECT_EQ(text, r.want) << r.following;
    std::string next;
    if (r.next) {
      ASSERT_TRUE(f->readLine(next));
      EXPECT_EQ(next, r.next);
    } else {
      EXPECT_FALSE(f->readLine(next));
    }
  }
  // A key that does not match reads nothing.
  auto f = TextFile::memoryReader("x\r\n");
  std::string line = " author=", text = "old";
  EXPECT_FALSE(readText(line, *f, "nickName", text));
  EXPECT_EQ(text, "old");
  std::string next;
  EXPECT_TRUE(f->readLine(next));
  EXPECT_EQ(next, "x");
}

// A text read and written again gives the bytes it was read from, whether
// its inner lines end CR CR LF (as written here) or CR LF (another writer's);
// a bare LF becomes CR LF once, then stays.
TEST(GrammarKeyLine, ATextIsWrittenBackAsItWasRead) {
  const struct {
    const char* onFile;
    // nullptr means the bytes come back unchanged.
    const char* writtenBack;
  } rows[] = {
      {"one\r\r\ntwo\r\r\n\r\r\nthree\r\n", nullptr},
      {"one\r\ntwo\r\n\r\nthree\r\n", nullptr},
      {"one\r\r\ntwo\r\nthree\r\n", nullptr},
      {"one\ntwo\n", "one\r\ntwo\r\n"},
      {"\r\n", nullptr},
  };
  // Reads the text up to an appended marker and writes it again; the second pass must give back
  // its own input.
  auto writeBack = [](const std::string& text) {
    auto f = TextFile::memoryReader(text + " <##++--ENDOFSTRING--++##> \r\n");
    std::string line = " note=", read;
    EXPECT_TRUE(readText(line, *f, "note", read));
    auto w = TextFile::memoryWriter();
    writeText(*w, read);
    return w->contents();
  };
  for (const auto& r : rows) {
    const std::string once = writeBack(r.onFile);
    EXPECT_EQ(once, r.writtenBack ? r.writtenBack : r.onFile) << r.onFile;
    EXPECT_EQ(writeBack(once), once) << r.onFile;
  }
}

// A cut that falls between the CR and the LF of a line break drops the CR
// too: a text ending in CR would not read back the same once written.
TEST(GrammarKeyLine, ReadTextKeepsAtMostItsCapacity) {
  // Capacity 11 falls between CR and LF, so the CR goes too; 12 keeps the full CR LF.
  const struct {
    std::size_t capacity;
    const char* want;
  } rows[] = {
      {4, "abcd"},
      {10, "abcdefghij"},
      {11, "abcdefghij"},
      {12, "abcdefghij\r\n"},
      {13, "abcdefghij\r\nk"},
  };
  for (const auto& r : rows) {
    auto f = TextFile::memoryReader("abcdefghij\r\r\nklm\r\n <##++--ENDOFSTRING--++##> \r\nafter\r\n");
    std::string line = " note=", text;
    EXPECT_TRUE(readText(line, *f, "note", text, r.capacity));
    EXPECT_EQ(text, r.want) << r.capacity;
    std::string next;
    // However much is kept, the reader consumes through the marker.
    ASSERT_TRUE(f->readLine(next));
    EXPECT_EQ(next, "after");

    auto w = TextFile::memoryWriter();
    w->line(" note=");
    writeText(*w, text);
    w->line(" %s ", END_OF_STRING);
    auto back = TextFile::memoryReader(w->contents());
    std::string again;
    ASSERT_TRUE(back->readLine(line));
    readText(line, *back, "note", again, r.capacity);
    EXPECT_EQ(again, text) << r.capacity;
  }
}

// A cut never leaves part of a UTF-8 character; bytes that form no character
// are cut as bytes.
TEST(GrammarKeyLine, TextsAreCutAtTheLastWholeCharacter) {
  const struct {
    const char* text;
    std::size_t limit;
    const char* want;
  } rows[] = {
      {"abc", 5, "abc"},
      {"aé", 2, "a"},  // two bytes
      {"aé", 3, "aé"},
      {"a€", 2, "a"},  // three bytes, cut after the first
      {"a€", 3, "a"},  // and after the second
      {"a😀z", 4, "a"},  // four bytes
      {"a😀z", 5, "a😀"},
      {"é", 0, ""},
      {"a\xA9\xA9\xA9\xA9z", 3, "a\xA9\xA9"},  // stray continuation bytes
      {"é\xA9z", 2, "é"},                       // a whole character, then a stray byte
  };
  for (const auto& r : rows) {
    std::string text = r.text;
    // The limit is in bytes; a multi-byte character that does not fit goes whole.
    cutText(text, r.limit);
    EXPECT_EQ(text, r.want) << r.text << " at " << r.limit;
  }

  // A text read from a file, cut inside its euro sign.
  auto f = TextFile::memoryReader("ab€cd\r\n <##++--ENDOFSTRING--++##> \r\n");
  std::string line = " note=", text;
  // Capacity 4 falls inside the three-byte euro sign after "ab", so only "ab" stays.
  EXPECT_TRUE(readText(line, *f, "note", text, 4));
  EXPECT_EQ(text, "ab");
}

TEST(GrammarKeyLine, ReadDataBlockFillsAcrossLinesAndLeavesTheMarkerLine) {
  auto f = TextFile::memoryReader("1 2.5\t-3\r\n\r\n  4e1 x 6\r\n<##++--ENDOFDATA--++##>\r\nafter\r\n");
  std::array<double, 5> d{9, 9, 9, 9, 9};
  std::string line = " data=";
  int n = 0;
  // The empty line adds nothing; after four values the capacity is full, so "x" and 6 are not
  // stored.
  EXPECT_TRUE(readDataBlock(line, *f, "data", std::span<double>(d.data(), 4), &n));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(d, (std::array<double, 5>{1, 2.5, -3, 40, 9}));  // "x" and 6 are past the capacity
  EXPECT_EQ(line, END_OF_DATA);
  std::string next;
  ASSERT_TRUE(f->readLine(next));
  EXPECT_EQ(next, "after");
}

TEST(GrammarKeyLine, ALongLineIsReadWhole) {
  // At 16 characters per value the line is about 480000 characters, read by one readLine call.
  const int count = 30000;
  std::string text = " data=";
  for (int i = 0; i < count; ++i) text += cformat("%1.9e ", double(i));
  text += "\r\n";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("long.txt").toStdString();
  {
    auto w = TextFile::openWrite(path);
    ASSERT_TRUE(w);
    w->write(text);
    ASSERT_TRUE(w->close());
  }
  auto f = TextFile::openRead(path);
  ASSERT_TRUE(f);
  std::string line;
  ASSERT_TRUE(f->readLine(line));
  // The ten spare slots must stay -1, showing exactly count values were stored.
  std::vector<double> d(count + 10, -1);
  int n = 0;
  EXPECT_TRUE(readDoubles(line, "data", d, &n));
  EXPECT_EQ(n, count);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[count - 1], count - 1);
  EXPECT_EQ(d[count], -1);
}

// The closing string must start the line exactly, blanks included; anything after it is ignored.
TEST(GrammarLayout, BlockEndNeedsTheClosingStringAtItsIndentation) {
  struct Row {
    const char* line;
    const char* close;
    bool end;
  } rows[] = {
      {" }", " }", true},  {" }x", " }", true},    {" } trailing", " }", true}, {"  }", " }", false},
      {"}", " }", false},  {"", " }", false},      {"}", "}", true},            {" }", "}", false},
      {"  {", "  {", true}, {"   {", "  {", false}, {"  }", "  }", true},
  };
  for (const Row& r : rows) EXPECT_EQ(isBlockEnd(r.line, r.close), r.end) << '"' << r.line << "\" / \"" << r.close << '"';
}

TEST(GrammarLayout, ReleaseLineAndUnderscores) {
  FileRelease rel{{1, 2, 3, 4}};
  auto w = TextFile::memoryWriter();
  // writeRelease writes FILE_RELEASE and also stores it into rel.
  writeRelease(*w, "  ", rel);
  EXPECT_EQ(w->contents(), "  release=6 34 0 20080813\r\n");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rel.v[i], FILE_RELEASE.v[i]);

  std::string name = " T area  x ";
  // Each blank becomes one underscore, so the length stays the same.
  spacesToUnderscores(name);
  EXPECT_EQ(name, "_T_area__x_");
}

}  // namespace
}  // namespace trevum
