#include "model/active.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "tests/common/componentfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

using Project = TestProject<RecordingMainForm>;

bool isDark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

}  // namespace

TEST(Active, GeneratorFromTheFactory) {
  Project pr;
  auto* g = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->nPins, 1);
  EXPECT_EQ(g->rot, 1);
  EXPECT_EQ(g->pointPos(1), (TPoint{20, 16}));  // the pin 4 units above the origin
  EXPECT_EQ(g->nAnchors, 2);
  EXPECT_EQ(g->maxOffset, 40);
  EXPECT_EQ(g->val, 1.0);
  EXPECT_TRUE(g->showz);
  EXPECT_TRUE(g->combineZ);
  EXPECT_EQ(g->nickName, "Generator 1");
  EXPECT_EQ(g->currentIndex, 1);
  EXPECT_EQ(g->voltageIndex, 1);
  EXPECT_EQ(g->bitmaps[0], nullptr);
  ASSERT_NE(g->bitmaps[1], nullptr);
  EXPECT_EQ(g->bounds, (TRect{108, 108, 132, 132}));

  // Load impedance and current curves over the pooled arrays.
  ASSERT_NE(g->zCurveMag, nullptr);
  ASSERT_NE(g->zCurvePhase, nullptr);
  ASSERT_NE(g->cCurve, nullptr);
  EXPECT_EQ(g->zCurveMag->values, g->zMag);
  EXPECT_EQ(g->zCurvePhase->values, g->zPhase);
  EXPECT_EQ(g->cCurve->values, g->iMag);
  EXPECT_EQ(g->zCurveMag->name, "Generator 1");
  EXPECT_EQ(g->zCurvePhase->name, "Generator 1");
  EXPECT_EQ(g->cCurve->name, "---");
  EXPECT_EQ(g->zCurveMag->layer, 2);
  for (int i = 0; i < getNumPoints(); i += getPointStep()) {
    ASSERT_EQ(g->zMag[i], 1.0);
    ASSERT_EQ(g->zPhase[i], 0.0);
  }
  EXPECT_EQ(pr.add<TGeneratorComponent>(COMP_GENERATOR)->nickName, "Generator 2");
  EXPECT_EQ(pr.p->components->generators.count, 2);
}

TEST(Active, ArraysGoBackToThePool) {
  Project pr;
  auto* g = new TGeneratorComponent(COMPONENT_SCALE, pr.p.get());
  double* arrays[3] = {g->zMag, g->zPhase, g->iMag};
  delete g;
  TOPComponent op(COMPONENT_SCALE, pr.p.get());
  std::vector<double*> again = {op.zMag, op.zPhase, op.iMag};
  for (double* a : arrays) EXPECT_NE(std::find(again.begin(), again.end(), a), again.end());

  // Without a pool the block keeps arrays of its own.
  TGenFilter lone(nullptr, false);
  TGeneratorComponent own(COMPONENT_SCALE, &lone);
  own.zMag[MAX_POINTS - 1] = own.zPhase[MAX_POINTS - 1] = own.iMag[MAX_POINTS - 1] = 2;
}

TEST(Active, LoadImpedanceFromTheSolution) {
  Project pr;
  auto* g = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  auto* op = pr.add<TOPComponent>(COMP_OPAMP);
  g->nodes[1] = 2;
  g->currentIndex = 4;
  op->nodes[3] = 1;
  op->currentIndex = 5;
  using C = std::complex<double>;
  // Node 2 at 2.83 V driving 8 + 6j ohm: the source current flows into the source.
  const C v(2.83, 0), z(8, 6);
  const C s[6] = {0, C(1e-40, 0), v, 0, -v / z, C(0, 3)};
  g->takeSolution(s, 7);
  EXPECT_EQ(g->voltageIndex, 2);
  EXPECT_NEAR(std::abs(g->zValues[7] - z), 0, 1e-12);
  EXPECT_NEAR(g->zMag[7], 10, 1e-12);
  EXPECT_NEAR(g->zPhase[7], std::atan2(6.0, 8.0) * 180 / 3.141592653589793, 1e-9);
  EXPECT_NEAR(g->iMag[7], 0.283, 1e-12);

  // No voltage at the output: a short; no current: an open output.
  op->takeSolution(s, 8);
  EXPECT_EQ(op->voltageIndex, 1);
  EXPECT_EQ(op->zValues[8], C(1e-9));
  EXPECT_EQ(op->iMag[8], 3);
  g->currentIndex = 3;
  g->takeSolution(s, 9);
  EXPECT_EQ(g->zValues[9], C(1e9));
  EXPECT_EQ(g->zMag[9], 1e9);
  EXPECT_EQ(g->zPhase[9], 0);
  EXPECT_EQ(g->iMag[9], 0);

  // Grid indexes outside the arrays are refused.
  g->takeSolution(s, MAX_POINTS);
  g->takeSolution(s, -1);
}

TEST(Active, GeneratorDrawing) {
  Project pr;
  auto* g = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  pr.p->settings->currentRange->vIn = 2.83;
  TRecordingCanvas cv;
  cv.font.name = "Times New Roman";
  g->draw(cv, false);

  auto leads = cv.callsOf(TRecordingCanvas::Polyline);
  ASSERT_FALSE(leads.empty());
  EXPECT_EQ(leads[0].pts, (std::vector<TPoint>{{120, 96}, {120, 96}, {120, 120}}));
  auto images = cv.callsOf(TRecordingCanvas::DrawImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].pts[0], (TPoint{120 - 12, 120 - 18}));
  auto texts = cv.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Generator 1");
  EXPECT_EQ(texts[0].pts[0], (TPoint{132, 108}));
  EXPECT_EQ(texts[1].text, "2.830V");
  EXPECT_EQ(texts[1].pts[0], (TPoint{132, 126}));
  for (const auto& t : texts) {
    EXPECT_EQ(t.font.name, "Arial");
    EXPECT_EQ(t.flags, unsigned(TA_LEFT | TA_TOP));
  }
  EXPECT_EQ(g->textRect.right, 132);
  EXPECT_EQ(g->textRect.bottom, 126);
  EXPECT_EQ(cv.font.name, "Times New Roman");

  // The symbol's lead enters from above, where the pin is.
  const QImage& img = *g->bitmaps[1];
  EXPECT_TRUE(isDark(img, 12, 0));
  EXPECT_FALSE(isDark(img, 0, 18));

  // Nothing on another page.
  cv.calls.clear();
  pr.p->page = 3;
  g->draw(cv, false);
  EXPECT_TRUE(cv.calls.empty());
}

TEST(Active, OpAmpGeometryAndRotation) {
  Project pr;
  auto* op = pr.add<TOPComponent>(COMP_OPAMP);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->nPins, 3);
  EXPECT_EQ(op->nAnchors, 1);
  EXPECT_EQ(op->maxOffset, 40);
  EXPECT_EQ(op->nickName, "OP 1");
  EXPECT_EQ(op->bounds, (TRect{102, 102, 138, 138}));
  // Inputs enter 2 units off the axis, the output on it.
  struct Lead {
    int pin;
    TPoint a, b, c;
  } leads[] = {{1, {16, 18}, {16, 18}, {20, 18}}, {2, {16, 22}, {16, 22}, {20, 22}}, {3, {24, 20}, {24, 20}, {20, 20}}};
  for (const auto& l : leads) {
    EXPECT_EQ(op->leadCount[l.pin], 3);
    EXPECT_EQ(op->leads[l.pin][0], l.a) << l.pin;
    EXPECT_EQ(op->leads[l.pin][1], l.b) << l.pin;
    EXPECT_EQ(op->leads[l.pin][2], l.c) << l.pin;
  }
  EXPECT_EQ(op->leadAt(16, 18, 0), 1);
  EXPECT_EQ(op->leadAt(18, 22, 0), 2);

  // A quarter turn moves the inputs to the top and the output below; the
  // symbol turns with them.
  op->rotate();
  op->layout();
  EXPECT_EQ(op->rot, 1);
  EXPECT_EQ(op->leads[1][0], (TPoint{22, 16}));
  EXPECT_EQ(op->leads[1][2], (TPoint{22, 20}));
  EXPECT_EQ(op->leads[3][0], (TPoint{20, 24}));
  for (int r = 0; r < 4; ++r) {
    const TPoint out = TPoint{r == 0 ? 35 : r == 2 ? 1 : 18, r == 1 ? 35 : r == 3 ? 1 : 18};
    EXPECT_TRUE(isDark(*op->bitmaps[r], out.x, out.y)) << r;
  }
  for (int k = 0; k < 3; ++k) op->rotate();
  EXPECT_EQ(op->rot, 0);
  TRecordingCanvas cv;
  op->nodes[1] = 1;
  op->draw(cv, false);
  auto images = cv.callsOf(TRecordingCanvas::DrawImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].pts[0], (TPoint{102, 102}));
  auto texts = cv.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 1u);  // the nickname alone while pin 1 is off ground
  EXPECT_EQ(texts[0].text, "OP 1");
  EXPECT_EQ(texts[0].pts[0], (TPoint{120, 96}));
}

TEST(Active, OpAmpInputOnGroundIsMarked) {
  Project pr;
  auto* op = pr.add<TOPComponent>(COMP_OPAMP);
  op->nodes[1] = 0;
  TRecordingCanvas cv;
  op->draw(cv, false);
  // Pin 1 at (16, 18) grid units.
  const int x = 96, y = 108;
  bool ring = false;
  for (const auto& e : cv.callsOf(TRecordingCanvas::Ellipse))
    if (e.pts == std::vector<TPoint>{{x - 8, y - 8}, {x + 9, y + 9}} && e.pen == TPen{clRed, psSolid, 4}) ring = true;
  EXPECT_TRUE(ring);
  int crossed = 0;
  for (const auto& l : cv.callsOf(TRecordingCanvas::LineTo))
    if (l.pen == TPen{clRed, psSolid, 2} && (l.pts[1] == TPoint{x + 7, y + 7} || l.pts[1] == TPoint{x + 7, y - 7}))
      ++crossed;
  EXPECT_EQ(crossed, 2);
  auto boxes = cv.callsOf(TRecordingCanvas::Polygon);
  ASSERT_EQ(boxes.size(), 1u);
  int l = 1 << 30, t = l, r = -l, b = -l;
  for (const TPoint& p : boxes[0].pts) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  }
  EXPECT_EQ((TRect{l, t, r, b}), (TRect{x + 8, y - 15, x + 210, y + 2}));
  auto texts = cv.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "Cannot connect directly to GND");
  EXPECT_EQ(texts[1].pts[0], (TPoint{x + 10, y}));
  EXPECT_EQ(texts[1].font.color, clRed);
  EXPECT_EQ(texts[1].flags & unsigned(TA_BOTTOM), unsigned(TA_BOTTOM));
  EXPECT_EQ(cv.pen.color, clBlack);
  EXPECT_EQ(cv.font.color, clBlack);
}

TEST(Active, Clicks) {
  Project pr;
  WindowLog windows({"TGenConfig", "TOPConfig"});
  auto* g = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  auto* op = pr.add<TOPComponent>(COMP_OPAMP);
  op->pt[0] = {40, 40};
  op->layout();

  EXPECT_FALSE(g->leftClick(CONTROL, 133, 120));
  EXPECT_TRUE(g->leftClick(CONTROL, 125, 115));
  ASSERT_EQ(pr.mf.popups.size(), 1u);
  EXPECT_EQ(pr.mf.popups[0].component, g);
  EXPECT_EQ(pr.mf.popups[0].control, CONTROL);
  EXPECT_EQ(pr.mf.popups[0].at, (TPoint{125, 115}));  // where the click was
  EXPECT_EQ(pr.mf.closes, 1);
  EXPECT_TRUE(g->rightClick(CONTROL, 125, 115));
  ASSERT_EQ(windows.requests.size(), 1u);
  EXPECT_EQ(windows.requests[0].name, "TGenConfig");
  EXPECT_EQ(windows.requests[0].at, (TPoint{108, 108}));
  EXPECT_EQ(pr.mf.closes, 2);

  windows.requests.clear();
  EXPECT_FALSE(op->leftClick(CONTROL, 125, 115));
  EXPECT_TRUE(op->leftClick(CONTROL, 250, 230));
  EXPECT_TRUE(op->rightClick(CONTROL, 222, 258));
  ASSERT_EQ(windows.requests.size(), 2u);
  for (const auto& r : windows.requests) {
    EXPECT_EQ(r.name, "TOPConfig");
    EXPECT_EQ(r.component, op);
    EXPECT_EQ(r.at, (TPoint{222, 222}));
  }
  EXPECT_EQ(pr.mf.popups.size(), 1u);

  pr.p->page = 1;
  EXPECT_FALSE(g->leftClick(CONTROL, 125, 115));
  EXPECT_FALSE(op->rightClick(CONTROL, 250, 230));
}

TEST(Active, BlocksReadAndWriteBackIdentically) {
  Project pr;
  const std::string gen = onFile({" Component 40", " {", "  release=6 34 0 20080813", "  pt[0]=10 30", "  pt[1]=-4 0",
                                  "  pt[T0]=-2 -2", "  pt[T1]=1 -3", "  page=1", "  {", "   nickName=", "Main source",
                                  "   <##++--ENDOFSTRING--++##> ", "   showz=1", "   showi=1", "   combineR=0",
                                  "   combineZ=0", "   zCurveMag=255 0 2", "   zCurvePhase=65280 2 1",
                                  "   cCurve=16711680 0 3", "   {", "    val=2.500000000e-01", "   }", "  }", " }"});
  const std::string op = onFile({" Component 41", " {", "  release=6 34 0 20080813", "  pt[0]=44 18", "  pt[1]=-4 -2",
                                 "  pt[2]=-4 2", "  pt[3]=6 0", "  pt[T0]=0 -5", "  num=3", " gname=", "buffer",
                                 " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=3", "  optM=0", "  {",
                                 "   nickName=", "Buffer", "   <##++--ENDOFSTRING--++##> ", "   showz=0", "   showi=1",
                                 "   combineR=1", "   combineZ=0", "   zCurveMag=0 0 1", "   zCurvePhase=128 0 1",
                                 "   cCurve=32768 1 2", "   {", "   }", "  }", " }"});

  auto* g = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  pr.add<TGeneratorComponent>(COMP_GENERATOR);
  auto* g3 = new TGeneratorComponent(COMPONENT_SCALE, pr.p.get());
  pr.p->components->append(g3);
  // The whole block is taken, so the next line is the enclosing reader's.
  EXPECT_EQ(loadFrom(*g3, gen + " Component 21\r\n"), " Component 21");
  EXPECT_EQ(saved(*g3), gen);
  EXPECT_EQ(g3->val, 0.25);
  EXPECT_EQ(g3->num, 3);  // no "num" in its block: the constructor's number stays
  EXPECT_EQ(g3->rot, 1);
  EXPECT_EQ(g3->page, 1);
  EXPECT_EQ(g3->nickName, "Main source");
  EXPECT_EQ(g3->zCurveMag->name, "Main source");  // names follow the nickname
  EXPECT_FALSE(g3->combineR);
  EXPECT_TRUE(g3->showi);
  EXPECT_EQ(g3->cCurve->pen, (TPen{0xff0000, 0, 3}));

  auto* o = pr.add<TOPComponent>(COMP_OPAMP);
  EXPECT_EQ(loadFrom(*o, op), "");
  EXPECT_EQ(saved(*o), op);
  EXPECT_EQ(o->rot, 3);
  EXPECT_EQ(o->num, 3);
  EXPECT_EQ(o->gname, "buffer");
  EXPECT_FALSE(o->showz);
  EXPECT_EQ(o->pt[3], (TPoint{6, 0}));

  // A fresh generator as it is first written.
  EXPECT_EQ(saved(*g), onFile({" Component 40", " {", "  release=6 34 0 20080813", "  pt[0]=20 20", "  pt[1]=-4 0",
                               "  pt[T0]=-2 -2", "  pt[T1]=1 -2", "  page=0", "  {", "   nickName=", "Generator 1",
                               "   <##++--ENDOFSTRING--++##> ", "   showz=1", "   showi=0", "   combineR=1",
                               "   combineZ=1",
                               ("   zCurveMag=" + std::to_string(g->zCurveMag->pen.color) + " 0 1").c_str(),
                               ("   zCurvePhase=" + std::to_string(g->zCurvePhase->pen.color) + " 0 1").c_str(),
                               ("   cCurve=" + std::to_string(g->cCurve->pen.color) + " 0 1").c_str(), "   {",
                               "    val=1.000000000e+00", "   }", "  }", " }"}));
}

TEST(Active, ActivePartKeysFromItsFirstLine) {
  Project pr;
  // The first line after "  {" is a key line like the others.
  auto* g = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  ASSERT_TRUE(g->showz);
  loadFrom(*g, onFile({" Component 40", " {", "  page=0", "  {", "   showz=0", "   combineR=0", "   {",
                       "    val=3", "   }", "  }", " }"}));
  EXPECT_FALSE(g->showz);
  EXPECT_FALSE(g->combineR);
  EXPECT_EQ(g->val, 3);

  // A gain block of an old release has no active keys: nothing is taken.
  const std::string block = onFile({" Component 63", " {", "  release=5 0 0 0", "  {", "   showz=1", "   nickName=",
                                    "Old", "   <##++--ENDOFSTRING--++##> ", "   {"});
  TActiveComponent oldGain(COMP_GAIN, 2, COMPONENT_SCALE, pr.p.get());
  loadFrom(oldGain, block);
  EXPECT_FALSE(oldGain.showz);
  EXPECT_EQ(oldGain.nickName, "");
  TActiveComponent newGain(COMP_GAIN, 2, COMPONENT_SCALE, pr.p.get());
  std::string current = block;
  current.replace(current.find("5 0 0 0"), 7, "6 34 0 0");
  loadFrom(newGain, current);
  EXPECT_TRUE(newGain.showz);
  EXPECT_EQ(newGain.nickName, "Old");
  EXPECT_EQ(newGain.zCurvePhase->name, "Old");

  // A block cut short ends the reading quietly.
  auto* o = pr.add<TOPComponent>(COMP_OPAMP);
  loadFrom(*o, onFile({" Component 41", " {", "  rot=2", "  {", "   showi=1"}));
  EXPECT_EQ(o->rot, 2);
  EXPECT_TRUE(o->showi);
}
