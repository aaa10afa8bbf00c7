/*
 * Exercises the two-winding and three-winding transformer components inside a test project whose
 * main form records reports, closed windows and missing windows. Each test adds components through
 * the project or builds them on it. It then drives one part of their behaviour (defaults, lead
 * layout and bounds, dragging, drawing on a recording canvas, clicks, file blocks, turns ratios,
 * stored records) and checks the fields and recorded calls. Positions are grid units, and canvas
 * coordinates are grid units times 6, so grid (20, 20) draws at (120, 120).
 */
#include "model/trafo.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/genfilter.h"
#include "model/grammar.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

using Project = TestProject<RecordingMainForm>;

}  // namespace

TEST(Trafo, NewTransformers) {
  Project pr;
  auto* t = pr.add<TTrafoComponent>(COMP_TRAFO);
  auto* t2 = pr.add<TTrafoComponent>(COMP_TRAFO);
  auto* t3 = pr.add<TTrafo3Component>(COMP_TRAFO3);
  ASSERT_TRUE(t && t2 && t3);

  // A new two-winding trafo starts turned to rot 1, with four pins, two anchors and turns 1:2, and
  // both of its records point back at it.
  EXPECT_EQ(t->nPins, 4);
  EXPECT_EQ(t->rot, 1);
  EXPECT_EQ(t->nAnchors, 2);
  EXPECT_EQ(t->maxOffset, 40);
  EXPECT_EQ(t->records[0].N1, 1.0);
  EXPECT_EQ(t->records[0].N2, 2.0);
  EXPECT_EQ(t->records[0].owner, t);
  EXPECT_EQ(t->records[1].owner, t);
  EXPECT_EQ(t->nickName, "Trafo 1");
  // Nicknames are counted per kind, so the second two-winding trafo becomes "Trafo 2".
  EXPECT_EQ(t2->nickName, "Trafo 2");

  EXPECT_EQ(t3->nPins, 6);
  EXPECT_EQ(t3->rot, 0);
  EXPECT_EQ(t3->nAnchors, 2);
  EXPECT_EQ(t3->records[0].N1, 1.0);
  EXPECT_EQ(t3->records[0].N2, 1.0);
  EXPECT_EQ(t3->records[0].N3, 1.0);
  EXPECT_EQ(t3->nickName, "Trafo 1");  // numbered apart from the two-winding kind
}

TEST(Trafo, LeadGeometry) {
  Project pr;
  auto* t = pr.add<TTrafoComponent>(COMP_TRAFO);   // origin (20, 20), rot 1
  auto* t3 = pr.add<TTrafo3Component>(COMP_TRAFO3);  // origin (20, 20), rot 0
  // Pin end, bend, end on the winding's line, in absolute grid units.
  const std::vector<std::vector<TPoint>> trafoLeads = {
      {{16, 16}, {18, 16}, {18, 20}},  // primary on the left
      {{16, 24}, {18, 24}, {18, 20}},
      {{24, 16}, {22, 16}, {22, 20}},
      {{24, 24}, {22, 24}, {22, 20}},
  };
  // The middle pins 2 and 3 sit on their winding lines, so their bend repeats the pin end and the
  // lead has no vertical run.
  const std::vector<std::vector<TPoint>> trafo3Leads = {
      {{14, 15}, {14, 17}, {20, 17}}, {{14, 19}, {14, 19}, {20, 19}}, {{14, 21}, {14, 21}, {20, 21}},
      {{14, 25}, {14, 23}, {20, 23}}, {{26, 15}, {26, 17}, {20, 17}}, {{26, 25}, {26, 23}, {20, 23}},
  };
  // Lays out the component and checks that every pin has a three-point lead equal to want and that
  // pointPos gives the pin end. It also checks that bounds span (20 − 3)·6 = 102 to (20 + 3)·6 =
  // 138 around the shared origin.
  auto check = [](TComponentBase& c, const std::vector<std::vector<TPoint>>& want) {
    c.layout();
    for (int i = 1; i <= c.nPins; ++i) {
      ASSERT_EQ(c.leadCount[i], 3);
      EXPECT_EQ(std::vector<TPoint>(c.leads[i], c.leads[i] + 3), want[i - 1]) << "pin " << i;
      EXPECT_EQ(c.pointPos(i), want[i - 1][0]) << "pin " << i;
    }
    EXPECT_EQ(c.bounds, (TRect{102, 102, 138, 138}));  // 3 units around the origin
  };
  check(*t, trafoLeads);
  check(*t3, trafo3Leads);

  // The netlist finds pins by their leads: the last pin through a point wins.
  EXPECT_EQ(t->leadAt(16, 16, 0), 1);
  // (17, 16) lies inside pin 1's first segment, between (16, 16) and (18, 16), so any point along
  // a lead counts, not only its ends.
  EXPECT_EQ(t->leadAt(17, 16, 0), 1);
  // (22, 22) is on pin 4's vertical run from (22, 24) to (22, 20); pin 3 only comes down to y 20
  // from above.
  EXPECT_EQ(t->leadAt(22, 22, 0), 4);
  // (16, 20) lies between the left pins but on no lead.
  EXPECT_EQ(t->leadAt(16, 20, 0), -1);
  // The same pin end with a third argument of 1 finds no pin.
  EXPECT_EQ(t->leadAt(16, 16, 1), -1);
  // (26, 16) is on pin 5's run from (26, 15) to (26, 17); (17, 19) below is on pin 2's horizontal
  // run at y 19.
  EXPECT_EQ(t3->leadAt(26, 16, 0), 5);
  EXPECT_EQ(t3->leadAt(17, 19, 0), 2);

  // A file's rotation turns the same leads.
  t->rot = 0;
  t->layout();
  // Relative to the origin, pin 1's points (−4, −4), (−2, −4), (−2, 0) at rot 1 become (−4, 4),
  // (−4, 2), (0, 2) at rot 0, so each (x, y) goes to (y, −x).
  EXPECT_EQ(std::vector<TPoint>(t->leads[1], t->leads[1] + 3), (std::vector<TPoint>{{16, 24}, {16, 22}, {20, 22}}));
}

TEST(Trafo, DraggedPinsKeepTheirLeadsOutsideTheSymbol) {
  Project pr;
  auto* t = pr.add<TTrafo3Component>(COMP_TRAFO3);  // origin (20, 20), rot 0
  t->selected[2] = true;                           // offset (-6, -1)
  struct Case {
    int gx, gy;
    TPoint offset;
  } cases[] = {
      {10, 18, {-10, -2}},  // free
      {19, 18, {-4, -2}},   // toward the axis: held at 4 units
      {20, 18, {-4, -2}},   // onto the axis: stays on its side
      {22, 18, {4, -2}},    // across it: the other side
      {90, 90, {40, 40}},   // far out: held at 40
  };
  for (auto& k : cases) {
    // dragTo takes canvas coordinates, so each grid point is multiplied by 6. The stored offset is
    // the grid point minus the origin, e.g. (10, 18) gives (−10, −2), then kept at least 4 units
    // from the axis on the pin's side and each coordinate at most 40.
    t->dragTo(k.gx * 6, k.gy * 6);
    EXPECT_EQ(t->pt[2], k.offset) << k.gx << "," << k.gy;
  }
  // The offset is already (40, 40), and this second drag to the same point returns false.
  EXPECT_FALSE(t->dragTo(90 * 6, 90 * 6));
  // The body moves freely.
  t->clearSelection();
  t->selected[0] = true;
  // The body's pt[0] is an absolute grid point, not an offset, so canvas (180, 186) stores (30,
  // 31).
  EXPECT_TRUE(t->dragTo(30 * 6, 31 * 6));
  EXPECT_EQ(t->pt[0], (TPoint{30, 31}));
}

TEST(Trafo, DrawingAndReport) {
  Project pr;
  auto* t = pr.add<TTrafoComponent>(COMP_TRAFO);
  auto* t3 = pr.add<TTrafo3Component>(COMP_TRAFO3);
  t3->moveBy(30, 0);
  struct Case {
    TComponentBase* c;
    std::string turns;
  } cases[] = {{t, "1.0000:2.0000"}, {t3, "1.0000:1.0000"}};
  for (auto& k : cases) {
    TRecordingCanvas cv;
    TFont canvasFont;
    canvasFont.height = 20;
    cv.font = canvasFont;
    cv.textAlign = TA_RIGHT;
    k.c->draw(cv, false);
    auto texts = cv.callsOf(TRecordingCanvas::TextOut);
    ASSERT_EQ(texts.size(), 2u);
    // Both kinds keep their anchors at point indexes 9 and 10. The turns text goes left-top at
    // index 10 and the nickname left-bottom at index 9, both in canvas units.
    const TPoint a1 = k.c->pointPos(9), a2 = k.c->pointPos(10);
    EXPECT_EQ(texts[0].text, k.turns);
    EXPECT_EQ(texts[0].pts[0], (TPoint{a2.x * 6, a2.y * 6}));
    EXPECT_EQ(texts[0].flags, unsigned(TA_LEFT | TA_TOP));
    EXPECT_EQ(texts[1].text, k.c->nickName);
    EXPECT_EQ(texts[1].pts[0], (TPoint{a1.x * 6, a1.y * 6}));
    EXPECT_EQ(texts[1].flags, unsigned(TA_LEFT | TA_BOTTOM));
    // The label is drawn in the component's labelFont, and afterwards the canvas has its own font
    // and right alignment back.
    EXPECT_EQ(texts[0].font, k.c->labelFont);
    EXPECT_EQ(cv.font, canvasFont);
    EXPECT_EQ(cv.textAlign, unsigned(TA_RIGHT));
    // textRect's right and bottom edges are the larger anchor coordinates, scaled by 6.
    EXPECT_EQ(k.c->textRect.right, std::max(a1.x, a2.x) * 6);
    EXPECT_EQ(k.c->textRect.bottom, std::max(a1.y, a2.y) * 6);
    auto images = cv.callsOf(TRecordingCanvas::DrawImage);
    ASSERT_EQ(images.size(), 1u);
    // The single image is the bitmap for the current rot, centred on the origin: its top-left is
    // origin·6 minus half the image's width and height.
    const QImage& img = *k.c->bitmaps[k.c->rot];
    const TPoint o = k.c->pt[0];
    EXPECT_EQ(images[0].pts[0], (TPoint{o.x * 6 - img.width() / 2, o.y * 6 - img.height() / 2}));
  }
  // The three-winding transformer shows and reports N1:N2 only.
  t3->records[0] = {t3, 2, 0.5, 7};
  TRecordingCanvas cv;
  t3->draw(cv, false);
  EXPECT_EQ(cv.callsOf(TRecordingCanvas::TextOut)[0].text, "2.0000:0.5000");
  // With the project on page 2, drawing with true as the second argument records no call at all.
  pr.p->page = 2;
  TRecordingCanvas none;
  t->draw(none, true);
  EXPECT_TRUE(none.calls.empty());

  // Each report adds the nickname and then an indented ratio line. Both nicknames are "Trafo 1"
  // because the two kinds are numbered apart.
  t->report();
  t3->report();
  EXPECT_EQ(pr.mf.report, (std::vector<std::string>{"Trafo 1", " ratio = 1.0000:2.0000", "Trafo 1", " ratio = 2.0000:0.5000"}));
}

TEST(Trafo, PicturesCarryEveryLeadOn) {
  // Where a lead reaches the edge of the picture, a winding takes it over.
  Project pr;
  auto* t = pr.add<TTrafoComponent>(COMP_TRAFO);
  auto* t3 = pr.add<TTrafo3Component>(COMP_TRAFO3);
  struct Case {
    TComponentBase* c;
    std::vector<int> t;  // the winding line of each pin, in grid units
  } cases[] = {{t, {2, 2, -2, -2}}, {t3, {-3, -1, 1, 3, -3, 3}}};
  for (auto& k : cases) {
    // For each rotation, the picture's corner is white. Each pin's entry point is ±half the width
    // across and its winding line times 6 down, turned by rotatePoint, and it must have a dark
    // pixel close by.
    for (int r = 0; r < 4; ++r) {
      k.c->rot = r;
      const QImage& img = *k.c->bitmaps[r];
      const int half = img.width() / 2;
      EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::white));
      for (int i = 1; i <= k.c->nPins; ++i) {
        // The side comes from the sign of the pin's x offset, and an offset of 0 counts as the
        // left side.
        const int side = k.c->pt[i].x > 0 ? 1 : -1;
        TPoint e = k.c->rotatePoint(side * half, k.t[i - 1] * 6);
        EXPECT_TRUE(darkNear(img, e.x + half, e.y + half)) << int(k.c->type) << " rot " << r << " pin " << i;
      }
    }
  }
}

TEST(Trafo, ClicksOpenTheConfigurationWindow) {
  Project pr;
  auto* t = pr.add<TTrafoComponent>(COMP_TRAFO);  // bounds (102, 102) .. (138, 138)
  auto* t3 = pr.add<TTrafo3Component>(COMP_TRAFO3);
  std::vector<TWindowRequest> opened;
  registerComponentWindow("TTrafoConfig", [&](const TWindowRequest& r) {
    opened.push_back(r);
    return true;
  });

  // (101, 120) is one unit left of the bounds and (120, 139) one unit below, so neither click is
  // taken and no window opens.
  EXPECT_FALSE(t->leftClick(CONTROL, 101, 120));
  EXPECT_FALSE(t->rightClick(CONTROL, 120, 139));
  EXPECT_EQ(pr.mf.closes, 0);

  EXPECT_TRUE(t->leftClick(CONTROL, 125, 110));  // where the user clicked
  EXPECT_TRUE(t->rightClick(CONTROL, 125, 110));  // at the symbol's corner
  // Each taken click adds one to the main form's closes count.
  EXPECT_EQ(pr.mf.closes, 2);
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& r : opened) {
    EXPECT_EQ(r.name, "TTrafoConfig");
    EXPECT_EQ(r.component, t);
    EXPECT_EQ(r.mainForm, &pr.mf);
    EXPECT_EQ(r.control, CONTROL);
    EXPECT_FALSE(r.modal);
  }
  EXPECT_EQ(opened[0].at, (TPoint{125, 110}));
  // The right click opens the window at the bounds' top-left (102, 102), not at the click.
  EXPECT_EQ(opened[1].at, (TPoint{102, 102}));

  pr.p->page = 1;
  // On page 1 the component takes no click at all.
  EXPECT_FALSE(t->leftClick(CONTROL, 125, 110));
  pr.p->page = 0;
  registerComponentWindow("TTrafoConfig", nullptr);

  // A window the shell has not registered is recorded; the click is still taken.
  EXPECT_TRUE(t3->rightClick(CONTROL, 120, 120));
  EXPECT_EQ(pr.mf.missingWindows, std::vector<std::string>{"TTrafo3Config"});
}

TEST(Trafo, BlocksReadAndWriteBackIdentically) {
  Project pr;
  struct Case {
    int code;
    std::string block;
  } cases[] = {
      {COMP_TRAFO, onFile({" Component 25", " {", "  release=6 34 0 20080813", "  pt[0]=31 40", "  pt[1]=-4 6",
                           "  pt[2]=5 4", "  pt[3]=-4 -4", "  pt[4]=4 -9", "  pt[T0]=0 -4", "  pt[T1]=2 -6", "  num=2",
                           " gname=", "output", " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=1", "  optM=0",
                           "  optToImpedance=1", "  {", "   N1=1.500000000e+00", "   N2=3.250000000e-01", "   nickName=",
                           "Output trafo", "   <##++--ENDOFSTRING--++##> ", "  }", " }"})},
      {COMP_TRAFO3, onFile({" Component 27", " {", "  release=6 34 0 20080813", "  pt[0]=50 22", "  pt[1]=-6 -5",
                            "  pt[2]=-6 -1", "  pt[3]=-6 1", "  pt[4]=-6 5", "  pt[5]=6 -5", "  pt[6]=8 5",
                            "  pt[T0]=0 -4", "  pt[T1]=0 -5", "  num=1", " gname=", "", " <##++--ENDOFSTRING--++##> ",
                            "  page=1", "  rot=2", "  optM=1", "  {", "   N1=1.000000000e+00", "   N2=2.000000000e+00",
                            "   N3=5.000000000e-01", "   nickName=", "Trafo 1", "   <##++--ENDOFSTRING--++##> ", "  }",
                            " }"})},
  };
  // Multi-line strings such as gname and nickName take the following line and end at the marker
  // line. Each block must be written back exactly as it was read.
  for (auto& k : cases) ASSERT_NO_FATAL_FAILURE(expectWrittenBackAsRead(*pr.p, k.code, k.block));
  TTrafoComponent t(COMPONENT_SCALE, pr.p.get());
  // Reading the block alone sets the turns, the nickname from the line after nickName= and each
  // pin's offset as written.
  loadFrom(t, cases[0].block);
  EXPECT_EQ(t.records[0].N1, 1.5);
  EXPECT_EQ(t.records[0].N2, 0.325);
  EXPECT_EQ(t.nickName, "Output trafo");
  EXPECT_EQ(t.pt[4], (TPoint{4, -9}));
  TTrafo3Component t3(COMPONENT_SCALE, pr.p.get());
  loadFrom(t3, cases[1].block);
  EXPECT_EQ(t3.records[0].N3, 0.5);
  EXPECT_EQ(t3.rot, 2);
}

TEST(Trafo, OlderAndDamagedTurns) {
  Project pr;
  struct Case {
    const char* what;
    std::string part;
    double n1, n2;
  } cases[] = {
      {"ratio alone, as 1:ratio", onFile({"   ratio=4.000000000e+00"}), 1, 4},
      {"turns after the ratio win", onFile({"   ratio=4", "   N1=3", "   N2=6"}), 3, 6},
      {"not a number keeps the turns", onFile({"   N1=nan", "   N2=inf"}), 1, 2},
      {"a value that is no number reads 0", onFile({"   N2=abc"}), 1, 0},
      {"a turns count of 0 is kept", onFile({"   N1=0"}), 0, 2},
      {"unknown keys are skipped", onFile({"   N3=5", "   colour=2", "   N2=8"}), 1, 8},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    TTrafoComponent t(COMPONENT_SCALE, pr.p.get());
    // Each record part is wrapped in a bare component block, so turns the part does not set keep
    // the defaults of 1:2.
    loadFrom(t, onFile({" Component 25", " {", "  {"}) + k.part + onFile({"  }", " }"}));
    EXPECT_EQ(t.records[0].N1, k.n1);
    EXPECT_EQ(t.records[0].N2, k.n2);
  }
  // The file ends inside the nickname.
  TTrafo3Component t3(COMPONENT_SCALE, pr.p.get());
  // With no end marker and no closing braces, the nickname still takes the last line, and the N3
  // read before it stays.
  loadFrom(t3, onFile({" Component 27", " {", "  {", "   N3=9", "   nickName=", "cut"}));
  EXPECT_EQ(t3.records[0].N3, 9);
  EXPECT_EQ(t3.nickName, "cut");
  // Coordinates near the int limits are read as the nearest within
  // MAX_COORDINATE and laid out without overflow.
  constexpr int M = MAX_COORDINATE, S = COMPONENT_SCALE;
  TTrafo3Component far(COMPONENT_SCALE, pr.p.get());
  // pt[0] lies far past MAX_COORDINATE both ways and is read as (M, −M), so pin 5's lead starts at
  // that origin plus the offset (40, 40).
  loadFrom(far, onFile({" Component 27", " {", "  pt[0]=2147483647 -2147483648", "  pt[5]=40 40", "  {", " }"}));
  EXPECT_EQ(far.leads[5][0], (TPoint{M + 40, -M + 40}));
  EXPECT_EQ(far.bounds, (TRect{(M - 3) * S, (-M - 3) * S, (M + 3) * S, (-M + 3) * S}));
  // A nickname is held to 50 characters.
  TTrafoComponent t(COMPONENT_SCALE, pr.p.get());
  const std::string longName(80, 'x');
  loadFrom(t, onFile({" Component 25", " {", "  {", "   nickName="}) + longName + "\r\n" +
                  onFile({"   <##++--ENDOFSTRING--++##> ", "  }", " }"}));
  // Of the 80 characters read, only the first 50 are kept.
  EXPECT_EQ(t.nickName, std::string(50, 'x'));
}

TEST(Trafo, TurnsRatioNeverInfiniteOrUndefined) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double num, den, want;
  } cases[] = {
      {2, 1, 2}, {1, 2, 0.5}, {-3, 2, -1.5}, {0, 2, 0}, {1, 0, 0}, {0, 0, 0},
      {inf, 1, 0}, {1, inf, 0}, {nan, 1, 0}, {1, nan, 0}, {1e300, 1e-300, 0},
  };
  for (auto& k : cases) {
    // turnsRatio returns num/den, but 0 when den is 0, when either operand is infinite or NaN, or
    // when the quotient overflows. For example, 1e300 / 1e-300 would be 1e600, past the double
    // range, so it gives 0. Negative ratios pass through: −3/2 = −1.5.
    const double r = turnsRatio(k.num, k.den);
    EXPECT_TRUE(std::isfinite(r)) << k.num << "/" << k.den;
    EXPECT_EQ(r, k.want) << k.num << "/" << k.den;
  }
}

TEST(Trafo, StoredRecords) {
  Project pr;
  TTrafoComponent t(COMPONENT_SCALE, pr.p.get());
  TTrafo3Component t3(COMPONENT_SCALE, pr.p.get());
  t.records[0].N1 = 3;
  t3.records[0].N3 = 5;
  // storeValues(1) keeps the current turns: 3:2 for t, and N3 5 with defaults N1 = N2 = 1 for t3.
  t.storeValues(1);
  t3.storeValues(1);
  t.records[0] = {&t, 7, 8};
  t3.records[0] = {&t3, 7, 8, 9};
  // Indexes outside the records change nothing.
  for (int bad : {-1, 2, 99}) {
    t.storeValues(bad);
    t.restoreValues(bad);
    t3.storeValues(bad);
    t3.restoreValues(bad);
  }
  EXPECT_EQ(t.records[0].N1, 7);
  t.restoreValues(1);
  t3.restoreValues(1);
  // Restoring brings back the stored turns over the 7, 8 (and 9) written since, including t's
  // default N2 of 2; record 1's owner still points at t.
  EXPECT_EQ(t.records[0].N1, 3);
  EXPECT_EQ(t.records[0].N2, 2);
  EXPECT_EQ(t3.records[0].N1, 1);
  EXPECT_EQ(t3.records[0].N3, 5);
  EXPECT_EQ(t.records[1].owner, &t);
}
