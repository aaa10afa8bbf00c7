/*
 * Tests the note, ground and connector components: the geometry the factory gives each kind,
 * reading and writing their file blocks, drawing on a recording canvas, dragging a note, and
 * clicks that reach the main window. EventMainForm stands in for the main window. It logs each
 * service call in order and keeps the arguments of the last popup and note-editor call, so a test
 * can check both the sequence and the target. Each test builds its own Project, and the component,
 * file and canvas helpers come from the shared component fixture.
 */
#include "model/basiccomponents.h"

#include <gtest/gtest.h>

#include <QColor>
#include <string>
#include <vector>

#include "model/genfilter.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "tests/common/componentfixture.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// The main window's services as the components call them, in the order asked.
struct EventMainForm : TMainFormBase {
  // One entry per service call ("close", "popup" or "note"), so tests can compare the exact order
  // in which a click used them.
  std::vector<std::string> events;
  TComponentBase* popupFor = nullptr;
  QObject* popupControl = nullptr;
  TPoint popupAt;
  // Address of the component's own line vector, not a copy; writing through it edits the note
  // directly, and it is only valid while that note lives.
  std::vector<std::string>* noteLines = nullptr;
  QObject* noteControl = nullptr;
  TRect noteRect;

  void closeComponentDialog() override {
    events.push_back("close");
    // After logging, the base implementation still runs, so closing behaves as it does for the
    // real main window.
    TMainFormBase::closeComponentDialog();
  }
  void openValuePopup(TComponentBase* c, QObject* control, TPoint at) override {
    events.push_back("popup");
    popupFor = c;
    popupControl = control;
    popupAt = at;
  }
  void openNoteEditor(QObject* control, std::vector<std::string>& lines, const TRect& rect) override {
    events.push_back("note");
    noteLines = &lines;
    noteControl = control;
    noteRect = rect;
  }
};

using Project = TestProject<EventMainForm>;

}  // namespace

TEST(BasicComponents, FactoryMakesEachKindWithItsGeometry) {
  Project pr;
  auto note = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  auto gnd = pr.make<TGNDComponent>(COMP_GND);
  auto con = pr.make<TConnectorComponent>(COMP_CONNECTOR);
  ASSERT_TRUE(note && gnd && con);

  EXPECT_EQ(note->nPins, 1);
  EXPECT_EQ(note->pt[1], (TPoint{20, 20}));
  EXPECT_EQ(note->nAnchors, 0);
  EXPECT_EQ(note->maxOffset, 80);
  EXPECT_EQ(note->rot, 0);
  EXPECT_TRUE(note->text.empty());

  // The ground stands turned: its pin lies 4 units above the origin.
  EXPECT_EQ(gnd->rot, 1);
  EXPECT_EQ(gnd->nAnchors, 0);
  EXPECT_EQ(gnd->maxOffset, 40);
  // With rot 1 the pin offset is turned, so the pin sits at (20, 16), 4 units straight above the
  // default origin (20, 20).
  EXPECT_EQ(gnd->pointPos(1), (TPoint{20, 16}));
  ASSERT_TRUE(gnd->bitmaps[1]);

  EXPECT_EQ(con->rot, 0);
  EXPECT_EQ(con->nAnchors, 1);
  // pt[9] holds the label anchor; the label is drawn at (20-4, 20-2) units, i.e. (96, 108) pixels
  // at 6 pixels per unit.
  EXPECT_EQ(con->pt[9], (TPoint{-4, -2}));
  EXPECT_EQ(con->maxOffset, 40);
  EXPECT_EQ(con->pointPos(1), (TPoint{16, 20}));
  EXPECT_EQ(con->bounds, (TRect{108, 108, 132, 132}));  // origin +- 2 units
  EXPECT_EQ(con->num, 1);
  // The origin moves to (25, 17). After layout the box is (23*6, 15*6, 27*6, 19*6) = (138, 90,
  // 162, 114).
  con->moveBy(5, -3);
  con->layout();
  EXPECT_EQ(con->bounds, (TRect{138, 90, 162, 114}));
}

TEST(BasicComponents, BlocksReadAndWriteBackIdentically) {
  Project pr;
  struct Case {
    int code;
    std::string block;
  } cases[] = {
      {COMP_USER_NOTE, onFile({" Component 2", " {", "  release=6 34 0 20080813", "  pt[0]=12 30", "  pt[1]=35 14",
                               "  num=3", " gname=", "", " <##++--ENDOFSTRING--++##> ", "  page=1", "  rot=0", "  optM=0",
                               "  {", "   text=", "Crossover at 2.5 kHz\r", "\r", "third line, after an empty one",
                               "   <##++--ENDOFSTRING--++##> ", "  }", " }"})},
      // Plain CR LF lines in the text, as another writer leaves them.
      {COMP_USER_NOTE, onFile({" Component 2", " {", "  release=6 34 0 20080813", "  pt[0]=12 30", "  pt[1]=35 14",
                               "  num=4", " gname=", "", " <##++--ENDOFSTRING--++##> ", "  page=1", "  rot=0", "  optM=0",
                               "  {", "   text=", "Crossover at 2.5 kHz", "", "third line, after an empty one",
                               "   <##++--ENDOFSTRING--++##> ", "  }", " }"})},
      {COMP_USER_NOTE, onFile({" Component 2", " {", "  release=6 34 0 20080813", "  pt[0]=20 20", "  pt[1]=20 20",
                               "  num=1", " gname=", "", " <##++--ENDOFSTRING--++##> ", "  page=0", "  rot=0", "  optM=0",
                               "  {", "   text=", "", "   <##++--ENDOFSTRING--++##> ", "  }", " }"})},
      {COMP_GND, onFile({" Component 3", " {", "  release=6 34 0 20080813", "  pt[0]=44 52", "  pt[1]=-7 0", "  page=2",
                         "  {", "  }", " }"})},
      {COMP_CONNECTOR, onFile({" Component 4", " {", "  release=6 34 0 20080813", "  pt[0]=60 18", "  pt[1]=-4 0",
                               "  pt[T0]=-3 -5", "  num=12", " gname=", "in", " <##++--ENDOFSTRING--++##> ", "  page=0",
                               "  rot=2", "  optM=1", "  optToImpedance=1", "  {", "  }", " }"})},
  };
  // Every case, including the one whose text lines end in plain CR LF, must be written back byte
  // for byte as it was read.
  for (auto& k : cases) ASSERT_NO_FATAL_FAILURE(expectWrittenBackAsRead(*pr.p, k.code, k.block));

  // What the first note holds after reading.
  auto note = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  // Both line-ending forms read into the same three lines, with the trailing CR dropped, so the
  // inner empty line survives as "".
  for (int k : {0, 1}) {
    loadFrom(*note, cases[k].block);
    EXPECT_EQ(note->text,
              (std::vector<std::string>{"Crossover at 2.5 kHz", "", "third line, after an empty one"}));
  }
  // These values come from the last block loaded (case 1), whose pt[1] and page match case 0.
  EXPECT_EQ(note->pt[1], (TPoint{35, 14}));
  EXPECT_EQ(note->page, 1);
  // A note typed here has its inner lines end CR CR LF.
  auto typed = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  typed->text = {"one", "two"};
  // Inner lines of a note made in memory end CR CR LF, while the last line ends in a single CR LF
  // before the end marker.
  EXPECT_NE(saved(*typed).find("   text=\r\none\r\r\ntwo\r\n   <##++"), std::string::npos);
  auto con = pr.make<TConnectorComponent>(COMP_CONNECTOR);
  loadFrom(*con, cases[4].block);
  EXPECT_EQ(con->num, 12);
  // The origin read is (60, 18), so the box is (58*6, 16*6, 62*6, 20*6) = (348, 96, 372, 120).
  EXPECT_EQ(con->bounds, (TRect{348, 96, 372, 120}));  // laid out at the origin read
}

TEST(BasicComponents, StandingAndDamagedBlocks) {
  Project pr;
  // A ground stands with rot 1 whatever the file holds, and never writes it;
  // a note's offsets are never turned.
  auto gnd = pr.make<TGNDComponent>(COMP_GND);
  loadFrom(*gnd, onFile({" Component 3", " {", "  pt[0]=5 5", "  rot=3", "  {", "  }", " }"}));
  EXPECT_EQ(gnd->rot, 1);
  EXPECT_EQ(saved(*gnd).find("rot="), std::string::npos);
  auto note = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  // This block lacks the inner closing "  }" and ends at " }", and rot=2 is still not taken for a
  // note.
  loadFrom(*note, onFile({" Component 2", " {", "  rot=2", "  {", " }"}));
  EXPECT_EQ(note->rot, 0);

  // The file ends inside the text and inside the part: what was read stays,
  // and lines the kinds do not know are skipped.
  auto cut = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  // The unknown key "colour" is skipped. The text lines read before the file ends are kept even
  // without an end marker.
  loadFrom(*cut, onFile({" Component 2", " {", "  {", "   colour=3", "   text=", "one", "two"}));
  EXPECT_EQ(cut->text, (std::vector<std::string>{"one", "two"}));
  auto con = pr.make<TConnectorComponent>(COMP_CONNECTOR);
  loadFrom(*con, onFile({" Component 4", " {", "  num=7", "  {", "   unknown=1"}));
  EXPECT_EQ(con->num, 7);
  // Coordinates near the int limits are read as the nearest within
  // MAX_COORDINATE and laid out without overflow.
  constexpr int M = MAX_COORDINATE, S = COMPONENT_SCALE;
  auto far = pr.make<TConnectorComponent>(COMP_CONNECTOR);
  // The largest and smallest int are clamped to +-MAX_COORDINATE. The bounds below are the exact
  // products, so layout must not overflow when scaling them.
  loadFrom(*far, onFile({" Component 4", " {", "  pt[0]=2147483647 -2147483648", "  {", " }"}));
  EXPECT_EQ(far->pt[0], (TPoint{M, -M}));
  EXPECT_EQ(far->bounds, (TRect{(M - 2) * S, (-M - 2) * S, (M + 2) * S, (-M + 2) * S}));
  auto big = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  loadFrom(*big, onFile({" Component 2", " {", "  pt[0]=2147483647 0", "  pt[1]=2147483647 80", "  {", " }"}));
  // The right edge is origin plus offset, M + M units, so the note rectangle's width reaches 2*M*S
  // pixels.
  EXPECT_EQ(big->noteRect(), (TRect{M * S, 0, 2 * M * S, 80 * S}));
  // Only " }" ends the part: "  }" does not, and the next block stays unread.
  auto f = TextFile::memoryReader(onFile({" Component 4", " {", "  {", "  }", " }", " Component 3"}));
  std::string l;
  // The header line is consumed first, so load starts at " {" as it does when the project reads a
  // file.
  f->readLine(l);
  con->load(*f);
  ASSERT_TRUE(f->readLine(l));
  EXPECT_EQ(l, " Component 3");
}

TEST(BasicComponents, NoteDrawing) {
  Project pr;
  auto note = pr.make<TUserNoteComponent>(COMP_USER_NOTE);
  // Origin (10, 10) and pin offset (20, 8) give corners (60, 60) and (180, 108) in pixels, as
  // checked below.
  note->pt[0] = {10, 10};
  note->pt[1] = {20, 8};
  note->text = {"first", "second"};

  TRecordingCanvas cv;
  note->draw(cv, true);
  EXPECT_EQ(note->bounds, (TRect{60, 60, 180, 108}));
  auto rects = cv.callsOf(TRecordingCanvas::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].pts, (std::vector<TPoint>{{60, 60}, {180, 108}}));
  EXPECT_EQ(rects[0].pen, (TPen{clBlack, psSolid, 1}));
  EXPECT_EQ(rects[0].brush.style, bsClear);
  auto circles = cv.callsOf(TRecordingCanvas::Ellipse);
  ASSERT_EQ(circles.size(), 1u);  // the pin
  // The pin circle surrounds the pin at (180, 108), which is the note's lower right corner.
  EXPECT_EQ(circles[0].pts, (std::vector<TPoint>{{175, 103}, {186, 114}}));
  EXPECT_EQ(circles[0].pen, (TPen{clGray, psSolid, 1}));
  auto squares = cv.callsOf(TRecordingCanvas::Polyline);
  ASSERT_EQ(squares.size(), 1u);  // the origin's rounded square within (54, 54) .. (66, 66)
  for (TPoint p : squares[0].pts) {
    EXPECT_GE(std::min(p.x, p.y), 54);
    EXPECT_LE(std::max(p.x, p.y), 66);
  }
  auto texts = cv.callsOf(TRecordingCanvas::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  // The text box sits 2 pixels inside the outline on every side.
  EXPECT_EQ(texts[0].pts, (std::vector<TPoint>{{62, 62}, {178, 106}}));
  // The text lines are joined with CR LF and passed as one string to a word-breaking draw.
  EXPECT_EQ(texts[0].text, "first\r\nsecond");
  EXPECT_TRUE(texts[0].flags & DT_WORDBREAK);

  // Outside the edit mode: a silver outline and the text only; a selected pin is red.
  note->selected[1] = true;
  TRecordingCanvas sim;
  note->draw(sim, false);
  ASSERT_EQ(sim.callsOf(TRecordingCanvas::Rectangle).size(), 1u);
  EXPECT_EQ(sim.callsOf(TRecordingCanvas::Rectangle)[0].pen.color, clSilver);
  EXPECT_TRUE(sim.callsOf(TRecordingCanvas::Ellipse).empty());
  TRecordingCanvas edit;
  note->draw(edit, true);
  EXPECT_EQ(edit.callsOf(TRecordingCanvas::Ellipse)[0].pen, (TPen{clRed, psSolid, 3}));

  // The note stays on page 0, so a project showing page 1 makes draw emit no calls at all.
  pr.p->page = 1;
  TRecordingCanvas none;
  note->draw(none, true);
  EXPECT_TRUE(none.calls.empty());
}

TEST(BasicComponents, NoteDraggedByItsPin) {
  Project pr;
  auto note = pr.make<TUserNoteComponent>(COMP_USER_NOTE);  // origin (20, 20), size (20, 20)
  note->selected[1] = true;
  // Pixel (300, 192) is unit (50, 32). Less the origin (20, 20), that gives the new pin offset
  // (30, 12).
  EXPECT_TRUE(note->dragTo(50 * 6, 32 * 6));
  EXPECT_EQ(note->pt[1], (TPoint{30, 12}));
  // Unit x 400 would give an offset of 380, which is held to the note's maxOffset of 80; y keeps
  // -10, above the origin.
  note->dragTo(400 * 6, 10 * 6);  // far right, above the origin
  EXPECT_EQ(note->pt[1], (TPoint{80, -10}));

  // A rectangle turned inside out by the drag still takes its clicks.
  TRecordingCanvas cv;
  note->draw(cv, false);
  // The origin (120, 120) and pin (600, 60) in pixels are sorted into a proper rectangle, with top
  // 60 and bottom 120.
  EXPECT_EQ(note->bounds, (TRect{120, 60, 600, 120}));
  EXPECT_TRUE(note->leftClick(nullptr, 300, 90));
}

TEST(BasicComponents, GroundAndConnectorDrawing) {
  Project pr;
  auto gnd = pr.make<TGNDComponent>(COMP_GND);
  TRecordingCanvas cv;
  gnd->draw(cv, false);
  auto leads = cv.callsOf(TRecordingCanvas::Polyline);
  ASSERT_EQ(leads.size(), 1u);
  // The lead runs from the pin at (20, 16) units down to the origin at (120, 120) pixels, where
  // the image is centred.
  EXPECT_EQ(leads[0].pts.front(), (TPoint{120, 96}));
  EXPECT_EQ(leads[0].pts.back(), (TPoint{120, 120}));
  auto images = cv.callsOf(TRecordingCanvas::DrawImage);
  ASSERT_EQ(images.size(), 1u);
  const int w = gnd->bitmaps[1]->width(), h = gnd->bitmaps[1]->height();
  EXPECT_EQ(images[0].pts[0], (TPoint{120 - w / 2, 120 - h / 2}));

  auto con = pr.make<TConnectorComponent>(COMP_CONNECTOR);
  con->num = 7;
  TFont canvasFont;
  canvasFont.name = "Times New Roman";
  TRecordingCanvas cc;
  cc.font = canvasFont;
  con->draw(cc, false);
  auto labels = cc.callsOf(TRecordingCanvas::TextOut);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "Connector 7");
  EXPECT_EQ(labels[0].pts[0], (TPoint{96, 108}));  // anchor (-4, -2) from (20, 20)
  // The label is drawn bottom-aligned in the component's labelFont, and the canvas font is set
  // back afterwards.
  EXPECT_EQ(labels[0].flags & TA_BOTTOM, unsigned(TA_BOTTOM));
  EXPECT_EQ(labels[0].font, con->labelFont);
  EXPECT_EQ(cc.font, canvasFont);
  // The stored text rectangle ends at the anchor point (96, 108), matching the bottom-aligned
  // output.
  EXPECT_EQ(con->textRect.right, 96);
  EXPECT_EQ(con->textRect.bottom, 108);
  EXPECT_EQ(cc.callsOf(TRecordingCanvas::DrawImage).size(), 1u);

  pr.p->page = 3;
  TRecordingCanvas none;
  con->draw(none, true);
  EXPECT_TRUE(none.calls.empty());
}

TEST(BasicComponents, PicturesMeetTheirLeads) {
  // Where the lead reaches the edge of the picture, the picture carries it on.
  Project pr;
  auto gnd = pr.make<TGNDComponent>(COMP_GND);
  const QImage& g = *gnd->bitmaps[1];
  // The ground picture is dark where the lead enters at its top middle and white in its corner.
  EXPECT_TRUE(darkNear(g, g.width() / 2, 0));
  EXPECT_EQ(QColor(g.pixel(0, 0)), QColor(Qt::white));

  auto con = pr.make<TConnectorComponent>(COMP_CONNECTOR);
  for (int r = 0; r < 4; ++r) {
    con->rot = r;
    const QImage& img = *con->bitmaps[r];
    const int half = img.width() / 2;
    // This turns the -x edge point of the picture, relative to its centre, for the current
    // rotation; adding half turns that into pixel coordinates in the image.
    TPoint edge = con->rotatePoint(-half, 0);  // the pin lies along -x
    EXPECT_TRUE(darkNear(img, edge.x + half, edge.y + half)) << r;
  }
}

TEST(BasicComponents, ClicksReportThroughTheMainWindow) {
  Project pr;
  auto note = pr.make<TUserNoteComponent>(COMP_USER_NOTE);  // (120, 120) .. (240, 240)
  note->text = {"a"};
  auto con = pr.make<TConnectorComponent>(COMP_CONNECTOR);  // (108, 108) .. (132, 132)
  con->moveBy(40, 0);
  con->layout();  // (348, 108) .. (372, 132)

  // Each click is one pixel outside a box (left edge 120, right edge 372), so nothing is logged
  // and the project stays unmodified.
  EXPECT_FALSE(note->leftClick(CONTROL, 119, 150));
  EXPECT_FALSE(con->rightClick(CONTROL, 373, 120));
  EXPECT_TRUE(pr.mf.events.empty());
  EXPECT_FALSE(pr.p->modified);

  // The corner (240, 240) counts as inside. A right click opens the note editor over the whole
  // note rectangle and marks the project modified.
  EXPECT_TRUE(note->rightClick(CONTROL, 240, 240));
  EXPECT_EQ(pr.mf.events, std::vector<std::string>{"note"});
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(pr.mf.noteControl, CONTROL);
  EXPECT_EQ(pr.mf.noteRect, (TRect{120, 120, 240, 240}));
  ASSERT_EQ(pr.mf.noteLines, &note->text);
  // The editor writes straight into the note.
  *pr.mf.noteLines = {"edited", "text"};
  EXPECT_EQ(note->text.size(), 2u);
  EXPECT_TRUE(note->leftClick(CONTROL, 130, 130));

  pr.mf.events.clear();
  // Each connector click first closes the component dialog, then opens the value popup at the
  // click point; the corner (348, 108) is inside as well.
  EXPECT_TRUE(con->leftClick(CONTROL, 360, 120));
  EXPECT_TRUE(con->rightClick(nullptr, 348, 108));
  EXPECT_EQ(pr.mf.events, (std::vector<std::string>{"close", "popup", "close", "popup"}));
  EXPECT_EQ(pr.mf.popupFor, con.get());
  EXPECT_EQ(pr.mf.popupAt, (TPoint{348, 108}));

  // Not on the page the schematic shows.
  pr.mf.events.clear();
  // Both components are on page 0, so with page 1 shown neither click is taken and no service is
  // called.
  pr.p->page = 1;
  EXPECT_FALSE(note->leftClick(CONTROL, 130, 130));
  EXPECT_FALSE(con->leftClick(CONTROL, 360, 120));
  EXPECT_TRUE(pr.mf.events.empty());
}

