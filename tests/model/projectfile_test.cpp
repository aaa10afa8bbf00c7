// The project block: writing and reading a whole project with its settings,
// graph boxes, components and filter sets; the legend and call-out key
// names; the newer-release question; blocks the reader must pass over.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/curve.h"
#include "model/driverset.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "platform/canvas.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"

namespace trevum {
namespace {

using testing::saved;

std::string dataPath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/model/")) + "/data/" + name;
}

// A kind of this test only: the common block, then one value of its own.
class StandIn : public testing::TBlockStandIn {
 public:
  StandIn(int code, TGenFilter* p) : TBlockStandIn(code, p) {}
  double value = 0;

 protected:
  void saveOwn(TextFile& f) override { f.line("   value=%1.9e", value); }
  void loadOwn(std::string& line) override { readDouble(line, "value", value); }
};

TComponentBase* makeStandIn(int code, TGenFilter* p) { return new StandIn(code, p); }

constexpr int KIND_A = COMP_COMPLEX_Z;
constexpr int KIND_B = COMP_DELAY;

StandIn* addStandIn(TGenFilter& p, int code, int num, double value) {
  auto* c = static_cast<StandIn*>(createComponent(code, &p));
  c->num = num;
  c->value = value;
  c->pt[0] = {num * 10, num * 10 + 4};
  c->gname = "role " + std::to_string(num);
  p.components->append(c);
  p.components->rebuild();
  return c;
}

std::vector<StandIn*> chain(const TGenFilter& p) {
  std::vector<StandIn*> out;
  for (TComponentBase* c = p.components->head; c; c = c->next) out.push_back(static_cast<StandIn*>(c));
  return out;
}

// Reads the first block of `text` into p, as the main window does.
void readInto(TGenFilter& p, const std::string& text) {
  auto f = TextFile::memoryReader(text);
  ASSERT_TRUE(TGenFilter::findBlock(*f));
  p.readBlock(*f);
}

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override { savedPoints = getNumPoints(); }
  void TearDown() override { setNumPoints(savedPoints); }

  // A project made current before it is read, as the main window does.
  std::unique_ptr<TGenFilter> newProject() {
    auto p = std::make_unique<TGenFilter>(&form, false);
    form.currentProject = p.get();
    return p;
  }

  TMainFormBase form;
  ScriptedMessageBoxes boxes;
  TScopedComponentKind kindA{KIND_A, makeStandIn};
  TScopedComponentKind kindB{KIND_B, makeStandIn};
  int savedPoints = 0;
};

// A project with every kind of content: settings, texts, curve pens, boxes
// and texts of all graphs, components and filter sets in slots 3 and 5.
void fill(TGenFilter& p) {
  TGenSettings& s = *p.settings;
  s.tAmbient = 18.25;
  s.numSetting = 2;
  s.rangeSets[2].nPoint = 321;
  s.rangeSets[2].fLowW = 12.5;
  s.spl.range = 45;
  s.showCallouts = true;
  s.ref.fileName = "/nonexistent folder/reference.frd";

  p.editMode = false;
  p.nickName = "Two-way";
  p.author = "A. Builder";
  p.description = "first line\r\nsecond line\r\nthird line";
  p.delComp = 1.25e-4;
  p.tfShow = true;
  p.tfNum[0] = 2, p.tfNum[1] = 5;
  p.tfDen[0] = 0, p.tfDen[1] = 3;
  p.page = 2;
  p.radiator[0] = p.radiator[7] = p.radiator[49] = true;
  p.zMagCurve->pen = {0x00112233, psDash, 4};
  p.tfPhaseCurve->pen = {TColor(-5), psDashDot, 1};
  for (int i = 0; i < TGenFilter::NUM_GRAPHS; ++i) {
    // Fractions of powers of two, which "%e" writes exactly.
    p.legend[i] = {i / 128.0, i / 64.0 + 0.5, 0.125 + i, -0.25 * i};
    p.callout[i] = {0.75 - 0.03125 * i, i / 256.0, 2.0, 3.0 + i};
    std::snprintf(p.callOutText[i], TGenFilter::CALLOUT_TEXT_SIZE, "note %d\r\nsecond line of %d", i, i);
  }
  addStandIn(p, KIND_A, 3, 4.7e-6);
  addStandIn(p, KIND_B, 1, -2.5);

  p.includeSets = true;
  for (int slot : {3, 5}) {
    auto set = std::make_unique<TGenFilter>(p.mainForm, true);
    set->page = slot;
    set->description = "variant in slot " + std::to_string(slot);
    addStandIn(*set, KIND_A, slot, slot * 1.5);
    p.sets[slot] = std::move(set);
    p.setUsed[slot] = true;
    p.setNames[slot] = "Variant " + std::to_string(slot);
  }
}

void expectRoundTrip(TGenFilter& original, const std::string& first, TGenFilter& copy) {
  // Every line ends CR LF; the description's inner lines CR CR LF.
  for (std::size_t i = first.find('\n'); i != std::string::npos; i = first.find('\n', i + 1))
    ASSERT_TRUE(i > 0 && first[i - 1] == '\r') << "bare LF at " << i;
  EXPECT_NE(first.find(" description=\r\nfirst line\r\r\nsecond line\r\r\nthird line\r\n"), std::string::npos);
  EXPECT_EQ(first.find("DriverSet"), std::string::npos);
  EXPECT_NE(first.find("  delComp=1.250000000e-04\r\n"), std::string::npos);

  EXPECT_FALSE(copy.editMode);
  EXPECT_EQ(copy.nickName, "Two-way");
  EXPECT_EQ(copy.author, "A. Builder");
  EXPECT_EQ(copy.description, original.description);
  EXPECT_DOUBLE_EQ(copy.delComp, 1.25e-4);
  EXPECT_TRUE(copy.tfShow);
  EXPECT_EQ(copy.tfNum[0], 2);
  EXPECT_EQ(copy.tfNum[1], 5);
  EXPECT_EQ(copy.tfDen[1], 3);
  EXPECT_EQ(copy.page, 2);
  for (int i = 0; i < MAX_RADIATORS; ++i) EXPECT_EQ(copy.radiator[i], original.radiator[i]) << i;
  EXPECT_EQ(copy.zMagCurve->pen, original.zMagCurve->pen);
  EXPECT_EQ(copy.tfPhaseCurve->pen, original.tfPhaseCurve->pen);
  EXPECT_EQ(copy.hMagCurve->pen, original.hMagCurve->pen);
  for (int i = 0; i < TGenFilter::NUM_GRAPHS; ++i) {
    EXPECT_EQ(copy.legend[i], original.legend[i]) << i;
    EXPECT_EQ(copy.callout[i], original.callout[i]) << i;
    EXPECT_STREQ(copy.callOutText[i], original.callOutText[i]) << i;
  }

  EXPECT_DOUBLE_EQ(copy.settings->tAmbient, 18.25);
  EXPECT_EQ(copy.settings->currentRange, &copy.settings->rangeSets[2]);
  EXPECT_EQ(copy.settings->rangeSets[2].nPoint, 321);
  EXPECT_DOUBLE_EQ(copy.settings->spl.range, 45);
  EXPECT_EQ(getNumPoints(), 321);  // the point count of the read range set

  auto comps = chain(copy);
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(comps[0]->type, KIND_A);
  EXPECT_EQ(comps[0]->num, 3);
  EXPECT_DOUBLE_EQ(comps[0]->value, 4.7e-6);
  EXPECT_EQ(comps[0]->gname, "role 3");
  EXPECT_EQ(comps[1]->type, KIND_B);
  EXPECT_DOUBLE_EQ(comps[1]->value, -2.5);
  EXPECT_EQ(copy.components->topLevel.count, 2);

  for (int slot = 0; slot < TGenFilter::SET_SLOTS; ++slot) {
    const bool used = slot == 3 || slot == 5;
    EXPECT_EQ(copy.setUsed[slot], used) << slot;
    EXPECT_EQ(copy.sets[slot] != nullptr, used) << slot;
    if (!used) continue;
    TGenFilter& s = *copy.sets[slot];
    EXPECT_TRUE(s.isSet);
    EXPECT_EQ(s.settings, copy.settings);  // shared, not a copy
    EXPECT_EQ(s.setNum, slot);
    EXPECT_EQ(copy.setNames[slot], "Variant " + std::to_string(slot));
    EXPECT_EQ(s.storeText, copy.setNames[slot]);
    EXPECT_EQ(s.page, slot);
    EXPECT_EQ(s.description, "variant in slot " + std::to_string(slot));
    auto members = chain(s);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_DOUBLE_EQ(members[0]->value, slot * 1.5);
  }
  EXPECT_FALSE(copy.modified);
}

TEST_F(ProjectFileTest, WriteReadWriteIsByteIdenticalAndKeepsEverything) {
  auto original = newProject();
  fill(*original);
  original->modified = true;
  const std::string first = saved(*original);
  EXPECT_FALSE(original->modified);

  auto copy = newProject();
  form.collectMissing = true;
  readInto(*copy, first);
  expectRoundTrip(*original, first, *copy);
  // A data file of the settings that cannot be found is not listed as
  // missing; collecting goes on for the rest of the file.
  EXPECT_EQ(copy->settings->ref.fileName, "/nonexistent folder/reference.frd");
  EXPECT_TRUE(form.missingFiles.empty());
  EXPECT_TRUE(form.collectMissing);
  copy->includeSets = true;
  EXPECT_EQ(saved(*copy), first);
}

TEST_F(ProjectFileTest, WriteReadWriteUnderCommaDecimalLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // The machine has this locale; without it the test must fail, not pass quietly.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  auto original = newProject();
  fill(*original);
  const std::string first = saved(*original);
  auto copy = newProject();
  readInto(*copy, first);
  copy->includeSets = true;
  const std::string second = saved(*copy);
  std::setlocale(LC_ALL, previous.c_str());

  expectRoundTrip(*original, first, *copy);
  EXPECT_EQ(second, first);
}

// Entry i of the graph boxes goes under PLOT_NAMES[i], which does not name
// graph i: the voltage graph's boxes are "P_XFER", the current graph's
// "P_GROUPDELAY", and so on. Both directions of the pairing are checked.
TEST_F(ProjectFileTest, GraphBoxesPairWithTheirKeyNames) {
  struct Pair {
    int graph;  // in the graph window's tab order
    const char* key;
  };
  const Pair pairs[] = {
      {0, "P_SPL"},         {1, "P_PHASE"},           {2, "P_IMPEDANCE"},       {3, "P_XFER"},
      {4, "P_GROUPDELAY"},  {5, "P_CONEEX"},          {6, "P_AIRSPEED"},        {7, "P_IMPULSE"},
      {8, "P_EQ"},          {9, "P_OFFAXISOVERLAY"},  {10, "P_OFFAXISSURFACE"}, {11, "P_POLARPLOT"},
      {12, "P_ZTH"},        {13, "P_PRESSURE"},       {14, "P_VOLTAGE"},        {15, "P_CURRENT"},
  };
  auto p = newProject();
  for (const Pair& q : pairs) {
    p->legend[q.graph] = {q.graph + 0.5, 0, 0, 0};
    std::snprintf(p->callOutText[q.graph], TGenFilter::CALLOUT_TEXT_SIZE, "graph %d", q.graph);
  }
  const std::string text = saved(*p);
  for (const Pair& q : pairs) {
    const std::string legendLine = std::string(" ") + q.key + ".legend=" + cformat("%e", q.graph + 0.5);
    EXPECT_NE(text.find(legendLine), std::string::npos) << legendLine;
    const std::string textLines = std::string(" ") + q.key + ".callOutText=\r\ngraph " + std::to_string(q.graph) + "\r\n";
    EXPECT_NE(text.find(textLines), std::string::npos) << q.key;
  }

  // A hand-written block: keys in any order, values go to the paired entry.
  auto r = newProject();
  readInto(*r,
           "GenFilter\n{\n"
           " P_CURRENT.callout=1 2 3 4\n"
           " P_XFER.legend=0.5 0.25 0.75 1\n"
           " P_GROUPDELAY.callOutText=\nabout current\n <##++--ENDOFSTRING--++##> \n"
           " P_SPL.legend=0.3\n"
           "}\n");
  EXPECT_EQ(r->callout[15], (TRectD{1, 2, 3, 4}));
  EXPECT_EQ(r->legend[3], (TRectD{0.5, 0.25, 0.75, 1}));
  EXPECT_STREQ(r->callOutText[4], "about current");
  // Fewer values than the rectangle holds fill only its first fields.
  EXPECT_EQ(r->legend[0], (TRectD{0.3, 0.1, 0.2, 0.2}));
  EXPECT_EQ(r->callout[3], (TRectD{0.95, 0.01, 0.98, 0.06}));
}

TEST_F(ProjectFileTest, EmptyBlockGivesTheDefaults) {
  auto p = newProject();
  readInto(*p, "GenFilter\n{\n}\n");
  EXPECT_TRUE(p->editMode);
  EXPECT_EQ(p->nickName, "New project");
  EXPECT_EQ(p->tfNum[1], 1);
  EXPECT_EQ(p->components->head, nullptr);
  EXPECT_EQ(p->driverSets->count, 1);
  for (bool used : p->setUsed) EXPECT_FALSE(used);
  EXPECT_TRUE(boxes.calls().empty());
}

// The question comes once for each block of a release above 6.34, a filter
// set's block included, and never for this release.
TEST_F(ProjectFileTest, NewerReleaseAsksOncePerBlock) {
  struct Case {
    const char* release;
    const char* setRelease;
    std::vector<std::string> asked;  // the versions in the boxes, in order
  };
  const Case cases[] = {
      {"6 34 0 20080813", "6 34 0 20080813", {}},
      {"6 35 0 0", "6 34 0 20080813", {"6.35"}},
      {"7 0 0 0", "6 34 0 20080813", {"7.00"}},
      {"6 34 0 20080813", "6 40 0 0", {"6.40"}},
      {"7 0 0 0", "6 35 1 2", {"7.00", "6.35"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    boxes.clear();
    // The release line twice: the second one does not ask again.
    const std::string release = std::string(" release=") + c.release + "\n";
    const std::string text = "GenFilter\n{\n" + release + release +
                             " author=\nsomebody\n <##++--ENDOFSTRING--++##> \n"
                             "GenFilter Set\n{\n release=" + c.setRelease + "\n page=4\n setNum=2\n}\n"
                             " page=3\n}\n";
    auto p = newProject();
    readInto(*p, text);
    ASSERT_EQ(boxes.calls().size(), c.asked.size());
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      const MessageBoxCall& b = boxes.calls()[i];
      EXPECT_EQ(b.caption, "Project created in newer release of Trevum 6");
      EXPECT_EQ(b.text, "Project file (release " + c.asked[i] +
                            ") might not open up correctly with this release.\n"
                            "Do you want to continue opening this file?");
      EXPECT_EQ(b.flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    }
    // Answered yes (the first button): everything is read.
    EXPECT_EQ(p->author, "somebody");
    EXPECT_EQ(p->page, 3);
    ASSERT_TRUE(p->setUsed[2]);
    EXPECT_EQ(p->sets[2]->page, 4);
  }
}

// "No" stops the block: what was read stays, the rest of the block (its
// components and filter sets included) is passed over, and the next block of
// the file opens as the next project.
TEST_F(ProjectFileTest, NoToNewerReleaseSkipsTheRestOfTheBlock) {
  const std::string text =
      "GenFilter\n{\n"
      " nickName=\nfrom the future\n <##++--ENDOFSTRING--++##> \n"
      " release=7 1 0 0\n"
      " author=\nnot read\n}\nGenFilter Set\n <##++--ENDOFSTRING--++##> \n"
      " Component 24\n {\n  release=7 1 0 0\n  num=9\n  {\n  }\n }\n"
      "GenFilter Set\n{\n release=7 1 0 0\n nickName=\nset\n <##++--ENDOFSTRING--++##> \n setNum=4\n}\n"
      "GenFilter Set\n{\n setNum=5\n}\n"
      " page=6\n"
      "}\n"
      "GenFilter\n{\n nickName=\nsecond\n <##++--ENDOFSTRING--++##> \n}\n";
  boxes.queue(IDNO);
  auto f = TextFile::memoryReader(text);
  std::vector<std::unique_ptr<TGenFilter>> projects;
  while (TGenFilter::findBlock(*f)) {
    projects.push_back(newProject());
    projects.back()->readBlock(*f);
  }
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text.substr(0, 27), "Project file (release 7.01)");
  ASSERT_EQ(projects.size(), 2u);
  TGenFilter& first = *projects[0];
  EXPECT_EQ(first.nickName, "from the future");
  EXPECT_EQ(first.author, "");
  EXPECT_EQ(first.page, 0);
  EXPECT_EQ(first.components->head, nullptr);
  for (bool used : first.setUsed) EXPECT_FALSE(used);
  EXPECT_EQ(projects[1]->nickName, "second");
}

TEST_F(ProjectFileTest, SeveralBlocksReadOneProjectEach) {
  auto a = newProject();
  a->nickName = "first";
  addStandIn(*a, KIND_A, 1, 1.0);
  auto b = newProject();
  b->nickName = "second";
  addStandIn(*b, KIND_B, 2, 2.0);
  addStandIn(*b, KIND_A, 3, 3.0);
  const std::string text = "some leading line\r\n" + saved(*a) + saved(*b) + "\r\n";

  auto f = TextFile::memoryReader(text);
  std::vector<std::unique_ptr<TGenFilter>> read;
  while (TGenFilter::findBlock(*f)) {
    read.push_back(newProject());
    read.back()->readBlock(*f);
  }
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->nickName, "first");
  EXPECT_EQ(chain(*read[0]).size(), 1u);
  EXPECT_EQ(read[1]->nickName, "second");
  ASSERT_EQ(chain(*read[1]).size(), 2u);
  EXPECT_DOUBLE_EQ(chain(*read[1])[1]->value, 3.0);
  EXPECT_EQ(read[1]->components->all.count, 2);
}

// Slots: a set's " setNum=" decides; without one (or with one outside 1 to
// 8, which is ignored) the next slot after the last set read; a ninth set
// without one replaces slot 8.
TEST_F(ProjectFileTest, FilterSetSlots) {
  struct Case {
    std::vector<std::string> setNums;  // "" for no " setNum=" line
    std::vector<int> inSlot;           // the slot each set ends in
  };
  const Case cases[] = {
      {{"", "", ""}, {1, 2, 3}},
      {{"6", "", "2", ""}, {6, 7, 2, 3}},
      {{"12", "0", "-3", "9"}, {1, 2, 3, 4}},
      {{"", "", "", "", "", "", "", "", ""}, {1, 2, 3, 4, 5, 6, 7, 8, 8}},
      {{"8", "", "1"}, {8, 8, 1}},
  };
  for (const Case& c : cases) {
    std::string text = "GenFilter\n{\n";
    for (std::size_t i = 0; i < c.setNums.size(); ++i) {
      text += "GenFilter Set\n{\n storeText=\nset " + std::to_string(i) + "\n <##++--ENDOFSTRING--++##> \n";
      if (!c.setNums[i].empty()) text += " setNum=" + c.setNums[i] + "\n";
      text += "}\n";
    }
    text += "}\n";
    auto p = newProject();
    readInto(*p, text);
    std::vector<std::string> expected(TGenFilter::SET_SLOTS);
    for (std::size_t i = 0; i < c.inSlot.size(); ++i) expected[c.inSlot[i]] = "set " + std::to_string(i);
    for (int slot = 0; slot < TGenFilter::SET_SLOTS; ++slot) {
      SCOPED_TRACE(text);
      const bool used = !expected[slot].empty();
      EXPECT_EQ(p->setUsed[slot], used) << slot;
      if (!used) continue;
      ASSERT_NE(p->sets[slot], nullptr) << slot;
      EXPECT_EQ(p->sets[slot]->storeText, expected[slot]) << slot;
      EXPECT_EQ(p->setNames[slot], expected[slot]) << slot;
      EXPECT_GE(p->sets[slot]->setNum, 0);
      EXPECT_LE(p->sets[slot]->setNum, 8);
    }
  }
}

// Blocks of kinds the factory refuses are passed over whole: an unknown code
// with nested braces and texts, and a group (refused here) with two
// settings, a nested group and members of a known kind. None of their lines
// is read as the project's, none of their members joins the project.
TEST_F(ProjectFileTest, RefusedComponentBlocksAreSkippedWhole) {
  TScopedComponentKind noGroup(COMP_GROUP, nullptr);
  auto f = TextFile::openRead(dataPath("project_refused_components.qel"));
  ASSERT_NE(f, nullptr);
  auto p = newProject();
  ASSERT_TRUE(TGenFilter::findBlock(*f));
  p->readBlock(*f);

  ASSERT_EQ(boxes.calls().size(), 2u);
  for (const MessageBoxCall& b : boxes.calls()) {
    EXPECT_EQ(b.caption, "Unknown component");
    EXPECT_EQ(b.text, "Is the project file created with a newer release of Trevum?");
  }
  EXPECT_EQ(p->nickName, "Main project");
  EXPECT_EQ(p->author, "after the unknown block");
  EXPECT_EQ(p->description, "after the group");
  EXPECT_EQ(p->page, 1);
  EXPECT_EQ(p->tfNum[1], 1);
  auto comps = chain(*p);
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(comps[0]->num, 11);
  EXPECT_DOUBLE_EQ(comps[0]->value, 11.0);
  EXPECT_EQ(comps[1]->num, 12);
  EXPECT_DOUBLE_EQ(comps[1]->value, 12.0);
  EXPECT_EQ(p->components->all.count, 2);
  ASSERT_TRUE(p->setUsed[2]);
  EXPECT_EQ(p->sets[2]->storeText, "the set");
  // The second project of the file follows as usual.
  auto q = newProject();
  ASSERT_TRUE(TGenFilter::findBlock(*f));
  q->readBlock(*f);
  EXPECT_EQ(q->nickName, "Second project");
  EXPECT_FALSE(TGenFilter::findBlock(*f));
}

// A refused block cut off by the end of the file, and one whose closing line
// is missing before the project's own closing brace.
TEST_F(ProjectFileTest, RefusedBlockCutShort) {
  {
    auto p = newProject();
    readInto(*p, "GenFilter\n{\n Component 7\n {\n  {\n   nickName=\nx\n");
    EXPECT_EQ(p->nickName, "New project");
    EXPECT_EQ(boxes.calls().size(), 1u);
  }
  auto f = TextFile::memoryReader(
      "GenFilter\n{\n Component 131\n {\n  num=4\n"
      "}\n"
      "GenFilter\n{\n page=5\n}\n");
  auto p = newProject();
  ASSERT_TRUE(TGenFilter::findBlock(*f));
  p->readBlock(*f);
  auto q = newProject();
  ASSERT_TRUE(TGenFilter::findBlock(*f));
  q->readBlock(*f);
  EXPECT_EQ(q->page, 5);
}

// A file cut off anywhere reads what stands before the cut: every prefix of
// a full project file (settings, components, sets) loads without harm.
TEST_F(ProjectFileTest, BlockCutOffAnywhereKeepsWhatWasRead) {
  auto original = newProject();
  fill(*original);
  const std::string text = saved(*original);
  std::vector<std::size_t> ends;
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ends.push_back(i + 1);
  ASSERT_GT(ends.size(), 100u);
  const std::size_t afterAuthor = text.find(" author=");
  for (std::size_t e : ends) {
    auto p = newProject();
    readInto(*p, text.substr(0, e));
    if (e > text.find('\n', text.find(END_OF_STRING, afterAuthor))) {
      ASSERT_EQ(p->author, "A. Builder") << e;
      ASSERT_EQ(p->nickName, "Two-way") << e;
    }
  }
  EXPECT_TRUE(boxes.calls().empty());
}

// Coordinates and numbers no drawing holds: a point at the ends of int is
// read as the nearest coordinate within MAX_COORDINATE, so laying out,
// drawing, hit tests and computing the part never leave int; a part number
// that is already the largest int does not overflow when the next part of
// that kind is made.
TEST_F(ProjectFileTest, ExtremeCoordinatesAndNumbersAreReadWithinLimits) {
  constexpr int M = MAX_COORDINATE;
  struct Case {
    const char* origin;
    const char* pin1;
    const char* anchor;
    int rot;
    TPoint wantOrigin, wantPin1, wantAnchor;
  };
  const Case cases[] = {
      {"2147483647 -2147483648", "-4 0", "0 -4", 0, {M, -M}, {-4, 0}, {0, -4}},
      {"0 0", "2147483647 2147483647", "-2147483648 -2147483648", 1, {0, 0}, {M, M}, {-M, -M}},
      {"-2147483648 5", "-2147483648 -2147483648", "2147483647 0", 2, {-M, 5}, {-M, -M}, {M, 0}},
      {"99999999999 -99999999999", "1000001 -1000001", "1000000 -1000000", 3, {M, -M}, {M, -M}, {M, -M}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const std::string text = std::string("GenFilter\n{\n editMode=0\n Component 21\n {\n") +
                             "  pt[0]=" + c.origin + "\n  pt[1]=" + c.pin1 + "\n  pt[2]=4 0\n  pt[T0]=" + c.anchor +
                             "\n  num=2147483647\n  rot=" + std::to_string(c.rot) + "\n  {\n   val=8\n  }\n }\n}\n";
    auto p = newProject();
    readInto(*p, text);
    ASSERT_EQ(p->components->all.count, 1);
    TComponentBase& r = *p->components->all[0];
    EXPECT_EQ(r.pt[0], c.wantOrigin);
    EXPECT_EQ(r.pt[1], c.wantPin1);
    EXPECT_EQ(r.pt[ANCHOR_INDEX], c.wantAnchor);
    r.layout();
    r.hitPoint(0, 0);
    TRect extent{0, 0, 0, 0};
    r.extendRect(extent, true);
    for (bool edit : {true, false}) {
      p->editMode = edit;
      TRecordingCanvas canvas;
      p->drawSchematic(canvas, true);
    }
    const std::string out = saved(*p);
    EXPECT_NE(out.find(cformat("  pt[0]=%d %d\r\n", c.wantOrigin.x, c.wantOrigin.y)), std::string::npos);

    std::unique_ptr<TComponentBase> next(createComponent(COMP_RESISTOR, p.get()));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->num, INT_MAX);
  }
}

// Driver sets are read (the writer writes none).
TEST_F(ProjectFileTest, DriverSetBlockIsRead) {
  auto p = newProject();
  readInto(*p,
           "GenFilter\n{\n"
           " DriverSet\n {\n  release=6 34 0 20080813\n  nItems=2\n  itemsIndex=1\n"
           "  DriverSetItems\n  {\n   nickName=\nLoud\n   <##++--ENDOFSTRING--++##> \n  }\n"
           "  DriverSetItems\n  {\n   nickName=\nQuiet\n   <##++--ENDOFSTRING--++##> \n  }\n"
           " }\n"
           " page=7\n"
           "}\n");
  EXPECT_EQ(p->driverSets->count, 2);
  EXPECT_EQ(p->driverSets->currentIndex, 1);
  ASSERT_NE(p->driverSets->setAt(1), nullptr);
  EXPECT_EQ(p->driverSets->setAt(1)->nickName, "Quiet");
  EXPECT_EQ(p->page, 7);
  EXPECT_EQ(saved(*p).find("DriverSet"), std::string::npos);
}

}  // namespace
}  // namespace trevum
