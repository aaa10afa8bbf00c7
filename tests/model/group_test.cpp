#include "model/group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/boxiconpicture.h"
#include "model/comp.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/passive.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/standincircuit.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

std::string dataPath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/model/")) + "/data/" + name;
}

// The file's bytes as they stand.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A box-side stand-in for the codes 80 to 85: links by number like the real
// kinds and lists parameters for the box icon.
class TBoxSide : public TLinkStandIn {
 public:
  TBoxSide(int code, TGenFilter* p) : TLinkStandIn(code, p, code == COMP_TS_DRIVER ? 6 : 2) {
    if (code == COMP_BOX) {
      params.push_back(std::make_unique<TComp>(this, 5, "V", 0.05, 1e-6, 100, "%1.2f", "%1.5f", "l", 1000));
      params.push_back(std::make_unique<TComp>(this, 5, "Qb", 7, 0.1, 100, "%1.1f", "%1.1f", "", 1));
      params[0]->showOnSchematic = true;
    }
    if (code == COMP_PORT || code == COMP_ABR) {
      for (const char* n : {"L", "r", "S", "Fb"}) {
        params.push_back(std::make_unique<TComp>(this, 5, n, 0.1, 1e-6, 100, "%1.2f", "%1.2f", "cm", 100));
        params.back()->showOnSchematic = true;
      }
    }
  }
  ~TBoxSide() override { ++destroyed; }

  std::vector<std::unique_ptr<TComp>> params;
  static inline int destroyed = 0;
  static inline int prepared = 0;

  void prepareDelete() override { ++prepared; }
  void reloadFiles() override {
    ++reloads;
    TComponentBase::reloadFiles();
  }
  int reloads = 0;
  int paramListSize() const override { return int(params.size()); }
  TComp* paramAt(int i) const override { return i >= 0 && i < paramListSize() ? params[i].get() : nullptr; }
  void limitParams(int n) override {
    if (n >= 0 && n < paramListSize()) params.resize(n);
  }
};

TComponentBase* makeBoxSide(int code, TGenFilter* p) { return new TBoxSide(code, p); }

TBoxSide* box(TComponentBase* c) { return static_cast<TBoxSide*>(c); }

struct GroupTest : ::testing::Test {
  TestProject<RecordingMainForm> pr;
  ScriptedMessageBoxes boxes;
  TScopedComponentKind kinds[6] = {{COMP_TS_DRIVER, makeBoxSide}, {COMP_BOX_LOAD, makeBoxSide},
                                   {COMP_RADIATION, makeBoxSide}, {COMP_BOX, makeBoxSide},
                                   {COMP_PORT, makeBoxSide},      {COMP_ABR, makeBoxSide}};

  TComponentArray& store() { return pr.store(); }

  // A group in the project's chain, without settings.
  TComponentGroup* group() {
    auto* g = dynamic_cast<TComponentGroup*>(createComponent(COMP_GROUP, pr.p.get()));
    EXPECT_NE(g, nullptr);
    pr.add(g);
    return g;
  }
  // A new active setting of g; each member is made by the factory and
  // registered before the next is made, so their numbers are distinct.
  TComponentLList* setting(TComponentGroup* g, const char* nick, std::initializer_list<int> codes) {
    auto* s = new TComponentLList(g);
    s->nickName = nick;
    g->appendSetting(s);
    g->activeSetting = s;
    g->index = g->positionOf(s);
    g->settingCount = std::max(1, g->positionOf(s) + 1);
    for (int code : codes) {
      TComponentBase* c = createComponent(code, pr.p.get());
      EXPECT_NE(c, nullptr) << code;
      c->inGroup = true;
      s->append(c);
      store().rebuild();
    }
    return s;
  }
  static std::vector<TComponentBase*> members(const TComponentLList* s) {
    std::vector<TComponentBase*> v;
    for (TComponentBase* c = s ? s->members : nullptr; c; c = c->next) v.push_back(c);
    return v;
  }
  std::vector<TComponentBase*> registered() const {
    return {pr.p->components->all.begin(), pr.p->components->all.end()};
  }
  bool isRegistered(const TComponentBase* c) const { return pr.p->components->all.indexOf(c) >= 0; }
};

// ---- the group block ----

TEST_F(GroupTest, ThreeSettingsReadAndWriteBackIdentically) {
  const std::string text = readAll(dataPath("group_three_settings.qel"));
  ASSERT_FALSE(text.empty());
  TComponentGroup* g = group();
  loadFrom(*g, text);

  EXPECT_EQ(g->pt[0], (TPoint{40, 30}));
  EXPECT_TRUE(g->optM);
  EXPECT_FALSE(g->showdList);
  EXPECT_TRUE(g->showNickName);
  ASSERT_EQ(g->settingCount, 3);
  ASSERT_EQ(g->index, 1);
  EXPECT_EQ(g->activeSetting, g->settingAt(1));
  const TComponentLList* a = g->settingAt(0);
  const TComponentLList* b = g->settingAt(1);
  const TComponentLList* c = g->settingAt(2);
  EXPECT_EQ(a->nickName, "Variant A");
  EXPECT_EQ(a->dText, "Two-way, second order");
  EXPECT_EQ(b->nickName, "Variant B");
  EXPECT_EQ(b->dText, "Steeper slopes\r\nfor the tweeter");
  EXPECT_EQ(c->nickName, "Bypass");
  EXPECT_EQ(c->dText, "");
  EXPECT_EQ(members(c).size(), 0u);

  auto mb = members(b);
  ASSERT_EQ(mb.size(), 3u);
  EXPECT_EQ(mb[0]->type, COMP_RESISTOR);
  EXPECT_EQ(mb[1]->type, COMP_INDUCTOR);
  EXPECT_EQ(mb[2]->type, COMP_CAPACITOR);
  EXPECT_EQ(mb[1]->gname, "Lw");
  EXPECT_EQ(mb[2]->num, 2);
  for (TComponentBase* m : mb) EXPECT_TRUE(m->inGroup);
  EXPECT_DOUBLE_EQ(static_cast<TPassiveComponent*>(mb[1])->current().val, 1.2e-3);
  EXPECT_EQ(members(a).size(), 2u);

  EXPECT_EQ(saved(*g), text);
}

// Where the stored index names no setting, the last one read is active and
// `index` says so; a block without settings still leaves one empty setting.
TEST_F(GroupTest, StoredIndexThatNamesNoSetting) {
  auto block = [](int index, int settings) {
    std::string s = onFile({" Component 1", " {", "  pt[0]=10 10", "  {"});
    s += "  index=" + std::to_string(index) + "\r\n";
    for (int i = 0; i < settings; ++i)
      s += onFile({"   ComponentList", "   {", "    nickName=", ("S" + std::to_string(i)).c_str(),
                   "    <##++--ENDOFSTRING--++##> ", "   <##++--ENDOFCOMPONENTLIST--++##>", "   }"});
    s += onFile({"  <##++--ENDOFCOMPONENTGROUP--++##>", "  }", " }"});
    return s;
  };
  struct Case {
    int index, settings, active;
  } cases[] = {{5, 2, 1}, {-1, 3, 2}, {0, 3, 0}, {2, 3, 2}, {3, 0, 0}, {0, 0, 0}, {-1, 3000, 2999}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << k.index << ", settings " << k.settings);
    TComponentGroup g(COMPONENT_SCALE, pr.p.get());
    const std::string after = loadFrom(g, block(k.index, k.settings) + "after\r\n");
    EXPECT_EQ(after, "  }");  // the closing lines are left to the enclosing reader
    EXPECT_EQ(g.settingCount, std::max(1, k.settings));
    ASSERT_NE(g.activeSetting, nullptr);
    EXPECT_EQ(g.index, k.active);
    EXPECT_EQ(g.activeSetting, g.settingAt(k.active));
    if (k.settings == 0) {
      EXPECT_EQ(g.activeSetting->nickName, "Component group");
      EXPECT_EQ(g.activeSetting->members, nullptr);
    } else {
      EXPECT_EQ(g.activeSetting->nickName, "S" + std::to_string(k.active));
    }
  }
}

// A block cut off inside a setting or a member keeps what was read.
TEST_F(GroupTest, BlockCutShort) {
  const std::string text = readAll(dataPath("group_three_settings.qel"));
  for (std::size_t cut : {text.find("Variant A"), text.find("tol.tup"), text.find("Bypass")}) {
    ASSERT_NE(cut, std::string::npos);
    TComponentGroup g(COMPONENT_SCALE, pr.p.get());
    loadFrom(g, text.substr(0, cut));
    ASSERT_NE(g.activeSetting, nullptr);
    EXPECT_GE(g.settingCount, 1);
  }
  EXPECT_TRUE(boxes.calls().empty());
}

// A member whose kind the factory refuses is passed over whole; the members
// after it are read.
TEST_F(GroupTest, RefusedMemberIsSkipped) {
  std::string text = onFile({" Component 1", " {", "  {", "  index=0", "   ComponentList", "   {",
                             " Component 7", " {", "  num=3", "  {", "   nickName=", "Intruder",
                             "   <##++--ENDOFSTRING--++##> ", "  }", " }"});
  TPassiveComponent r(COMP_RESISTOR, COMPONENT_SCALE, pr.p.get());
  r.num = 8;
  text += saved(r);
  text += onFile({"   <##++--ENDOFCOMPONENTLIST--++##>", "   }", "  <##++--ENDOFCOMPONENTGROUP--++##>", "  }", " }"});
  TComponentGroup g(COMPONENT_SCALE, pr.p.get());
  loadFrom(g, text);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Unknown component");
  auto m = members(g.activeSetting);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->num, 8);
  EXPECT_EQ(g.activeSetting->nickName, "Component group");
}

// A group whose kind the factory refuses is skipped by the project reader:
// settings, a nested group and members included.
TEST_F(GroupTest, RefusedGroupIsSkippedByTheProjectReader) {
  TComponentGroup* g = group();
  setting(g, "First", {COMP_RESISTOR, COMP_CAPACITOR});
  TComponentLList* s = setting(g, "Second", {COMP_RESISTOR, COMP_GROUP});
  auto* inner = static_cast<TComponentGroup*>(members(s)[1]);
  setting(inner, "Inner", {COMP_INDUCTOR});
  auto* after = pr.add<TPassiveComponent>(COMP_INDUCTOR);
  after->num = 77;
  pr.p->nickName = "With a group";
  auto file = TextFile::memoryWriter();
  pr.p->save(*file);
  pr.p->nickName = "Second project";
  pr.p->save(*file);

  // Read by the project reader, the group comes back whole.
  {
    auto in = TextFile::memoryReader(file->contents());
    TestProject<> back;
    ASSERT_TRUE(TGenFilter::findBlock(*in));
    back.p->readBlock(*in);
    back.p->nickName = "With a group";
    std::string first = file->contents();
    first.resize(first.find("GenFilter", 1));
    EXPECT_EQ(saved(*back.p), first);
    // The active setting: a resistor and the inner group with its inductor; then the group and the inductor after it.
    EXPECT_EQ(back.store().all.count, 5);
  }

  TScopedComponentKind noGroup(COMP_GROUP, nullptr);
  auto in = TextFile::memoryReader(file->contents());
  TestProject<> q;
  ASSERT_TRUE(TGenFilter::findBlock(*in));
  q.p->readBlock(*in);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Unknown component");
  EXPECT_EQ(q.p->nickName, "With a group");
  ASSERT_EQ(q.store().all.count, 1);
  EXPECT_EQ(q.store().all[0]->num, 77);
  EXPECT_EQ(q.store().all[0]->type, COMP_INDUCTOR);
  TestProject<> second;
  ASSERT_TRUE(TGenFilter::findBlock(*in));
  second.p->readBlock(*in);
  EXPECT_EQ(second.p->nickName, "Second project");
}

// ---- switching, cloning, deleting ----

TEST_F(GroupTest, SwitchingChangesWhichMembersAreRegistered) {
  TComponentGroup* g = group();
  auto a = members(setting(g, "A", {COMP_RESISTOR, COMP_CAPACITOR}));
  auto b = members(setting(g, "B", {COMP_INDUCTOR}));
  auto* top = pr.add<TPassiveComponent>(COMP_RESISTOR);

  g->index = 0;
  g->applySetting();
  EXPECT_EQ(g->activeSetting, g->settingAt(0));
  // The members first, then the group, then the rest of the chain.
  EXPECT_EQ(registered(), (std::vector<TComponentBase*>{a[0], a[1], g, top}));
  EXPECT_EQ(store().topLevel.count, 2);
  EXPECT_EQ(store().rlc.count, 3);
  EXPECT_EQ(pr.p->components->head->findGroupOf(a[1]), g);
  EXPECT_EQ(pr.p->components->head->findGroupOf(b[0]), nullptr);

  g->index = 1;
  g->applySetting();
  EXPECT_EQ(registered(), (std::vector<TComponentBase*>{b[0], g, top}));
  EXPECT_EQ(pr.p->components->head->findGroupOf(b[0]), g);
  EXPECT_EQ(pr.p->components->head->findGroupOf(a[0]), nullptr);

  // An index that names no setting keeps the active one.
  g->index = 7;
  g->applySetting();
  EXPECT_EQ(g->activeSetting, g->settingAt(1));
  EXPECT_EQ(g->index, 1);
}

// Switching recomputes the components of the new setting (outside edit mode).
TEST_F(GroupTest, SwitchingComputesTheNewMembers) {
  TComponentGroup* g = group();
  setting(g, "A", {COMP_RESISTOR});
  auto b = members(setting(g, "B", {COMP_CAPACITOR}));
  auto* cap = static_cast<TPassiveComponent*>(b[0]);
  cap->current().val = 1e-3;
  g->index = 0;
  g->applySetting();
  pr.p->editMode = false;
  g->index = 1;
  g->applySetting();
  const std::complex<double> jw = pr.settings().jOmega[0];
  ASSERT_NE(jw, 0.0);
  EXPECT_NEAR(std::abs(cap->zValues[0] - 1.0 / (jw * 1e-3)), 0.0, 1e-9 * std::abs(1.0 / (jw * 1e-3)));
}

// A generator of 1 V drives a divider in the group; the settings hold
// dividers of different ratios on the same pins. Each solve after a switch
// gives the active setting's ratio, 20·log10(R2 / (R1 + R2)) dB, with the
// members of the other setting out of the circuit.
TEST(GroupSolve, SwitchingSettingsResolvesToTheSettingsOwnResults) {
  const int savedPoints = getNumPoints();
  {
    StandInCircuit c;
    c.setGrid(100, 1000, 4);
    TPart* gen = c.generator(N(1));
    c.ground(G(1));
    auto* g = dynamic_cast<TComponentGroup*>(createComponent(COMP_GROUP, c.project.get()));
    ASSERT_NE(g, nullptr);
    c.store().append(g);
    struct Leg {
      TPoint a, b;
      double ohms;
    };
    auto divider = [&](const char* nick, std::initializer_list<Leg> legs) {
      auto* s = new TComponentLList(g);
      s->nickName = nick;
      g->appendSetting(s);
      for (const Leg& l : legs) {
        auto* r = static_cast<TPart*>(createComponent(COMP_RESISTOR, c.project.get()));
        r->at[1] = l.a;
        r->at[2] = l.b;
        r->value = l.ohms;
        r->inGroup = true;
        s->append(r);
      }
    };
    divider("half", {{N(1), N(2), 1000}, {N(2), G(1), 1000}});
    divider("quarter", {{N(1), N(2), 3000}, {N(2), G(1), 1000}});
    divider("three quarters", {{N(1), N(2), 1000}, {N(2), G(1), 3000}, {N(2), N(3), 50}});
    g->settingCount = 3;
    TGenFilter& p = *c.project;
    p.editMode = false;

    struct Case {
      int index;
      double db;
    } cases[] = {{0, -6.020599913279624}, {1, -12.041199826559248}, {2, -2.4987747321659985}, {0, -6.020599913279624}};
    for (const Case& k : cases) {
      SCOPED_TRACE(k.index);
      g->index = k.index;
      g->applySetting();
      auto* out = static_cast<TPart*>(g->activeSetting->members);
      p.tfNum[0] = 0;
      p.tfNum[1] = out->nodes[2];
      p.tfDen[0] = 0;
      p.tfDen[1] = gen->nodes[1];
      p.solveNetwork(0);
      EXPECT_FALSE(p.singular);
      for (int i = 0; i < getNumPoints(); ++i) EXPECT_NEAR(p.tfMag[i], k.db, 1e-9) << i;
    }
  }
  setNumPoints(savedPoints);
}

TEST_F(GroupTest, CloneCopiesTheSettingAndItsLinks) {
  // A Thiele/Small driver outside the group; in the group a box, a port on
  // it, a radiation component on the port, a box load and a radiation
  // component on the driver.
  auto* driver = pr.add(createComponent(COMP_TS_DRIVER, pr.p.get()));
  TComponentGroup* g = group();
  TComponentLList* orig = setting(g, "Variant A", {COMP_BOX, COMP_PORT, COMP_RADIATION, COMP_BOX_LOAD, COMP_RADIATION});
  auto m = members(orig);
  orig->dText = "Vented";
  m[1]->setLink(m[0]);
  m[2]->setLink(m[1]);
  m[3]->setLink(driver);
  m[4]->setLink(driver);
  std::vector<int> origNums;
  for (TComponentBase* c : m) origNums.push_back(c->num);

  g->cloneSetting();

  EXPECT_FALSE(importMode);
  EXPECT_EQ(g->settingCount, 2);
  EXPECT_EQ(g->index, 1);
  TComponentLList* copy = g->settingAt(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g->activeSetting, copy);
  EXPECT_EQ(copy->nickName, "Clone - Variant A");
  EXPECT_EQ(copy->dText, "Vented");
  auto n = members(copy);
  ASSERT_EQ(n.size(), 5u);
  // Numbers are per kind, the radiating kinds sharing one series.
  auto series = [](const TComponentBase* c) { return c->radiating ? -1 : int(c->type); };
  for (std::size_t i = 0; i < n.size(); ++i) {
    EXPECT_EQ(n[i]->type, m[i]->type);
    EXPECT_TRUE(n[i]->inGroup);
    EXPECT_TRUE(isRegistered(n[i]));
    EXPECT_FALSE(isRegistered(m[i]));
    // New numbers: no member of the group holds them in the same series.
    for (std::size_t j = 0; j < n.size(); ++j) {
      if (series(m[j]) == series(n[i])) {
        EXPECT_NE(n[i]->num, origNums[j]) << i << " " << j;
      }
      if (j != i && series(n[j]) == series(n[i])) {
        EXPECT_NE(n[i]->num, n[j]->num) << i << " " << j;
      }
    }
  }
  // Links inside the setting follow the copies; links to the driver stay.
  EXPECT_EQ(n[1]->refNum, n[0]->num);
  EXPECT_EQ(box(n[1])->linked, n[0]);
  EXPECT_EQ(n[2]->refNum, n[1]->num);
  EXPECT_EQ(box(n[2])->linked, n[1]);
  EXPECT_EQ(n[3]->refNum, driver->num);
  EXPECT_EQ(box(n[3])->linked, driver);
  EXPECT_EQ(n[4]->refNum, driver->num);
  // The originals keep theirs.
  EXPECT_EQ(m[1]->refNum, m[0]->num);
  EXPECT_EQ(m[2]->refNum, m[1]->num);

  // A long nickname is cut to 49 characters.
  copy->nickName = std::string(49, 'x');
  g->cloneSetting();
  EXPECT_EQ(g->activeSetting->nickName, "Clone - " + std::string(41, 'x'));
  EXPECT_EQ(g->index, 2);
}

// Every copy takes a number that no member of its kind in the group holds,
// whatever kind came first in the setting.
TEST_F(GroupTest, CloneNumbersEveryKindAfresh) {
  TComponentGroup* g = group();
  auto m = members(setting(g, "A", {COMP_RESISTOR, COMP_CAPACITOR, COMP_INDUCTOR, COMP_CAPACITOR}));
  g->cloneSetting();
  g->cloneSetting();
  std::vector<std::pair<int, int>> seen;
  for (TComponentLList* s = g->firstSetting; s; s = s->next)
    for (TComponentBase* c : members(s)) seen.emplace_back(c->type, c->num);
  ASSERT_EQ(seen.size(), 12u);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(m[1]->num, 1);
  EXPECT_EQ(m[3]->num, 2);
}

// A driver inside the copied setting is copied too: the copied box load
// links to the copy, not to the driver of the other setting.
TEST_F(GroupTest, CloneWithTheDriverInsideTheSetting) {
  TComponentGroup* g = group();
  auto m = members(setting(g, "A", {COMP_TS_DRIVER, COMP_BOX_LOAD}));
  m[1]->setLink(m[0]);
  g->cloneSetting();
  auto n = members(g->activeSetting);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_NE(n[0]->num, m[0]->num);
  EXPECT_EQ(n[1]->refNum, n[0]->num);
  EXPECT_EQ(box(n[1])->linked, n[0]);
}

TEST_F(GroupTest, DeleteSetting) {
  TComponentGroup* g = group();
  setting(g, "only", {COMP_BOX});
  g->deleteSetting();
  EXPECT_EQ(g->settingCount, 1);
  ASSERT_NE(g->activeSetting, nullptr);
  EXPECT_EQ(g->activeSetting->nickName, "only");

  setting(g, "second", {COMP_BOX});
  auto third = members(setting(g, "third", {COMP_BOX, COMP_PORT}));
  ASSERT_EQ(g->settingCount, 3);

  // The middle one: the one before it becomes active.
  g->index = 1;
  g->applySetting();
  int destroyed = TBoxSide::destroyed, prepared = TBoxSide::prepared;
  g->deleteSetting();
  EXPECT_EQ(TBoxSide::destroyed - destroyed, 1);
  EXPECT_EQ(TBoxSide::prepared - prepared, 1);
  EXPECT_EQ(g->settingCount, 2);
  EXPECT_EQ(g->index, 0);
  EXPECT_EQ(g->activeSetting->nickName, "only");
  EXPECT_EQ(g->settingAt(1)->nickName, "third");

  // The first one: the next becomes first and active, index 0.
  g->deleteSetting();
  EXPECT_EQ(g->settingCount, 1);
  EXPECT_EQ(g->index, 0);
  EXPECT_EQ(g->firstSetting, g->activeSetting);
  EXPECT_EQ(g->activeSetting->nickName, "third");
  EXPECT_EQ(registered(), (std::vector<TComponentBase*>{third[0], third[1], g}));

  // After the last setting is deleted, a new one follows the one left last.
  setting(g, "fourth", {});
  g->deleteSetting();
  setting(g, "fifth", {});
  EXPECT_EQ(g->settingAt(0)->nickName, "third");
  EXPECT_EQ(g->settingAt(1)->nickName, "fifth");
  EXPECT_EQ(g->settingAt(2), nullptr);
}

// ---- nested groups ----

TEST_F(GroupTest, NestedGroups) {
  TComponentGroup* outer = group();
  auto om = members(setting(outer, "outer", {COMP_RESISTOR, COMP_GROUP}));
  auto* inner = static_cast<TComponentGroup*>(om[1]);
  auto off = members(setting(inner, "off", {COMP_CAPACITOR}));
  auto on = members(setting(inner, "on", {COMP_INDUCTOR, COMP_RESISTOR}));
  store().rebuild();

  // Only the active members of both levels are registered; the inner group
  // is no top-level component.
  EXPECT_EQ(registered(), (std::vector<TComponentBase*>{om[0], on[0], on[1], inner, outer}));
  EXPECT_EQ(store().topLevel.count, 1);
  EXPECT_TRUE(outer->holdsGroup());
  TComponentBase* head = store().head;
  EXPECT_EQ(head->findGroupOf(inner), outer);
  EXPECT_EQ(head->findGroupOf(on[0]), nullptr);  // members of nested groups are not searched
  EXPECT_EQ(inner->findGroupOf(on[0]), inner);

  // Members of every setting follow the group's moves and page.
  const TPoint before = off[0]->pt[0];
  outer->moveBy(3, -2);
  EXPECT_EQ(off[0]->pt[0], (TPoint{before.x + 3, before.y - 2}));
  outer->selected[0] = true;
  const TPoint o = outer->pt[0];
  EXPECT_TRUE(outer->dragTo((o.x + 5) * COMPONENT_SCALE, (o.y + 1) * COMPONENT_SCALE));
  EXPECT_EQ(off[0]->pt[0], (TPoint{before.x + 8, before.y - 1}));
  outer->setPage(4);
  EXPECT_EQ(off[0]->page, 4);
  EXPECT_EQ(inner->page, 4);

  // Written and read back: both levels with their settings and active ones.
  const std::string text = saved(*outer);
  TComponentGroup copy(COMPONENT_SCALE, pr.p.get());
  loadFrom(copy, text);
  auto cm = members(copy.activeSetting);
  ASSERT_EQ(cm.size(), 2u);
  auto* ci = dynamic_cast<TComponentGroup*>(cm[1]);
  ASSERT_NE(ci, nullptr);
  EXPECT_TRUE(ci->inGroup);
  EXPECT_EQ(ci->settingCount, 2);
  EXPECT_EQ(ci->index, 1);
  EXPECT_EQ(ci->activeSetting->nickName, "on");
  EXPECT_EQ(members(ci->activeSetting)[1]->num, on[1]->num);
  EXPECT_EQ(saved(copy), text);
}

// Read back as a copy (importMode, as a paste does): every member of the
// group, nested ones included, gets a number that no other component of its
// kind holds.
TEST_F(GroupTest, GroupReadAsACopyNumbersItsMembersAfresh) {
  TComponentGroup* g = group();
  setting(g, "A", {COMP_RESISTOR, COMP_RESISTOR, COMP_GROUP});
  auto* inner = static_cast<TComponentGroup*>(members(g->activeSetting)[2]);
  setting(inner, "inner", {COMP_RESISTOR, COMP_RESISTOR});
  setting(g, "B", {COMP_RESISTOR});
  store().rebuild();
  const std::string text = saved(*g);

  std::vector<int> nums;
  {
    bool old = importMode;
    importMode = true;
    auto* copy = new TComponentGroup(COMPONENT_SCALE, pr.p.get());
    store().append(copy);
    loadFrom(*copy, text);
    store().rebuild();
    importMode = old;
    std::vector<TComponentGroup*> groups{g, copy};
    for (TComponentGroup* x : groups) {
      for (TComponentLList* s = x->firstSetting; s; s = s->next) {
        for (TComponentBase* c : members(s)) {
          if (auto* n = dynamic_cast<TComponentGroup*>(c)) {
            for (TComponentBase* d : members(n->activeSetting)) nums.push_back(d->num);
          } else {
            nums.push_back(c->num);
          }
        }
      }
    }
  }
  ASSERT_EQ(nums.size(), 10u);
  std::vector<int> sorted = nums;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// The chain operations reach the members of every setting, nested groups
// included, and go on along the chain after the group.
TEST_F(GroupTest, ChainOperationsReachEverySetting) {
  TComponentGroup* g = group();
  auto a = members(setting(g, "A", {COMP_BOX, COMP_GROUP}));
  auto* inner = static_cast<TComponentGroup*>(a[1]);
  auto i1 = members(setting(inner, "i1", {COMP_PORT}));
  auto i2 = members(setting(inner, "i2", {COMP_PORT}));
  auto b = members(setting(g, "B", {COMP_RADIATION}));
  auto* after = pr.add(createComponent(COMP_BOX, pr.p.get()));
  store().head->reloadFiles();
  for (TComponentBase* c : {a[0], i1[0], i2[0], b[0], after}) EXPECT_EQ(box(c)->reloads, 1);

  b[0]->readNum = 40;
  b[0]->refNum = 41;
  i2[0]->readNum = 50;
  auto links = std::make_unique<TLinkPairs>();
  links->reset();
  store().head->collectLinks(*links);
  ASSERT_EQ(links->count, 3);  // the two ports and the radiation component
  EXPECT_EQ(links->pairs[1].readNum, 50);
  EXPECT_EQ(links->pairs[2].readNum, 40);
  EXPECT_EQ(links->pairs[2].linkNum, 41);
}

TEST_F(GroupTest, UngroupHandsTheMembersOver) {
  TComponentGroup* g = group();
  auto m = members(setting(g, "A", {COMP_RESISTOR, COMP_CAPACITOR}));
  TComponentBase* first = g->ungroup();
  ASSERT_EQ(first, m[0]);
  EXPECT_EQ(first->next, m[1]);
  EXPECT_FALSE(m[0]->inGroup);
  EXPECT_FALSE(m[1]->inGroup);
  EXPECT_EQ(g->activeSetting->members, nullptr);
  // The caller moves them into the chain; deleting the group leaves them.
  store().append(first);
  bool confirmed = true;
  pr.p->removeComponent(g, true, confirmed);
  EXPECT_EQ(registered(), (std::vector<TComponentBase*>{m[0], m[1]}));
}

// Parts of the chain leave it, parts made for the group move in, in the
// order given; the group ends the chain at the middle of its members.
TEST_F(GroupTest, MakeGroupTakesChainPartsAndMadeParts) {
  TComponentBase* keep = pr.add<TComponentBase>(COMP_RESISTOR);
  TComponentBase* inChain = pr.add<TComponentBase>(COMP_CAPACITOR);
  keep->pt[0] = {0, 0};
  inChain->pt[0] = {10, 10};
  inChain->gname = "C1";
  TComponentBase* made = createComponent(COMP_INDUCTOR, pr.p.get());
  made->pt[0] = {30, 10};
  made->gname = "L1";
  TComponentBase* parts[] = {inChain, made};
  TComponentGroup* g = makeGroup(pr.p.get(), parts, 5, "Notch");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(members(g->activeSetting), (std::vector<TComponentBase*>{inChain, made}));
  EXPECT_EQ(g->firstSetting, g->activeSetting);
  EXPECT_EQ(g->settingCount, 1);
  EXPECT_EQ(g->index, 0);
  EXPECT_EQ(g->wizardType, 5);
  EXPECT_EQ(g->activeSetting->nickName, "Notch");
  EXPECT_TRUE(inChain->inGroup && made->inGroup);
  EXPECT_EQ(g->findPassive("L1"), made);
  EXPECT_EQ(g->findPassive("C1"), inChain);
  // The chain: the part left outside, then the group; every part registered.
  EXPECT_EQ(store().head, keep);
  EXPECT_EQ(keep->next, g);
  EXPECT_EQ(g->next, nullptr);
  for (TComponentBase* c : {keep, inChain, made, static_cast<TComponentBase*>(g)}) EXPECT_TRUE(isRegistered(c));
  EXPECT_EQ(g->pt[0].x, (g->extent.left + g->extent.right) / 2);
  EXPECT_EQ(g->pt[0].y, (g->extent.top + g->extent.bottom) / 2);
}

// ---- box systems ----

struct AssemblyTest : GroupTest {
  TComponentBase* driver = nullptr;
  // A driver whose pins 3 to 6 lie on the nodes 3 to 6.
  void addDriver() {
    driver = pr.add(createComponent(COMP_TS_DRIVER, pr.p.get()));
    for (int pin = 1; pin <= 6; ++pin) driver->nodes[pin] = pin;
  }
  static void on(TComponentBase* c, int n1, int n2) {
    c->nodes[1] = n1;
    c->nodes[2] = n2;
  }
  std::vector<TComponentBase*> system(int type, std::initializer_list<int> codes) {
    TComponentGroup* g = group();
    g->wizardType = static_cast<std::uint8_t>(type);
    return members(setting(g, "system", codes));
  }
  void assemble() {
    store().rebuild();
    store().head->updateAssembly();
  }
  static std::vector<std::string> names(const std::vector<TComponentBase*>& m) {
    std::vector<std::string> v;
    for (TComponentBase* c : m) v.push_back(c->gname);
    return v;
  }
};

TEST_F(AssemblyTest, ClosedBoxAndBassReflex) {
  addDriver();
  // Closed box: the box load on the driver's pin-4 node.
  auto closed = system(7, {COMP_RADIATION, COMP_BOX_LOAD, COMP_BOX});
  on(closed[1], 4, 0);
  // Bass reflex: the second radiation component shares a node with the port.
  auto reflex = system(8, {COMP_RADIATION, COMP_RADIATION, COMP_BOX_LOAD, COMP_BOX, COMP_PORT});
  on(reflex[0], 40, 0);
  on(reflex[1], 41, 0);
  on(reflex[2], 3, 9);
  on(reflex[4], 42, 41);
  assemble();

  EXPECT_EQ(names(closed), (std::vector<std::string>{"Driver radiation", "Box load", "Box"}));
  EXPECT_EQ(closed[0]->refNum, driver->num);
  EXPECT_EQ(box(closed[1])->linked, driver);
  EXPECT_EQ(names(reflex), (std::vector<std::string>{"Driver radiation", "Port radiation", "Box load", "Box", "Port"}));
  EXPECT_EQ(box(reflex[0])->linked, driver);
  EXPECT_EQ(box(reflex[1])->linked, reflex[4]);
  EXPECT_EQ(box(reflex[2])->linked, driver);
  EXPECT_EQ(box(reflex[4])->linked, reflex[3]);
  EXPECT_EQ(reflex[4]->refNum, reflex[3]->num);
}

// A closed box whose box load meets no driver keeps its role names, stays
// unlinked, and the groups after it are still assembled.
TEST_F(AssemblyTest, NoDriverKeepsNamesAndGoesOn) {
  addDriver();
  auto lonely = system(7, {COMP_RADIATION, COMP_BOX_LOAD, COMP_BOX});
  on(lonely[1], 20, 21);
  auto abr = system(9, {COMP_RADIATION, COMP_RADIATION, COMP_BOX_LOAD, COMP_BOX, COMP_ABR});
  on(abr[0], 30, 0);  // shares a node with the passive radiator: the first candidate takes the role
  on(abr[1], 31, 0);
  on(abr[2], 6, 0);
  on(abr[4], 30, 32);
  assemble();
  EXPECT_EQ(names(lonely), (std::vector<std::string>{"Driver radiation", "Box load", "Box"}));
  EXPECT_EQ(lonely[0]->refNum, -1);
  EXPECT_EQ(lonely[1]->refNum, -1);
  EXPECT_EQ(names(abr), (std::vector<std::string>{"ABR radiation", "Driver radiation", "Box load", "Box", "ABR"}));
  EXPECT_EQ(box(abr[0])->linked, abr[4]);
  EXPECT_EQ(box(abr[1])->linked, driver);
  EXPECT_EQ(box(abr[4])->linked, abr[3]);
}

TEST_F(AssemblyTest, BandPassBoxes) {
  addDriver();
  // Ground is a node like any other for the sharing tests, so every pin
  // below is on a node that only the pins meant to meet share.
  // Type 10: the front box shares a node with the radiation component.
  auto bp1 = system(10, {COMP_BOX_LOAD, COMP_BOX_LOAD, COMP_RADIATION, COMP_BOX, COMP_BOX, COMP_PORT});
  on(bp1[0], 3, 90);
  on(bp1[2], 51, 91);
  on(bp1[3], 50, 92);
  on(bp1[4], 51, 93);
  // Type 11: the front box on the driver's pin-5 node; the port and the
  // radiation component that share a node with it are the front ones.
  auto bp3 = system(11, {COMP_BOX_LOAD, COMP_BOX_LOAD, COMP_RADIATION, COMP_RADIATION, COMP_BOX, COMP_BOX,
                         COMP_PORT, COMP_PORT});
  on(bp3[0], 4, 80);
  on(bp3[2], 60, 81);
  on(bp3[3], 5, 61);
  on(bp3[4], 62, 82);
  on(bp3[5], 5, 83);
  on(bp3[6], 63, 62);
  on(bp3[7], 64, 5);
  // Type 12: as 11 with one radiation component on the front port.
  auto bp2 = system(12, {COMP_BOX_LOAD, COMP_BOX_LOAD, COMP_RADIATION, COMP_BOX, COMP_BOX, COMP_PORT, COMP_PORT});
  on(bp2[0], 6, 84);
  on(bp2[3], 5, 85);
  on(bp2[4], 70, 86);
  on(bp2[5], 71, 87);
  on(bp2[6], 72, 5);
  bp2[5]->refNum = 1234;
  assemble();

  EXPECT_EQ(names(bp1),
            (std::vector<std::string>{"Box load", "Box load", "Port radiation", "Rear box", "Front box", "Port"}));
  EXPECT_EQ(box(bp1[0])->linked, driver);
  EXPECT_EQ(box(bp1[1])->linked, driver);
  EXPECT_EQ(box(bp1[2])->linked, bp1[5]);
  EXPECT_EQ(box(bp1[5])->linked, bp1[4]);

  EXPECT_EQ(names(bp3), (std::vector<std::string>{"Box load", "Box load", "Rear port radiation", "Front port radiation",
                                                  "Rear box", "Front box", "Rear port", "Front port"}));
  EXPECT_EQ(box(bp3[3])->linked, bp3[7]);
  EXPECT_EQ(box(bp3[2])->linked, bp3[6]);
  EXPECT_EQ(box(bp3[7])->linked, bp3[5]);
  EXPECT_EQ(box(bp3[6])->linked, bp3[4]);
  EXPECT_EQ(box(bp3[1])->linked, driver);

  EXPECT_EQ(names(bp2), (std::vector<std::string>{"Box load", "Box load", "Port radiation", "Front box", "Rear box",
                                                  "Rear port", "Front port"}));
  EXPECT_EQ(box(bp2[2])->linked, bp2[6]);
  // Each port is tuned with its own box, whatever it was linked to before,
  // and keeps its tuning row.
  EXPECT_EQ(box(bp2[6])->linked, bp2[3]);
  EXPECT_EQ(box(bp2[5])->linked, bp2[4]);
  for (int i : {5, 6}) EXPECT_EQ(bp2[i]->paramListSize(), 4);
  EXPECT_EQ(box(bp2[1])->linked, driver);
}

// Without a driver, type 10 still names and links its own members; types
// 11 and 12 leave theirs alone.
TEST_F(AssemblyTest, BandPassWithoutDriver) {
  auto bp1 = system(10, {COMP_BOX_LOAD, COMP_BOX_LOAD, COMP_RADIATION, COMP_BOX, COMP_BOX, COMP_PORT});
  on(bp1[2], 51, 94);
  on(bp1[3], 51, 95);
  auto bp3 = system(11, {COMP_BOX_LOAD, COMP_BOX_LOAD, COMP_RADIATION, COMP_RADIATION, COMP_BOX, COMP_BOX,
                         COMP_PORT, COMP_PORT});
  assemble();
  EXPECT_EQ(names(bp1),
            (std::vector<std::string>{"Box load", "Box load", "Port radiation", "Front box", "Rear box", "Port"}));
  EXPECT_EQ(box(bp1[5])->linked, bp1[3]);
  EXPECT_EQ(bp1[0]->refNum, -1);
  for (TComponentBase* c : bp3) EXPECT_EQ(c->gname, "");
}

// ---- finders ----

TEST_F(GroupTest, Finders) {
  TComponentGroup* g = group();
  auto m = members(setting(g, "A", {COMP_RESISTOR, COMP_RESISTOR, COMP_CAPACITOR, COMP_BOX, COMP_BOX, COMP_PORT,
                                    COMP_BOX_LOAD, COMP_BOX_LOAD}));
  auto driver = pr.add(createComponent(COMP_TS_DRIVER, pr.p.get()));
  m[0]->gname = "R1";
  m[1]->gname = "R1";
  m[2]->gname = "C1";
  m[3]->gname = m[4]->gname = "Box";
  m[5]->gname = "Port";
  m[6]->gname = "Box load";
  m[7]->gname = "Other load";
  m[6]->setLink(driver);
  static_cast<TPassiveComponent*>(m[0])->current().val = 8.2;

  EXPECT_EQ(g->findPassive("R1"), m[0]);
  EXPECT_EQ(g->findPassive("Box"), nullptr);
  EXPECT_DOUBLE_EQ(g->getPassiveValue("R1"), 8.2);
  g->setPassiveValue("R1", 3.9);
  EXPECT_DOUBLE_EQ(static_cast<TPassiveComponent*>(m[0])->current().val, 3.9);
  EXPECT_DOUBLE_EQ(static_cast<TPassiveComponent*>(m[1])->current().val, 3.9);
  EXPECT_NEAR(m[1]->zValues[0].real(), 3.9, 1e-12);  // each has computed itself
  EXPECT_EQ(g->findBox("Box"), m[4]);  // the last of that name
  EXPECT_EQ(g->findPort("Port"), m[5]);
  EXPECT_EQ(g->findLoudspeaker("Box load"), driver);
  EXPECT_TRUE(boxes.calls().empty());

  struct Miss {
    std::function<void()> call;
    const char* text;
  } misses[] = {
      {[&] { EXPECT_DOUBLE_EQ(g->getPassiveValue("R9"), 1.0); }, "Cannot find component R9"},
      {[&] { g->setPassiveValue("Box", 2.0); }, "Cannot find component Box"},
      {[&] { EXPECT_EQ(g->findBox("Port"), nullptr); }, "Cannot find component Port"},
      {[&] { EXPECT_EQ(g->findPort("Rear port"), nullptr); }, "Cannot find component Rear port"},
      {[&] { EXPECT_EQ(g->findABR("ABR"), nullptr); }, "Cannot find component ABR"},
      {[&] { EXPECT_EQ(g->findLoudspeaker("Box"), nullptr); }, "Cannot find component Box"},
      {[&] { EXPECT_EQ(g->findLoudspeaker("Other load"), nullptr); }, "Cannot find loudspeaker unit"},
  };
  for (const Miss& k : misses) {
    SCOPED_TRACE(k.text);
    boxes.clear();
    k.call();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, k.text);
    EXPECT_EQ(boxes.calls()[0].caption, "Error");
    EXPECT_EQ(boxes.calls()[0].flags, MB_OK | MB_ICONWARNING);
  }
  // Silent finders for the drawing.
  boxes.clear();
  EXPECT_EQ(g->findBox("Rear box", false), nullptr);
  EXPECT_EQ(g->findLoudspeaker("Other load", false), nullptr);
  EXPECT_TRUE(boxes.calls().empty());
}

// ---- drawing and clicks ----

std::vector<TRecordingCanvas::Call> texts(const TRecordingCanvas& cv) { return cv.callsOf(TRecordingCanvas::TextOut); }

TEST_F(GroupTest, DrawShowsDescriptionAndNickname) {
  TComponentGroup* g = group();
  TComponentLList* s = setting(g, "Variant A", {COMP_RESISTOR});
  s->dText = "first line\r\nsecond, a longer line";
  g->pt[0] = {30, 40};
  TRecordingCanvas cv;
  g->draw(cv, false);
  auto d = cv.callsOf(TRecordingCanvas::DrawText);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].text, s->dText);
  EXPECT_EQ(d[0].font, g->labelFont);
  // From anchor 1 (0, -5), at least 6 by 2 grid units, grown to the text.
  cv.font = g->labelFont;
  const TSize e = cv.textExtent(s->dText);
  ASSERT_GT(e.cx, 36);
  ASSERT_GT(e.cy, 12);
  EXPECT_EQ(d[0].pts[0], (TPoint{180, 210}));
  EXPECT_EQ(d[0].pts[1], (TPoint{180 + e.cx, 210 + e.cy}));
  auto t = texts(cv);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "Variant A");
  EXPECT_EQ(t[0].pts[0], (TPoint{180, 216}));  // anchor 0 (0, -4)
  EXPECT_EQ(t[0].flags, TA_LEFT | TA_BOTTOM);
  EXPECT_EQ(g->textRect, (TRect{180, 210, 180 + e.cx, 210 + e.cy}));

  // A short text keeps the least width; the height follows the text.
  s->dText = "ab";
  s->nickName = "";
  g->showNickName = false;
  TRecordingCanvas small;
  g->draw(small, false);
  small.font = g->labelFont;
  EXPECT_EQ(g->textRect, (TRect{180, 210, 216, 210 + std::max(12, small.textHeight("ab"))}));

  // A box-system group draws neither.
  g->wizardType = 7;
  TRecordingCanvas cv2;
  g->draw(cv2, false);
  EXPECT_TRUE(cv2.callsOf(TRecordingCanvas::DrawText).empty());
  EXPECT_TRUE(texts(cv2).empty());
}

// The Edit tab outlines, dashed, the room a box system's icon takes in
// Simulate, where it hides what lies under it; other groups have no icon.
TEST_F(GroupTest, OnTheEditTabABoxIconsRoomIsOutlined) {
  TComponentGroup* g = group();
  g->pt[0] = {20, 20};
  TComponentLList* s = setting(g, "Reflex 40 l", {COMP_BOX, COMP_PORT});
  for (TComponentBase* c : members(s)) c->pt[0] = {30, 30};
  auto outlines = [&](bool editMode) {
    pr.p->editMode = editMode;
    TRecordingCanvas cv;
    g->draw(cv, editMode);
    std::vector<TRecordingCanvas::Call> found;
    for (const auto& c : cv.callsOf(TRecordingCanvas::Polygon))
      if (c.pen.style == psDash) found.push_back(c);
    return found;
  };
  EXPECT_TRUE(outlines(true).empty());  // a plain group
  g->wizardType = 8;
  pr.p->editMode = false;
  TRecordingCanvas icon;
  g->drawBoxIcon(icon);
  const auto frames = icon.callsOf(TRecordingCanvas::Polygon);
  ASSERT_FALSE(frames.empty());
  const auto room = outlines(true);
  ASSERT_EQ(room.size(), 1u);
  EXPECT_EQ(room[0].pts, frames[0].pts);  // the icon's outer frame
  EXPECT_EQ(room[0].brush.style, bsClear);  // what lies inside stays in sight
  EXPECT_TRUE(outlines(false).empty());     // Simulate draws the icon itself
  g->useAdvWizard = false;
  EXPECT_TRUE(outlines(true).empty());
}

TEST_F(GroupTest, BoxIcon) {
  TComponentGroup* g = group();
  g->wizardType = 8;
  g->pt[0] = {20, 20};
  TComponentLList* s = setting(g, "Reflex 40 l", {COMP_BOX, COMP_PORT});
  s->dText = "line one\r\nline two";
  auto m = members(s);
  m[0]->gname = "Box";
  for (TComponentBase* c : m) c->pt[0] = {30, 30};
  m[1]->gname = "Port";
  TBoxSide* port = box(m[1]);
  port->params[3]->showOnSchematic = false;

  TRecordingCanvas edit;
  g->drawBoxIcon(edit);  // the project is in edit mode: no icon
  EXPECT_TRUE(edit.calls.empty());

  pr.p->editMode = false;
  TRecordingCanvas cv;
  cv.font.height = 14;
  g->drawBoxIcon(cv);
  // Extent: left 20, top 20; the icon from (20, 18) to (66, 58) grid units.
  EXPECT_EQ(g->iconFrame(), (TRect{120, 108, 396, 348}));
  auto frames = cv.callsOf(TRecordingCanvas::Polygon);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].pts[0], (TPoint{122, 108}));
  EXPECT_EQ(frames[1].pts[0], (TPoint{124, 110}));

  auto t = texts(cv);
  auto at = [&](const std::string& text) -> const TRecordingCanvas::Call* {
    for (const auto& c : t)
      if (c.text == text) return &c;
    return nullptr;
  };
  ASSERT_NE(at("Reflex 40 l"), nullptr);
  EXPECT_EQ(at("Reflex 40 l")->pts[0], (TPoint{127, 113}));
  const int lh = cv.textHeight("Xg");
  ASSERT_NE(at("line two"), nullptr);
  EXPECT_EQ(at("line two")->pts[0], (TPoint{127, 341}));
  EXPECT_EQ(at("line one")->pts[0], (TPoint{127, 341 - lh}));
  EXPECT_EQ(at("line one")->flags, TA_LEFT | TA_BOTTOM);
  // The box: its name, then its one shown parameter; the rows start 15
  // below the inner frame, or below the title where its font is taller
  // (here 14 high from 5 below the frame).
  const int top = std::max(125, 113 + cv.textHeight("Reflex 40 l"));
  EXPECT_EQ(top, 127);
  ASSERT_NE(at("Box"), nullptr);
  EXPECT_EQ(at("Box")->pts[0], (TPoint{162, top}));
  ASSERT_NE(at("V"), nullptr);
  EXPECT_EQ(at("V")->pts[0], (TPoint{167, top + 14}));
  ASSERT_NE(at("50.00"), nullptr);
  EXPECT_EQ(at("50.00")->pts[0], (TPoint{242, top + 14}));
  EXPECT_EQ(at("50.00")->flags, TA_RIGHT | TA_TOP);
  EXPECT_EQ(at("Qb"), nullptr);
  // The port at 110 pixels further right, three shown parameters.
  ASSERT_NE(at("Port"), nullptr);
  EXPECT_EQ(at("Port")->pts[0], (TPoint{272, top}));
  ASSERT_NE(at("S"), nullptr);
  EXPECT_EQ(at("S")->pts[0], (TPoint{277, top + 42}));
  EXPECT_EQ(at("Fb"), nullptr);
  // The type's picture, drawn by the program, under the nickname.
  const auto pictures = cv.callsOf(TRecordingCanvas::DrawImage);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].pts[0], (TPoint{127, 128}));
  EXPECT_EQ(*g->bitmaps[0], boxIconPicture(8));
  int units = 0;
  for (const auto& c : t)
    if (c.text == "cm") {
      ++units;
      EXPECT_EQ(c.pts[0].x, 357);
    }
  EXPECT_EQ(units, 3);

  // A missing role shows its name alone and never a message box.
  m[1]->gname = "elsewhere";
  TRecordingCanvas missing;
  g->drawBoxIcon(missing);
  EXPECT_TRUE(boxes.calls().empty());
  int names = 0;
  for (const auto& c : texts(missing)) names += c.text == "Port";
  EXPECT_EQ(names, 1);
  for (const auto& c : texts(missing)) EXPECT_NE(c.text, "S");
}

// Long values (a compliance in exponent form, a large volume) push their
// column's values right instead of running into the names, the second
// column starts after the first one's units, and when that would leave the
// frame the columns close up: every row reads name, value, unit, in order,
// inside the frame.
TEST_F(GroupTest, BoxIconMakesRoomForLongValues) {
  struct Case {
    int type;
    double value;  // of the box's V, shown with two decimals and scaled by 1000
  } cases[] = {{8, 123456.0}, {11, 12.0}, {11, 1.2e9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    TComponentGroup* g = group();
    g->wizardType = k.type;
    g->pt[0] = {20, 20};
    const bool four = k.type == 11;
    TComponentLList* s = four ? setting(g, "Band-pass", {COMP_BOX, COMP_PORT, COMP_BOX, COMP_PORT})
                              : setting(g, "Reflex", {COMP_BOX, COMP_PORT});
    auto m = members(s);
    const char* names[] = {"Rear box", "Rear port", "Front box", "Front port"};
    for (std::size_t i = 0; i < m.size(); ++i) {
      m[i]->pt[0] = {30, 30};
      m[i]->gname = four ? names[i] : (i == 0 ? "Box" : "Port");
    }
    box(m[0])->params[0]->val = k.value;
    pr.p->editMode = false;
    TRecordingCanvas cv;
    g->drawBoxIcon(cv);
    const TRect f = g->iconFrame();
    // Rows of the same height, left to right: no text starts before the
    // one left of it ends, and none ends past the inner frame.
    std::map<int, std::vector<std::pair<int, int>>> rows;
    for (const auto& c : texts(cv)) {
      const int w = cv.textWidth(c.text);
      const int left = (c.flags & TA_RIGHT) ? c.pts[0].x - w : c.pts[0].x;
      if (c.pts[0].y > f.top + 15) rows[c.pts[0].y].push_back({left, left + w});
    }
    ASSERT_GE(rows.size(), 4u);
    for (auto& [y, row] : rows) {
      std::sort(row.begin(), row.end());
      for (std::size_t i = 1; i < row.size(); ++i) EXPECT_LT(row[i - 1].second, row[i].first) << y;
      EXPECT_LE(row.back().second, f.right - 2) << y;
    }
    pr.p->editMode = true;
  }
}

// Each box system has a picture of its own; other types have none.
TEST(BoxIconPicture, OnePerBoxSystem) {
  std::vector<QImage> seen;
  for (int type = 7; type <= 12; ++type) {
    SCOPED_TRACE(type);
    const QImage& img = boxIconPicture(type);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(BOX_ICON_PICTURE_WIDTH, BOX_ICON_PICTURE_HEIGHT));
    for (const QImage& other : seen) EXPECT_NE(img, other);
    seen.push_back(img);
  }
  for (int type : {0, 6, 13, 255}) EXPECT_TRUE(boxIconPicture(type).isNull()) << type;
}

TEST_F(GroupTest, Clicks) {
  WindowLog windows({"TGroupEdit", "TGroupEditL", "TAdvBox"});
  TComponentGroup* g = group();
  g->pt[0] = {20, 20};
  auto m = members(setting(g, "A", {COMP_RESISTOR}));
  m[0]->pt[0] = {30, 25};
  // Extent (20, 20) to (36, 27) grid units (the resistor's pins reach 26 and
  // 34), grown by 2 units: (108, 108) to (228, 174) pixels.
  QObject openWindow;
  pr.mf.openComponentDialog = &openWindow;
  EXPECT_TRUE(g->rightClick(CONTROL, 108, 174));
  ASSERT_EQ(windows.requests.size(), 1u);
  EXPECT_EQ(windows.requests[0].name, "TGroupEdit");
  EXPECT_EQ(windows.requests[0].component, g);
  EXPECT_EQ(windows.requests[0].owner, CONTROL);
  EXPECT_EQ(windows.requests[0].at, (TPoint{168, 141}));
  EXPECT_EQ(pr.mf.closes, 1);
  EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
  EXPECT_TRUE(g->leftClick(CONTROL, 228, 110));
  EXPECT_EQ(windows.requests.back().name, "TGroupEditL");
  EXPECT_FALSE(g->leftClick(CONTROL, 107, 120));
  EXPECT_FALSE(g->leftClick(CONTROL, 229, 120));
  // A member that takes the click ends it: the resistor's value popup.
  m[0]->layout();
  const TRect rb = m[0]->bounds;
  EXPECT_TRUE(g->leftClick(CONTROL, (rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2));
  ASSERT_EQ(pr.mf.popups.size(), 1u);
  EXPECT_EQ(pr.mf.popups[0].component, m[0]);
  EXPECT_EQ(windows.requests.size(), 2u);
  EXPECT_FALSE(g->shiftRightClick(CONTROL, 150, 150));
  pr.p->page = 1;
  EXPECT_FALSE(g->rightClick(CONTROL, 150, 150));
  pr.p->page = 0;

  // A box-system group drawn as an icon opens the advanced box editor
  // inside its frame shrunk by 2 pixels.
  g->wizardType = 7;
  const TRect f = g->iconFrame();
  EXPECT_FALSE(g->leftClick(CONTROL, f.left + 1, f.top + 10));
  EXPECT_TRUE(g->leftClick(CONTROL, f.left + 2, f.top + 10));
  EXPECT_EQ(windows.requests.back().name, "TAdvBox");
  EXPECT_EQ(windows.requests.back().at, (TPoint{(f.left + f.right) / 2, (f.top + f.bottom) / 2}));
  EXPECT_EQ(windows.requests.size(), 3u);
}

// Only the picker, a bare list, comes with a frame round the group on the
// clicked control, drawn before it opens; the group window, the box editor,
// a member's popup and a miss draw nothing.
TEST_F(GroupTest, LeftClickFramesTheGroupBeforeThePickerOpens) {
  std::vector<std::size_t> framesAtOpen;
  WindowLog windows({"TGroupEdit", "TGroupEditL", "TAdvBox"});
  registerComponentWindow("TGroupEditL", [&](const TWindowRequest&) {
    framesAtOpen.push_back(pr.mf.surface.callsOf(TRecordingCanvas::FocusRect).size());
    return true;
  });
  const auto frames = [&] { return pr.mf.surface.callsOf(TRecordingCanvas::FocusRect); };
  TComponentGroup* g = group();
  g->pt[0] = {20, 20};
  auto m = members(setting(g, "A", {COMP_RESISTOR}));
  m[0]->pt[0] = {30, 25};

  // The click's rectangle: the extent (20, 20) to (36, 27) grown by 2 units.
  EXPECT_TRUE(g->leftClick(CONTROL, 110, 170));
  EXPECT_EQ(framesAtOpen, std::vector<std::size_t>{1});
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(frames()[0].pts, (std::vector<TPoint>{{108, 108}, {228, 174}}));
  EXPECT_EQ(pr.mf.paintedOn, std::vector<QObject*>{CONTROL});

  EXPECT_TRUE(g->rightClick(CONTROL, 110, 170));
  EXPECT_FALSE(g->leftClick(CONTROL, 229, 170));
  m[0]->layout();
  const TRect rb = m[0]->bounds;
  EXPECT_TRUE(g->leftClick(CONTROL, (rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2));
  g->wizardType = 7;
  const TRect f = g->iconFrame();
  EXPECT_TRUE(g->leftClick(CONTROL, f.left + 2, f.top + 10));
  EXPECT_EQ(windows.requests.back().name, "TAdvBox");
  EXPECT_EQ(frames().size(), 1u);
  EXPECT_EQ(framesAtOpen.size(), 1u);
}

// The group's extent holds its origin and the active members; an icon group
// reserves room for the icon.
TEST_F(GroupTest, Extent) {
  TComponentGroup* g = group();
  g->pt[0] = {20, 20};
  auto a = members(setting(g, "A", {COMP_RESISTOR}));
  auto b = members(setting(g, "B", {COMP_RESISTOR}));
  b[0]->pt[0] = {1, 1};  // inactive: not counted
  g->index = 0;
  g->applySetting();
  // The resistor's pins lie 4 units either side of its origin.
  a[0]->pt[0] = {50, 60};
  g->updateExtent();
  EXPECT_EQ(g->extent, (TRect{20, 20, 56, 62}));
  a[0]->pt[0] = {21, 21};
  g->updateExtent();
  EXPECT_EQ(g->extent, (TRect{17, 20, 27, 23}));
  g->wizardType = 9;  // drawn as an icon: room for it beside the origin
  g->updateExtent();
  EXPECT_EQ(g->extent, (TRect{17, 20, 37, 29}));
  g->useAdvWizard = false;
  g->updateExtent();
  EXPECT_EQ(g->extent, (TRect{17, 20, 27, 23}));
}

}  // namespace
