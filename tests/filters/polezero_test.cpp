// The pole-zero section: its sixteen rows in both grid modes, keys, popups,
// optimizer positions, report, and its keys on file with its own rate.
#include <string>
#include <utility>
#include <vector>

#include "filters/digitalsections.h"
#include "model/stringgrid.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

// Each test starts with the block set to type 10, the type a reloaded pole-zero block reports as
// gsType, and pz points at that block's pole-zero section so parameters can be reached by row
// through paramAt or by array through d().
struct PoleZero : GsFixture {
  TStringGrid grid;
  // fillGrid gives one box per row: box 0 belongs to the gain row and boxes 1..16 to the section
  // rows, as the first test checks.
  TGridBox boxes[GRID_BOXES];
  PoleZeroD* pz = nullptr;
  PoleZero() {
    setType(10);
    pz = &block->poleZeroD();
  }
  // The current data set holds the four arrays pF, pR, zF and zR, each of four parameter pointers,
  // which the tests write through.
  PoleZeroD::TCData& d() { return pz->current(); }
};

// paramAt(j) follows the row order: poles before zeros, and within each pole or zero the angle F
// before the radius r.
TEST_F(PoleZero, SixteenRowsFollowTheGainRowInBothModes) {
  // pF[1] is P[2] F, index 2 in the row order and so grid row 3; zR[3] is Z[4] r, index 15 and so
  // row 16.
  d().pF[1]->val = 0.125;
  d().zR[3]->val = 2.5;
  int row = 1;
  // In grid mode, even with row at 1, the gain lands at row 0 and the section rows at 1..16. The
  // third column stays empty, and each row's box points at its parameter's opt flag.
  block->fillGrid(grid, row, false, boxes);
  EXPECT_EQ(grid.cell(0, 0), " gain");
  const std::vector<std::string> names{"P[1] F", "P[1] r", "P[2] F", "P[2] r", "P[3] F", "P[3] r", "P[4] F", "P[4] r",
                                       "Z[1] F", "Z[1] r", "Z[2] F", "Z[2] r", "Z[3] F", "Z[3] r", "Z[4] F", "Z[4] r"};
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(grid.cell(0, j + 1), "  " + names[j]);
    EXPECT_EQ(grid.cell(2, j + 1), "");
    EXPECT_EQ(boxes[j + 1].ref, &pz->paramAt(j)->opt);
    EXPECT_TRUE(boxes[j + 1].visible);
    EXPECT_EQ(pz->paramAt(j)->name, names[j]);
  }
  // Values print with eight decimals: 0.125 appears as "0.12500000".
  EXPECT_EQ(grid.cell(1, 3), "0.12500000");
  EXPECT_EQ(grid.cell(1, 16), "2.50000000");
  // paramAt takes only 0..15, and anything outside that range, such as 16 or -1, gives null.
  EXPECT_EQ(pz->paramAt(16), nullptr);
  EXPECT_EQ(pz->paramAt(-1), nullptr);

  // A list: heading and gain rows in place, the caption is none of the section's.
  grid.clear();
  // With optimizing on and the block's optM set, every caption carries a '*', the heading's
  // included.
  form().optimizing = true;
  block->optM = true;
  row = 5;
  // List mode starts at the given row and advances it. The heading goes to row 5, the gain to 6
  // and the sixteen rows to 7..22, so row ends at 5 + 2 + 16 = 23. No boxes are passed.
  block->fillGrid(grid, row, true, nullptr);
  EXPECT_EQ(row, 5 + 2 + 16);
  EXPECT_EQ(grid.cell(0, 5), "*TF 1");
  EXPECT_EQ(grid.cell(1, 5), "");
  EXPECT_EQ(grid.cell(0, 6), " *gain");
  EXPECT_EQ(grid.cell(0, 7), "  *P[1] F");
  EXPECT_EQ(grid.cell(0, 22), "  *Z[4] r");
}

TEST_F(PoleZero, KeysStepAndPopupsTakeTheRowsSteps) {
  // Computing first gives before a real value, so the change caused by the keys can be seen at
  // point 300.
  block->computeResponse();
  const cplx before = at(300);
  // A right arrow on row 1 raises P[1] F from 0 to 1e-5. On row 2 it raises P[1] r to 0.1.
  EXPECT_TRUE(block->gridKeyDown(1, TComponentBase::VK_RIGHT, false));
  EXPECT_DOUBLE_EQ(d().pF[0]->val, 1e-5);
  EXPECT_TRUE(block->gridKeyDown(2, TComponentBase::VK_RIGHT, false));
  EXPECT_DOUBLE_EQ(d().pR[0]->val, 0.1);
  // The key also recomputes the response, so point 300 differs once the radius is no longer 0.
  EXPECT_NE(at(300), before);
  // Row 16, Z[4] r, is the last row that takes keys. Row 17 lies past the section and gives false.
  EXPECT_TRUE(block->gridKeyDown(16, TComponentBase::VK_LEFT, false));
  EXPECT_FALSE(block->gridKeyDown(17, TComponentBase::VK_LEFT, false));

  MessageTarget window;
  // notifyWnd is handed on to each popup, where it is checked below as notifyWindow.
  block->notifyWnd = &window;
  // Rows 9 and 10 are Z[1] F and Z[1] r. Each double click appends one popup to the form's list, F
  // first and then r.
  EXPECT_TRUE(block->gridDblClick(9, 1, 2, nullptr, false));
  EXPECT_TRUE(block->gridDblClick(10, 1, 2, nullptr, false));
  TParamPopup b, none;
  // boundsPopup fills the popup it is given and adds nothing to the form's list, so the list still
  // holds exactly the two popups from rows 9 and 10.
  EXPECT_TRUE(pz->boundsPopup(16, nullptr, b));
  EXPECT_FALSE(block->gridDblClick(17, 1, 2, nullptr, false));
  EXPECT_FALSE(pz->boundsPopup(17, nullptr, none));
  ASSERT_EQ(form().paramPopups.size(), 2u);
  const TParamPopup &f = form().paramPopups[0], &r = form().paramPopups[1];
  EXPECT_EQ(f.param, d().zF[0].get());
  // The angle popup steps by 0.1 and 1e-5, while the radius popup's small step is the finer 1e-6.
  EXPECT_EQ(f.largeStep, 0.1);
  EXPECT_EQ(f.smallStep, 1e-5);
  EXPECT_EQ(f.notifyWindow, &window);
  EXPECT_EQ(r.param, d().zR[0].get());
  EXPECT_EQ(r.smallStep, 1e-6);
  EXPECT_EQ(b.kind, TParamPopup::BOUNDS);
  EXPECT_EQ(b.param, d().zR[3].get());
}

TEST_F(PoleZero, OptimizerPositions) {
  // There are 17 positions: position 0 is the block gain and positions 1..16 are the sixteen rows
  // in paramAt order.
  EXPECT_EQ(pz->getNumParams(), 17);
  EXPECT_EQ(pz->getOptParam(0, false), &block->current().gain);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(pz->getOptParam(i, false), pz->paramAt(i - 1)) << i;
  // Position 17 lies past the end in either mode.
  EXPECT_EQ(pz->getOptParam(17, true), nullptr);
  // Every opt flag is cleared so that the calls below show only what the true argument adds by
  // itself.
  for (int j = 0; j < 16; ++j) pz->paramAt(j)->opt = false;
  block->current().gain.opt = false;
  // With true, the gain and the radii come back only when their opt flag is set, while the angles
  // always come back.
  EXPECT_EQ(pz->getOptParam(0, true), nullptr);
  // "all" brings the angles, never the radii.
  EXPECT_EQ(pz->getOptParam(1, true), d().pF[0].get());
  EXPECT_EQ(pz->getOptParam(2, true), nullptr);
  EXPECT_EQ(pz->getOptParam(9, true), d().zF[0].get());
  // With false, a position whose opt flag is off gives null, even for an angle.
  EXPECT_EQ(pz->getOptParam(9, false), nullptr);
}

TEST_F(PoleZero, ReportAndTheRateItUses) {
  d().pF[0]->val = 0.1;
  d().pR[0]->val = 0.9;
  d().zF[3]->val = 0.25;
  // fs is the section's own rate, and it is used while useGlobalFs is off, as it is here.
  d().fs = 48000;
  // Angles print in Hz with eight decimals and radii without a unit; the block of poles comes
  // before the block of zeros.
  block->report();
  std::vector<std::string> want{"TF 1", " Digital Pole-Zero", " gain = 0.00dB", " fs = 48000Hz", " Poles",
                                " P[1] F = 0.10000000Hz", " P[1] r = 0.90000000"};
  for (int k = 2; k <= 4; ++k) {
    want.push_back(cformat(" P[%d] F = 0.00000000Hz", k));
    want.push_back(cformat(" P[%d] r = 0.00000000", k));
  }
  want.push_back(" Zeros");
  for (int k = 1; k <= 4; ++k) {
    want.push_back(cformat(" Z[%d] F = %sHz", k, k == 4 ? "0.25000000" : "0.00000000"));
    want.push_back(cformat(" Z[%d] r = 0.00000000", k));
  }
  EXPECT_EQ(form().report, want);
  // With useGlobalFs on, rate() follows the settings' _fs, so 96000 replaces the section's own
  // 48000.
  settings()._fs = 96000;
  d().useGlobalFs = true;
  EXPECT_EQ(pz->rate(), 96000);
  form().report.clear();
  pz->report();
  // The section's own report has no block heading or gain line, so the type line is at index 0 and
  // the rate at index 1.
  EXPECT_EQ(form().report[1], " fs = 96000Hz");
  // The symbol has the gain line only.
  TRecordingCanvas c;
  block->draw(c, false);
  EXPECT_EQ(c.callsOf(TRecordingCanvas::TextOut).size(), 4u);
}

TEST_F(PoleZero, KeysOnFileKeepTheSectionsOwnRate) {
  // Values 0.01..0.16 are all different, so each reloaded parameter can be matched to its own
  // position.
  for (int j = 0; j < 16; ++j) pz->paramAt(j)->val = 0.01 * (j + 1);
  d().fs = 96000;
  d().useGlobalFs = false;
  const std::string text = saved(*block);
  // Z[4]_r.tol.tdown serves as the last key of the records, and the rate keys are checked against
  // it.
  const std::size_t first = text.find("    P[1]_F.val="), second = text.find("    P[1]_r.val="),
                    zeros = text.find("    Z[1]_F.val="), last = text.find("    Z[4]_r.tol.tdown=");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(text.find("    P[4]_r.val="), zeros);
  ASSERT_NE(last, std::string::npos);
  // The rate comes after the records.
  EXPECT_GT(text.find("    fs=9.600000000e+04\r\n    useGlobalFs=0\r\n"), last);

  // Loads a text into a block in a fresh project and returns the section's fs and useGlobalFs. The
  // appended " Component 9" line is where loading must stop, and loadFrom returns it.
  auto reload = [](const std::string& t) {
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    EXPECT_EQ(loadFrom(*copy, t + " Component 9\r\n"), " Component 9");
    EXPECT_EQ(copy->current().gsType, 10);
    return std::pair(copy->poleZeroD().current().fs, copy->poleZeroD().current().useGlobalFs);
  };
  {
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    loadFrom(*copy, text + " Component 9\r\n");
    for (int j = 0; j < 16; ++j) EXPECT_DOUBLE_EQ(copy->poleZeroD().paramAt(j)->val, 0.01 * (j + 1)) << j;
    EXPECT_EQ(copy->poleZeroD().rate(), 96000);
    EXPECT_EQ(saved(*copy), text);
  }
  d().useGlobalFs = true;
  // useGlobalFs is saved and read back as on, and the section's own fs of 96000 still survives
  // beside it.
  EXPECT_EQ(reload(saved(*block)), std::pair(96000.0, true));
  // A file of an older writer, without the two keys: 44100 and off.
  std::string older = text;
  // Removes exactly the two rate lines that are written after the records.
  older.erase(older.find("    fs="), std::string("    fs=9.600000000e+04\r\n    useGlobalFs=0\r\n").size());
  // When the two keys are absent, the section keeps 44100 and leaves the global rate off.
  EXPECT_EQ(reload(older), std::pair(44100.0, false));

  // Store and restore carry the values, not the rate.
  block->storeValues(1);
  d().pR[2]->val = 0.77;
  d().fs = 8000;
  block->restoreValues(1);
  EXPECT_DOUBLE_EQ(d().pR[2]->val, 0.06);
  EXPECT_EQ(d().fs, 8000);
}

TEST_F(PoleZero, RadiiAtZeroGiveTheGainAndAnUnusableRateGivesOne) {
  block->current().gain.val = 1.7;
  d().pF[0]->val = 0.2;
  d().zF[1]->val = 0.4;
  block->computeResponse();
  // With every radius at 0, the angles set above change nothing, and each point equals the gain of
  // 1.7.
  for (int i = 0; i < getNumPoints(); ++i) ASSERT_EQ(at(i), cplx(1.7, 0)) << i;
  d().pR[0]->val = 0.5;
  // Once P[1] r is 0.5 the rate matters. An fs of 0, a negative fs, NaN or infinity each give
  // exactly 1 at every point, not the gain of 1.7.
  for (double fs : {0.0, -44100.0, std::nan(""), HUGE_VAL}) {
    d().fs = fs;
    block->computeResponse();
    for (int i = 0; i < getNumPoints(); ++i) ASSERT_EQ(at(i), cplx(1, 0)) << fs << " " << i;
  }
}

}  // namespace
}  // namespace trevum::testing
