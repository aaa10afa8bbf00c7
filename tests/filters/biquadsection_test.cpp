// The biquad section: rows and counts by sub-type and order, report and
// symbol lines, the designs' fixed points, the project's rate, its keys on
// file with the values a file may hold, and store and restore.
#include <cmath>
#include <string>
#include <vector>

#include "filters/digitalsections.h"
#include "model/stringgrid.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using Row = std::vector<std::string>;

struct BiquadSection : GsFixture {
  TStringGrid grid;
  TGridBox boxes[GRID_BOXES];
  BiQuadD* bq = nullptr;
  // Sub-type 11 of the fixture makes the fixture's block expose its biquad section. `bq` points
  // into that block and is valid for the fixture's lifetime.
  BiquadSection() {
    setType(11);
    bq = &block->biQuadD();
  }
  // Fields of the section's current value set, which are what the designs and the file read.
  BiQuadD::TCData& d() { return bq->current(); }
  void setSubType(int t, int n) {
    d().biQuadType = static_cast<signed char>(t);
    d().Nf = n;
    bq->updateParamList();
  }
  // Grid row 0 holds the block's gain, so only rows from 1 on belong to the section.
  std::vector<Row> windowRows() {
    grid.clear();
    int row = 1;
    block->fillGrid(grid, row, false, boxes);
    std::vector<Row> r;
    for (int i = 1; i < grid.rowCount(); ++i) r.push_back({grid.cell(0, i), grid.cell(1, i), grid.cell(2, i)});
    return r;
  }
  std::vector<std::string> report() {
    block->computeResponse();
    form().report.clear();
    block->report();
    return form().report;
  }
};

// Default row texts: K at 6.02 dB is a linear K of 2, since 20·log10 2 ≈ 6.02.
const Row FO{"  fo", "1000.00", "Hz"}, Q{"  Q", "0.7070", ""}, K{"  K", "6.02", "dB"}, S{"  S", "0.50", ""};

TEST_F(BiquadSection, RowsCaptionAndCountBySubTypeAndOrder) {
  struct Case {
    int type, n;
    std::string caption, title;
    std::vector<Row> rows;
  } cases[] = {
      {0, 1, "BQ LP 1", " Lowpass", {FO}},
      {0, 2, "BQ LP 2", " Lowpass", {FO, Q}},
      {1, 2, "BQ HP 2", " Highpass", {FO, Q}},
      {2, 1, "BQ PEQ", " Parametric EQ", {FO, Q, K}},
      {3, 2, "BQ LoSEQ", " Low shelf EQ", {FO, K, S}},
      {4, 1, "BQ HiSEQ", " High shelf EQ", {FO, K, S}},
      {5, 1, "BQ Poleshift", " Pole shifter",
       {{"  fp1", "100.00", "Hz"}, {"  Qp1", "0.7070", ""}, {"  fp2", "100.00", "Hz"}, {"  Qp2", "0.7070", ""}}},
      {6, 1, "BQ Allpass", " Allpass", {FO}},
      {6, 2, "BQ Allpass", " Allpass", {FO, Q}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + " " + std::to_string(c.n));
    setSubType(c.type, c.n);
    EXPECT_EQ(windowRows(), c.rows);
    EXPECT_EQ(bq->caption, c.caption);
    EXPECT_EQ(bq->subTitle(), c.title);
    // The parameter count is the rows plus the gain. A second-order low-pass, for example, gives 2
    // rows + 1 = 3.
    EXPECT_EQ(bq->getNumParams(), int(c.rows.size()) + 1);
    for (int i = 0; i < GRID_BOXES; ++i) EXPECT_EQ(boxes[i].visible, i <= int(c.rows.size())) << i;
    // The optimizer's positions are the rows; one past them is none.
    for (int i = 1; i <= int(c.rows.size()); ++i) EXPECT_EQ(bq->getOptParam(i, false), bq->paramRows[i - 1]);
    // Asked one past the last row, the optimiser gets no parameter.
    EXPECT_EQ(bq->getOptParam(int(c.rows.size()) + 1, true), nullptr);
  }
  // A change of sub-type reaches the rows only through updateParamList.
  d().biQuadType = 2;
  // The count is still that of the last case (allpass of order 2: fo, Q, plus gain = 3). It
  // becomes 4 only after updateParamList.
  EXPECT_EQ(bq->getNumParams(), 3);
  bq->updateParamList();
  EXPECT_EQ(bq->getNumParams(), 4);
}

TEST_F(BiquadSection, PopupStepsAndRowsOutsideTheList) {
  setSubType(3, 1);
  const struct {
    int row;
    TComp* param;
    double large, small;
  } cases[] = {{1, &d().fo, 1000, 10}, {2, &d().K, 1, 0.1}, {3, &d().S, 0.1, 0.01}};
  for (const auto& c : cases) {
    form().paramPopups.clear();
    // Rows count from 1 past the gain, so for the low shelf rows 1 to 3 are fo, K and S.
    EXPECT_TRUE(block->gridDblClick(c.row, 1, 1, nullptr, false));
    ASSERT_EQ(form().paramPopups.size(), 1u);
    EXPECT_EQ(form().paramPopups[0].param, c.param);
    EXPECT_EQ(form().paramPopups[0].largeStep, c.large);
    EXPECT_EQ(form().paramPopups[0].smallStep, c.small);
  }
  setSubType(5, 1);
  form().paramPopups.clear();
  // For the pole shifter, row 2 is Qp1 (large step 1) and row 3 is fp2 (large step 1000).
  EXPECT_TRUE(block->gridDblClick(2, 1, 1, nullptr, false));
  EXPECT_TRUE(block->gridDblClick(3, 1, 1, nullptr, false));
  EXPECT_EQ(form().paramPopups[0].param, &d().Qp1);
  EXPECT_EQ(form().paramPopups[0].largeStep, 1);
  EXPECT_EQ(form().paramPopups[1].param, &d().fp2);
  EXPECT_EQ(form().paramPopups[1].largeStep, 1000);
  setSubType(0, 1);
  form().paramPopups.clear();
  // A first-order low-pass has only fo, so row 2 is outside the list. Double-click, key and bounds
  // popup all decline it and queue nothing.
  EXPECT_FALSE(block->gridDblClick(2, 1, 1, nullptr, false));
  EXPECT_FALSE(block->gridKeyDown(2, TComponentBase::VK_LEFT, false));
  TParamPopup none;
  EXPECT_FALSE(bq->boundsPopup(2, nullptr, none));
  EXPECT_TRUE(form().paramPopups.empty());
  EXPECT_TRUE(block->gridKeyDown(1, TComponentBase::VK_LEFT, false));
  // A left key on row 1 lowers fo from 1000 Hz to 900 Hz.
  EXPECT_DOUBLE_EQ(d().fo.val, 900);
}

TEST_F(BiquadSection, ReportLines) {
  struct Case {
    int type, n, bits;
    std::vector<std::string> tail;  // after the type line and the gain line
  } cases[] = {
      {6, 1, -1, {" fs = 44100.00Hz", " fo = 1000.00Hz", " g  = -0.8669988679", " b1 = -1.1534040436",
                  " a1 = -0.8669988679"}},
      {6, 2, -1, {" fs = 44100.00Hz", " fo = 1000.00Hz, Q = 0.7070", " g  = 0.8174873567", " b1 = -2.2007332613",
                  " b2 = 1.2232605089", " a1 = -1.7990716166", " a2 = 0.8174873567"}},
      {2, 2, 16, {" fs = 44100.00Hz", " fo = 1000.00Hz, Q = 0.7070, K = 6.0dB", " g  = 1.0662841797",
                  " b1 = -1.7335205078", " b2 = 0.7512817383", " a1 = -1.8484497070", " a2 = 0.8673706055",
                  " nBits = 16"}},
      {3, 1, -1, {" fs = 44100.00Hz", " fo = 1000.00Hz, K = 6.0dB, S = 0.50"}},
      {5, 1, -1, {" fs = 44100.00Hz", " fp1 = 100.00Hz, Qp1 = 0.7070, fp2 = 100.00Hz, Qp2 = 0.7070, ",
                  " g  = 1.0000000000", " b1 = -1.9798485601", " b2 = 0.9800495255", " a1 = -1.9798485601",
                  " a2 = 0.9800495255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail[1]);
    setSubType(c.type, c.n);
    // An nBits of −1 in the cases means no coefficient word length. The 16-bit case reports
    // quantised coefficients and an "nBits = 16" line.
    d().nBits = c.bits;
    const auto lines = report();
    // Three lines come before the tail: the component's line, the type line and the gain line.
    ASSERT_GE(lines.size(), c.tail.size() + 3);
    EXPECT_EQ(lines[1], " Digital Bi-Quad" + bq->subTitle());
    EXPECT_EQ(lines[2], " gain = 0.00dB");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + long(c.tail.size())), c.tail);
  }
  // A small g in exponent form.
  setSubType(0, 2);
  d().fo.val = 20;
  // With fo = 20 Hz, a second-order g falls to about 2e-6, and the report switches it to exponent
  // form.
  EXPECT_EQ(report()[5], " g  = 2.0224822e-06");
}

TEST_F(BiquadSection, DesignFixedPointsAndTheProjectsRate) {
  // A first-order low-pass at fs/π: no pole, a zero at z = −1, half the gain.
  block->current().gain.val = 3;
  d()._fs = 3.14159265359 * 1000;
  block->computeResponse();
  EXPECT_EQ(std::vector<double>(bq->a, bq->a + 3), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(std::vector<double>(bq->b, bq->b + 3), (std::vector<double>{1, 1, 0}));
  // fs = π·1000 with fo = 1000 gives k = π·fo/fs = 1. That cancels the pole (a = 1, 0, 0), and g =
  // gain·k/(1+k) = 3·0.5.
  EXPECT_EQ(bq->g, 1.5);

  // K = 1 flattens every equaliser and shelf to the gain.
  d()._fs = 44100;
  d().K.val = 1;
  for (int t : {2, 3, 4}) {
    setSubType(t, 2);
    block->computeResponse();
    // The tolerance of 3e-12 is the rounding allowance on a magnitude of 3.
    for (int i = 0; i < getNumPoints(); ++i) ASSERT_NEAR(std::abs(at(i)), 3, 3e-12) << t << " " << i;
  }

  // The project's rate for design, response, report and symbol; the own rate stays.
  setSubType(0, 2);
  settings()._fs = 8000;
  d().useGlobalFs = true;
  const auto lines = report();
  EXPECT_EQ(lines[3], " fs = 8000.00Hz");
  // These values were designed from the project's 8000 Hz. The own rate set to 8000 below must
  // reproduce them exactly.
  const double a1 = bq->a[1];
  const cplx h = at(500);
  d().useGlobalFs = false;
  d()._fs = 8000;
  block->computeResponse();
  EXPECT_EQ(bq->a[1], a1);
  EXPECT_EQ(at(500), h);
  d()._fs = 44100;
  d().useGlobalFs = true;
  TRecordingCanvas c;
  TPoint pos{0, 0};
  bq->draw(c, pos);
  // The symbol's fs value, text 2, shows the project's rate while the flag is set. The stored own
  // rate of 44100 is left as it was.
  EXPECT_EQ(c.callsOf(TRecordingCanvas::TextOut)[2].text, "8000.00");
  EXPECT_EQ(d()._fs, 44100);
}

TEST_F(BiquadSection, SymbolLines) {
  setSubType(2, 1);
  d().nBits = 20;
  block->computeResponse();
  TRecordingCanvas c;
  TPoint pos{10, 20};
  bq->draw(c, pos);
  std::vector<std::string> texts;
  for (const auto& call : c.callsOf(TRecordingCanvas::TextOut)) texts.push_back(call.text);
  EXPECT_EQ(texts, (std::vector<std::string>{" Parametric EQ", " fs", "44100.00", "Hz", " fo", "1000.00", "Hz", " Q",
                                             "0.7070", "", " K", "6.02", "dB", " g", "1.066299", "", " b1",
                                             "-1.733543", "", " b2", "0.751289", "", " a1", "-1.848480", "", " a2",
                                             "0.867401", "", " nBits", "20", ""}));
  // Eleven rows of 14 pixels: the title, then fs, fo, Q, K, g, b1, b2, a1, a2 and nBits. `pos` is
  // advanced past them for the next item.
  EXPECT_EQ(pos.y, 20 + 11 * 14);
}

TEST_F(BiquadSection, KeysOnFileAndTheValuesAFileMayHold) {
  setSubType(4, 2);
  d().nBits = 24;
  d().Qval = 9;
  d()._fs = 48000;
  d().S.val = 1.25;
  const std::string text = saved(*block);
  // The part starts at the last gain key, so the section's own keys follow in a fixed order, with
  // fs keys before the type keys.
  const std::string part = text.substr(text.find("    gain.tol.tdown"));
  EXPECT_EQ(part.substr(0, part.find("    fo.val")),
            onFile({"    gain.tol.tdown=-1.000000000e-01", "    useGlobalFs=0", "    _fs=4.800000000e+04",
                    "    biQuadType=4", "    Nf=2", "    nBits=24", "    Qval=9"}));
  for (const char* key : {"fo.val", "Q.val", "fp1.val", "Qp1.val", "fp2.val", "Qp2.val", "K.val", "S.val"})
    EXPECT_NE(part.find(key), std::string::npos) << key;
  EXPECT_LT(part.find("Q.val"), part.find("fp1.val"));
  EXPECT_LT(part.find("Qp2.val"), part.find("K.val"));

  struct Case {
    std::string from, to;
    int type, n, bits, qval;
  } cases[] = {
      {"", "", 4, 2, 24, 9},
      {"biQuadType=4", "biQuadType=7", 0, 2, 24, 9},
      {"biQuadType=4", "biQuadType=-1", 0, 2, 24, 9},
      {"biQuadType=4", "biQuadType=261", 5, 2, 24, 9},
      {"Nf=2", "Nf=3", 4, 1, 24, 9},
      {"Nf=2", "Nf=0", 4, 1, 24, 9},
      {"nBits=24", "nBits=12", 4, 2, -1, 9},
      {"nBits=24", "nBits=32", 4, 2, 32, 9},
      {"Qval=9", "Qval=-70000", 4, 2, 24, -70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string t = text;
    // The empty case is the unchanged text. It must load to the saved values and write back byte
    // for byte.
    if (!c.from.empty()) t.replace(t.find(c.from), c.from.size(), c.to);
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    EXPECT_EQ(loadFrom(*copy, t + " Component 3\r\n"), " Component 3");
    const BiQuadD::TCData& r = copy->biQuadD().current();
    EXPECT_EQ(r.biQuadType, c.type);
    EXPECT_EQ(r.Nf, c.n);
    EXPECT_EQ(r.nBits, c.bits);
    EXPECT_EQ(r.Qval, c.qval);
    EXPECT_EQ(r.S.val, 1.25);
    // The pole shifter has 4 rows plus gain, so 5. A low-pass has n + 1, which is 3 for the type 7
    // and −1 fallbacks with Nf 2. Every other type has 3 rows plus gain.
    EXPECT_EQ(copy->biQuadD().getNumParams(), c.type == 5 ? 5 : c.type == 0 ? c.n + 1 : 4);
    if (c.from.empty()) {
      EXPECT_EQ(saved(*copy), text);
    }
  }
  // A rate a design cannot use leaves the response 1 + 0j.
  for (const char* rate : {"0", "-4.41e4", "nan", "inf"}) {
    std::string t = text;
    t.replace(t.find("_fs=4.800000000e+04"), 19, std::string("_fs=") + rate);
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    setLogGrid(fresh.settings(), 10, 40000, 200);
    loadFrom(*copy, t);
    copy->computeResponse();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(copy->response[i], cplx(1, 0)) << rate << " " << i;
  }
}

TEST_F(BiquadSection, StoreAndRestoreKeepTheSubType) {
  setSubType(2, 2);
  d().fo.val = 500;
  d().nBits = 16;
  d()._fs = 96000;
  // Stores the value set in slot 1. The changes below are then undone by restoring from that slot.
  block->storeValues(1);
  setSubType(5, 1);
  d().fo.val = 50;
  d().nBits = -1;
  d()._fs = 8000;
  block->restoreValues(1);
  // The sub-type set after storing (5, the pole shifter) survives the restore. The order, fo,
  // nBits and rate return to their stored values.
  EXPECT_EQ(d().biQuadType, 5);
  EXPECT_EQ(d().Nf, 2);
  EXPECT_EQ(d().fo.val, 500);
  EXPECT_EQ(d().nBits, 16);
  EXPECT_EQ(d()._fs, 96000);
  // 5 = the pole shifter's 4 rows plus gain, showing that the rows follow the kept sub-type.
  EXPECT_EQ(bq->getNumParams(), 5);
}

}  // namespace
}  // namespace trevum::testing
