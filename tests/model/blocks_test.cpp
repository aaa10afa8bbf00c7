#include "model/blocks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/passive.h"
#include "model/solver.h"
#include "model/stringgrid.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"

using namespace trevum;
using namespace trevum::testing;
using cplx = std::complex<double>;

namespace {

// A main window whose optimizer window is shown.
struct OptimizingForm : RecordingMainForm {
  bool optimizerVisible() const override { return true; }
};

using Project = TestProject<RecordingMainForm>;

constexpr double PI = 3.141592653589793;

// The blocks only number their list rows.
TStringGrid& anyGrid() {
  static TStringGrid grid;
  return grid;
}

// e^(-j·2π·f·τ), the transfer value of a pure delay.
cplx delayed(double f, double tau) { return std::polar(1.0, -2 * PI * f * tau); }

void expectNear(cplx a, cplx b, double tol, const std::string& what = "") {
  EXPECT_NEAR(a.real(), b.real(), tol) << what;
  EXPECT_NEAR(a.imag(), b.imag(), tol) << what;
}

// A grid of exactly the given frequencies.
void setFrequencies(TGenSettings& s, std::initializer_list<double> f) {
  int i = 0;
  for (double v : f) {
    s.freq[i] = v;
    s.jOmega[i] = {0, 2 * PI * v};
    ++i;
  }
  setNumPoints(i);
  setPointStep(1);
}

// A logarithmic grid as the settings build it.
void setLogGrid(TGenSettings& s, double lo, double hi, int n) {
  s.currentRange->fStep = 0;
  s.currentRange->fLowW = lo;
  s.currentRange->fHighW = hi;
  s.currentRange->nPoint = n;
  s.buildFrequencyGrid();
}

}  // namespace

// ---------------------------------------------------------------------------
// Made by the factory

TEST(Blocks, MadeByTheFactory) {
  Project pr;
  struct Case {
    int code;
    std::vector<TPoint> pins;
    std::vector<TPoint> anchors;
    std::vector<int> lists;  // registration lists beyond 0 and 1
    int extras;
  } cases[] = {
      {COMP_GAIN, {{-3, 0}, {3, 0}}, {{-4, -2}}, {3, 8, 11, 15}, 1},
      {COMP_SUM2, {{2, 0}, {0, -2}, {0, 2}}, {}, {}, 0},
      {COMP_SUM3, {{2, 0}, {0, -2}, {0, 2}, {-2, 0}}, {}, {}, 0},
      {COMP_DELAY, {{-2, 0}, {2, 0}}, {{-4, -1}}, {9}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    TComponentBase* c = pr.add(createComponent(k.code, pr.p.get()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, k.code);
    ASSERT_EQ(c->nPins, int(k.pins.size()));
    for (int i = 1; i <= c->nPins; ++i) EXPECT_EQ(c->pt[i], k.pins[i - 1]) << i;
    ASSERT_EQ(c->nAnchors, int(k.anchors.size()));
    for (int i = 0; i < c->nAnchors; ++i) EXPECT_EQ(c->pt[ANCHOR_INDEX + i], k.anchors[i]);
    EXPECT_EQ(c->rot, 0);
    EXPECT_EQ(c->maxOffset, 40);
    EXPECT_EQ(c->num, 1);
    EXPECT_EQ(c->bounds, (TRect{108, 108, 132, 132}));
    for (int r = 0; r < 4; ++r) EXPECT_NE(c->bitmaps[r], nullptr) << r;
    EXPECT_EQ(c->stampPass(), TStampPass::block);
    EXPECT_EQ(c->extraUnknowns(), k.extras);
    std::vector<int> lists;
    for (int i = 2; i < 16; ++i)
      if (pr.store().list(i).indexOf(c) >= 0) lists.push_back(i);
    EXPECT_EQ(lists, k.lists);
  }

  // The gain: two records of "Re" and "Im", its nickname on its curves.
  auto* g = static_cast<TGainComponent*>(pr.store().gains[0]);
  for (const auto& rec : g->cdata) {
    const TComp* params[] = {&rec.re, &rec.im};
    for (const TComp* p : params) {
      EXPECT_EQ(p->stepMode, 5);
      EXPECT_EQ(p->minVal, -1e32);
      EXPECT_EQ(p->maxVal, 1e32);
      EXPECT_EQ(p->fmt, "%1.5f");
      EXPECT_EQ(p->fmtSmall, "%1.4e");
      EXPECT_EQ(p->unit, "");
      EXPECT_EQ(p->scale, 1.0);
    }
    EXPECT_EQ(rec.re.name, "Re");
    EXPECT_EQ(rec.re.val, 1.0);
    EXPECT_TRUE(rec.re.opt);
    EXPECT_EQ(rec.im.name, "Im");
    EXPECT_EQ(rec.im.val, 0.0);
    EXPECT_FALSE(rec.im.opt);
  }
  EXPECT_EQ(g->nickName, "G1");
  EXPECT_EQ(g->zCurveMag->name, "G1");
  EXPECT_EQ(g->zCurvePhase->name, "G1");
  EXPECT_EQ(g->cCurve->name, "---");
  EXPECT_EQ(pr.add<TGainComponent>(COMP_GAIN)->nickName, "G2");

  // The delay: its values, and a response that passes the input until computed.
  auto* d = static_cast<TDelayComponent*>(pr.store().delays[0]);
  for (const auto& rec : d->cdata) {
    EXPECT_EQ(rec.delay, 1e-4);
    EXPECT_EQ(rec.fs, 10000);
    EXPECT_FALSE(rec.useGlobalFs);
  }
  EXPECT_TRUE(d->showDelay);
  ASSERT_NE(d->response, nullptr);
  for (int i = 0; i < MAX_POINTS; ++i) ASSERT_EQ(d->response[i], cplx(1.0)) << i;
}

TEST(Blocks, DelayResponseGoesBackToThePool) {
  Project pr;
  auto* d = new TDelayComponent(COMPONENT_SCALE, pr.p.get());
  const cplx* lent = d->response;
  delete d;
  TDelayComponent again(COMPONENT_SCALE, pr.p.get());
  EXPECT_TRUE(again.response == lent || again.zValues == lent);

  // Without a pool the block keeps an array of its own.
  TGenFilter lone(nullptr, false);
  TDelayComponent own(COMPONENT_SCALE, &lone);
  own.response[MAX_POINTS - 1] = 2.0;
}

// ---------------------------------------------------------------------------
// Delay response

TEST(Blocks, DelayResponseAgainstItsClosedForm) {
  trevum::testing::GlobalsGuard guard;
  Project pr;
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);
  TGenSettings& s = pr.settings();

  // The cases of a delay of 0.1 ms.
  setFrequencies(s, {2500, 5000, 10000});
  d->computeResponse(s);
  expectNear(d->response[0], cplx(0, -1), 1e-12, "2500 Hz");
  expectNear(d->response[1], cplx(-1, 0), 1e-12, "5000 Hz");
  expectNear(d->response[2], cplx(1, 0), 1e-12, "10 kHz");
  EXPECT_DOUBLE_EQ(d->current().fs, 10000);

  struct Case {
    const char* what;
    double delay;
    bool global;
    double rate;  // the settings' _fs
    double f;
    cplx expected;
  } cases[] = {
      {"negative delay leads", -1e-4, false, 44100, 2500, {0, 1}},
      {"many turns", 1.0, false, 44100, 1234.5678, delayed(1234.5678, 1.0)},
      {"many turns, negative", -1.0, false, 44100, 1234.5678, delayed(1234.5678, -1.0)},
      {"one sample of 48 kHz", 1e-4, true, 48000, 12000, {0, -1}},
      {"one sample of 44.1 kHz", 1e-4, true, 44100, 1000, delayed(1000, 1 / 44100.0)},
      {"no delay", 0, false, 44100, 5000, {1, 0}},
      // A rate of 0 or below from a file is no usable rate: no delay, no division.
      {"settings rate 0", 1e-4, true, 0, 5000, {1, 0}},
      {"settings rate negative", 1e-4, true, -48000, 5000, {1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d->current().delay = k.delay;
    d->current().useGlobalFs = k.global;
    s._fs = k.rate;
    setFrequencies(s, {k.f});
    d->computeResponse(s);
    expectNear(d->response[0], k.expected, 1e-9);
    // fs follows the delay, whether or not the settings' rate is used.
    EXPECT_DOUBLE_EQ(d->current().fs, k.delay != 0 ? 1 / k.delay : 0);
  }

  // The project's computation of its components reaches the delay too.
  d->current() = TDelayComponent::TCData{};
  d->current().delay = 5e-4;
  setFrequencies(s, {1000, 2000});
  d->compute(s.jOmega);
  expectNear(d->response[0], cplx(-1, 0), 1e-12);
  expectNear(d->response[1], cplx(1, 0), 1e-12);
}

// ---------------------------------------------------------------------------
// Labels, grid rows, reports

TEST(Blocks, GainLabelAndGridRowFormats) {
  Project pr;
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  struct Case {
    double re;
    const char* value;
  } cases[] = {
      {1, "1.00000"},          {50, "50.00000"},      {0.01, "0.01000"},      {-0.01, "-0.01000"},
      {99.5, "99.50000"},      {0.005, "5.0000e-03"}, {100, "1.0000e+02"},    {-250, "-2.5000e+02"},
      {0, "0.0000e+00"},
  };
  for (const Case& k : cases) {
    g->current().re.val = k.re;
    EXPECT_EQ(g->labelText(), std::string("G1\n") + k.value) << k.re;
    std::string name, value, unit = "x";
    g->gridTexts(name, value, unit);
    EXPECT_EQ(name, "G1");
    EXPECT_EQ(value, k.value);
    EXPECT_EQ(unit, "");
  }
}

TEST(Blocks, LabelsOnTheRecordingCanvas) {
  Project pr;
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);

  // Anchor (-4, -2) at origin (20, 20): the box starts at (96, 108), 6 by 2
  // units, is fitted to the two lines (7 characters of 7 pixels, 2 lines of
  // 14) and moves up by its height since the anchor lies above the axis.
  struct Case {
    const char* what;
    int turns;
    TPoint anchor;
    TRect box;
    unsigned flags;
  } cases[] = {
      {"above", 0, {-4, -2}, {96, 80, 145, 108}, DT_WORDBREAK | DT_LEFT},
      {"below", 0, {-4, 2}, {96, 132, 145, 160}, DT_WORDBREAK | DT_LEFT},
      // Turned: anchor (22, 16), the box up by half its height.
      {"turned, left side", 1, {-4, -2}, {132, 82, 181, 110}, DT_WORDBREAK | DT_LEFT},
      {"turned, right-aligned", 1, {-4, 2}, {108, 82, 157, 110}, DT_WORDBREAK | DT_RIGHT},
      {"turned three times", 3, {-4, 2}, {132, 130, 181, 158}, DT_WORDBREAK | DT_RIGHT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g->rot = 0;
    for (int t = 0; t < k.turns; ++t) g->rotate();
    g->pt[ANCHOR_INDEX] = k.anchor;
    TRecordingCanvas cv;
    cv.font.name = "Times New Roman";
    g->draw(cv, false);
    auto texts = cv.callsOf(TRecordingCanvas::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "G1\n1.00000");
    EXPECT_EQ(texts[0].pts, (std::vector<TPoint>{{k.box.left, k.box.top}, {k.box.right, k.box.bottom}}));
    EXPECT_EQ(texts[0].flags, k.flags);
    EXPECT_EQ(texts[0].font.name, "Arial");
    EXPECT_EQ(texts[0].font.height, 14);
    EXPECT_EQ(texts[0].font.weight, 400);
    EXPECT_EQ(g->textRect, k.box);
    EXPECT_EQ(cv.font.name, "Times New Roman");
    // Symbol of the rotation, centred on the origin.
    auto images = cv.callsOf(TRecordingCanvas::DrawImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pts[0], (TPoint{120 - 12, 120 - 12}));
  }

  // The delay: "D%d" and its delay; nothing with showDelay off.
  {
    TRecordingCanvas cv;
    d->draw(cv, false);
    auto texts = cv.callsOf(TRecordingCanvas::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "D1\n1.0000e-04");
    EXPECT_EQ(texts[0].pts, (std::vector<TPoint>{{96, 86}, {166, 114}}));
    // The symbol and both leads.
    auto images = cv.callsOf(TRecordingCanvas::DrawImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pts[0], (TPoint{120 - 12, 120 - 7}));
    auto leads = cv.callsOf(TRecordingCanvas::Polyline);
    ASSERT_EQ(leads.size(), 2u);
    EXPECT_EQ(leads[0].pts, (std::vector<TPoint>{{108, 120}, {108, 120}, {120, 120}}));
    EXPECT_EQ(leads[1].pts, (std::vector<TPoint>{{132, 120}, {132, 120}, {120, 120}}));
  }
  d->showDelay = false;
  {
    TRecordingCanvas cv;
    d->draw(cv, false);
    EXPECT_TRUE(cv.callsOf(TRecordingCanvas::DrawText).empty());
    EXPECT_EQ(cv.callsOf(TRecordingCanvas::DrawImage).size(), 1u);
  }

  // Blocks on another page draw nothing.
  g->page = d->page = 2;
  TRecordingCanvas cv;
  g->draw(cv, false);
  d->draw(cv, false);
  EXPECT_TRUE(cv.calls.empty());
}

TEST(Blocks, OptimizedGainIsBold) {
  TestProject<OptimizingForm> pr;
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  g->optM = true;
  TRecordingCanvas cv;
  g->draw(cv, false);
  auto texts = cv.callsOf(TRecordingCanvas::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].font.weight, 700);
  EXPECT_EQ(cv.font.weight, 400);
  std::string name, value, unit;
  g->gridTexts(name, value, unit);
  EXPECT_EQ(name, "*G1");
  g->optM = false;
  g->gridTexts(name, value, unit);
  EXPECT_EQ(name, "G1");
}

TEST(Blocks, DelayOfTheSettingsRate) {
  Project pr;
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);
  d->num = 3;
  d->current().useGlobalFs = true;
  pr.settings()._fs = 48000;
  EXPECT_EQ(d->labelText(), "D3\n2.0833e-05");
  d->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{"D3", " delay = 20.83"}));
  // No grid row: the block keeps its place out of the grid.
  int row = 5;
  d->gridRow = 2;
  d->fillGrid(anyGrid(), row, true, nullptr);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(d->gridRow, -1);
  EXPECT_FALSE(d->gridKeyDown(-1, TDelayComponent::VK_RIGHT, true));
  EXPECT_FALSE(d->gridDblClick(-1, 1, 1, nullptr, true));
  EXPECT_EQ(d->current().delay, 1e-4);

  // A rate of 0 read from a file shows and reports no delay.
  pr.settings()._fs = 0;
  EXPECT_EQ(d->labelText(), "D3\n0.0000e+00");
  pr.mf.report.clear();
  d->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{"D3", " delay = 0.00"}));

  // With a delay of its own.
  d->current().useGlobalFs = false;
  d->current().delay = 2.5e-3;
  EXPECT_EQ(d->labelText(), "D3\n2.5000e-03");
  pr.mf.report.clear();
  d->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{"D3", " delay = 2500.00"}));
}

TEST(Blocks, GainReport) {
  Project pr;
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  g->current().re.val = -3.25;
  g->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{"G1", " value = -3.25000"}));
}

TEST(Blocks, GridRowsStepTheValue) {
  trevum::testing::GlobalsGuard guard;
  Project pr;
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);
  d->num = 4;
  int row = 3;
  g->fillGrid(anyGrid(), row, true, nullptr);
  d->fillGrid(anyGrid(), row, true, nullptr);
  EXPECT_EQ(g->gridRow, 3);
  EXPECT_EQ(d->gridRow, 4);
  EXPECT_EQ(row, 5);
  std::string name, value, unit;
  d->gridTexts(name, value, unit);
  EXPECT_EQ(name, "D4");
  EXPECT_EQ(value, "1.0000e-04");
  EXPECT_EQ(unit, "s");

  // One hundredth of the value's decade per key (a tenth of that below 1).
  struct Step {
    double from;
    int key;
    double to;
  } steps[] = {
      {1, TGainComponent::VK_RIGHT, 1.01},   {1, TGainComponent::VK_LEFT, 0.99},
      {0.5, TGainComponent::VK_RIGHT, 0.501}, {-20, TGainComponent::VK_RIGHT, -19.9},
      {0.005, TGainComponent::VK_LEFT, 0.00499},
  };
  for (const Step& k : steps) {
    g->current().re.val = k.from;
    EXPECT_TRUE(g->gridKeyDown(3, k.key, true));
    EXPECT_DOUBLE_EQ(g->current().re.val, k.to) << k.from;
  }
  // Other rows and keys are not the block's.
  g->current().re.val = 1;
  EXPECT_FALSE(g->gridKeyDown(4, TGainComponent::VK_RIGHT, true));
  EXPECT_FALSE(g->gridKeyDown(3, 0x26, true));
  EXPECT_EQ(g->current().re.val, 1);
  // No clamping at the parameter's bounds.
  g->current().re.val = 1e32;
  EXPECT_TRUE(g->gridKeyDown(3, TGainComponent::VK_RIGHT, true));
  EXPECT_GT(g->current().re.val, 1e32);

  // The delay's step recomputes its response.
  setFrequencies(pr.settings(), {2500});
  d->computeResponse(pr.settings());
  EXPECT_TRUE(d->gridKeyDown(4, TDelayComponent::VK_RIGHT, true));
  EXPECT_DOUBLE_EQ(d->current().delay, 1.01e-4);
  expectNear(d->response[0], delayed(2500, 1.01e-4), 1e-12);
  EXPECT_DOUBLE_EQ(d->current().fs, 1 / 1.01e-4);
  EXPECT_TRUE(d->gridKeyDown(4, TDelayComponent::VK_LEFT, true));
  EXPECT_DOUBLE_EQ(d->current().delay, 1e-4);
  EXPECT_FALSE(d->gridKeyDown(3, TDelayComponent::VK_LEFT, true));

  // A double click on the row opens the value popup at the screen position.
  EXPECT_FALSE(g->gridDblClick(4, 10, 20, nullptr, true));
  EXPECT_TRUE(g->gridDblClick(3, 10, 20, nullptr, true));
  EXPECT_TRUE(d->gridDblClick(4, 30, 40, nullptr, true));
  ASSERT_EQ(pr.mf.popups.size(), 2u);
  EXPECT_EQ(pr.mf.popups[0].component, g);
  EXPECT_EQ(pr.mf.popups[0].control, nullptr);
  EXPECT_EQ(pr.mf.popups[0].at, (TPoint{10, 20}));
  EXPECT_EQ(pr.mf.popups[1].component, d);
  EXPECT_EQ(pr.mf.popups[1].at, (TPoint{30, 40}));
}

// ---------------------------------------------------------------------------
// Clicks

TEST(Blocks, ClicksOpenTheirWindows) {
  Project pr;
  WindowLog log{"TGainConfig", "TDelayConfig"};
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);
  d->pt[0] = {40, 20};
  d->layout();

  // Without an imaginary part the left click opens the value popup where it was clicked.
  EXPECT_TRUE(g->leftClick(CONTROL, 115, 125));
  ASSERT_EQ(pr.mf.popups.size(), 1u);
  EXPECT_EQ(pr.mf.popups[0].component, g);
  EXPECT_EQ(pr.mf.popups[0].control, CONTROL);
  EXPECT_EQ(pr.mf.popups[0].at, (TPoint{115, 125}));
  EXPECT_EQ(pr.mf.closes, 1);
  EXPECT_TRUE(log.requests.empty());

  // With one, the configuration window, also where it was clicked.
  g->current().im.val = 0.5;
  EXPECT_TRUE(g->leftClick(CONTROL, 115, 125));
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].name, "TGainConfig");
  EXPECT_EQ(log.requests[0].component, g);
  EXPECT_EQ(log.requests[0].at, (TPoint{115, 125}));
  EXPECT_EQ(pr.mf.popups.size(), 1u);
  // The right click opens it at the block's corner.
  EXPECT_TRUE(g->rightClick(CONTROL, 125, 115));
  ASSERT_EQ(log.requests.size(), 2u);
  EXPECT_EQ(log.requests[1].at, (TPoint{108, 108}));

  // The delay opens its window at its corner from either button.
  EXPECT_TRUE(d->leftClick(CONTROL, 240, 120));
  EXPECT_TRUE(d->rightClick(CONTROL, 250, 130));
  ASSERT_EQ(log.requests.size(), 4u);
  for (int i : {2, 3}) {
    EXPECT_EQ(log.requests[i].name, "TDelayConfig");
    EXPECT_EQ(log.requests[i].component, d);
    EXPECT_EQ(log.requests[i].at, (TPoint{228, 108}));
  }

  // Beside the block or on another page: nothing.
  EXPECT_FALSE(g->leftClick(CONTROL, 133, 120));
  EXPECT_FALSE(d->rightClick(CONTROL, 120, 120));
  g->page = 1;
  EXPECT_FALSE(g->leftClick(CONTROL, 120, 120));
  EXPECT_FALSE(g->rightClick(CONTROL, 120, 120));
  EXPECT_EQ(log.requests.size(), 4u);
  EXPECT_EQ(pr.mf.popups.size(), 1u);
}

// ---------------------------------------------------------------------------
// Geometry

TEST(Blocks, SumLeadsAndRotation) {
  Project pr;
  auto* s2 = pr.add<TSum2Component>(COMP_SUM2);
  auto* s3 = pr.add<TSum3Component>(COMP_SUM3);
  s3->pt[0] = {50, 50};
  s3->pt[2] = {-1, -3};
  s3->pt[4] = {-3, 1};
  s3->layout();
  // Output and pin 4 bend on the block's axis, inputs 2 and 3 on the other axis.
  auto lead = [](TComponentBase* c, int i) {
    return std::vector<TPoint>(c->leads[i], c->leads[i] + c->leadCount[i]);
  };
  EXPECT_EQ(lead(s3, 1), (std::vector<TPoint>{{52, 50}, {52, 50}, {50, 50}}));
  EXPECT_EQ(lead(s3, 2), (std::vector<TPoint>{{49, 47}, {50, 47}, {50, 50}}));
  EXPECT_EQ(lead(s3, 3), (std::vector<TPoint>{{50, 52}, {50, 52}, {50, 50}}));
  EXPECT_EQ(lead(s3, 4), (std::vector<TPoint>{{47, 51}, {47, 50}, {50, 50}}));
  EXPECT_EQ(s3->bounds, (TRect{288, 288, 312, 312}));

  // Turned once: the output 2 units below the origin, the inputs right and left.
  s2->labelFont.height = 30;
  s2->rotate();
  EXPECT_EQ(s2->rot, 1);
  EXPECT_EQ(s2->labelFont.height, 14);
  s2->layout();
  EXPECT_EQ(s2->pointPos(1), (TPoint{20, 22}));
  EXPECT_EQ(s2->pointPos(2), (TPoint{22, 20}));
  EXPECT_EQ(s2->pointPos(3), (TPoint{18, 20}));
  EXPECT_EQ(lead(s2, 2), (std::vector<TPoint>{{22, 20}, {22, 20}, {20, 20}}));
  s3->rotate();
  s3->layout();
  EXPECT_EQ(lead(s3, 2), (std::vector<TPoint>{{53, 49}, {53, 50}, {50, 50}}));
  EXPECT_EQ(lead(s3, 4), (std::vector<TPoint>{{49, 47}, {50, 47}, {50, 50}}));
  for (int i = 0; i < 3; ++i) s2->rotate();
  EXPECT_EQ(s2->rot, 0);

  // Gain and delay turn in quarter turns as well, with the symbol of each rotation.
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);
  for (int r = 1; r <= 4; ++r) {
    g->rotate();
    d->rotate();
    EXPECT_EQ(g->rot, r % 4);
    EXPECT_EQ(d->rot, r % 4);
  }
  EXPECT_EQ(d->bitmaps[0]->width(), d->bitmaps[1]->height());
  EXPECT_NE(d->bitmaps[0]->width(), d->bitmaps[1]->width());
  g->rotate();
  g->layout();
  EXPECT_EQ(g->pointPos(2), (TPoint{20, 23}));
  EXPECT_EQ(g->bounds, (TRect{108, 108, 132, 132}));
  // The gain's symbol points to its output: dark at the tip on the output side.
  EXPECT_TRUE(darkNear(*g->bitmaps[0], 21, 12));
  EXPECT_TRUE(darkNear(*g->bitmaps[0], 3, 4));
  EXPECT_FALSE(darkNear(*g->bitmaps[0], 21, 4));
}

// ---------------------------------------------------------------------------
// Stored values

TEST(Blocks, StoreAndRestoreValues) {
  Project pr;
  auto* g = pr.add<TGainComponent>(COMP_GAIN);
  auto* d = pr.add<TDelayComponent>(COMP_DELAY);
  g->current().re.val = 2;
  g->current().im.val = -1;
  g->current().re.maxVal = 10;
  d->current() = {3e-3, 1 / 3e-3, true};
  g->storeValues(1);
  d->storeValues(1);
  EXPECT_EQ(g->cdata[1].re.val, 2);
  EXPECT_EQ(g->cdata[1].im.val, -1);
  // Only the values travel, not the limits.
  EXPECT_EQ(g->cdata[1].re.maxVal, 1e32);

  g->current().re.val = 5;
  g->current().im.val = 0;
  d->current() = {};
  g->restoreValues(1);
  d->restoreValues(1);
  EXPECT_EQ(g->current().re.val, 2);
  EXPECT_EQ(g->current().im.val, -1);
  EXPECT_EQ(d->current().delay, 3e-3);
  EXPECT_EQ(d->current().fs, 1 / 3e-3);
  EXPECT_TRUE(d->current().useGlobalFs);

  // Indexes beyond the two records are ignored.
  for (int i : {-1, 2, 99}) {
    g->storeValues(i);
    g->restoreValues(i);
    d->storeValues(i);
    d->restoreValues(i);
  }
  EXPECT_EQ(g->current().re.val, 2);
}

// ---------------------------------------------------------------------------
// File blocks

namespace {

const std::string GAIN_BLOCK = onFile(
    {" Component 63", " {", "  release=6 34 0 20080813", "  pt[0]=40 22", "  pt[1]=-3 0", "  pt[2]=5 0",
     "  pt[T0]=-4 3", "  num=4", " gname=", "lp gain", " <##++--ENDOFSTRING--++##> ", "  page=1", "  rot=2",
     "  optM=1", "  {", "   nickName=", "G4", "   <##++--ENDOFSTRING--++##> ", "   showz=1", "   showi=1",
     "   combineR=0", "   combineZ=1", "   zCurveMag=255 0 2", "   zCurvePhase=65280 2 1", "   cCurve=16711680 0 3",
     "   {", "    Re.val=-2.500000000e-01", "    Re.minVal=-1.000000000e+01", "    Re.maxVal=1.000000000e+01",
     "    Re.opt=1", "    Re.fixed=0", "    Re.tol.enable=1", "    Re.tol.tup=5.000000000e-02",
     "    Re.tol.tdown=-5.000000000e-02", "    Im.val=7.500000000e-01", "    Im.minVal=-1.000000000e+32",
     "    Im.maxVal=1.000000000e+32", "    Im.opt=0", "    Im.fixed=1", "    Im.tol.enable=0",
     "    Im.tol.tup=1.000000000e-01", "    Im.tol.tdown=-1.000000000e-01", "   }", "  }", " }"});

const std::string SUM2_BLOCK =
    onFile({" Component 60", " {", "  release=6 34 0 20080813", "  pt[0]=30 30", "  pt[1]=2 0", "  pt[2]=0 -3",
            "  pt[3]=0 2", "  num=2", " gname=", "", " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=1", "  optM=0",
            "  {", "  }", " }"});

const std::string SUM3_BLOCK =
    onFile({" Component 61", " {", "  release=6 34 0 20080813", "  pt[0]=12 8", "  pt[1]=2 0", "  pt[2]=0 -2",
            "  pt[3]=0 2", "  pt[4]=-5 1", "  num=1", " gname=", "mix", " <##++--ENDOFSTRING--++##> ", "  page=2",
            "  rot=3", "  optM=0", "  {", "  }", " }"});

const std::string DELAY_BLOCK =
    onFile({" Component 62", " {", "  release=6 34 0 20080813", "  pt[0]=64 40", "  pt[1]=-2 0", "  pt[2]=3 0",
            "  pt[T0]=-4 1", "  num=3", " gname=", "", " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=3",
            "  optM=0", "  {", "   delay=2.500000000e-03", "   fs=4.000000000e+02", "   useGlobalFs=1",
            "   showDelay=0", "  }", " }"});

}  // namespace

TEST(Blocks, FileBlocksReadAndWriteBack) {
  Project pr;
  for (auto [code, block] : {std::pair{COMP_GAIN, GAIN_BLOCK}, std::pair{COMP_SUM2, SUM2_BLOCK},
                             std::pair{COMP_SUM3, SUM3_BLOCK}, std::pair{COMP_DELAY, DELAY_BLOCK}})
    expectWrittenBackAsRead(*pr.p, code, block);

  // What was read, and the whole block taken.
  TGainComponent g(COMPONENT_SCALE, pr.p.get());
  EXPECT_EQ(loadFrom(g, GAIN_BLOCK + " Component 21\r\n"), " Component 21");
  EXPECT_EQ(g.num, 4);
  EXPECT_EQ(g.rot, 2);
  EXPECT_EQ(g.gname, "lp gain");
  EXPECT_EQ(g.current().re.val, -0.25);
  EXPECT_EQ(g.current().re.maxVal, 10);
  EXPECT_TRUE(g.current().re.tolEnable);
  EXPECT_EQ(g.current().im.val, 0.75);
  EXPECT_TRUE(g.current().im.fixed);
  EXPECT_EQ(g.gain(), cplx(-0.25, 0.75));
  EXPECT_TRUE(g.showi);
  EXPECT_FALSE(g.combineR);
  EXPECT_EQ(g.zCurveMag->name, "G4");

  TDelayComponent d(COMPONENT_SCALE, pr.p.get());
  EXPECT_EQ(loadFrom(d, DELAY_BLOCK + " Component 21\r\n"), " Component 21");
  EXPECT_EQ(d.current().delay, 2.5e-3);
  EXPECT_EQ(d.current().fs, 400);
  EXPECT_TRUE(d.current().useGlobalFs);
  EXPECT_FALSE(d.showDelay);
  EXPECT_EQ(d.pt[2], (TPoint{3, 0}));

  TSum3Component s(COMPONENT_SCALE, pr.p.get());
  EXPECT_EQ(loadFrom(s, SUM3_BLOCK + " Component 21\r\n"), " Component 21");
  EXPECT_EQ(s.pt[4], (TPoint{-5, 1}));
  EXPECT_EQ(s.rot, 3);
  EXPECT_EQ(s.page, 2);

  // A fresh block writes its defaults in the same form.
  TGainComponent fresh(COMPONENT_SCALE, pr.p.get());
  const std::string text = saved(fresh);
  EXPECT_NE(text.find("   {\r\n    Re.val=1.000000000e+00\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    Im.opt=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("   nickName=\r\nG1\r\n"), std::string::npos);
}

TEST(Blocks, OldGainBlockHasNoActivePart) {
  Project pr;
  // Release 5: the line after "  {" opens the gain's own keys directly.
  const std::string block =
      onFile({" Component 63", " {", "  release=5 2 0 19990101", "  pt[0]=10 10", "  num=7", "  rot=1", "  {", "   {",
              "    Re.val=3.000000000e+00", "    Im.val=-2.000000000e+00", "   }", "  }", " }", " Component 21"});
  TGainComponent g(COMPONENT_SCALE, pr.p.get());
  g.showz = true;
  EXPECT_EQ(loadFrom(g, block), " Component 21");
  EXPECT_EQ(g.num, 7);
  EXPECT_EQ(g.nickName, "G7");
  EXPECT_EQ(g.zCurveMag->name, "G7");
  EXPECT_TRUE(g.showz);
  EXPECT_EQ(g.current().re.val, 3);
  EXPECT_EQ(g.current().im.val, -2);
  // A nickname on file gives way to the block's number as well.
  TGainComponent h(COMPONENT_SCALE, pr.p.get());
  std::string renamed = GAIN_BLOCK;
  renamed.replace(renamed.find("\r\nG4\r\n"), 6, "\r\nBass\r\n");
  loadFrom(h, renamed);
  EXPECT_EQ(h.nickName, "G4");
}

TEST(Blocks, BlocksCutOffAnywhereLoadWithoutHarm) {
  Project pr;
  for (auto [code, block] : {std::pair{COMP_GAIN, GAIN_BLOCK}, std::pair{COMP_SUM3, SUM3_BLOCK},
                             std::pair{COMP_DELAY, DELAY_BLOCK}}) {
    for (std::size_t end = block.find('\n'); end != std::string::npos; end = block.find('\n', end + 1)) {
      std::unique_ptr<TComponentBase> c(createComponent(code, pr.p.get()));
      ASSERT_NE(c, nullptr);
      loadFrom(*c, block.substr(0, end + 1));
    }
  }
}

// ---------------------------------------------------------------------------
// In the solved network


// Generator at A; G1 from A to B, loaded by 8 Ω; delay from B to C; G3 from
// A to F; the sum of C and F at E; G2 from E to H, loaded by 4 Ω. Then
// V(H) = G2·(G1·e^(-jωτ) + G3) at every grid point, in any list order.
TEST(Blocks, ActiveChainSolvesToTheProductOfItsParts) {
  trevum::testing::GlobalsGuard guard;
  const cplx G1(2, 0.5), G2(0.7, -0.2), G3(-0.5, 0);
  const double tau = 2.5e-4;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    OriginCircuit<RecordingMainForm> c;
    TGeneratorComponent* gen = nullptr;
    TGainComponent *g1 = nullptr, *g2 = nullptr, *g3 = nullptr;
    TDelayComponent* d = nullptr;
    TSum2Component* sum = nullptr;
    TPassiveComponent *rB = nullptr, *rH = nullptr;
    TGNDComponent *gndB = nullptr, *gndH = nullptr;
    c.place(gen, COMP_GENERATOR, {10, 14}, 1, {{-4, 0}});             // pin at A (10, 10)
    c.place(g1, COMP_GAIN, {15, 10}, 0, {{-5, 0}, {5, 0}});           // A to B (20, 10)
    c.place(rB, COMP_RESISTOR, {20, 14}, 1, {{-4, 0}, {4, 0}});       // B to (20, 18)
    c.place(gndB, COMP_GND, {20, 22}, 1, {{-4, 0}});                  // (20, 18)
    c.place(d, COMP_DELAY, {25, 10}, 0, {{-5, 0}, {5, 0}});           // B to C (30, 10)
    c.place(g3, COMP_GAIN, {10, 5}, 3, {{-5, 0}, {15, 0}});           // A to F (10, -10)
    c.place(sum, COMP_SUM2, {40, 30}, 0, {{5, 0}, {-10, -20}, {-30, -40}});  // C, F to E (45, 30)
    c.place(g2, COMP_GAIN, {50, 30}, 0, {{-5, 0}, {5, 0}});           // E to H (55, 30)
    c.place(rH, COMP_RESISTOR, {55, 34}, 1, {{-4, 0}, {4, 0}});       // H to (55, 38)
    c.place(gndH, COMP_GND, {55, 42}, 1, {{-4, 0}});                  // (55, 38)
    c.build(reversed);
    ASSERT_TRUE(gen && g1 && g2 && g3 && d && sum && rB && rH && gndB && gndH);
    g1->current().re.val = G1.real();
    g1->current().im.val = G1.imag();
    g2->current().re.val = G2.real();
    g2->current().im.val = G2.imag();
    g3->current().re.val = G3.real();
    d->current().delay = tau;
    rB->current().val = 8;
    rH->current().val = 4;
    setLogGrid(c.pr.settings(), 10, 40000, 200);

    // The wiring as drawn: one circuit, each block between its own nodes.
    ASSERT_EQ(c.pr.p->matrices->nMatrices, 1);
    EXPECT_EQ(g1->nodes[1], gen->nodes[1]);
    EXPECT_EQ(g3->nodes[1], gen->nodes[1]);
    EXPECT_EQ(d->nodes[1], g1->nodes[2]);
    EXPECT_EQ(sum->nodes[2], d->nodes[2]);
    EXPECT_EQ(sum->nodes[3], g3->nodes[2]);
    EXPECT_EQ(g2->nodes[1], sum->nodes[1]);
    EXPECT_EQ(rH->nodes[1], g2->nodes[2]);
    EXPECT_EQ(rH->nodes[2], 0);
    std::vector<int> distinct = {gen->nodes[1], g1->nodes[2], d->nodes[2], g3->nodes[2], sum->nodes[1], g2->nodes[2]};
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.front(), 1);

    // The project's transfer function V(H) / V(A) carries the result of every grid point.
    TGenFilter& p = *c.pr.p;
    p.tfNum[0] = p.tfDen[0] = 0;
    p.tfNum[1] = g2->nodes[2];
    p.tfDen[1] = gen->nodes[1];
    c.solve();
    ASSERT_FALSE(p.singular);
    const TGenSettings& s = c.pr.settings();
    const double tol = 1e-8;
    for (int i = 0; i < getNumPoints(); i += getPointStep()) {
      SCOPED_TRACE(i);
      const cplx h = delayed(s.freq[i], tau);
      const cplx vH = G2 * (G1 * h + G3);
      ASSERT_NEAR(p.tfMag[i], 20 * std::log10(std::abs(vH)), 1e-7);
      ASSERT_NEAR(p.tfPhase[i], std::arg(vH) * 180 / PI, 1e-6);
      // Each gain took its load and current: G2 sees its 4 ohms, G1 its 8
      // ohms, G3 nothing but the sum's input.
      ASSERT_NEAR(std::abs(g2->zValues[i] - 4.0), 0, 1e-6);
      ASSERT_NEAR(g2->iMag[i], std::abs(vH) / 4, tol);
      ASSERT_NEAR(g1->zMag[i], 8, 1e-6);
      ASSERT_NEAR(g1->zPhase[i], 0, 1e-6);
      ASSERT_GT(g3->zMag[i], 1e8);
    }

    // Every node of the chain, point by point.
    for (int i = 0; i < getNumPoints(); i += 7) {
      SCOPED_TRACE(i);
      ASSERT_FALSE(p.matrices->solve(i, 0));
      const cplx h = delayed(s.freq[i], tau);
      const cplx vH = G2 * (G1 * h + G3);
      ASSERT_NEAR(std::abs(c.v(gen, 1) - 1.0), 0, tol);
      ASSERT_NEAR(std::abs(c.v(g1, 2) - G1), 0, tol);
      ASSERT_NEAR(std::abs(c.v(d, 2) - G1 * h), 0, tol);
      ASSERT_NEAR(std::abs(c.v(g3, 2) - G3), 0, tol);
      ASSERT_NEAR(std::abs(c.v(sum, 1) - (G1 * h + G3)), 0, tol);
      ASSERT_NEAR(std::abs(c.v(g2, 2) - vH), 0, tol);
      // The gain's unknown is the current into its output.
      ASSERT_NEAR(std::abs(p.matrices->result[g2->currentIndex] + vH / 4.0), 0, tol);
    }
  }
}

// A sum whose inputs share a node counts each of them, and the sum of three
// adds the third.
TEST(Blocks, SumInputsOnOneNodeCountEach) {
  OriginCircuit<RecordingMainForm> c;
  TGeneratorComponent* gen = nullptr;
  TGainComponent* g = nullptr;
  TSum2Component* s2 = nullptr;
  TSum3Component* s3 = nullptr;
  c.place(gen, COMP_GENERATOR, {10, 14}, 1, {{-4, 0}});                          // A (10, 10)
  c.place(g, COMP_GAIN, {5, 10}, 2, {{-5, 0}, {5, 0}});                          // A to (0, 10)
  c.place(s2, COMP_SUM2, {30, 30}, 0, {{5, 0}, {-20, -20}, {-20, -20}});         // A, A to (35, 30)
  c.place(s3, COMP_SUM3, {30, 60}, 0, {{5, 0}, {-20, -50}, {-20, -50}, {-30, -50}});  // A, A, (0, 10)
  c.build(false);
  ASSERT_TRUE(gen && g && s2 && s3);
  g->current().re.val = 0.25;
  c.pr.settings().currentRange->vIn = 2;
  trevum::testing::GlobalsGuard guard;
  setLogGrid(c.pr.settings(), 100, 1000, 3);
  ASSERT_EQ(s2->nodes[2], gen->nodes[1]);
  ASSERT_EQ(s2->nodes[3], gen->nodes[1]);
  ASSERT_EQ(s3->nodes[4], g->nodes[2]);
  c.solve();
  ASSERT_FALSE(c.pr.p->singular);
  expectNear(c.v(gen, 1), 2.0, 1e-9);
  expectNear(c.v(g, 2), 0.5, 1e-9);
  expectNear(c.v(s2, 1), 4.0, 1e-8);
  expectNear(c.v(s3, 1), 4.5, 1e-8);
}

// A gain whose output is wired to ground neither forces its input to 0 nor
// makes the system singular; it reads as an open output.
TEST(Blocks, GainWithItsOutputOnGround) {
  OriginCircuit<RecordingMainForm> c;
  TGeneratorComponent* gen = nullptr;
  TPassiveComponent *r1 = nullptr, *r2 = nullptr;
  TGNDComponent *gnd1 = nullptr, *gnd2 = nullptr;
  TGainComponent* g = nullptr;
  c.place(gen, COMP_GENERATOR, {10, 14}, 1, {{-4, 0}});                // A (10, 10)
  c.place(r1, COMP_RESISTOR, {15, 10}, 0, {{-5, 0}, {5, 0}});          // A to X (20, 10)
  c.place(r2, COMP_RESISTOR, {20, 14}, 1, {{-4, 0}, {4, 0}});          // X to (20, 18)
  c.place(gnd1, COMP_GND, {20, 22}, 1, {{-4, 0}});                     // (20, 18)
  c.place(g, COMP_GAIN, {25, 10}, 0, {{-5, 0}, {5, 0}});               // X to (30, 10)
  c.place(gnd2, COMP_GND, {30, 14}, 1, {{-4, 0}});                     // (30, 10)
  c.build(false);
  ASSERT_TRUE(gen && r1 && r2 && gnd1 && gnd2 && g);
  r1->current().val = 1000;
  r2->current().val = 3000;
  g->current().re.val = 10;
  trevum::testing::GlobalsGuard guard;
  setLogGrid(c.pr.settings(), 100, 1000, 3);
  ASSERT_EQ(g->nodes[2], 0);
  c.solve();
  ASSERT_FALSE(c.pr.p->singular);
  expectNear(c.v(g, 1), 0.75, 1e-6);
  EXPECT_EQ(g->zMag[0], 1e9);
}
