// The biquad block: its kind's facts, bypass, the design differences from
// the section, grid, popups, report, symbol, its block on file and in a
// solved network, and the window a click asks for.
#include <cmath>
#include <string>
#include <vector>

#include "filters/biquadblock.h"
#include "filters/digitalsections.h"
#include "model/genfilter.h"
#include "model/stringgrid.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using Row = std::vector<std::string>;

struct BiquadBlock : GsFixture {
  TZephDSPBiQuadComponent* bq = nullptr;
  TStringGrid grid;
  TGridBox boxes[GRID_BOXES];
  // The constructor adds only the block to the fixture's project. Every test then works on `bq`
  // and leaves the fixture's own `block` alone unless it sets that up itself.
  BiquadBlock() { bq = project.add<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD); }
  // Designs and fills the response over the project's current frequency grid, held in
  // `settings().jOmega`.
  void compute() { bq->compute(settings().jOmega); }
  // Sets the sub-type and order directly on the block, then calls updateParamList so that the
  // rows, captions and parameter count follow the change.
  void setSubType(int t, int n) {
    bq->biQuadType = static_cast<signed char>(t);
    bq->Nf = n;
    bq->updateParamList();
  }
  // Recomputes first so the report shows fresh coefficients. It clears the shared report buffer so
  // that only this block's lines come back.
  std::vector<std::string> report() {
    compute();
    form().report.clear();
    bq->report();
    return form().report;
  }
};

TEST_F(BiquadBlock, ANewBlockAndTheFactsOfItsKind) {
  EXPECT_EQ(bq->nickName, "TF 1");
  EXPECT_EQ(bq->paramCount(), 2);
  // A biquad block is in the block and biquad lists, computes once, and has an equation output. It
  // takes no solution, is not passive and does not radiate.
  const TKindTraits& t = kindTraits(COMP_DSP_BIQUAD);
  EXPECT_EQ(t.lists, unsigned(LIST_BLOCKS | LIST_BIQUADS));
  EXPECT_EQ(t.computeCount, 1);
  EXPECT_TRUE(t.equationOutput);
  EXPECT_FALSE(t.takesSolution || t.passive || t.radiating);
  TComponentArray& s = project.store();
  // Lists 0 and 1 are expected to hold every component, whatever its kind. Every other list index
  // must match the kind's `lists` bits: list 3 holds the block only if bit 3 is set.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(s.list(i).indexOf(bq) >= 0, i < 2 || (t.lists & (1u << i)) != 0) << "list " << i;
}

TEST_F(BiquadBlock, BypassIsExactlyOneAtEveryIndexAndReported) {
  setLogGrid(settings(), 10, 40000, 600);
  // A stride of 5 would skip indexes in a normal compute. Bypass must still write every index.
  setPointStep(5);
  bq->bypass = true;
  // A gain of 4 and the seeded 7 + 7j values show that bypass ignores the gain and overwrites
  // every old value.
  bq->gain.val = 4;
  std::fill(bq->response, bq->response + MAX_POINTS, cplx(7, 7));
  compute();
  for (int i = 0; i < getNumPoints(); ++i) ASSERT_EQ(bq->response[i], cplx(1, 0)) << i;
  // The index just past the grid keeps its seed, so bypass writes exactly `getNumPoints()` entries
  // and no more.
  EXPECT_EQ(bq->response[getNumPoints()], cplx(7, 7));
  // The stride goes back to 1 before the report, so the report's own compute runs normally. The
  // second line then reads " Bypassed".
  setPointStep(1);
  EXPECT_EQ(report()[1], " Bypassed");
}

TEST_F(BiquadBlock, PeakingEqualiserAtTwiceTheQIsTheSectionsUpToSinglePrecision) {
  // Sets up the fixture's own section as a peaking equaliser, with Q 0.707, fo 2500 and K 3.5, to
  // serve as the reference design.
  setType(11);
  BiQuadD& s = block->biQuadD();
  s.current().biQuadType = 2;
  s.current().Q.val = 0.707;
  s.current().fo.val = bq->fo.val = 2500;
  s.current().K.val = bq->K.val = 3.5;
  block->computeResponse();
  setSubType(2, 1);
  // The block's Q is twice the section's 0.707 for the same design. The two Q scales differ by a
  // factor of 2.
  bq->Q.val = 1.414;
  compute();
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(bq->a[d], s.a[d], 1e-6) << d;
    EXPECT_NEAR(bq->b[d], s.b[d], 1e-6) << d;
  }
  EXPECT_NEAR(bq->g, s.g, 1e-6);
  // The coefficients agree to 1e-6 but are not bit-identical. The block and the section get there
  // by different arithmetic.
  EXPECT_NE(bq->a[1], s.a[1]);

  // K = 1: every equaliser and shelf gives the block gain.
  bq->K.val = 1;
  bq->gain.val = 0.3;
  // With K = 1, peaking (2), low shelf (3) and high shelf (4) are all flat. Every point's
  // magnitude must equal the block gain of 0.3.
  for (int t : {2, 3, 4}) {
    setSubType(t, 2);
    compute();
    for (int i = 0; i < getNumPoints(); ++i) ASSERT_NEAR(std::abs(bq->response[i]), 0.3, 1e-12) << t << " " << i;
  }
}

TEST_F(BiquadBlock, QuickModeKeepsTheLevelsAndTheStrideWritesItsIndexes) {
  setSubType(1, 2);
  compute();
  // Keeps the first 1000 dB levels of a second-order high-pass at 1000 Hz. The last one is near 0
  // dB in the passband.
  const std::vector<double> mag(bq->magDb, bq->magDb + 1000);
  EXPECT_NEAR(mag[999], 0, 0.1);
  bq->fo.val = 5000;
  setQuickMode(true);
  compute();
  // In quick mode, changing fo to 5000 Hz leaves `magDb` untouched. Quick mode does not refresh
  // the stored levels.
  EXPECT_EQ(std::vector<double>(bq->magDb, bq->magDb + 1000), mag);
  setQuickMode(false);
  setPointStep(5);
  std::fill(bq->response, bq->response + MAX_POINTS, cplx(7, 7));
  compute();
  // With a stride of 5, only indexes 0, 5, 10 and so on are written. Every other index keeps the 7
  // + 7j seed.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(bq->response[i] != cplx(7, 7), i % 5 == 0) << i;
}

TEST_F(BiquadBlock, GridRowsKeysAndPopups) {
  const struct {
    int type, n;
    std::string caption;
    std::vector<Row> rows;
  } cases[] = {
      {0, 1, "BQ LP 1", {{"  fo", "1000.00", "Hz"}}},
      {1, 2, "BQ HP 2", {{"  fo", "1000.00", "Hz"}, {"  Q", "0.7070", ""}}},
      {2, 1, "BQ PEQ", {{"  fo", "1000.00", "Hz"}, {"  Q", "0.7070", ""}, {"  K", "6.02", "dB"}}},
      {3, 1, "BQ LoSEQ", {{"  fo", "1000.00", "Hz"}, {"  K", "6.02", "dB"}, {"  S", "0.50", ""}}},
      {4, 2, "BQ HiSEQ", {{"  fo", "1000.00", "Hz"}, {"  K", "6.02", "dB"}, {"  S", "0.50", ""}}},
  };
  // Each sub-type is checked on a fresh grid, starting at row 1. The gain row comes first, and
  // then the sub-type's own rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    setSubType(c.type, c.n);
    grid.clear();
    int row = 1;
    bq->fillGrid(grid, row, false, boxes);
    std::vector<Row> want{{" gain", "0.00", "dB"}};
    want.insert(want.end(), c.rows.begin(), c.rows.end());
    std::vector<Row> got;
    for (int i = 0; i < grid.rowCount(); ++i) got.push_back({grid.cell(0, i), grid.cell(1, i), grid.cell(2, i)});
    EXPECT_EQ(got, want);
    EXPECT_EQ(bq->caption, c.caption);
    EXPECT_EQ(bq->paramCount(), int(want.size()));
    // One edit box shows per displayed row, including gain. Boxes past the row count are hidden.
    for (int i = 0; i < GRID_BOXES; ++i) EXPECT_EQ(boxes[i].visible, i < int(want.size())) << i;
    // Box 0 is bound to the gain's optimise flag, so ticking it switches optimisation of the gain.
    EXPECT_EQ(boxes[0].ref, &bq->gain.opt);
  }
  // In a list, marked while optimised; the rows' indexes follow the heading.
  form().optimizing = true;
  bq->optM = true;
  grid.clear();
  // The block's listing starts at row 4. After the heading (row 4) and the high-shelf rows for
  // gain, fo, K and S (rows 5 to 8), `row` is advanced by 5.
  int row = 4;
  bq->fillGrid(grid, row, true, nullptr);
  EXPECT_EQ(row, 4 + 5);
  EXPECT_EQ(grid.cell(0, 4), "*TF 1");
  EXPECT_EQ(grid.cell(1, 4), "BQ HiSEQ");
  EXPECT_EQ(grid.cell(0, 5), " *gain");
  EXPECT_EQ(grid.cell(0, 8), "  *S");
  // With the list flag set, row 5 is the gain row: a right key raises 1.0 to 1.01. Row 8 is S,
  // which goes from 0.5 to 0.6.
  EXPECT_TRUE(bq->gridKeyDown(5, TComponentBase::VK_RIGHT, true));
  EXPECT_DOUBLE_EQ(bq->gain.val, 1.01);
  EXPECT_TRUE(bq->gridKeyDown(8, TComponentBase::VK_RIGHT, true));
  EXPECT_DOUBLE_EQ(bq->S.val, 0.6);
  // The heading row and row 9, just past the block's rows, are not parameter rows. The key handler
  // reports them as not taken.
  EXPECT_FALSE(bq->gridKeyDown(4, TComponentBase::VK_RIGHT, true));
  EXPECT_FALSE(bq->gridKeyDown(9, TComponentBase::VK_RIGHT, true));
  EXPECT_FALSE(bq->gridKeyDown(6, 0x26, true));
  const cplx before = bq->response[100];
  // Without the list flag, rows count from 0, so row 0 is the gain: a left key takes it back from
  // 1.01 to 1.0. The response changes too, so the key triggers a recompute.
  EXPECT_TRUE(bq->gridKeyDown(0, TComponentBase::VK_LEFT, false));
  EXPECT_DOUBLE_EQ(bq->gain.val, 1.0);
  EXPECT_NE(bq->response[100], before);

  MessageTarget window, other;
  bq->notifyWnd = &window;
  // The owner is never dereferenced. It is only compared by address, to show that the value popup
  // passes it through unchanged.
  QObject* const OWNER = reinterpret_cast<QObject*>(0x77);
  const struct {
    int row;
    TComp* param;
    double large, small;
  } popups[] = {{0, &bq->gain, 1, 0.1}, {1, &bq->fo, 1000, 10}, {2, &bq->K, 1, 0.1}, {3, &bq->S, 0.1, 0.01}};
  for (const auto& c : popups) {
    form().paramPopups.clear();
    EXPECT_TRUE(bq->gridDblClick(c.row, 5, 6, OWNER, false));
    TParamPopup r;
    // The bounds popup is returned to the caller with the window given here (`other`). Only the
    // double-click pushes a value popup onto the form.
    EXPECT_TRUE(bq->boundsPopup(c.row, &other, r));
    ASSERT_EQ(form().paramPopups.size(), 1u);
    const TParamPopup& v = form().paramPopups[0];
    EXPECT_EQ(v.kind, TParamPopup::VALUE);
    EXPECT_EQ(v.param, c.param);
    EXPECT_EQ(v.largeStep, c.large);
    EXPECT_EQ(v.smallStep, c.small);
    EXPECT_EQ(v.notifyWindow, &window);
    EXPECT_EQ(v.owner, OWNER);
    EXPECT_EQ(r.kind, TParamPopup::BOUNDS);
    EXPECT_EQ(r.param, c.param);
    EXPECT_EQ(r.notifyWindow, &other);
    // Of these rows, only the gain comes with a usable low-to-high range. For the other parameters
    // the limits are not in increasing order.
    EXPECT_EQ(r.lowLimit < r.highLimit, c.row == 0);
  }
  form().paramPopups.clear();
  // Row 4 is past the last parameter, so neither popup is offered and nothing is queued.
  EXPECT_FALSE(bq->gridDblClick(4, 1, 1, nullptr, false));
  TParamPopup none;
  EXPECT_FALSE(bq->boundsPopup(4, nullptr, none));
  EXPECT_TRUE(form().paramPopups.empty());
}

TEST_F(BiquadBlock, ReportLinesAndTheProjectsRate) {
  struct Case {
    int type, n;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 1, {"TF 1", " gain = 0.00dB", " fo = 1000.00Hz", " g  = 0.0665005661", " b1 = 1.0000000000",
              " a1 = -0.8669988679"}},
      {2, 2, {"TF 1", " gain = 0.00dB", " fo = 1000.00Hz, Q = 0.7070, K = 6.0dB"}},
      {3, 2, {"TF 1", " gain = 0.00dB", " fo = 1000.00Hz, K = 6.0dB, S = 0.50"}},
  };
  for (const Case& c : cases) {
    setSubType(c.type, c.n);
    const auto lines = report();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(c.lines.size())), c.lines);
    // First-order types report 6 lines and second-order types 8 lines. A second order adds b2 and
    // a2.
    EXPECT_EQ(lines.size(), c.type == 0 ? 6u : 8u);
  }
  // The project's rate designs; the fo line stays fo.
  setSubType(0, 1);
  // With fs = π·1000 and fo = 1000, k = 1, so g = 0.5 and a1 = 0. That can only come from the
  // project's rate, because the block's own rate is still 44100.
  settings()._fs = 3.14159265359 * 1000;
  bq->useGlobalFs = true;
  const auto lines = report();
  EXPECT_EQ(lines[2], " fo = 1000.00Hz");
  EXPECT_EQ(lines[3], " g  = 0.5000000000");
  EXPECT_EQ(lines[5], " a1 = 0.0000000000");
  // Using the project's rate must not overwrite the block's own `_fs`.
  EXPECT_EQ(bq->_fs, 44100);
}

TEST_F(BiquadBlock, SymbolLines) {
  bq->pt[0] = {30, 20};
  bq->layout();
  setSubType(4, 1);
  compute();
  form().optimizing = true;
  bq->optM = true;
  bq->K.opt = false;
  TRecordingCanvas c;
  bq->draw(c, false);
  const auto rects = c.callsOf(TRecordingCanvas::Rectangle);
  ASSERT_FALSE(rects.empty());
  // The frame is drawn grey, because this draw is not highlighted.
  EXPECT_EQ(rects[0].pts, (std::vector<TPoint>{{144, 90}, {216, 150}}));
  EXPECT_EQ(rects[0].pen.color, rgb(192, 192, 192));
  std::vector<std::string> texts;
  std::vector<int> weights;
  for (const auto& call : c.callsOf(TRecordingCanvas::TextOut)) {
    texts.push_back(call.text);
    weights.push_back(call.font.weight);
  }
  // Empty texts are the unit cells of rows that have no unit. Rows for g, b1, b2, a1 and a2 follow
  // the parameters.
  EXPECT_EQ(texts, (std::vector<std::string>{"TF 1", "gain", "0.00", "dB", " fo", "1000.00", "Hz", " K", "6.02",
                                             "dB", " S", "0.50", "", " g", "1.908334", "", " b1", "-1.770719", "",
                                             " b2", "0.783517", "", " a1", "-1.683457", "", " a2", "0.707879", ""}));
  // Values of parameters being optimised are bold (700): the gain at index 2 and fo at index 5. K
  // at index 8 has its opt flag cleared, so it is drawn at normal weight (400).
  EXPECT_EQ(weights[2], 700);
  EXPECT_EQ(weights[5], 700);
  EXPECT_EQ(weights[8], 400);
  // Nine rows of 14 pixels (gain, fo, K, S, g, b1, b2, a1, a2) hang below the frame's bottom at
  // 150.
  EXPECT_EQ(bq->textRect.bottom, 150 + 9 * 14);
  EXPECT_EQ(bq->textRect.right, 144 + 100);
  bq->bypass = true;
  TRecordingCanvas e;
  bq->draw(e, true);
  // The highlighted draw uses a black frame. Bypass replaces the first text row after the name
  // with "Bypassed".
  EXPECT_EQ(e.callsOf(TRecordingCanvas::Rectangle)[0].pen.color, clBlack);
  EXPECT_EQ(e.callsOf(TRecordingCanvas::TextOut)[1].text, "Bypassed");
}

TEST_F(BiquadBlock, BlockOnFileReadsBackAndLeavesTheNextBlockIntact) {
  setSubType(3, 2);
  bq->bypass = true;
  bq->useGlobalFs = true;
  bq->_fs = 96000;
  bq->gain.val = 0.5;
  bq->fo.val = 321;
  bq->Q.opt = false;
  bq->S.val = 1.5;
  const std::string text = saved(*bq);
  // `part` is the block's own brace-enclosed section of the saved text, cut from its opening "
  // {" line.
  const std::string part = text.substr(text.find("\r\n   {\r\n") + 2);
  EXPECT_EQ(part.substr(0, part.find("    gain.minVal")),
            onFile({"   {", "    bypass=1", "    gain.val=5.000000000e-01"}));
  const std::string keys = part.substr(part.find("    biQuadType"));
  EXPECT_EQ(keys.substr(0, keys.find("    fo.val")),
            onFile({"    biQuadType=3", "    Nf=2", "    useGlobalFs=1", "    _fs=9.600000000e+04"}));
  EXPECT_LT(keys.find("fo.val"), keys.find("Q.val"));
  EXPECT_LT(keys.find("Q.val"), keys.find("K.val"));
  EXPECT_LT(keys.find("K.val"), keys.find("S.val"));
  // The block's section closes three nested braces. The reader must consume all of them before
  // handing back the next line.
  EXPECT_TRUE(part.ends_with("   }\r\n  }\r\n }\r\n"));

  // Read back, written again byte for byte; the next component's line follows.
  TestProject<GsMainForm> fresh;
  auto copy = fresh.make<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD);
  ASSERT_TRUE(copy);
  // The appended line is returned unread, so loading stops exactly at the block's end and leaves
  // the next component's line for the caller.
  EXPECT_EQ(loadFrom(*copy, text + " Component 42\r\n"), " Component 42");
  EXPECT_EQ(saved(*copy), text);
  EXPECT_EQ(copy->paramCount(), 4);
  // Low shelf (3) shows fo, K and S. Its third row is S, and with gain that makes 4 parameters.
  EXPECT_EQ(copy->rows[2], &copy->S);

  struct Case {
    std::string from, to;
    int type, n;
  } cases[] = {{"biQuadType=3", "biQuadType=5", 0, 2}, {"biQuadType=3", "biQuadType=-2", 0, 2},
               {"biQuadType=3", "biQuadType=258", 2, 2}, {"Nf=2", "Nf=7", 3, 1}};
  // Each case is one edited key: the expected result shows what a sub-type or order read from file
  // turns into.
  for (const Case& c : cases) {
    std::string t = text;
    t.replace(t.find(c.from), c.from.size(), c.to);
    auto r = fresh.make<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD);
    EXPECT_EQ(loadFrom(*r, t + " Component 1\r\n"), " Component 1") << c.to;
    // 5 and −2 are outside the block's sub-types 0 to 4 and fall back to 0. 258 is stored as a
    // signed char and wraps to 258 − 256 = 2. An order of 7 becomes 1.
    EXPECT_EQ(r->biQuadType, c.type) << c.to;
    EXPECT_EQ(r->Nf, c.n) << c.to;
  }
  // An unusable rate passes the input.
  std::string t = text;
  // Own rate −1, with bypass off, must still give a response of 1 + 0j rather than a design from a
  // negative rate.
  t.replace(t.find("_fs=9.600000000e+04"), 19, "_fs=-1");
  t.replace(t.find("useGlobalFs=1"), 13, "useGlobalFs=0");
  t.replace(t.find("bypass=1"), 8, "bypass=0");
  auto r = fresh.make<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD);
  loadFrom(*r, t);
  setLogGrid(fresh.settings(), 10, 40000, 100);
  r->compute(fresh.settings().jOmega);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r->response[i], cplx(1, 0)) << i;
}

TEST_F(BiquadBlock, SolvedNetworkCarriesTheBlocksTransfer) {
  // The fixture's transfer-function block stays apart, one page on.
  block->page = 1;
  setSubType(2, 2);
  bq->gain.val = 2;
  // Checks that the solved network's transfer for the block matches its own response, here for a
  // peaking sub-type with gain 2.
  expectSolvedTransfer(project, *bq);
}

TEST_F(BiquadBlock, AClickOnTheFrameOfTheCurrentPageOpensItsWindow) {
  WindowLog log({"TZephDSPBiQuadConfig"});
  const TRect b = bq->bounds;
  EXPECT_EQ(b.width(), 12 * COMPONENT_SCALE);
  // A click one pixel past the right edge is outside the frame and is not handled.
  EXPECT_FALSE(bq->leftClick(CONTROL, b.right + 1, b.top));
  EXPECT_TRUE(bq->leftClick(CONTROL, b.left + 2, b.top + 2));
  EXPECT_TRUE(bq->rightClick(CONTROL, b.left + 2, b.top + 2));
  // One left click and one right click inside the frame each log a request for the configuration
  // window.
  ASSERT_EQ(log.requests.size(), 2u);
  EXPECT_EQ(log.requests[0].component, bq);
  // On page 3, which is not the current page, the same click is ignored.
  bq->page = 3;
  EXPECT_FALSE(bq->leftClick(CONTROL, b.left + 2, b.top + 2));
}

}  // namespace
}  // namespace trevum::testing
