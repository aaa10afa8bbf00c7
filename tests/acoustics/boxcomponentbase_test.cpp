/*
 * Tests what TBoxComponentBase gives its kinds: pooled result arrays that are reset on reuse,
 * rotation and bounds, value formats, the group and configuration grids and their popups, saving
 * and loading, and deleting and linking. BoxStandIn adds four parameters and a kind part of its
 * own, and counts its compute calls. FollowerStandIn records the dropLinkTo calls that a deletion
 * makes on other components.
 */
#include "acoustics/boxcomponentbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "model/stringgrid.h"
#include "model/comp.h"
#include "tests/common/componentfixture.h"

namespace trevum {
namespace {

using testing::TestProject;

// A box-side kind of the tests: four parameters like a box's, the last
// one not listed in group windows; counts its computations.
class BoxStandIn : public TBoxComponentBase {
 public:
  // Box kinds get halfLength 2 while other kinds keep the base default, which is why the box and
  // port bounds differ below.
  BoxStandIn(int code, TGenFilter* p) : TBoxComponentBase(code, 2, COMPONENT_SCALE, p) {
    if (code == COMP_BOX) halfLength = 2;
    // Parameters are added in order, so parameter i is V, fill, Qb and Ql for i = 0 to 3; Ql is
    // left out of the group grid only.
    for (auto* c : {&v, &fill, &qb, &ql}) {
      c->showInGrid = c != &ql;
      c->showOnSchematic = true;
      addParam(c);
    }
  }
  void compute(const std::complex<double>*) override { ++computes; }
  // After the base part it writes its own key, then closes the kind part and the block across
  // three levels.
  void save(TextFile& f) override {
    TBoxComponentBase::save(f);
    f.line("    own=%d", own);
    f.line("   }");
    f.line("  }");
    f.line(" }");
  }
  void load(TextFile& f) override {
    TBoxComponentBase::load(f);
    std::string line;
    while (f.readLine(line) && !isBlockEnd(line, " }")) readInt(line, "own", own);
  }
  TComp v{this, 5, "V", 0.05, 1e-6, 10, "%1.2f", "%1.3e", "l", 1000};
  TComp fill{this, 5, "fill", 0.5, 0, 1, "%1.2f", "%1.2f", "", 1};
  TComp qb{this, 5, "Qb", 100, 1, 1000, "%1.1f", "%1.1f", "", 1};
  TComp ql{this, 5, "Ql", 7, 1, 1000, "%1.1f", "%1.1f", "", 1};
  int own = 0;
  int computes = 0;
};

// Records what a deletion asks of the other components.
class FollowerStandIn : public TComponentBase {
 public:
  explicit FollowerStandIn(TGenFilter* p) : TComponentBase(COMP_RADIATION, 2, COMPONENT_SCALE, p) {}
  void dropLinkTo(const TComponentBase* t) override { dropped.push_back(t); }
  std::vector<const TComponentBase*> dropped;
};

TEST(BoxComponentBase, NewArraysHoldTheirStartValuesWhateverTheyHeldBefore) {
  TestProject<> tp;
  // Ten points; MAX_POINTS is restored at the end.
  setNumPoints(10);
  auto a = std::make_unique<BoxStandIn>(COMP_PORT, tp.p.get());
  std::complex<double>* c = a->complexArray;
  // Every element is filled with values that no start state has.
  std::fill_n(c, MAX_POINTS, std::complex<double>(5, 5));
  for (double* r : a->realArrays)
    if (r) std::fill_n(r, MAX_POINTS, 7.0);
  // Releasing the component returns its arrays to the pool.
  a.reset();
  // The pool lends the same arrays again: the count it lends stays the same.
  for (int round = 0; round < 3; ++round) {
    BoxStandIn b(COMP_PORT, tp.p.get());
    EXPECT_EQ(b.complexArray, c);
    // Start values are 1 for the complex array and the first real array, and 0 for the other real
    // arrays.
    EXPECT_TRUE(std::all_of(b.complexArray, b.complexArray + MAX_POINTS,
                            [](std::complex<double> x) { return x == std::complex<double>(1, 0); }));
    EXPECT_TRUE(std::all_of(b.realArrays[0], b.realArrays[0] + MAX_POINTS, [](double x) { return x == 1.0; }));
    for (int k = 1; k < TBoxComponentBase::REAL_ARRAYS; ++k)
      EXPECT_TRUE(std::all_of(b.realArrays[k], b.realArrays[k] + MAX_POINTS, [](double x) { return x == 0.0; }));
  }
  setNumPoints(MAX_POINTS);
}

TEST(BoxComponentBase, RotationAndBounds) {
  TestProject<> tp;
  BoxStandIn box(COMP_BOX, tp.p.get()), port(COMP_PORT, tp.p.get());
  for (BoxStandIn* c : {&box, &port}) c->pt[0] = {20, 20};
  box.layout();
  port.layout();
  // The box is 24 by 24 around the same point and the port 36 by 24; a turn swaps the port's
  // sides.
  EXPECT_EQ(box.bounds, (TRect{108, 108, 132, 132}));
  EXPECT_EQ(port.bounds, (TRect{102, 108, 138, 132}));
  port.rotate();
  port.layout();
  EXPECT_EQ(port.rot, 1);
  EXPECT_EQ(port.bounds, (TRect{108, 102, 132, 138}));
  port.rotate();
  // Turning twice brings rot back to 0.
  EXPECT_EQ(port.rot, 0);
}

TEST(BoxComponentBase, SmallVolumesUseTheSmallValueFormat) {
  TestProject<> tp;
  BoxStandIn box(COMP_BOX, tp.p.get());
  std::string name, value, unit;
  box.v.val = 0.0005;
  ASSERT_TRUE(box.paramTexts(0, name, value, unit));
  EXPECT_EQ(name, " V");
  // The value shows at 1000 times the stored one: 0.0005 takes the small-value format, while 0.001
  // takes the fixed one.
  EXPECT_EQ(value, "5.000e-01");
  EXPECT_EQ(unit, "l");
  TRecordingCanvas cv;
  box.draw(cv, false);
  bool shown = false;
  for (const auto& c : cv.callsOf(TRecordingCanvas::TextOut)) shown = shown || c.text == "5.000e-01";
  EXPECT_TRUE(shown);
  box.v.val = 0.001;
  box.paramTexts(0, name, value, unit);
  EXPECT_EQ(value, "1.00");
  // There are four parameters, so index 4 has none.
  EXPECT_FALSE(box.paramTexts(4, name, value, unit));
}

TEST(BoxComponentBase, GridsFindTheirParameters) {
  TestProject<> tp;
  BoxStandIn box(COMP_BOX, tp.p.get());
  // The group windows' grid: a header, then the listed parameters.
  int row = 5;
  TStringGrid grid;
  box.fillGrid(grid, row, false, nullptr);
  EXPECT_EQ(box.gridRow, 5);
  // The header is on row 5, then V, fill and Qb on rows 6 to 8; Ql is not listed, so the next free
  // row is 9.
  EXPECT_EQ(row, 9);
  std::string name, value, unit;
  ASSERT_TRUE(box.groupRowTexts(5, name, value, unit));
  EXPECT_EQ(name, box.nickName);
  EXPECT_TRUE(box.groupRowTexts(8, name, value, unit));
  EXPECT_EQ(name, " Qb");
  EXPECT_FALSE(box.groupRowTexts(9, name, value, unit));

  EXPECT_TRUE(box.gridKeyDown(7, TComponentBase::VK_RIGHT, false));
  // The right key on row 7, which is fill, multiplies by 1.05 and recomputes once. The header row
  // and other keys are refused.
  EXPECT_DOUBLE_EQ(box.fill.val, 0.5 * 1.05);
  EXPECT_EQ(box.computes, 1);
  EXPECT_FALSE(box.gridKeyDown(5, TComponentBase::VK_RIGHT, false));
  EXPECT_FALSE(box.gridKeyDown(7, 0x41, false));
  // With recompute on step off, the later key leaves the count at 1.
  box.recomputeOnStep = false;
  // The configuration windows' grid: row i is parameter i.
  EXPECT_TRUE(box.configKeyDown(3, TComponentBase::VK_LEFT));
  // The left key divides by 1.05: row 3 is Ql, so 7 becomes about 6.667.
  EXPECT_DOUBLE_EQ(box.ql.val, 7 * 0.9523809523809523);
  EXPECT_EQ(box.computes, 1);
  EXPECT_FALSE(box.configKeyDown(4, TComponentBase::VK_LEFT));
  EXPECT_FALSE(box.configKeyDown(-1, TComponentBase::VK_LEFT));

  // A row's bounds popup, described for the window that opens it.
  MessageTarget window;
  TParamPopup bounds;
  // Row 2 is Qb, and the popup points back at the window passed in.
  EXPECT_TRUE(box.configBoundsPopup(2, &window, bounds));
  EXPECT_EQ(bounds.kind, TParamPopup::BOUNDS);
  EXPECT_EQ(bounds.param, &box.qb);
  EXPECT_EQ(bounds.notifyWindow.data(), static_cast<QObject*>(&window));
  EXPECT_FALSE(box.configBoundsPopup(4, &window, bounds));

  // The value popups report to the open configuration window:
  // multiplicative steps of 1.01 and 1.1.
  box.notifyWnd = &window;
  TParamPopup popup;
  EXPECT_TRUE(box.configValuePopup(3, popup));
  EXPECT_EQ(popup.kind, TParamPopup::VALUE);
  EXPECT_EQ(popup.param, &box.ql);
  EXPECT_EQ(popup.notifyWindow.data(), static_cast<QObject*>(&window));
  EXPECT_EQ(popup.mode, 1);
  EXPECT_EQ(popup.smallStep, 1.01);
  EXPECT_EQ(popup.largeStep, 1.1);
  EXPECT_FALSE(box.configValuePopup(4, popup));
  EXPECT_FALSE(box.configValuePopup(-1, popup));

  // A double click elsewhere than in a window's grid asks the main window.
  EXPECT_TRUE(box.gridDblClick(6, 10, 20, nullptr, false));
  EXPECT_FALSE(box.gridDblClick(5, 10, 20, nullptr, false));
  const auto& popups = tp.mf.paramPopups;
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].kind, TParamPopup::VALUE);
  EXPECT_EQ(popups[0].param, &box.v);
  EXPECT_EQ(popups[0].at, (TPoint{10, 20}));
  EXPECT_EQ(popups[0].row, 6);
  EXPECT_EQ(popups[0].notifyWindow.data(), static_cast<QObject*>(&window));
  EXPECT_EQ(popups[0].largeStep, 1.1);
}

TEST(BoxComponentBase, BlockCarriesTheParametersAndTheKindsPart) {
  TestProject<> tp;
  BoxStandIn box(COMP_BOX, tp.p.get());
  box.nickName = "Box 1";
  box.showParam = false;
  box.qb.val = 12;
  box.qb.fixed = true;
  box.own = 3;
  const std::string block = testing::saved(box);
  // The saved order is the showParam flag, then the name with its end marker, then each
  // parameter's keys.
  EXPECT_NE(block.find("  {\r\n   showParam=0\r\n   nickName=\r\nBox 1\r\n   <##++--ENDOFSTRING--++##> \r\n   V.val="),
            std::string::npos);
  EXPECT_NE(block.find("   Qb.fixed=1\r\n"), std::string::npos);
  EXPECT_NE(block.find("   {\r\n    own=3\r\n   }\r\n  }\r\n }\r\n"), std::string::npos);

  BoxStandIn back(COMP_BOX, tp.p.get());
  testing::loadFrom(back, block);
  EXPECT_EQ(back.nickName, "Box 1");
  EXPECT_FALSE(back.showParam);
  EXPECT_EQ(back.qb.val, 12);
  EXPECT_TRUE(back.qb.fixed);
  EXPECT_EQ(back.own, 3);
  // Loading and then saving reproduces the block exactly.
  EXPECT_EQ(testing::saved(back), block);
}

TEST(BoxComponentBase, DeletingTellsTheOthersUnlessDestroyedInBulk) {
  TestProject<> tp;
  auto* box = tp.add(new BoxStandIn(COMP_PORT, tp.p.get()));
  auto* follower = static_cast<FollowerStandIn*>(tp.add(new FollowerStandIn(tp.p.get())));
  box->prepareDelete();
  ASSERT_EQ(follower->dropped.size(), 1u);
  EXPECT_EQ(follower->dropped[0], box);
  // With the global flag off, a deletion tells no one; the flag is set back afterwards for later
  // tests.
  clearLinksOnDelete = false;
  box->prepareDelete();
  clearLinksOnDelete = true;
  EXPECT_EQ(follower->dropped.size(), 1u);

  auto* other = static_cast<BoxStandIn*>(tp.add(new BoxStandIn(COMP_BOX, tp.p.get())));
  box->setLink(other);
  EXPECT_EQ(box->linkedComponent(), other);
  // Linking stores the other component's number as refNum.
  EXPECT_EQ(box->refNum, other->num);
  box->limitParams(2);
  EXPECT_EQ(box->paramListSize(), 2);
  // Limiting to 2 leaves only parameters 0 and 1.
  EXPECT_EQ(box->paramAt(2), nullptr);
}

}  // namespace
}  // namespace trevum
