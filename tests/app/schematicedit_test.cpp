// Editing the schematic with the mouse: placing from the palette, picking
// and moving, pins and wires, the selection rectangle, the menus a right
// press opens, Rotate and Delete, and clicks in simulate mode.
#include <QLabel>
#include <QToolButton>

#include "app/schematic/memoform.h"
#include "model/netlist.h"
#include "model/passive.h"
#include "tests/app/schematicfixture.h"
#include "widgets/compdialog.h"
#include "widgets/wizardsite.h"

namespace trevum::testing {
namespace {

using W = SchematicWindow;

TEST(SchematicEdit, ResistorButtonPlacesAResistorAtThePressedCell) {
  W w;
  w.p().modified = false;
  w.form.updateModified();
  QToolButton* button = w.s.paletteButtons[COMP_RESISTOR];
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->objectName().toStdString(), "ResistorBtn");
  EXPECT_EQ(button->toolTip().toStdString(), "Resistor");
  button->click();
  ASSERT_NE(w.s.placePreview, nullptr);
  EXPECT_EQ(w.store().all.count, 0);  // the preview is not part of the project

  w.move(61, 61, Qt::NoButton);
  EXPECT_EQ(w.s.placePreview->pt[0], (TPoint{10, 10}));
  EXPECT_EQ(w.s.statusPanel->text().toStdString(), " 10  10");
  w.press(61, 61);
  ASSERT_EQ(w.store().all.count, 1);
  TComponentBase* r = w.store().head;
  EXPECT_EQ(r->type, COMP_RESISTOR);
  EXPECT_EQ(r->pt[0], (TPoint{10, 10}));
  EXPECT_FALSE(r->anySelected());
  EXPECT_EQ(w.s.placePreview, nullptr);
  EXPECT_EQ(w.s.placeType, 0);
  // The netlist was rebuilt: both pins on nodes of their own.
  ASSERT_NE(w.p().matrices, nullptr);
  EXPECT_NE(r->nodes[1], r->nodes[2]);
  EXPECT_TRUE(w.form.modLabel->isVisibleTo(&w.form));

  // One press places one part.
  w.release(61, 61);
  w.click(121, 61);
  EXPECT_EQ(w.store().all.count, 1);
}

TEST(SchematicEdit, ThePreviewDoesNotCountTowardTheFactorysLimits) {
  struct Case {
    int code;
    int present;
    bool placed;
    const char* box;
  };
  const Case cases[] = {
      {COMP_GND, 999, true, nullptr},
      {COMP_GND, 1000, false, "Max number of components reached"},
      {COMP_TS_DRIVER, 49, true, nullptr},
      {COMP_TS_DRIVER, 50, false, "Max number of TSDriver components reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " with " + std::to_string(c.present));
    W w;
    for (int i = 0; i < c.present; ++i) {
      TComponentBase* made = createComponent(c.code, &w.p());
      ASSERT_NE(made, nullptr);
      made->pt[0] = {i % 200, i / 200};
      w.store().append(made);
    }
    w.p().rebuildNetwork();
    w.boxes.clear();
    w.place(c.code, 300, 300);
    EXPECT_EQ(w.store().all.count, c.present + (c.placed ? 1 : 0));
    EXPECT_EQ(w.s.placeType, 0);
    EXPECT_EQ(w.s.placePreview, nullptr);
    if (c.box) {
      ASSERT_EQ(w.boxes.calls().size(), 1u);
      EXPECT_EQ(w.boxes.calls()[0].caption, "Create component");
      EXPECT_EQ(w.boxes.calls()[0].text, c.box);
    } else {
      EXPECT_TRUE(w.boxes.calls().empty());
    }
  }
}

TEST(SchematicEdit, AProjectChangeForgetsThePicksAndThePlacement) {
  W w;
  w.make(COMP_RESISTOR, {30, 30});
  w.click(W::px(30), W::px(30));
  w.s.startPlacing(COMP_CAPACITOR);
  ASSERT_NE(w.s.placePreview, nullptr);
  w.form.projNewMenuClick();
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_EQ(w.s.placePreview, nullptr);

  // A project closed while its part was being placed: the preview is let go
  // without reaching into the freed project.
  w.make(COMP_RESISTOR, {30, 30});
  w.click(W::px(30), W::px(30));
  w.s.startPlacing(COMP_CAPACITOR);
  TGenFilter* closing = w.form.currentProject;
  TGenFilter* before = w.form.projects;
  while (before->next != closing) before = before->next;
  before->next = nullptr;
  w.form.currentProject = before;
  delete closing;
  w.form.updateSchematic();
  EXPECT_EQ(w.s.placePreview, nullptr);
  EXPECT_EQ(w.s.selCount(), 0);
}

TEST(SchematicEdit, PointerCellStopsAt264By198ButADropUsesThePressedCell) {
  W w;
  w.move(1915, 1195, Qt::NoButton);
  EXPECT_EQ(w.s.statusPanel->text().toStdString(), "264 198");
  w.s.startPlacing(COMP_CAPACITOR);
  w.move(1700, 1197, Qt::NoButton);
  EXPECT_EQ(w.s.placePreview->pt[0], (TPoint{264, 198}));
  w.press(1700, 1197);
  ASSERT_NE(w.store().head, nullptr);
  EXPECT_EQ(w.store().head->pt[0], (TPoint{283, 200}));
}

// Two resistors picked with Shift, then dragged from inside their frame.
struct Picked : W {
  TComponentBase* a = make(COMP_RESISTOR, {40, 40});
  TComponentBase* b = make(COMP_RESISTOR, {60, 50});
  Picked() {
    click(px(40), px(40));
    click(px(60), px(50), Qt::LeftButton, Qt::ShiftModifier);
  }
};

TEST(SchematicEdit, MultiSelectionMovesByWholeGridSteps) {
  struct Case {
    int dx, dy;
    TPoint step;
  };
  const Case cases[] = {
      {11, 0, {1, 0}}, {-11, 0, {-1, 0}}, {5, 0, {0, 0}}, {-5, 0, {0, 0}},
      {0, 11, {0, 1}}, {0, -11, {0, -1}}, {13, -25, {2, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    Picked w;
    ASSERT_EQ(w.s.selCount(), 2);
    const int x = W::px(50), y = W::px(45);  // inside the frame, on no point
    w.press(x, y);
    ASSERT_EQ(w.s.selCount(), 2);
    w.move(x + c.dx, y + c.dy);
    w.release(x + c.dx, y + c.dy);
    EXPECT_EQ(w.a->pt[0], (TPoint{40 + c.step.x, 40 + c.step.y}));
    EXPECT_EQ(w.b->pt[0], (TPoint{60 + c.step.x, 50 + c.step.y}));
    EXPECT_EQ(w.s.selCount(), 2);  // the picks survive the release
  }
}

TEST(SchematicEdit, APressOnTheFramesEdgeNeitherClearsNorMoves) {
  Picked w;
  const TRect frame = w.s.selRect;
  const TPoint anchor = w.s.dragAnchor;
  w.press(frame.left, (frame.top + frame.bottom) / 2);
  EXPECT_EQ(w.s.selCount(), 2);
  EXPECT_EQ(w.s.dragAnchor, anchor);
  w.release(frame.left, (frame.top + frame.bottom) / 2);
  EXPECT_EQ(w.a->pt[0], (TPoint{40, 40}));

  // Shift+click on a picked part keeps it; a click outside the frame drops all.
  w.click(W::px(40), W::px(40), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(w.s.selCount(), 2);
  EXPECT_TRUE(w.a->selected[0]);
  w.click(W::px(150), W::px(150));
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_FALSE(w.a->anySelected() || w.b->anySelected());
}

TEST(SchematicEdit, AMultiMoveAcrossTheImagesBorderMovesNothing) {
  W w;
  TComponentBase* a = w.make(COMP_RESISTOR, {8, 40});
  TComponentBase* b = w.make(COMP_RESISTOR, {20, 40});
  w.click(W::px(8), W::px(40));
  w.click(W::px(20), W::px(40), Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(w.s.selCount(), 2);
  const int y = W::px(40) + 3;
  w.press(W::px(14), y);
  w.move(W::px(14) - 60, y);  // the frame's left edge would pass 0
  w.release(W::px(14) - 60, y);
  EXPECT_EQ(a->pt[0], (TPoint{8, 40}));
  EXPECT_EQ(b->pt[0], (TPoint{20, 40}));
}

TEST(SchematicEdit, RectanglePicksTopLevelPartsOfThePageOnly) {
  W w;
  TComponentBase* r = w.make(COMP_RESISTOR, {30, 30});
  TComponentGroup* g = w.group({50, 30}, {{50, 40}, {60, 40}});
  TComponentBase* other = w.make(COMP_RESISTOR, {40, 40}, 1);
  TComponentBase* outside = w.make(COMP_RESISTOR, {100, 30});
  w.drag({W::px(20), W::px(20)}, {W::px(70), W::px(50)});
  ASSERT_EQ(w.s.selCount(), 2);
  EXPECT_EQ(w.s.selection[0], r);
  EXPECT_EQ(w.s.selection[1], g);
  EXPECT_FALSE(other->anySelected());
  EXPECT_FALSE(outside->anySelected());
  for (TComponentBase* m = g->activeSetting->members; m; m = m->next) EXPECT_FALSE(m->selected[0]);

  // Edges count as inside, compared in exact grid units.
  W e;
  TComponentBase* edge = e.make(COMP_RESISTOR, {30, 30});
  e.drag({W::px(20), W::px(20)}, {W::px(30), W::px(30)});
  EXPECT_EQ(e.s.selCount(), 1);
  EXPECT_TRUE(edge->selected[0]);
  W f;
  f.make(COMP_RESISTOR, {30, 30});
  f.drag({W::px(20), W::px(20)}, {W::px(30) - 1, W::px(30) - 1});
  EXPECT_EQ(f.s.selCount(), 0);
}

TEST(SchematicEdit, RectangleOverManyPartsPicksAndMovesThemAll) {
  W w;
  std::vector<TComponentBase*> parts;
  for (int i = 0; i < 160; ++i) parts.push_back(w.make(COMP_GND, {20 + (i % 20) * 10, 20 + (i / 20) * 10}));
  w.drag({W::px(15), W::px(15)}, {W::px(215), W::px(100)});
  ASSERT_EQ(w.s.selCount(), 160);
  const int x = W::px(22), y = W::px(22);
  w.press(x, y);
  ASSERT_EQ(w.s.selCount(), 160);
  w.move(x + 12, y + 18);
  w.release(x + 12, y + 18);
  for (int i = 0; i < 160; ++i)
    ASSERT_EQ(parts[i]->pt[0], (TPoint{22 + (i % 20) * 10, 23 + (i / 20) * 10})) << i;
}

TEST(SchematicEdit, OnePickedPartFollowsThePointer) {
  W w;
  TComponentBase* r = w.make(COMP_RESISTOR, {30, 30});
  w.drag({W::px(30), W::px(30)}, {W::px(45) + 2, W::px(33) - 2});
  EXPECT_EQ(r->pt[0], (TPoint{45, 33}));
  EXPECT_EQ(w.s.selCount(), 1);
  EXPECT_TRUE(r->selected[0]);
  // The move has rebuilt the netlist at the release: the pins are where they now are.
  EXPECT_EQ(r->pointPos(1), (TPoint{41, 33}));
}

TEST(SchematicEdit, AWireEndDraggedOntoAPinJoinsItsNodeAtTheRelease) {
  W w;
  TComponentBase* r = w.make(COMP_RESISTOR, {40, 20});
  TComponentBase* wire = w.make(COMP_WIRE, {30, 40});
  const TPoint pin = r->pointPos(1);
  const TPoint end = wire->pointPos(2);
  ASSERT_NE(wire->nodes[2], r->nodes[1]);

  w.press(W::px(end.x), W::px(end.y));
  EXPECT_EQ(w.s.selCount(), 0);  // a pin drag, not a pick
  w.move(W::px(pin.x) - 10, W::px(pin.y) + 10);
  w.move(W::px(pin.x), W::px(pin.y));
  EXPECT_TRUE(w.s.pinDragging);
  EXPECT_NE(wire->nodes[2], r->nodes[1]);  // joined only at the release
  w.release(W::px(pin.x), W::px(pin.y));
  EXPECT_EQ(wire->pointPos(2), pin);
  EXPECT_EQ(wire->nodes[2], r->nodes[1]);
  EXPECT_FALSE(wire->anySelected());  // a pin drag ends unselected

  // A second wire's end left on empty space joins nothing.
  TComponentBase* loose = w.make(COMP_WIRE, {80, 40});
  const TPoint end2 = loose->pointPos(2);
  w.drag({W::px(end2.x), W::px(end2.y)}, {W::px(end2.x + 3), W::px(end2.y + 7)});
  ASSERT_EQ(loose->pointPos(2), (TPoint{end2.x + 3, end2.y + 7}));
  for (TComponentBase* c : w.store().all) {
    if (c == loose) continue;
    for (int i = 1; i <= c->nPins; ++i) EXPECT_NE(c->nodes[i], loose->nodes[2]);
  }
}

// A pin dragged past its part's reach stops there: the status bar says so
// while it is held there, and no longer once it is back within or let go.
TEST(SchematicEdit, APinHeldAtItsReachSaysSoWhileDragged) {
  W w;
  TComponentBase* wire = w.make(COMP_WIRE, {30, 40});
  const TPoint origin = wire->pt[0];
  const TPoint end = wire->pointPos(2);
  const int reach = wire->maxOffset;
  const QString held = QString("Held at its longest reach: %1 grid steps (%2 px) from its part")
                           .arg(reach)
                           .arg(reach * wire->scale);
  w.press(W::px(end.x), W::px(end.y));
  w.move(W::px(origin.x + reach + 20), W::px(end.y));
  EXPECT_EQ(wire->pointPos(2).x, origin.x + reach);
  EXPECT_EQ(w.s.dragCapPanel->text(), held);
  w.move(W::px(origin.x + reach - 2), W::px(end.y));
  EXPECT_EQ(wire->pointPos(2).x, origin.x + reach - 2);
  EXPECT_TRUE(w.s.dragCapPanel->text().isEmpty());
  w.move(W::px(origin.x - reach - 9), W::px(end.y));
  EXPECT_EQ(w.s.dragCapPanel->text(), held);
  w.release(W::px(origin.x - reach - 9), W::px(end.y));
  EXPECT_TRUE(w.s.dragCapPanel->text().isEmpty());
}

TEST(SchematicEdit, RightPressMenus) {
  struct Case {
    const char* name;
    std::function<void(W&)> setUp;
    TPoint at;
    std::vector<W::Menu> menus;
  };
  const std::vector<std::string> none;
  const Case cases[] = {
      {"empty space, nothing copied", [](W&) {}, {300, 300}, {{"imageMenu2", {}}}},
      {"empty space with a copy", [](W& w) { w.s.copyText = "copy"; }, {300, 300},
       {{"imageMenu", {"Paste"}}, {"imageMenu2", {}}}},
      {"a resistor", [](W& w) { w.make(COMP_RESISTOR, {50, 50}); }, {300, 300},
       {{"imageMenu", {"Rotate", "Copy", "Cut", "Delete"}}}},
      {"a placed complex impedance", [](W& w) { w.make(COMP_COMPLEX_Z, {50, 50}); }, {300, 300},
       {{"imageMenu", {"Copy", "Cut", "Delete"}}}},
      {"a group", [](W& w) { w.group({50, 50}, {{60, 60}}); }, {300, 300},
       {{"imageMenu", {"Copy", "Cut", "Delete", "Ungroup"}}}},
      {"a preview of a complex impedance", [](W& w) { w.s.startPlacing(COMP_COMPLEX_Z); }, {300, 300},
       {{"imageMenu", {"Rotate"}}}},
      {"a preview of a ground", [](W& w) { w.s.startPlacing(COMP_GND); }, {300, 300}, {{"imageMenu", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W w;
    c.setUp(w);
    w.press(c.at.x, c.at.y, Qt::RightButton);
    ASSERT_EQ(w.menus.size(), c.menus.size());
    for (std::size_t i = 0; i < c.menus.size(); ++i) {
      EXPECT_EQ(w.menus[i].name, c.menus[i].name);
      EXPECT_EQ(w.menus[i].enabled, c.menus[i].enabled);
    }
  }

  // Two picked parts and a press inside their frame: Group as well.
  Picked w;
  w.press(W::px(50), W::px(45), Qt::RightButton);
  ASSERT_EQ(w.menus.size(), 1u);
  EXPECT_EQ(w.menus[0].enabled, (std::vector<std::string>{"Copy", "Cut", "Delete", "Group"}));
  EXPECT_EQ(w.s.selCount(), 2);
  // The Insert menu's cell is kept, at most 264, 198.
  W far;
  far.press(1900, 1190, Qt::RightButton);
  EXPECT_EQ(far.s.insertCell, (TPoint{264, 198}));
}

TEST(SchematicEdit, RotateTurnsThePreviewOrTheOnePickedPart) {
  W w;
  w.s.startPlacing(COMP_CAPACITOR);
  w.onMenu = [&](QMenu*) { w.s.imageMenuRotate->trigger(); };
  w.press(300, 300, Qt::RightButton);
  EXPECT_EQ(w.s.placePreview->rot, 1);
  w.onMenu = nullptr;
  w.move(W::px(30), W::px(30), Qt::NoButton);
  w.click(W::px(30), W::px(30));
  TComponentBase* c = w.store().head;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->rot, 1);  // the drop keeps the preview's turn

  w.click(W::px(30), W::px(30));
  ASSERT_EQ(w.s.selCount(), 1);
  w.s.imageMenuRotateClick();
  EXPECT_EQ(c->rot, 0);  // a two-pin part turns between its two positions
}

TEST(SchematicEdit, DeleteAsksOnceAndStopsAtNo) {
  Picked w;
  w.boxes.queue(IDNO);
  w.s.imageMenuDeleteClick();
  EXPECT_EQ(w.store().all.count, 2);
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_FALSE(w.a->anySelected());

  w.click(W::px(40), W::px(40));
  w.click(W::px(60), W::px(50), Qt::LeftButton, Qt::ShiftModifier);
  w.boxes.clear();
  w.boxes.queue(IDYES);
  w.s.imageMenuDeleteClick();
  ASSERT_EQ(w.boxes.calls().size(), 1u);
  EXPECT_EQ(w.boxes.calls()[0].caption, "Delete component(s)");
  EXPECT_EQ(w.store().all.count, 0);
  EXPECT_EQ(w.store().head, nullptr);
  EXPECT_EQ(w.s.selRect, TRect{});
}

TEST(SchematicEdit, SimulateModeHandsClicksToTheParts) {
  W w;
  auto* sw = static_cast<TPassiveComponent*>(w.make(COMP_SWITCH, {30, 30}));
  const int before = sw->current().swmode;
  w.p().editMode = false;
  w.s.updateEditMode();
  // The part's own click decides what it covers; its bounds come with drawing.
  w.s.draw();
  const TRect b = sw->bounds;
  ASSERT_GT(b.right, b.left);
  w.click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  EXPECT_NE(sw->current().swmode, before);
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_FALSE(sw->anySelected());  // no picking in simulate mode
}

TEST(SchematicEdit, SimulateClicksOpenThePopupAndTheNoteEditorAndAModeSwitchClosesThem) {
  W w;
  TComponentBase* r = w.make(COMP_RESISTOR, {30, 30});
  TComponentBase* note = w.make(COMP_USER_NOTE, {60, 30});
  TComponentBase* away = w.make(COMP_USER_NOTE, {90, 30}, 1);
  w.p().editMode = false;
  w.s.updateEditMode();
  w.s.draw();
  auto centre = [](TComponentBase* c) {
    return TPoint{(c->bounds.left + c->bounds.right) / 2, (c->bounds.top + c->bounds.bottom) / 2};
  };
  const TPoint rc = centre(r);
  w.click(rc.x, rc.y);
  ASSERT_NE(w.form.openComponentDialog, nullptr);
  EXPECT_NE(dynamic_cast<TCompDialog*>(w.form.openComponentDialog.data()), nullptr);
  w.s.PageControl->setCurrentIndex(0);
  EXPECT_EQ(w.form.openComponentDialog, nullptr);

  w.s.PageControl->setCurrentIndex(1);
  w.s.draw();
  const TPoint nc = centre(note);
  w.click(nc.x, nc.y, Qt::RightButton);
  ASSERT_NE(dynamic_cast<TMemoForm*>(w.form.openComponentDialog.data()), nullptr);
  w.form.projNewMenuClick();  // a project switch closes it too
  EXPECT_EQ(w.form.openComponentDialog, nullptr);
  (void)away;
}

// Insert reaches the wizard registered under its name with the pressed cell
// and the schematic's side of an insertion; without one nothing is made and
// the request is recorded.
TEST(SchematicEdit, InsertMenuRunsTheRegisteredWizardAtThePressedCell) {
  W w;
  w.onMenu = [&](QMenu* m) {
    if (m == w.s.imageMenu2) w.s.imageMenu2->actions()[0]->menu()->actions()[0]->trigger();
  };
  w.press(W::px(40), W::px(50), Qt::RightButton);
  EXPECT_EQ(w.store().head, nullptr);
  EXPECT_EQ(w.form.missingWindows, std::vector<std::string>{"TPassiveHPLPWizard"});

  // A stand-in wizard that inserts one resistor at the cell.
  QWidget* owner = nullptr;
  registerWizardWindow("TPassiveHPLPWizard", [&](QWidget* o, const TWizardSite& site) {
    owner = o;
    TComponentBase* c = createComponent(COMP_RESISTOR, site.project);
    c->pt[0] = site.cell;
    site.project->components->append(c);
    site.project->components->rebuild();
    site.clearSelection();
    site.select(c);
    site.computeExtent();
    site.rebuildNetlist();
  });
  w.press(W::px(40), W::px(50), Qt::RightButton);
  registerWizardWindow("TPassiveHPLPWizard", {});
  EXPECT_EQ(owner, &w.s);
  ASSERT_NE(w.store().head, nullptr);
  TComponentBase* r = w.store().head;
  EXPECT_EQ(r->pt[0], (TPoint{40, 50}));
  EXPECT_EQ(w.s.selection, std::vector<TComponentBase*>{r});
  EXPECT_TRUE(r->selected[0]);
  EXPECT_NE(w.s.selRect, TRect{});
  EXPECT_GT(r->nodes[1], 0) << "the netlist rebuilt";
  EXPECT_EQ(w.form.missingWindows.size(), 1u);
}

// The same circuit drawn with the mouse and built in code: a generator
// feeding a resistor, a wire, and a capacitor to ground.
TEST(SchematicEdit, ACircuitDrawnWithTheMouseSimulatesLikeTheSameCircuitBuiltInCode) {
  W w;
  TComponentBase* gen = w.place(COMP_GENERATOR, W::px(20), W::px(30));
  TComponentBase* r = w.place(COMP_RESISTOR, W::px(40), W::px(20));
  // The wire's leads run straight along row 20, over no other pin.
  TComponentBase* wire = w.place(COMP_WIRE, W::px(60), W::px(20));
  w.s.startPlacing(COMP_CAPACITOR);
  w.onMenu = [&](QMenu*) { w.s.imageMenuRotate->trigger(); };
  w.press(10, 10, Qt::RightButton);
  w.onMenu = nullptr;
  w.move(W::px(80), W::px(24), Qt::NoButton);
  w.click(W::px(80), W::px(24));
  TComponentBase* cap = w.last();
  TComponentBase* gnd = w.place(COMP_GND, W::px(100), W::px(60));
  ASSERT_EQ(w.store().all.count, 5);

  // Wire up by dragging pins onto pins: the generator's pin to the resistor,
  // the wire's ends from the resistor to the capacitor, ground's pin to the capacitor.
  auto dragPin = [&](TComponentBase* c, int pin, TPoint to) {
    const TPoint from = c->pointPos(pin);
    w.drag({W::px(from.x), W::px(from.y)}, {W::px(to.x), W::px(to.y)});
    EXPECT_EQ(c->pointPos(pin), to);
  };
  dragPin(gen, 1, r->pointPos(1));
  dragPin(wire, 1, r->pointPos(2));
  dragPin(wire, 2, cap->pointPos(1));
  dragPin(gnd, 1, cap->pointPos(2));
  EXPECT_EQ(gen->nodes[1], r->nodes[1]);
  EXPECT_EQ(r->nodes[2], cap->nodes[1]);
  EXPECT_NE(cap->nodes[1], 0);
  EXPECT_EQ(cap->nodes[2], 0);

  // Simulate: the project computes, as the mode switch does.
  w.s.PageControl->setCurrentIndex(1);
  ASSERT_FALSE(w.p().editMode);
  ASSERT_FALSE(w.p().singular);
  const auto drawn = w.p().zMag;
  TGenFilter* drawnProject = &w.p();

  // The same parts in code, in a second project, placed pin to pin.
  w.form.projNewMenuClick();
  ASSERT_NE(&w.p(), drawnProject);
  auto pinAt = [](TComponentBase* c, int pin, TPoint at) {
    const TPoint now = c->pointPos(pin);
    c->pt[0] = {c->pt[0].x + at.x - now.x, c->pt[0].y + at.y - now.y};
  };
  TComponentBase* g2 = w.make(COMP_GENERATOR, {20, 30});
  TComponentBase* r2 = w.make(COMP_RESISTOR, {0, 0});
  pinAt(r2, 1, g2->pointPos(1));
  TComponentBase* c2 = w.make(COMP_CAPACITOR, {0, 0});
  c2->rot = 1;
  pinAt(c2, 1, r2->pointPos(2));
  TComponentBase* gnd2 = w.make(COMP_GND, {0, 0});
  pinAt(gnd2, 1, c2->pointPos(2));
  w.p().rebuildNetwork();
  ASSERT_EQ(g2->nodes[1], r2->nodes[1]);
  ASSERT_EQ(r2->nodes[2], c2->nodes[1]);
  ASSERT_NE(c2->nodes[1], 0);
  ASSERT_EQ(c2->nodes[2], 0);
  w.p().editMode = false;
  w.s.updateEditMode();
  ASSERT_FALSE(w.p().singular);
  const int n = getNumPoints();
  ASSERT_GT(n, 10);
  for (int i = 0; i < n; ++i) ASSERT_DOUBLE_EQ(w.p().zMag[i], drawn[i]) << i;
  // Not a flat line: the capacitor shows.
  EXPECT_GT(drawn[0], 100 * drawn[n - 1]);
}

}  // namespace
}  // namespace trevum::testing
