#include "model/componentbase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"
#include "tests/common/componentfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// A plain kind: the base with two pins.
class TStandIn : public TComponentBase {
 public:
  TStandIn(int code, TGenFilter* p, int pins = 2) : TComponentBase(code, pins, COMPONENT_SCALE, p) {}
};

TComponentBase* makeLinkStandIn(int code, TGenFilter* p) { return new TLinkStandIn(code, p); }

using Project = TestProject<>;

}  // namespace

TEST(ComponentBase, ConstructionDefaults) {
  Project pr;
  pr.p->page = 2;
  TStandIn c(COMP_RESISTOR, pr.p.get());
  EXPECT_EQ(c.num, 1);  // no registered resistor yet
  EXPECT_EQ(c.pt[0], (TPoint{20, 20}));
  EXPECT_EQ(c.pt[1], (TPoint{-4, 0}));
  EXPECT_EQ(c.pt[2], (TPoint{2, 0}));
  EXPECT_EQ(c.pt[9], (TPoint{0, -4}));
  EXPECT_EQ(c.pt[10], (TPoint{0, -5}));
  EXPECT_EQ(c.pt[11], (TPoint{0, -6}));
  EXPECT_EQ(c.page, 2);
  EXPECT_EQ(c.nAnchors, 1);
  EXPECT_EQ(c.maxOffset, 100);
  EXPECT_EQ(c.refNum, -1);
  EXPECT_EQ(c.labelFont.name, "Arial");
  EXPECT_EQ(c.labelFont.height, 14);
  EXPECT_NE(c.zValues, nullptr);
  // Lead of pin 1: pin end, bend, origin.
  EXPECT_EQ(c.leadCount[1], 3);
  EXPECT_EQ(c.leads[1][0], (TPoint{16, 20}));
  EXPECT_EQ(c.leads[1][2], (TPoint{20, 20}));

  struct Case {
    int code;
    bool radiating;
  } cases[] = {{80, true}, {81, false}, {82, true}, {83, true}, {84, true}, {85, true},
               {86, true}, {100, true}, {21, false}, {26, false}, {110, false}};
  for (auto k : cases) EXPECT_EQ(TStandIn(k.code, nullptr).radiating, k.radiating) << k.code;
}

TEST(ComponentBase, BareObjectWithoutProjectOrPool) {
  // Without a project nothing is borrowed, so nothing is given back.
  auto bare = std::make_unique<TStandIn>(COMP_BOX, nullptr, 3);
  EXPECT_EQ(bare->zValues, nullptr);
  EXPECT_EQ(bare->type, COMP_BOX);
  EXPECT_EQ(bare->nPins, 3);
  bare.reset();

  // A project outside a main window has no pool: the component keeps an array of its own.
  TGenFilter lone(nullptr, false);
  auto c = std::make_unique<TStandIn>(COMP_RESISTOR, &lone);
  ASSERT_NE(c->zValues, nullptr);
  c->zValues[MAX_POINTS - 1] = 1.0;
  c.reset();

  // The pooled array goes back: the next component gets the same one.
  Project pr;
  auto a = std::make_unique<TStandIn>(COMP_RESISTOR, pr.p.get());
  auto* lent = a->zValues;
  a.reset();
  TStandIn b(COMP_RESISTOR, pr.p.get());
  EXPECT_EQ(b.zValues, lent);
}

TEST(ComponentBase, HighestNumCountsRegisteredComponentsAndTheRadiatingFamily) {
  Project pr;
  auto make = [&](int code, int num) {
    auto* c = new TStandIn(code, pr.p.get());
    c->num = num;
    pr.store().append(c);
    return c;
  };
  make(COMP_RESISTOR, 3);
  make(COMP_TS_DRIVER, 5);
  make(COMP_BOX, 7);
  make(COMP_KLIPPEL, 9);  // radiating, but not of the family's codes
  make(COMP_DRIVER, 11);
  pr.store().rebuild();
  make(COMP_CAPACITOR, 40);  // not registered yet

  struct Case {
    int code;
    int expected;
  } cases[] = {
      {COMP_RESISTOR, 4}, {COMP_CAPACITOR, 1}, {COMP_BOX_LOAD, 10}, {COMP_RADIATION, 10},
      {COMP_HORN, 10},    {COMP_KLIPPEL, 10},  {COMP_DRIVER, 12},   {COMP_INDUCTOR, 1},
  };
  for (auto k : cases) {
    TStandIn c(k.code, pr.p.get());
    EXPECT_EQ(c.num, k.expected) << k.code;
  }
}

TEST(ComponentBase, SetNumSwapsWithTheHolderOfTheNumber) {
  Project pr;
  auto* r1 = pr.add(new TStandIn(COMP_RESISTOR, pr.p.get()));
  auto* r2 = pr.add(new TStandIn(COMP_RESISTOR, pr.p.get()));
  auto* c1 = pr.add(new TStandIn(COMP_CAPACITOR, pr.p.get()));
  ASSERT_EQ(r1->num, 1);
  ASSERT_EQ(r2->num, 2);
  ASSERT_EQ(c1->num, 1);
  r2->setNum(1);
  EXPECT_EQ(r2->num, 1);
  EXPECT_EQ(r1->num, 2);
  EXPECT_EQ(c1->num, 1);  // other type keeps its number
  r2->setNum(7);
  EXPECT_EQ(r1->num, 2);
}

TEST(ComponentBase, RotatePoint) {
  TStandIn c(COMP_RESISTOR, nullptr);
  struct Case {
    int rot;
    TPoint in, out;
  } cases[] = {
      {0, {-4, 0}, {-4, 0}}, {1, {-4, 0}, {0, -4}}, {2, {-4, 0}, {4, 0}}, {3, {-4, 0}, {0, 4}},
      {1, {3, 5}, {-5, 3}},  {3, {3, 5}, {5, -3}},  {4, {3, 5}, {0, 0}},  {-1, {3, 5}, {0, 0}},
  };
  for (auto k : cases) {
    c.rot = k.rot;
    EXPECT_EQ(c.rotatePoint(k.in.x, k.in.y), k.out) << k.rot;
  }
  // Rotated doubles keep their fractions.
  c.rot = 1;
  EXPECT_EQ(c.rotatePointD(1.5, -2.25), (TPointD{2.25, 1.5}));
  // Leads follow the rotation: pin 1 of a quarter-turned part lies above the origin.
  Project pr;
  TStandIn q(COMP_RESISTOR, pr.p.get());
  q.rot = 1;
  q.layout();
  EXPECT_EQ(q.leads[1][0], (TPoint{20, 16}));
  EXPECT_EQ(q.pointPos(1), (TPoint{20, 16}));
}

TEST(ComponentBase, HitPointPriority) {
  Project pr;
  struct Case {
    const char* what;
    void (*setup)(TComponentBase&);
    int x, y;
    int expected;
  } cases[] = {
      {"origin", [](TComponentBase&) {}, 120, 120, 0},
      {"pin 1", [](TComponentBase&) {}, 96, 120, 1},
      {"pin 1 at the 5-pixel edge", [](TComponentBase&) {}, 101, 125, 1},
      {"just outside", [](TComponentBase&) {}, 102, 120, -1},
      {"anchor", [](TComponentBase&) {}, 120, 96, 9},
      {"anchor over pin", [](TComponentBase& c) { c.pt[9] = {-4, 0}; }, 96, 120, 9},
      {"pin over origin", [](TComponentBase& c) { c.pt[2] = {0, 0}; }, 120, 120, 2},
      {"higher pin first", [](TComponentBase& c) { c.pt[2] = {-4, 0}; }, 96, 120, 2},
      {"unused anchor", [](TComponentBase& c) { c.pt[10] = {-4, 0}; }, 96, 120, 1},
      {"member: origin", [](TComponentBase& c) { c.inGroup = true; }, 120, 120, -1},
      {"member: pin", [](TComponentBase& c) { c.inGroup = true; }, 96, 120, -1},
      {"member: anchor", [](TComponentBase& c) { c.inGroup = true; }, 120, 96, 9},
  };
  for (auto& k : cases) {
    TStandIn c(COMP_RESISTOR, pr.p.get());
    k.setup(c);
    EXPECT_EQ(c.hitPoint(k.x, k.y), k.expected) << k.what;
  }
}

TEST(ComponentBase, SelectAtAndClearSelection) {
  Project pr;
  TStandIn c(COMP_RESISTOR, pr.p.get());
  EXPECT_FALSE(c.selectAt(0, 0));
  EXPECT_FALSE(c.selectAt(120, 120));  // the body: selected, but the caller moves it
  EXPECT_TRUE(c.selected[0]);
  EXPECT_TRUE(c.selectAt(96, 120));  // something was selected: clears
  EXPECT_FALSE(c.anySelected());
  EXPECT_TRUE(c.selectAt(96, 120));
  EXPECT_TRUE(c.selected[1]);
  EXPECT_EQ(c.selectedPoint(), 1);
  EXPECT_TRUE(c.clearSelection());
  EXPECT_FALSE(c.clearSelection());

  pr.p->page = 1;  // another page
  EXPECT_FALSE(c.selectAt(96, 120));
  EXPECT_FALSE(c.anySelected());

  // A wire's text anchors do not count as a selection.
  pr.p->page = 0;
  TStandIn w(COMP_WIRE, pr.p.get());
  w.selected[9] = true;
  EXPECT_FALSE(w.anySelected());
  EXPECT_EQ(w.selectedPoint(), 9);
}

TEST(ComponentBase, DragLimits) {
  Project pr;
  struct Case {
    const char* what;
    int point;  // selected point
    int rot;
    int maxOffset;
    int x, y;  // pixels
    TPoint expected;
    bool changed;
  } cases[] = {
      {"anchor onto the local x axis", 9, 0, 100, 150, 120, {5, -1}, true},
      {"anchor just below the axis", 9, 0, 100, 150, 122, {5, 1}, true},
      {"anchor freely", 9, 0, 100, 150, 150, {5, 5}, true},
      {"anchor far off", 9, 0, 40, 150, 1200, {5, 40}, true},
      {"pin beyond maxOffset", 1, 0, 100, -1000, 120, {-100, 0}, true},
      {"pin beyond a kind's maxOffset", 1, 0, 40, -1000, 120, {-40, 0}, true},
      {"pin off both axes", 2, 0, 40, 160, 20, {7, -17}, true},
      {"pin of a quarter-turned part", 1, 1, 100, 120, 60, {-10, 0}, true},
      {"pin of a half-turned part", 1, 2, 100, 60, 120, {10, 0}, true},
      {"pin unchanged", 1, 0, 100, 96, 120, {-4, 0}, false},
      {"body rounds to the grid", 0, 0, 100, 125, 130, {21, 22}, true},
      {"body unchanged", 0, 0, 100, 122, 118, {20, 20}, false},
  };
  for (auto& k : cases) {
    TStandIn c(COMP_RESISTOR, pr.p.get());
    c.rot = k.rot;
    c.maxOffset = k.maxOffset;
    c.selected[k.point] = true;
    EXPECT_EQ(c.dragTo(k.x, k.y), k.changed) << k.what;
    EXPECT_EQ(c.pt[k.point], k.expected) << k.what;
  }
  TStandIn idle(COMP_RESISTOR, pr.p.get());
  EXPECT_FALSE(idle.dragTo(0, 0));
  EXPECT_EQ(idle.pt[0], (TPoint{20, 20}));
}

TEST(ComponentBase, LeadAtAndRectangles) {
  Project pr;
  TStandIn c(COMP_RESISTOR, pr.p.get());
  c.pt[1] = {-4, 3};  // lead of pin 1: (16,23) -> (16,20) -> (20,20)
  EXPECT_EQ(c.leadAt(16, 23, 0), 1);
  EXPECT_EQ(c.leadAt(16, 21, 0), 1);
  EXPECT_EQ(c.leadAt(18, 20, 0), 1);
  EXPECT_EQ(c.leadAt(21, 20, 0), 2);  // on pin 2's lead
  EXPECT_EQ(c.leadAt(17, 21, 0), -1);
  EXPECT_EQ(c.leadAt(16, 23, 1), -1);  // another page

  TRect r{1000, 1000, -1000, -1000};
  c.extendRect(r, false);
  EXPECT_EQ(r, (TRect{16, 20, 24, 25}));
  TRect t{1000, 1000, -1000, -1000};
  c.extendRectWithText(t);
  EXPECT_EQ(t, (TRect{0, -4, 40, 36}));
}

TEST(ComponentBase, ShortedMarksOnlyOnResistorsInductorsAndCapacitors) {
  Project pr;
  struct Case {
    int code;
    int n1, n2;
    int marks;
  } cases[] = {
      {COMP_RESISTOR, 3, 3, 2},  {COMP_INDUCTOR, 3, 3, 2}, {COMP_CAPACITOR, 0, 0, 2}, {COMP_RESISTOR, 3, 4, 0},
      {COMP_COMPLEX_Z, 3, 3, 0}, {COMP_TRAFO, 3, 3, 0},    {COMP_DRIVER, 3, 3, 0},
  };
  for (auto k : cases) {
    TStandIn c(k.code, pr.p.get());
    c.nodes[1] = k.n1;
    c.nodes[2] = k.n2;
    TRecordingCanvas cv;
    c.draw(cv, false);
    int marks = 0;
    for (auto& call : cv.callsOf(TRecordingCanvas::Ellipse))
      if (call.pen.color == clRed && call.pen.width == 4) ++marks;
    EXPECT_EQ(marks, k.marks) << k.code;
    EXPECT_EQ(cv.pen, (TPen{clBlack, psSolid, 1}));
  }
}

TEST(ComponentBase, DrawInEditMode) {
  Project pr;
  TStandIn c(COMP_RESISTOR, pr.p.get());
  c.nodes[2] = 1;
  c.selected[1] = true;
  TRecordingCanvas cv;
  c.draw(cv, true);
  auto lines = cv.callsOf(TRecordingCanvas::Polyline);
  ASSERT_EQ(lines.size(), 3u);  // two leads and the body square
  EXPECT_EQ(lines[0].pen.color, clRed);  // something is selected
  EXPECT_EQ(lines[0].pts, (std::vector<TPoint>{{96, 120}, {96, 120}, {120, 120}}));
  EXPECT_EQ(lines[2].pts.front(), (TPoint{114, 114}));
  auto circles = cv.callsOf(TRecordingCanvas::Ellipse);
  ASSERT_EQ(circles.size(), 3u);  // two pins, one anchor
  EXPECT_EQ(circles[0].pts, (std::vector<TPoint>{{91, 115}, {102, 126}}));
  EXPECT_EQ(circles[0].pen, (TPen{clRed, psSolid, 3}));
  EXPECT_EQ(circles[1].pen, (TPen{clGray, psSolid, 1}));
  EXPECT_EQ(circles[2].pts, (std::vector<TPoint>{{116, 92}, {125, 101}}));
  EXPECT_EQ(circles[2].pen, (TPen{rgb(128, 0, 128), psSolid, 1}));

  // Nothing on another page; members show no pin circles.
  pr.p->page = 1;
  TRecordingCanvas none;
  c.draw(none, true);
  EXPECT_TRUE(none.calls.empty());
  pr.p->page = 0;
  c.inGroup = true;
  TRecordingCanvas member;
  c.draw(member, true);
  EXPECT_EQ(member.callsOf(TRecordingCanvas::Ellipse).size(), 1u);
}

// ---- the common block ----

TEST(ComponentBase, CommonBlockWritten) {
  Project pr;
  TStandIn r(COMP_RESISTOR, pr.p.get());
  r.gname = "R1";
  EXPECT_EQ(saved(r),
            " Component 21\r\n {\r\n  release=6 34 0 20080813\r\n  pt[0]=20 20\r\n  pt[1]=-4 0\r\n  pt[2]=2 0\r\n"
            "  pt[T0]=0 -4\r\n  num=1\r\n gname=\r\nR1\r\n <##++--ENDOFSTRING--++##> \r\n  page=0\r\n  rot=0\r\n"
            "  optM=0\r\n");

  r.optToImpedance = true;
  r.optToTransferFunction = true;
  r.optToRadiator[0] = r.optToRadiator[49] = true;
  std::string s = saved(r);
  EXPECT_NE(s.find("  optToTransferFunction=1\r\n  optToImpedance=1\r\n"), std::string::npos);
  std::string flags = "  optToRadiator= 1";
  for (int i = 1; i < 49; ++i) flags += " 0";
  flags += " 1\r\n";
  EXPECT_NE(s.find(flags), std::string::npos);

  struct Case {
    int code;
    std::string tail;
  } cases[] = {
      {COMP_GND, "  pt[T0]=0 -4\r\n  page=0\r\n"},
      {COMP_GENERATOR, "  pt[T0]=0 -4\r\n  page=0\r\n"},
      {COMP_GROUP, "  pt[T0]=0 -4\r\n  page=0\r\n  optM=1\r\n"},
  };
  for (auto& k : cases) {
    TStandIn c(k.code, pr.p.get());
    c.optM = true;
    c.rot = 2;
    c.gname = "x";
    std::string t = saved(c);
    EXPECT_EQ(t.substr(t.size() - k.tail.size()), k.tail) << k.code;
    EXPECT_EQ(t.find("num="), std::string::npos);
    EXPECT_EQ(t.find("gname"), std::string::npos);
    EXPECT_EQ(t.find("rot="), std::string::npos);
  }
}

TEST(ComponentBase, CommonBlockReadBack) {
  Project pr;
  TStandIn a(COMP_RESISTOR, pr.p.get());
  a.pt[0] = {31, 47};
  a.pt[1] = {-6, 2};
  a.pt[2] = {8, -1};
  a.pt[9] = {3, -7};
  a.num = 17;
  a.gname = "woofer";
  a.page = 3;
  a.rot = 1;
  a.optM = a.optToImpedance = true;
  for (int i = 0; i < MAX_RADIATORS; i += 7) a.optToRadiator[i] = true;
  a.optToRadiator[49] = true;
  std::string text = saved(a) + "  {\r\n  kind=1\r\n";

  TStandIn b(COMP_RESISTOR, pr.p.get());
  loadFrom(b, text);
  for (int i : {0, 1, 2, 9}) EXPECT_EQ(b.pt[i], a.pt[i]) << i;
  EXPECT_EQ(b.num, 17);
  EXPECT_EQ(b.gname, "woofer");
  EXPECT_EQ(b.page, 3);
  EXPECT_EQ(b.rot, 1);
  EXPECT_TRUE(b.optM);
  EXPECT_TRUE(b.optToImpedance);
  EXPECT_FALSE(b.optToTransferFunction);
  for (int i = 0; i < MAX_RADIATORS; ++i) EXPECT_EQ(b.optToRadiator[i], a.optToRadiator[i]) << i;
  EXPECT_EQ(b.release[3], 20080813);

  // Under importMode the number read is kept apart from the fresh one.
  TStandIn c(COMP_RESISTOR, pr.p.get());
  importMode = true;
  loadFrom(c, text);
  importMode = false;
  EXPECT_EQ(c.num, 1);
  EXPECT_EQ(c.readNum, 17);

  // A ground's block holds no number or rotation: the constructor's stay.
  TStandIn g(COMP_GND, pr.p.get());
  g.num = 5;
  g.rot = 3;
  TStandIn g2(COMP_GND, pr.p.get());
  loadFrom(g2, saved(g) + "  {\r\n");
  EXPECT_EQ(g2.num, 1);
  EXPECT_EQ(g2.rot, 0);
}

TEST(ComponentBase, CommonBlockOutOfRangeValues) {
  Project pr;
  std::string manyFlags = "  optToRadiator=";
  for (int i = 0; i < 60; ++i) manyFlags += " 1";
  manyFlags += "\r\n";
  struct Case {
    const char* what;
    std::string lines;
    void (*check)(const TComponentBase&);
  } cases[] = {
      {"rotation too large", "  rot=7\r\n", [](const TComponentBase& c) { EXPECT_EQ(c.rot, 3); }},
      {"rotation negative", "  rot=-2\r\n", [](const TComponentBase& c) { EXPECT_EQ(c.rot, 0); }},
      {"pin beyond the part's pins", "  pt[5]=9 9\r\n  pt[11]=9 9\r\n",
       [](const TComponentBase& c) {
         EXPECT_EQ(c.pt[5], (TPoint{}));
         EXPECT_EQ(c.pt[1], (TPoint{-4, 0}));
         EXPECT_EQ(c.pt[11], (TPoint{0, -6}));
       }},
      {"anchor beyond the anchors in use", "  pt[T2]=9 9\r\n  pt[T7]=9 9\r\n",
       [](const TComponentBase& c) { EXPECT_EQ(c.pt[11], (TPoint{0, -6})); }},
      {"one coordinate", "  pt[1]=-9\r\n", [](const TComponentBase& c) { EXPECT_EQ(c.pt[1], (TPoint{-9, 0})); }},
      {"long group name", " gname=\r\nabcdefghijklmnopqrstuvwxyz\r\n <##++--ENDOFSTRING--++##> \r\n  rot=1\r\n",
       [](const TComponentBase& c) {
         EXPECT_EQ(c.gname, "abcdefghijklmnopqrst");
         EXPECT_EQ(c.rot, 1);
       }},
      {"too many radiator flags", manyFlags,
       [](const TComponentBase& c) { EXPECT_TRUE(c.optToRadiator[MAX_RADIATORS - 1]); }},
      {"unknown keys skipped", "  colour=3\r\n  num=4\r\n", [](const TComponentBase& c) { EXPECT_EQ(c.num, 4); }},
  };
  for (auto& k : cases) {
    TStandIn c(COMP_RESISTOR, pr.p.get());
    loadFrom(c, " Component 21\r\n {\r\n" + k.lines + "  {\r\n");
    SCOPED_TRACE(k.what);
    k.check(c);
  }
  // The file ends inside the block.
  TStandIn c(COMP_RESISTOR, pr.p.get());
  loadFrom(c, " Component 21\r\n {\r\n  num=9\r\n  page=");
  EXPECT_EQ(c.num, 9);
  EXPECT_EQ(c.page, 0);
}

// ---- link pairs ----

TEST(ComponentBase, LinkPairRules) {
  Project pr;
  auto make = [&](int code, int readNum, int refNum, int num) {
    auto* c = new TLinkStandIn(code, pr.p.get());
    c->readNum = readNum;
    c->refNum = refNum;
    c->num = num;
    pr.store().append(c);
    return c;
  };
  // A pasted radiation component read as 5 linked to 6; the port read as 6 became 13.
  auto* rad = make(COMP_RADIATION, 5, 6, 12);
  auto* port = make(COMP_PORT, 6, -1, 13);
  auto* load = make(COMP_BOX_LOAD, 7, 2, 14);      // its driver 2 stayed behind
  auto* port2 = make(COMP_PORT, 8, 30, 15);        // pair cleared by the caller
  auto* rad2 = make(COMP_RADIATION, 9, 31, 16);    // pair cleared by the caller
  pr.store().rebuild();

  TLinkPairs links;
  links.reset();
  rad->collectLinks(links);
  ASSERT_EQ(links.count, 5);
  EXPECT_EQ(links.pairs[0].readNum, 5);
  EXPECT_EQ(links.pairs[0].linkNum, 6);
  EXPECT_EQ(links.pairs[1].linkNum, -1);
  EXPECT_EQ(links.newNumberOf(6), 13);
  EXPECT_EQ(links.newNumberOf(2), -1);
  links.pairs[3] = {};
  links.pairs[4] = {};
  links.rewind();
  rad->renumberLinks(links);
  EXPECT_EQ(rad->refNum, 13);
  EXPECT_EQ(port->refNum, -1);
  EXPECT_EQ(load->refNum, 2);
  EXPECT_EQ(port2->refNum, -1);
  EXPECT_EQ(rad2->refNum, 31);
}

namespace {

// Reads component blocks back the way a paste does: under importMode, each
// component appended and the store rebuilt so the next one gets a fresh number.
std::vector<TComponentBase*> paste(TGenFilter& p, const std::string& text) {
  std::vector<TComponentBase*> made;
  importMode = true;
  auto f = TextFile::memoryReader(text);
  std::string line;
  while (f->readLine(line)) {
    if (line.rfind(" Component ", 0) != 0) continue;
    TComponentBase* c = createComponent(parseInt(line.substr(11)), &p);
    if (!c) continue;
    p.components->append(c);
    c->load(*f);
    p.components->rebuild();
    made.push_back(c);
  }
  importMode = false;
  return made;
}

}  // namespace

TEST(ComponentBase, PastedLinksFollowTheirCopiedTargets) {
  Project pr;
  TScopedComponentKind kinds[] = {{COMP_TS_DRIVER, makeLinkStandIn}, {COMP_BOX, makeLinkStandIn},
                                  {COMP_PORT, makeLinkStandIn},      {COMP_RADIATION, makeLinkStandIn},
                                  {COMP_BOX_LOAD, makeLinkStandIn}};
  auto add = [&](int code, int refNum) {
    auto* c = static_cast<TLinkStandIn*>(createComponent(code, pr.p.get()));
    c->refNum = refNum;
    return pr.add(c);
  };
  auto* ts = add(COMP_TS_DRIVER, -1);    // 1
  add(COMP_BOX, -1);                     // 2
  auto* boxB = add(COMP_BOX, -1);        // 3
  add(COMP_PORT, 2);                     // 4
  auto* portB = add(COMP_PORT, 3);       // 5
  auto* radTs = add(COMP_RADIATION, 1);  // 6
  auto* radB = add(COMP_RADIATION, 5);   // 7
  auto* load = add(COMP_BOX_LOAD, 1);    // 8
  ASSERT_EQ(radB->num, 7);

  // Copy the box, its port, the radiation component on the port, the one on
  // the driver and the box load: read numbers 3, 5, 7, 6, 8.
  auto f = TextFile::memoryWriter();
  for (TComponentBase* c : std::vector<TComponentBase*>{boxB, portB, radB, radTs, load}) c->save(*f);
  auto made = paste(*pr.p, f->contents());
  ASSERT_EQ(made.size(), 5u);
  EXPECT_EQ(made[1]->readNum, 5);
  EXPECT_EQ(made[2]->readNum, 7);
  // The copies' numbers are not contiguous with the read ones: moving each
  // link by the component's own shift would miss the copied targets.
  EXPECT_NE(made[0]->num, 3 + made[1]->num - 5);
  EXPECT_NE(made[1]->num, 5 + made[2]->num - 7);

  TLinkPairs links;
  links.reset();
  made[0]->collectLinks(links);
  links.rewind();
  made[0]->renumberLinks(links);
  made[0]->resolveLinks(true);

  EXPECT_EQ(made[1]->refNum, made[0]->num);  // the copied port links to the copied box
  EXPECT_EQ(made[2]->refNum, made[1]->num);  // the copied radiation component to the copied port
  EXPECT_EQ(made[3]->refNum, 1);   // the driver was not copied: the original
  EXPECT_EQ(made[4]->refNum, 1);
  EXPECT_EQ(static_cast<TLinkStandIn*>(made[2])->linked, made[1]);
  EXPECT_EQ(static_cast<TLinkStandIn*>(made[3])->linked, ts);

  // The copied port stands in the radiator columns for its radiation component.
  pr.store().rebuild();
  EXPECT_GE(pr.store().radiators.indexOf(made[1]), 0);
  EXPECT_EQ(pr.store().radiators.indexOf(made[2]), -1);
  EXPECT_GE(pr.store().radiators.indexOf(made[3]), 0);
}

// ---- windows opened from a component ----

TEST(ComponentBase, GroupNameWindowOnShiftClick) {
  Project pr;
  TStandIn c(COMP_RESISTOR, pr.p.get());
  c.bounds = {100, 110, 140, 130};

  // Not registered: the request is refused and recorded; the click is still taken.
  EXPECT_TRUE(c.shiftLeftClick(nullptr, 120, 120));
  EXPECT_EQ(pr.mf.missingWindows, std::vector<std::string>{"TGNameEdit"});

  std::vector<TWindowRequest> opened;
  registerComponentWindow("TGNameEdit", [&](const TWindowRequest& r) {
    opened.push_back(r);
    return true;
  });
  EXPECT_FALSE(c.shiftLeftClick(nullptr, 99, 120));  // outside
  pr.p->page = 1;
  EXPECT_FALSE(c.shiftLeftClick(nullptr, 120, 120));  // another page
  pr.p->page = 0;
  EXPECT_TRUE(c.shiftLeftClick(nullptr, 140, 130));  // edges belong to the bounds
  registerComponentWindow("TGNameEdit", nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].component, &c);
  EXPECT_EQ(opened[0].at, (TPoint{100, 110}));
  EXPECT_TRUE(opened[0].modal);
  EXPECT_EQ(opened[0].mainForm, &pr.mf);
  EXPECT_FALSE(isComponentWindowRegistered("TGNameEdit"));
  EXPECT_EQ(pr.mf.missingWindows.size(), 1u);
}

// ---- group-dependent behaviour through the base's hooks ----

namespace {

// A group with one member, as far as the base asks about groups.
class TGroupStandIn : public TComponentBase {
 public:
  TGroupStandIn(TGenFilter* p, TComponentBase* member) : TComponentBase(COMP_GROUP, 0, COMPONENT_SCALE, p), member(member) {}
  TComponentBase* member;
  bool advIcon = false;
  bool nested = false;
  TComponentBase* findGroupOf(TComponentBase* m) override { return m == member ? this : TComponentBase::findGroupOf(m); }
  bool isAdvWizardGroup() const override { return advIcon; }
  bool holdsGroup() const override { return nested; }
  void updateExtent() override { extent = {10, 10, 30, 11}; }
};

struct VisibleOptimizer : TMainFormBase {
  bool optimizerVisible() const override { return true; }
};

}  // namespace

TEST(ComponentBase, GroupMembership) {
  VisibleOptimizer mf;
  TDPoZeFiltList pool(&mf);
  mf.dFiltList = &pool;
  TGenFilter p(&mf, false);
  // The member lives in the group's setting, not in the project's chain.
  auto memberOwner = std::make_unique<TStandIn>(COMP_BOX, &p);
  auto* member = memberOwner.get();
  auto* outside = new TStandIn(COMP_BOX, &p);
  auto* group = new TGroupStandIn(&p, member);
  p.components->append(outside);
  p.components->append(group);
  member->inGroup = true;

  // isOptimizing: the member's own flag and its group's.
  member->optM = outside->optM = true;
  EXPECT_TRUE(outside->isOptimizing());
  EXPECT_FALSE(member->isOptimizing());
  group->optM = true;
  EXPECT_TRUE(member->isOptimizing());
  outside->inGroup = true;  // a member whose group cannot be found
  EXPECT_FALSE(outside->isOptimizing());
  outside->inGroup = false;

  // A box-side member of a group drawn as an icon is drawn only in edit mode.
  EXPECT_FALSE(inAdvWizardGroup(member, &p));
  group->advIcon = true;
  EXPECT_TRUE(inAdvWizardGroup(member, &p));
  EXPECT_FALSE(inAdvWizardGroup(outside, &p));
  TRecordingCanvas hidden, shown;
  member->draw(hidden, false);
  EXPECT_TRUE(hidden.calls.empty());
  member->draw(shown, true);
  EXPECT_FALSE(shown.calls.empty());

  // The group's frame (extent 20 x 1 grid units, so widened vertically):
  // selected, or every group with the settings' group borders.
  struct Case {
    bool selected, borders, advIcon, nested;
    std::vector<TPoint> frame;  // empty: no frame
  } cases[] = {
      {true, false, false, false, {{56, 44}, {186, 84}}},
      {false, true, false, false, {{56, 44}, {186, 84}}},
      {true, false, false, true, {{54, 42}, {188, 86}}},
      {false, false, false, false, {}},
      {true, true, true, false, {}},
  };
  for (auto& k : cases) {
    group->selected[0] = k.selected;
    p.settings->showGroupBorders = k.borders;
    group->advIcon = k.advIcon;
    group->nested = k.nested;
    TRecordingCanvas cv;
    group->draw(cv, false);
    std::vector<TPoint> frame;
    for (auto& call : cv.callsOf(TRecordingCanvas::Rectangle)) frame = call.pts;
    EXPECT_EQ(frame, k.frame) << k.selected << k.borders << k.advIcon << k.nested;
  }
}
