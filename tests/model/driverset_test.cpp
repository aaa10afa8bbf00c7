#include "model/driverset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"

namespace trevum {
namespace {

// A loudspeaker stand-in with three data sets; an index it does not hold is ignored.
class StandInDriver : public TComponentBase {
 public:
  StandInDriver(int code, TGenFilter* p) : TComponentBase(code, 2, COMPONENT_SCALE, p) { dCount = 3; }
  void setDriverIndex(int index) override {
    if (index < dCount) dIndex = index;
  }
};

TComponentBase* makeDriver(int code, TGenFilter* p) { return new StandInDriver(code, p); }
TComponentBase* makePlain(int code, TGenFilter* p) { return new TComponentBase(code, 2, COMPONENT_SCALE, p); }

class DriverSetTest : public ::testing::Test {
 protected:
  TMainFormBase mainForm;
  std::unique_ptr<TGenFilter> project = std::make_unique<TGenFilter>(&mainForm, false);
  TScopedComponentKind driverKind{COMP_DRIVER, makeDriver};
  TScopedComponentKind tsDriverKind{COMP_TS_DRIVER, makeDriver};
  TScopedComponentKind resistorKind{COMP_RESISTOR, makePlain};

  TDriverSet& sets() { return *project->driverSets; }

  // What the schematic does when the user places a component.
  TComponentBase* place(int code) {
    TComponentBase* c = createComponent(code, project.get());
    if (!c) return nullptr;
    project->components->append(c);
    project->components->rebuild();
    sets().addComponent(c);
    return c;
  }

  static std::vector<TComponentBase*> componentsOf(const TDriverSetItems* s) {
    std::vector<TComponentBase*> r;
    for (TDriverSetItem* it = s->head; it; it = it->next) r.push_back(it->component);
    return r;
  }
  static std::vector<int> indexesOf(const TDriverSetItems* s) {
    std::vector<int> r;
    for (TDriverSetItem* it = s->head; it; it = it->next) r.push_back(it->dIndex);
    return r;
  }
};

TEST_F(DriverSetTest, PlacedDriversJoinEverySetAndOtherKindsDoNot) {
  ASSERT_EQ(sets().count, 1);
  EXPECT_EQ(sets().first->nickName, "Driver set");
  EXPECT_EQ(sets().first->head, nullptr);

  sets().addSet();
  TComponentBase* d = place(COMP_DRIVER);
  place(COMP_RESISTOR);
  TComponentBase* ts = place(COMP_TS_DRIVER);
  ASSERT_TRUE(d && ts);

  for (int i = 0; i < 2; ++i) {
    TDriverSetItems* s = sets().setAt(i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(componentsOf(s), (std::vector<TComponentBase*>{d, ts}));
    EXPECT_EQ(s->last->component, ts);
  }
}

TEST_F(DriverSetTest, NewSetRecordsPresentIndexesAndStoreTouchesOnlyCurrent) {
  TComponentBase* a = place(COMP_DRIVER);
  TComponentBase* b = place(COMP_TS_DRIVER);
  a->dIndex = 2;
  b->dIndex = 1;
  sets().addSet();  // set 1, current
  EXPECT_EQ(sets().currentIndex, 1);
  EXPECT_EQ(indexesOf(sets().setAt(0)), (std::vector<int>{0, 0}));
  EXPECT_EQ(indexesOf(sets().setAt(1)), (std::vector<int>{2, 1}));

  b->setDriverIndex(0);
  sets().storeCurrent();
  EXPECT_EQ(indexesOf(sets().setAt(1)), (std::vector<int>{2, 0}));
  EXPECT_EQ(indexesOf(sets().setAt(0)), (std::vector<int>{0, 0}));

  // Selecting set 0 after set 1 applies set 0's indexes to its drivers.
  sets().select(1);
  EXPECT_EQ(a->dIndex, 2);
  sets().select(0);
  EXPECT_EQ(sets().current, sets().first);
  EXPECT_EQ(a->dIndex, 0);
  EXPECT_EQ(b->dIndex, 0);

  // An index outside the list changes nothing.
  sets().select(2);
  sets().select(-1);
  EXPECT_EQ(sets().currentIndex, 0);
  EXPECT_EQ(sets().current, sets().first);
}

TEST_F(DriverSetTest, ApplyingAnIndexTheDriverDoesNotHoldIsIgnored) {
  TComponentBase* a = place(COMP_DRIVER);
  a->dIndex = 1;
  sets().storeCurrent();
  sets().first->head->dIndex = 7;  // beyond its three data sets
  sets().select(0);
  EXPECT_EQ(a->dIndex, 1);
}

TEST_F(DriverSetTest, DeletingSets) {
  // The only set stays.
  TDriverSetItems* only = sets().current;
  sets().deleteCurrent();
  EXPECT_EQ(sets().count, 1);
  EXPECT_EQ(sets().current, only);

  // The first of three: the second becomes current at index 0.
  sets().addSet();
  sets().addSet();
  TDriverSetItems* second = sets().setAt(1);
  TDriverSetItems* third = sets().setAt(2);
  sets().select(0);
  sets().deleteCurrent();
  EXPECT_EQ(sets().count, 2);
  EXPECT_EQ(sets().first, second);
  EXPECT_EQ(sets().current, second);
  EXPECT_EQ(sets().currentIndex, 0);

  // The last: its predecessor becomes current.
  sets().select(1);
  EXPECT_EQ(sets().current, third);
  sets().deleteCurrent();
  EXPECT_EQ(sets().count, 1);
  EXPECT_EQ(sets().current, second);
  EXPECT_EQ(sets().currentIndex, 0);
  EXPECT_EQ(second->next, nullptr);

  // A set added after the last was deleted follows the one left.
  sets().addSet();
  EXPECT_EQ(second->next, sets().current);
  EXPECT_EQ(sets().setAt(1), sets().current);
  EXPECT_EQ(sets().count, 2);
}

TEST_F(DriverSetTest, DeletedDriverLeavesEverySet) {
  ScriptedMessageBoxes boxes;
  TComponentBase* a = place(COMP_DRIVER);
  TComponentBase* b = place(COMP_TS_DRIVER);
  TComponentBase* c = place(COMP_DRIVER);
  sets().addSet();

  bool confirmed = true;
  project->removeComponent(b, true, confirmed);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(componentsOf(sets().setAt(i)), (std::vector<TComponentBase*>{a, c}));
    EXPECT_EQ(sets().setAt(i)->last->component, c);
  }
  // Applying and storing after the deletion touch only live drivers (ASan
  // reports any use of the freed one).
  sets().select(0);
  sets().storeCurrent();

  // Removing the last item keeps the append cursor right.
  project->removeComponent(c, true, confirmed);
  TComponentBase* d = place(COMP_DRIVER);
  EXPECT_EQ(componentsOf(sets().setAt(0)), (std::vector<TComponentBase*>{a, d}));
  project->removeComponent(a, true, confirmed);
  project->removeComponent(d, true, confirmed);
  EXPECT_EQ(sets().setAt(0)->head, nullptr);
  EXPECT_EQ(sets().setAt(0)->last, nullptr);
  place(COMP_TS_DRIVER);
  EXPECT_EQ(sets().setAt(1)->itemCount(), 1);
  EXPECT_TRUE(boxes.calls().empty());
}

// A driver-set block as the project reader hands it over (after " DriverSet").
std::string block(int nItems, int itemsIndex, const std::vector<std::vector<int>>& setIndexes) {
  std::string s = " {\n  release=6 34 0 20080813\n";
  s += "  nItems=" + std::to_string(nItems) + "\n  itemsIndex=" + std::to_string(itemsIndex) + "\n";
  int n = 0;
  for (const auto& set : setIndexes) {
    s += "  DriverSetItems\n  {\n   release=6 34 0 1\n   nickName=\nCombo " + std::to_string(n++) +
         "\n   <##++--ENDOFSTRING--++##> \n";
    for (int d : set) s += "   DriverSetItem\n   {\n    release=6 34 0 2\n    dIndex=" + std::to_string(d) + "\n   }\n";
    s += "  }\n";
  }
  s += " }\nafter block\n";
  return s;
}

TEST_F(DriverSetTest, LoadReplacesIndexesOfTheChainsDriversInOrder) {
  place(COMP_DRIVER);
  place(COMP_RESISTOR);
  place(COMP_TS_DRIVER);

  auto f = TextFile::memoryReader(block(2, 1, {{2, 1}, {1, 2, 0}}));
  sets().load(*f);
  ASSERT_EQ(sets().count, 2);
  EXPECT_EQ(sets().currentIndex, 1);
  EXPECT_EQ(sets().current, sets().setAt(1));
  EXPECT_EQ(sets().release[3], 20080813);
  EXPECT_EQ(sets().setAt(0)->nickName, "Combo 0");
  EXPECT_EQ(sets().setAt(0)->release[3], 1);
  EXPECT_EQ(indexesOf(sets().setAt(0)), (std::vector<int>{2, 1}));
  EXPECT_EQ(sets().setAt(0)->head->release[3], 2);
  // The third item read has no driver to belong to.
  EXPECT_EQ(indexesOf(sets().setAt(1)), (std::vector<int>{1, 2}));
  // The reader stops at the block's closing line.
  std::string line;
  ASSERT_TRUE(f->readLine(line));
  EXPECT_EQ(line, "after block");
}

TEST_F(DriverSetTest, LoadTakesTheCountFromTheSetsReadAndClampsTheIndex) {
  place(COMP_DRIVER);
  struct Case {
    std::string text;
    int count;
    int index;
  } cases[] = {
      {block(5, 4, {{1}, {2}}), 2, 1},  // more sets announced than read
      {block(1, -3, {{1}, {2}, {0}}), 3, 0},
      {block(3, 0, {}), 1, 0},  // no set read: the project keeps one
      {" {\n  nItems=2\n  DriverSetItems\n  {\n   DriverSetItem\n   {\n    dIndex=2\n", 1, 0},  // file ends inside
      {"", 1, 0},
      {block(3000, 2999, std::vector<std::vector<int>>(3000, {2})), 3000, 2999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto f = TextFile::memoryReader(c.text);
    sets().load(*f);
    EXPECT_EQ(sets().count, c.count);
    EXPECT_EQ(sets().currentIndex, c.index);
    EXPECT_EQ(sets().current, sets().setAt(c.index));
    ASSERT_NE(sets().current, nullptr);
    sets().select(sets().currentIndex);
    // The list read ends where a new set goes.
    TDriverSetItems* last = sets().setAt(c.count - 1);
    sets().addSet();
    EXPECT_EQ(last->next, sets().current);
  }
}

}  // namespace
}  // namespace trevum
