#include "model/componentarray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "platform/msgbox.h"

using namespace trevum;

namespace {

std::vector<std::string>* deleteLog = nullptr;

class TStandIn : public TComponentBase {
 public:
  TStandIn(int code, TGenFilter* p) : TComponentBase(code, 2, COMPONENT_SCALE, p) {}
  ~TStandIn() override {
    if (deleteLog) deleteLog->push_back("delete " + std::to_string(num));
  }
  void prepareDelete() override {
    if (deleteLog) deleteLog->push_back("prepare " + std::to_string(num));
  }
  TComponentBase* linked = nullptr;
  TComponentBase* linkedComponent() const override { return linked; }
};

TComponentBase* makeStandIn(int code, TGenFilter* p) { return new TStandIn(code, p); }

struct Project {
  TMainFormBase mf;
  TDPoZeFiltList pool{&mf};
  std::unique_ptr<TGenFilter> p;
  ScriptedMessageBoxes boxes;
  Project() {
    mf.dFiltList = &pool;
    p = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = p.get();
  }
  TComponentArray& store() { return *p->components; }
  TStandIn* add(int code) {
    auto* c = new TStandIn(code, p.get());
    store().append(c);
    return c;
  }
};

// Codes of every list a component of that code is registered in, besides 0 and 1.
std::vector<int> listsOf(TComponentArray& s, TComponentBase* c) {
  std::vector<int> r;
  for (int i = 2; i < 16; ++i)
    if (s.list(i).indexOf(c) >= 0) r.push_back(i);
  return r;
}

}  // namespace

TEST(ComponentArray, FactoryRefusesUnknownAndUnbuiltKinds) {
  Project pr;
  TScopedComponentKind resistor(COMP_RESISTOR, makeStandIn);
  struct Case {
    int code;
    int madeType;  // 0: refused with "Unknown component"
  } cases[] = {
      {7, 0},   {28, 0},   {131, 0}, {0, 0}, {255, 0}, {-1, 0},
      {COMP_GS, 0},  // of the table, but not built
      {COMP_RESISTOR, COMP_RESISTOR},
      {256 + COMP_RESISTOR, COMP_RESISTOR},  // the low byte
      {512 + 7, 0},
  };
  for (auto k : cases) {
    pr.boxes.clear();
    std::unique_ptr<TComponentBase> c(createComponent(k.code, pr.p.get()));
    if (k.madeType) {
      ASSERT_NE(c, nullptr) << k.code;
      EXPECT_EQ(c->type, k.madeType);
      EXPECT_EQ(c->scale, COMPONENT_SCALE);
      EXPECT_EQ(c->project, pr.p.get());
      EXPECT_EQ(c->next, nullptr);
      EXPECT_TRUE(pr.boxes.calls().empty());
    } else {
      EXPECT_EQ(c, nullptr) << k.code;
      ASSERT_EQ(pr.boxes.calls().size(), 1u) << k.code;
      EXPECT_EQ(pr.boxes.calls()[0].caption, "Unknown component");
      EXPECT_EQ(pr.boxes.calls()[0].text, "Is the project file created with a newer release of Trevum?");
      EXPECT_EQ(pr.boxes.calls()[0].flags, MB_OK | MB_ICONWARNING);
    }
  }
  EXPECT_EQ(pr.store().head, nullptr);  // the factory neither appends nor registers
  EXPECT_EQ(pr.store().all.count, 0);

  // A code outside the table cannot be registered.
  EXPECT_EQ(registerComponentKind(7, makeStandIn).factory, nullptr);
  EXPECT_EQ(componentKind(7), nullptr);
}

TEST(ComponentArray, StandInKindIsRemovedAfterItsTest) {
  {
    TScopedComponentKind box(COMP_BOX, makeStandIn);
    EXPECT_EQ(componentKind(COMP_BOX), &makeStandIn);
  }
  EXPECT_EQ(componentKind(COMP_BOX), nullptr);
}

TEST(ComponentArray, ComponentLimit) {
  Project pr;
  TScopedComponentKind resistor(COMP_RESISTOR, makeStandIn);
  for (int i = 0; i < MAX_COMPONENTS - 1; ++i) pr.add(COMP_WIRE);
  pr.store().rebuild();
  ASSERT_EQ(pr.store().all.count, 999);

  TComponentBase* last = createComponent(COMP_RESISTOR, pr.p.get());
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(pr.boxes.calls().empty());
  // Not registered yet, but counted: a file being read cannot pass the limit.
  EXPECT_EQ(createComponent(COMP_RESISTOR, pr.p.get()), nullptr);
  pr.store().append(last);
  pr.store().rebuild();
  ASSERT_EQ(pr.store().all.count, 1000);
  EXPECT_EQ(createComponent(COMP_RESISTOR, pr.p.get()), nullptr);
  EXPECT_EQ(createComponent(7, pr.p.get()), nullptr);  // the limit comes first
  ASSERT_EQ(pr.boxes.calls().size(), 3u);
  for (auto& b : pr.boxes.calls()) {
    EXPECT_EQ(b.caption, "Create component");
    EXPECT_EQ(b.text, "Max number of components reached");
    EXPECT_EQ(b.flags, MB_OK | MB_ICONWARNING);
  }

  // A chain longer than the lists registers no more than they hold.
  pr.add(COMP_WIRE);
  pr.add(COMP_RESISTOR);
  pr.store().rebuild();
  EXPECT_EQ(pr.store().all.count, MAX_COMPONENTS);
  EXPECT_EQ(pr.store().topLevel.count, MAX_COMPONENTS);
  EXPECT_EQ(pr.store().rlc.count, 1);
}

TEST(ComponentArray, DriverLimitsPerKind) {
  struct Case {
    int full;   // the kind at its limit
    int other;  // the other kind, still allowed
    const char* text;
  } cases[] = {
      {COMP_DRIVER, COMP_TS_DRIVER, "Max number of Driver components reached"},
      {COMP_TS_DRIVER, COMP_DRIVER, "Max number of TSDriver components reached"},
  };
  for (bool rebuild : {true, false}) {
    for (auto k : cases) {
      Project pr;
      TScopedComponentKind drivers[] = {{COMP_DRIVER, makeStandIn}, {COMP_TS_DRIVER, makeStandIn}};
      for (int i = 0; i < MAX_DRIVERS_PER_KIND; ++i) {
        TComponentBase* c = createComponent(k.full, pr.p.get());
        ASSERT_NE(c, nullptr);
        pr.store().append(c);
      }
      // Registered or only made while a file is read: either way they count.
      if (rebuild) pr.store().rebuild();
      EXPECT_EQ(createComponent(k.full, pr.p.get()), nullptr);
      ASSERT_EQ(pr.boxes.calls().size(), 1u);
      EXPECT_EQ(pr.boxes.calls()[0].caption, "Create component");
      EXPECT_EQ(pr.boxes.calls()[0].text, k.text);
      TComponentBase* o = createComponent(k.other, pr.p.get());
      ASSERT_NE(o, nullptr) << k.other;
      pr.store().append(o);
      EXPECT_EQ(pr.boxes.calls().size(), 1u);
    }
  }
}

TEST(ComponentArray, RegistrationLists) {
  Project pr;
  struct Case {
    int code;
    std::vector<int> lists;
  } cases[] = {
      {COMP_RESISTOR, {2}},
      {COMP_INDUCTOR, {2}},
      {COMP_CAPACITOR, {2}},
      {COMP_DRIVER, {5, 10, 11, 12}},
      {COMP_GENERATOR, {3, 4, 11, 15}},
      {COMP_OPAMP, {3, 11, 15}},
      {COMP_GS, {3, 6}},
      {COMP_DSP_BIQUAD, {3, 7}},
      {COMP_DELAY, {9}},
      {COMP_GAIN, {3, 8, 11, 15}},
      {COMP_BOX, {14}},
      {COMP_KLIPPEL, {10, 11, 12}},
      {COMP_TS_DRIVER, {11, 12}},
      {COMP_BAFFLE, {13}},
      {COMP_RADIATION, {}},  // its own rule puts it or its source in list 10
      {COMP_PORT, {}},
      {COMP_WIRE, {}},
      {COMP_GROUP, {}},
      {COMP_DCX2496, {}},
      {COMP_SUM2, {}},
  };
  std::vector<TStandIn*> made;
  for (auto& k : cases) made.push_back(pr.add(k.code));
  TStandIn* member = pr.add(COMP_RESISTOR);
  member->inGroup = true;
  pr.store().rebuild();

  auto& s = pr.store();
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(s.all.indexOf(made[i]), int(i));
    EXPECT_EQ(s.topLevel.indexOf(made[i]), int(i));
    EXPECT_EQ(listsOf(s, made[i]), cases[i].lists) << cases[i].code;
  }
  EXPECT_EQ(s.all.indexOf(member), int(made.size()));
  EXPECT_EQ(s.topLevel.indexOf(member), -1);
  EXPECT_EQ(listsOf(s, member), std::vector<int>{2});

  // A second rebuild gives the same lists.
  std::vector<std::vector<TComponentBase*>> before;
  for (int i = 0; i < 16; ++i) before.emplace_back(s.list(i).begin(), s.list(i).end());
  s.rebuild();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(std::vector<TComponentBase*>(s.list(i).begin(), s.list(i).end()), before[i]) << i;
}

TEST(ComponentArray, RemoveRadiator) {
  Project pr;
  TStandIn* a = pr.add(COMP_DRIVER);
  TStandIn* b = pr.add(COMP_RESISTOR);
  pr.store().rebuild();
  for (int i = 0; i < MAX_RADIATORS; ++i) a->optToRadiator[i] = b->optToRadiator[i] = (i % 2 == 0);
  pr.store().removeRadiator(0);
  for (int i = 0; i < MAX_RADIATORS - 1; ++i) {
    EXPECT_EQ(a->optToRadiator[i], i % 2 == 1) << i;
    EXPECT_EQ(b->optToRadiator[i], i % 2 == 1) << i;
  }
  EXPECT_FALSE(a->optToRadiator[49]);

  // The last column, and indexes without a column, which change nothing.
  for (int i = 0; i < MAX_RADIATORS; ++i) a->optToRadiator[i] = true;
  pr.store().removeRadiator(MAX_RADIATORS);
  pr.store().removeRadiator(-1);
  for (int i = 0; i < MAX_RADIATORS; ++i) EXPECT_TRUE(a->optToRadiator[i]) << i;
  pr.store().removeRadiator(MAX_RADIATORS - 1);
  EXPECT_TRUE(a->optToRadiator[48]);
  EXPECT_FALSE(a->optToRadiator[49]);
}

TEST(ComponentArray, AppendClearSelectionAndDestruction) {
  std::vector<std::string> log;
  deleteLog = &log;
  {
    Project pr;
    TStandIn* a = pr.add(COMP_RESISTOR);
    EXPECT_EQ(pr.store().head, a);
    TStandIn* b = pr.add(COMP_RESISTOR);
    TStandIn* c = pr.add(COMP_CAPACITOR);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(pr.store().all.count, 0);  // append does not register
    pr.store().rebuild();
    a->selected[0] = true;
    c->selected[9] = true;
    pr.store().clearSelection();
    EXPECT_FALSE(a->anySelected());
    EXPECT_FALSE(c->anySelected());
    ASSERT_EQ(a->num, 1);
    ASSERT_EQ(b->num, 1);  // numbered before a was registered
    b->num = 2;
    c->num = 3;
  }
  deleteLog = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"prepare 1", "delete 1", "prepare 2", "delete 2", "prepare 3", "delete 3"}));
}
