// Parameter grids of the sections in both modes, arrow keys, the popups a
// double or right click asks for, and the optimizer's positions.
#include <string>
#include <vector>

#include "model/stringgrid.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using Row = std::vector<std::string>;

// Adds a string grid and the full set of grid boxes to the transfer-function fixture, so each test
// can fill the block's rows either as its own window (with boxes) or as part of a list (without).
struct GsGrid : GsFixture {
  TStringGrid grid;
  TGridBox boxes[GRID_BOXES];

  // Reads the first three columns of every grid row as text, so a whole table is checked with one
  // comparison.
  std::vector<Row> rows() const {
    std::vector<Row> r;
    for (int i = 0; i < grid.rowCount(); ++i) r.push_back({grid.cell(0, i), grid.cell(1, i), grid.cell(2, i)});
    return r;
  }
  // Each box's visible flag, in box order, for comparison with firstShown or a literal vector.
  std::vector<bool> shown() const {
    std::vector<bool> v;
    for (const TGridBox& b : boxes) v.push_back(b.visible);
    return v;
  }
  void fillWindow() {
    grid.clear();
    int row = 1;
    // Window mode: the boxes are passed and the list flag is false; rows() reads the result from
    // row 0.
    block->fillGrid(grid, row, false, boxes);
    // The window fill is expected to leave the caller's row counter where it was.
    EXPECT_EQ(row, 1);
  }
  // The block's rows in a list from row 5 on; answers the next free row.
  int fillList() {
    grid.clear();
    // Starting at 5 rather than 0 checks that the list rows are placed after the given row and
    // that the returned row is offset by it.
    int row = 5;
    block->fillGrid(grid, row, true, nullptr);
    return row;
  }
};

// Expected visibility when exactly the first n boxes belong to rows; the rest stay hidden.
std::vector<bool> firstShown(int n) {
  std::vector<bool> v(GRID_BOXES, false);
  for (int i = 0; i < n; ++i) v[i] = true;
  return v;
}

TEST_F(GsGrid, LowPassRowsInTheBlockWindowAndInAList) {
  fillWindow();
  EXPECT_EQ(rows(), (std::vector<Row>{{" gain", "0.00", "dB"},
                                      {"  fc[1]", "1000.0", "Hz"},
                                      {"  Q[1]", "0.7070", ""},
                                      {"  fc[2]", "1000.0", "Hz"}}));
  // Four rows, so boxes 0 to 3 are shown, each tied to the optimise flag of its row's parameter.
  EXPECT_EQ(shown(), firstShown(4));
  EXPECT_EQ(boxes[0].ref, &block->current().gain.opt);
  EXPECT_EQ(boxes[3].ref, &block->lpHp().current().fc[1]->opt);

  LpHp& s = block->lpHp();
  s.current().useFcMult = true;
  s.current().fcMult = 500;
  fillWindow();
  // With the multiplier in use the window shows fc[1] as a ratio without a unit: 1000 / 500 gives
  // 2.0000.
  EXPECT_EQ(rows()[1], (Row{"  fc[1]", "2.0000", ""}));
  s.optFcMult = true;
  fillWindow();
  // Optimising the multiplier hides the boxes of the frequency rows (1 and 3); the gain and Q
  // boxes stay.
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, true, false, false, false, false, false, false, false, false,
                                        false, false, false, false, false, false}));

  // A list keeps Hz; the block is marked while it is optimised.
  form().optimizing = true;
  block->optM = true;
  s.current().N = 8;
  setType(1);
  // The list holds a heading, the block gain and N = 8 stage rows (fc and Q for four stages), so 5
  // + 2 + 8 gives 15 as the next free row.
  EXPECT_EQ(fillList(), 5 + 2 + 8);
  // The block records the row its heading went to.
  EXPECT_EQ(block->gridRow, 5);
  const auto r = rows();
  EXPECT_EQ(r[5], (Row{"*TF 1", "HP N=8", ""}));
  EXPECT_EQ(r[6], (Row{" *gain", "0.00", "dB"}));
  // useFcMult is still set from above, yet the list shows the frequency as 1000.0 Hz, not as a
  // ratio.
  EXPECT_EQ(r[7], (Row{"  *fc[1]", "1000.0", "Hz"}));
  EXPECT_EQ(r[14], (Row{"  *Q[4]", "0.7070", ""}));
}

TEST_F(GsGrid, EveryOtherSectionsRowsAndCaption) {
  struct Case {
    int type;
    std::string caption;
    std::vector<Row> rows;
  } cases[] = {
      {2, "Peak", {{"  fo", "1000.00", "Hz"}, {"  Q", "0.7070", ""}, {"  gain", "6.02", "dB"}}},
      {3, "Hi boost", {{"  f", "1000.0", "Hz"}, {"  gain", "6.02", "dB"}}},
      {4, "Lo boost", {{"  f", "1000.0", "Hz"}, {"  gain", "6.02", "dB"}}},
      {5, "HP/LP eq.", {{"  fo", "20.00", "Hz"}, {"  Qo", "0.7070", ""}, {"  fp", "20.00", "Hz"}, {"  Qp", "0.7070", ""}}},
      {6, "Allpass 1", {{"  f", "1000.00", "Hz"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    setType(c.type);
    fillWindow();
    // Every section's rows follow the block gain row.
    std::vector<Row> want{{" gain", "0.00", "dB"}};
    want.insert(want.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(rows(), want);
    EXPECT_EQ(shown(), firstShown(int(want.size())));
    EXPECT_EQ(block->section->caption, c.caption);
    // A list adds one heading row before the window's rows: for type 2 that is 5 + 1 + 4 = 10.
    EXPECT_EQ(fillList(), 5 + 1 + int(want.size()));
    // The heading's value column carries the section's caption.
    EXPECT_EQ(grid.cell(1, 5), c.caption);
  }
  setType(2);
  // With the peak's K at 0.5 the same section is captioned Notch.
  block->peakNotch().current().K.val = 0.5;
  fillWindow();
  EXPECT_EQ(block->section->caption, "Notch");
  // The level rows' marks differ by one blank.
  form().optimizing = true;
  block->optM = true;
  fillList();
  // Row 9 is the peak's own gain, after heading, block gain, fo and Q.
  EXPECT_EQ(grid.cell(0, 9), "  *gain");
  setType(3);
  fillList();
  // Row 8 is the boost's gain, after heading, block gain and f.
  EXPECT_EQ(grid.cell(0, 8), " *gain");
}

TEST_F(GsGrid, TypesWithoutGainRowWriteNothingAndLeaveTheBoxes) {
  // These types write no rows, keep the row counter at 5 and leave an already visible box as it
  // was.
  for (int t : {7, 8, 12}) {
    setType(t);
    boxes[3].visible = true;
    int row = 5;
    block->fillGrid(grid, row, true, boxes);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_TRUE(boxes[3].visible);
  }
  for (int t : {9}) {
    setType(t);
    // Type 9 writes two rows from row 5, so the next free row is 7.
    EXPECT_EQ(fillList(), 7);
  }
}

TEST_F(GsGrid, ArrowKeysStepTheRowsParameterAndRecompute) {
  LpHp::TCData& d = block->lpHp().current();
  // The response is computed first, so the comparison at point 500 can only pass if the key press
  // recomputes it.
  block->computeResponse();
  const cplx before = at(500);
  EXPECT_TRUE(block->gridKeyDown(1, TComponentBase::VK_RIGHT, false));
  // Right on row 1 (fc[0]) moves 1000 to 1100.
  EXPECT_DOUBLE_EQ(d.fc[0]->val, 1100);
  EXPECT_NE(at(500), before);
  EXPECT_TRUE(block->gridKeyDown(2, TComponentBase::VK_LEFT, false));
  // Left on row 2 (Q[0]) moves 0.707 to 0.607.
  EXPECT_NEAR(d.Q[0]->val, 0.607, 1e-12);
  EXPECT_TRUE(block->gridKeyDown(0, TComponentBase::VK_RIGHT, false));
  // Right on row 0 moves the block gain from 1 to 1.01.
  EXPECT_DOUBLE_EQ(block->current().gain.val, 1.01);
  // Another key, or a row past the order, changes nothing.
  EXPECT_FALSE(block->gridKeyDown(1, 0x26, false));
  // Row 4 lies past the four rows of the default order.
  EXPECT_FALSE(block->gridKeyDown(4, TComponentBase::VK_RIGHT, false));
  EXPECT_DOUBLE_EQ(d.fc[0]->val, 1100);
  EXPECT_DOUBLE_EQ(d.fc[1]->val, 1000);
  // In a list the heading comes first.
  fillList();
  // In list mode row 5 is the heading, so no parameter is stepped; the block gain is row 6 and
  // fc[1] is row 9.
  EXPECT_FALSE(block->gridKeyDown(5, TComponentBase::VK_LEFT, true));
  EXPECT_TRUE(block->gridKeyDown(6, TComponentBase::VK_LEFT, true));
  EXPECT_DOUBLE_EQ(block->current().gain.val, 1.0);
  EXPECT_TRUE(block->gridKeyDown(9, TComponentBase::VK_LEFT, true));
  EXPECT_DOUBLE_EQ(d.fc[1]->val, 900);
  setType(2);
  EXPECT_TRUE(block->gridKeyDown(3, TComponentBase::VK_RIGHT, false));
  // Row 3 of the peak is K: its 6.02 dB gain row corresponds to K = 2, and right gives 2.02.
  EXPECT_DOUBLE_EQ(block->peakNotch().current().K.val, 2.02);
}

TEST_F(GsGrid, DoubleAndRightClicksAskForTheirPopups) {
  // A made-up pointer, used here only to be compared with what the popup request carries.
  QObject* const OWNER = reinterpret_cast<QObject*>(0x99);
  MessageTarget window, other;
  block->notifyWnd = &window;
  // Section type, window row clicked, parameter the popup must edit, and its expected large and
  // small steps.
  struct Case {
    int type, row;
    TComp* param;
    double large, small;
  };
  LpHp::TCData& l = block->lpHp().current();
  PeakNotch::TCData& p = block->peakNotch().current();
  Boost::TCData& b = block->boost().current();
  HpLpEQ::TCData& e = block->hpLpEQ().current();
  const Case cases[] = {
      {0, 0, &block->current().gain, 1, 0.1}, {0, 1, l.fc[0].get(), 1000, 10}, {0, 2, l.Q[0].get(), 1, 0.1},
      {2, 1, &p.fo, 1000, 10}, {2, 2, &p.Q, 1, 0.1}, {2, 3, &p.K, 1, 0.1},
      {3, 1, &b.f, 1000, 10}, {4, 2, &b.K, 1, 0.1},
      {5, 1, &e.fo, 1000, 10}, {5, 2, &e.Qo, 1, 0.1}, {5, 3, &e.fp, 1000, 10}, {5, 4, &e.Qp, 1, 0.1},
      {6, 1, &block->allpass1().current().f, 1000, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param->name);
    setType(c.type);
    form().paramPopups.clear();
    // The double click itself reports that it was handled; the request is recorded by the main
    // form.
    EXPECT_TRUE(block->gridDblClick(c.row, 30, 40, OWNER, false));
    TParamPopup r;
    // The bounds request is returned through r with its own notify window; it adds nothing to the
    // form's list, which is checked just after.
    EXPECT_TRUE(block->section->boundsPopup(c.row, &other, r));
    ASSERT_EQ(form().paramPopups.size(), 1u);
    const TParamPopup& v = form().paramPopups[0];
    EXPECT_EQ(v.kind, TParamPopup::VALUE);
    EXPECT_EQ(v.param, c.param);
    EXPECT_EQ(v.mode, 0);
    EXPECT_EQ(v.largeStep, c.large);
    EXPECT_EQ(v.smallStep, c.small);
    EXPECT_EQ(v.owner, OWNER);
    EXPECT_EQ(v.notifyWindow, &window);
    EXPECT_EQ(v.at, (TPoint{30, 40}));
    EXPECT_TRUE(v.format.empty());
    EXPECT_EQ(r.kind, TParamPopup::BOUNDS);
    EXPECT_EQ(r.param, c.param);
    EXPECT_EQ(r.notifyWindow, &other);
    // Only the gain's edits are limited.
    EXPECT_EQ(r.lowLimit < r.highLimit, c.row == 0);
    if (c.row == 0) {
      EXPECT_EQ(r.lowLimit, 1e-10);
      EXPECT_EQ(r.highLimit, 1e10);
    }
  }
  // Ratios: the frequency popup edits fc / fcMult in either mode.
  setType(0);
  l.useFcMult = true;
  l.fcMult = 250;
  form().paramPopups.clear();
  // Window row 3 is fc[1]; after fillList, list row 7 is fc[0] (heading 5, gain 6), so both modes
  // are covered.
  EXPECT_TRUE(block->gridDblClick(3, 1, 1, nullptr, false));
  fillList();
  EXPECT_TRUE(block->gridDblClick(7, 1, 1, nullptr, true));
  ASSERT_EQ(form().paramPopups.size(), 2u);
  for (const TParamPopup& v : form().paramPopups) {
    EXPECT_EQ(v.format, "%1.4f");
    // A ratio is shown as value × 1/250, with four decimals.
    EXPECT_EQ(v.displayScale, 1.0 / 250);
  }
  EXPECT_EQ(form().paramPopups[0].param, l.fc[1].get());
  EXPECT_EQ(form().paramPopups[1].param, l.fc[0].get());
  // Rows outside the section's, and the heading, ask for nothing.
  form().paramPopups.clear();
  // Row 4 is past the low-pass rows, and row 5 is the list heading.
  EXPECT_FALSE(block->gridDblClick(4, 1, 1, nullptr, false));
  EXPECT_FALSE(block->gridDblClick(5, 1, 1, nullptr, true));
  TParamPopup none;
  EXPECT_FALSE(block->section->boundsPopup(4, nullptr, none));
  EXPECT_TRUE(form().paramPopups.empty());
}

// Position 0 is the block gain and the section's parameters follow in row order; one past the
// count gives null.
TEST_F(GsGrid, OptimizerPositionsWithAndWithoutAll) {
  LpHp::TCData& l = block->lpHp().current();
  GsBase& s = *block->section;
  EXPECT_EQ(s.getNumParams(), 4);
  const std::vector<TComp*> all{&block->current().gain, l.fc[0].get(), l.Q[0].get(), l.fc[1].get(), nullptr};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.getOptParam(i, false), all[i]) << i;
  block->current().gain.opt = false;
  l.fc[0]->opt = false;
  l.Q[0]->opt = false;
  // A parameter whose optimise flag is cleared gives null without all.
  EXPECT_EQ(s.getOptParam(0, false), nullptr);
  EXPECT_EQ(s.getOptParam(1, false), nullptr);
  // With all, the cleared fc[0] is still returned but the cleared Q[0] is not.
  EXPECT_EQ(s.getOptParam(1, true), l.fc[0].get());
  EXPECT_EQ(s.getOptParam(2, true), nullptr);
  l.N = 8;
  // N = 8 gives gain plus eight stage parameters, the last being Q[3].
  EXPECT_EQ(s.getNumParams(), 9);
  EXPECT_EQ(s.getOptParam(8, false), l.Q[3].get());
  // Restored so that each type below has the gain at position 0.
  block->current().gain.opt = true;

  struct Case {
    int type, count;
    std::vector<TComp*> positions;  // 1 .. count, then one beyond
  };
  PeakNotch::TCData& p = block->peakNotch().current();
  Boost::TCData& b = block->boost().current();
  HpLpEQ::TCData& e = block->hpLpEQ().current();
  TComp* f = &block->allpass1().current().f;
  const Case cases[] = {
      {2, 4, {&p.fo, &p.Q, &p.K, nullptr}},
      {3, 3, {&b.f, &b.K, nullptr}},
      {5, 5, {&e.fo, &e.Qo, &e.fp, &e.Qp, nullptr}},
      {6, 2, {f, f}},
  };
  for (const Case& c : cases) {
    setType(c.type);
    GsBase& t = *block->section;
    EXPECT_EQ(t.getNumParams(), c.count);
    EXPECT_EQ(t.getOptParam(0, false), &block->current().gain);
    for (std::size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(t.getOptParam(int(i) + 1, false), c.positions[i]) << c.type << " " << i;
    c.positions[0]->opt = false;
    // Clearing the first parameter's flag makes it null even with all for these types.
    EXPECT_EQ(t.getOptParam(1, true), nullptr) << "only LP/HP frequencies come with all";
  }
  for (int type : {7, 9, 12}) {
    setType(type);
    // Types without parameters have a count of zero and give null at position 0 even with all.
    EXPECT_EQ(block->section->getNumParams(), 0);
    EXPECT_EQ(block->section->getOptParam(0, true), nullptr);
  }
}

}  // namespace
}  // namespace trevum::testing
