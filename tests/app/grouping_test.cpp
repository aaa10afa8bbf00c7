// The schematic's Group, Ungroup, Copy, Cut and Paste, with the boxes and
// dialogs scripted.
#include <QMenu>
#include <QTemporaryDir>

#include "model/passive.h"
#include "platform/dialogs.h"
#include "tests/app/schematicfixture.h"

namespace trevum::testing {
namespace {

using W = SchematicWindow;
// Without the boxes every start shows.
struct G : W {
  // Empties the scripted boxes right after the fixture is built, so each test's calls() holds only
  // the messages its own steps raise; the size checks below count on this.
  G() { boxes.clear(); }
};

// Picks parts as a whole, as the mouse does.
void pick(W& w, std::vector<TComponentBase*> parts) {
  // Unmarks the previous selection first, so parts left out of the new pick do not stay marked.
  for (TComponentBase* c : w.s.selection) c->clearSelection();
  for (TComponentBase* c : parts) {
    // Clearing before setting slot 0 leaves slot 0 as the only mark on each picked part.
    c->clearSelection();
    c->selected[0] = true;
  }
  w.s.selection = std::move(parts);
  // Recomputed after the selection is replaced, so the extent reflects only the new pick.
  w.s.computeExtent();
}

std::vector<TComponentBase*> chainOf(const TGenFilter& p) {
  std::vector<TComponentBase*> r;
  // Follows next from head, giving the project's top-level order; members inside a group are not
  // in this chain.
  for (TComponentBase* c = p.components->head; c; c = c->next) r.push_back(c);
  return r;
}

std::vector<TComponentBase*> membersOf(const TComponentGroup& g) {
  std::vector<TComponentBase*> r;
  // A group with no active setting yields an empty list instead of a null dereference.
  for (TComponentBase* c = g.activeSetting ? g.activeSetting->members : nullptr; c; c = c->next) r.push_back(c);
  return r;
}

// A right press on empty space at a cell, answered with Paste.
void pasteAt(W& w, TPoint cell) {
  // Answers only the schematic's image menu with Paste; any other menu that opens is left
  // unanswered.
  w.onMenu = [&](QMenu* m) {
    if (m == w.s.imageMenu) w.s.imageMenuPaste->trigger();
  };
  w.press(W::px(cell.x), W::px(cell.y), Qt::RightButton);
  // Reset before returning, because the handler captures w by reference and would otherwise answer
  // later menus too.
  w.onMenu = nullptr;
}

// The grid rectangle of parts as Paste measures it.
TRect extentOf(const std::vector<TComponentBase*>& parts) {
  // Starts inverted (left and top huge, right and bottom zero), so the first part's extendRect
  // sets every side; an empty list returns this inverted rectangle unchanged.
  TRect r{1000000, 1000000, 0, 0};
  for (TComponentBase* c : parts) c->extendRect(r, false);
  return r;
}

// Valid only for passive parts such as resistors, capacitors and inductors; val is the current
// setting's value.
double valueOf(TComponentBase* c) { return static_cast<TPassiveComponent*>(c)->current().val; }

// The resistor `before` is not picked, so it must stay outside the group while the other three,
// one of them a group, go inside.
TEST(Grouping, GroupPacksThePickedPartsIntoOneSettingAroundTheirMiddle) {
  G w;
  TComponentBase* before = w.make(COMP_RESISTOR, {10, 10});
  TComponentBase* r1 = w.make(COMP_RESISTOR, {40, 40});
  TComponentGroup* inner = w.group({60, 40}, {{62, 44}});
  TComponentBase* r2 = w.make(COMP_CAPACITOR, {80, 60});
  pick(w, {r1, inner, r2});
  const TRect frame = extentOf({r1, inner, r2});
  // Expected result: the chain becomes [before, g], with one setting holding r1, inner and r2 in
  // pick order, all unmarked and flagged inGroup.
  w.s.imageMenuGroupClick();

  const std::vector<TComponentBase*> chain = chainOf(w.p());
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], before);
  auto* g = dynamic_cast<TComponentGroup*>(chain[1]);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->firstSetting, g->activeSetting);
  EXPECT_EQ(g->firstSetting->next, nullptr);
  EXPECT_EQ(membersOf(*g), (std::vector<TComponentBase*>{r1, inner, r2}));
  for (TComponentBase* c : {r1, static_cast<TComponentBase*>(inner), r2}) {
    EXPECT_TRUE(c->inGroup);
    EXPECT_FALSE(c->anySelected());
  }
  // The anchor is the integer middle of the extent; for example left 38 and right 85 give x = 123
  // / 2 = 61.
  EXPECT_EQ(g->pt[0], (TPoint{(g->extent.left + g->extent.right) / 2, (g->extent.top + g->extent.bottom) / 2}));
  EXPECT_LE(g->extent.left, frame.left);
  EXPECT_GE(g->extent.right, frame.right);
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_TRUE(w.p().modified);
  // Every member is registered through the group.
  EXPECT_EQ(w.store().topLevel.count, 2);
  // Members leave the top-level list but stay in the store's full list.
  EXPECT_GE(w.store().all.indexOf(r2), 0);
}

TEST(Grouping, NotesConnectorsDriversAndBafflesAreRefused) {
  // Each refused kind is paired with a resistor; a refusal must leave the chain, the inGroup flags
  // and both picks as they were.
  for (int code : {COMP_USER_NOTE, COMP_CONNECTOR, COMP_DRIVER, COMP_TS_DRIVER, COMP_BAFFLE}) {
    SCOPED_TRACE(code);
    G w;
    TComponentBase* r = w.make(COMP_RESISTOR, {40, 40});
    TComponentBase* other = w.make(code, {60, 40});
    ASSERT_NE(other, nullptr);
    pick(w, {r, other});
    w.s.imageMenuGroupClick();
    ASSERT_EQ(w.boxes.calls().size(), 1u);
    EXPECT_EQ(w.boxes.calls()[0].caption, "Group error");
    EXPECT_EQ(w.boxes.calls()[0].text,
              "Driver units, loudspeaker units, connectors or baffles cannot be included in a component group");
    EXPECT_EQ(chainOf(w.p()), (std::vector<TComponentBase*>{r, other}));
    EXPECT_FALSE(r->inGroup);
    EXPECT_EQ(w.s.selCount(), 2);
  }
}

// None of the three cases picks the group alone, so each one must warn, with an empty caption, and
// leave the chain untouched.
TEST(Grouping, UngroupWarnsUnlessOneGroupIsPicked) {
  struct Case {
    const char* what;
    int picks;  // 0 none, 1 a resistor, 2 two parts
    const char* text;
  };
  const Case cases[] = {
      {"nothing", 0, "You must select a group to ungroup"},
      {"a resistor", 1, "You must select a group to ungroup"},
      {"two parts", 2, "Select only one group to ungroup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    G w;
    TComponentBase* r = w.make(COMP_RESISTOR, {40, 40});
    TComponentGroup* g = w.group({60, 40}, {{62, 44}});
    if (c.picks == 1) pick(w, {r});
    if (c.picks == 2) pick(w, {r, g});
    w.s.imageMenuUngroupClick();
    ASSERT_EQ(w.boxes.calls().size(), 1u);
    EXPECT_EQ(w.boxes.calls()[0].text, c.text);
    EXPECT_EQ(w.boxes.calls()[0].caption, "");
    EXPECT_EQ(chainOf(w.p()), (std::vector<TComponentBase*>{r, g}));
  }
}

TEST(Grouping, UngroupPutsTheActiveSettingInTheGroupsPlace) {
  G w;
  TComponentBase* before = w.make(COMP_RESISTOR, {10, 10});
  TComponentGroup* g = w.group({60, 40}, {{62, 44}, {70, 44}});
  TComponentBase* after = w.make(COMP_RESISTOR, {90, 10});
  const std::vector<TComponentBase*> members = membersOf(*g);
  // A second setting goes with the group (AddressSanitizer sees its members freed once).
  g->cloneSetting();
  g->index = 0;
  g->applySetting();
  ASSERT_EQ(membersOf(*g), members);

  pick(w, {g});
  // Answering No keeps the group in place between before and after.
  w.boxes.queue(IDNO);
  w.s.imageMenuUngroupClick();
  EXPECT_EQ(w.boxes.calls().at(0).caption, "Ungroup");
  EXPECT_EQ(w.boxes.calls().at(0).text,
            "Only the current component set is preserved if you ungroup.\nDo you wish to proceed");
  EXPECT_EQ(chainOf(w.p()), (std::vector<TComponentBase*>{before, g, after}));

  // A wizard's group says what else is lost.
  g->wizardType = 3;
  w.boxes.clear();
  w.boxes.queue(IDYES);
  w.s.imageMenuUngroupClick();
  EXPECT_EQ(w.boxes.calls().at(0).text,
            "Wizard functionality is lost if you ungroup,\nmoreover only the current component set is preserved.\n"
            "Do you wish to proceed");
  // On Yes the two members take the group's slot; the top level then counts before, two members
  // and after, four in all.
  EXPECT_EQ(chainOf(w.p()), (std::vector<TComponentBase*>{before, members[0], members[1], after}));
  for (TComponentBase* m : members) EXPECT_FALSE(m->inGroup);
  EXPECT_EQ(w.store().topLevel.count, 4);
  EXPECT_EQ(w.s.selCount(), 0);
}

TEST(Grouping, CopyAndPasteBetweenProjects) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  const std::string path = dir.path().toStdString() + "/b.qel";
  std::vector<std::pair<int, TPoint>> pastedParts;  // number and origin
  {
    G w;
    TGenFilter* a = &w.p();
    TComponentBase* ts = w.make(COMP_TS_DRIVER, {20, 20});
    TComponentBase* rad = w.make(COMP_RADIATION, {40, 20});
    rad->setLink(ts);
    TComponentBase* r = w.make(COMP_RESISTOR, {30, 40});
    static_cast<TPassiveComponent*>(r)->current().val = 47;
    pick(w, {ts, rad, r});
    w.s.imageMenuCopyClick();
    const std::vector<TComponentBase*> inA = chainOf(*a);
    // Kept to prove later that pasting into B renumbers nothing in A.
    const std::vector<int> numbersInA{ts->num, rad->num, r->num};

    w.form.projNewMenuClick();
    TGenFilter* b = &w.p();
    ASSERT_NE(a, b);
    TComponentBase* own = w.make(COMP_RESISTOR, {5, 5});
    pasteAt(w, {100, 50});
    std::vector<TComponentBase*> first = w.s.selection;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->type, COMP_TS_DRIVER);
    EXPECT_EQ(first[2]->type, COMP_RESISTOR);
    EXPECT_EQ(valueOf(first[2]), 47);
    // Pasted parts get numbers that do not clash with B's own resistor.
    EXPECT_NE(first[2]->num, own->num);
    // The link follows the pasted loudspeaker.
    EXPECT_EQ(first[1]->refNum, first[0]->num);
    EXPECT_EQ(first[1]->linkedComponent(), first[0]);
    // Joined at once, as after a mouse release: the loudspeaker's input pins
    // are on nodes of their own, not on ground (which it would warn about).
    for (int pin : {1, 2}) EXPECT_NE(first[0]->nodes[pin], 0) << pin;
    EXPECT_NE(first[0]->nodes[1], first[0]->nodes[2]);
    // The block's top-left corner is the pressed cell; the parts stay picked on the page shown.
    const TRect e = extentOf(first);
    EXPECT_EQ(e.left, 100);
    EXPECT_EQ(e.top, 50);
    for (TComponentBase* c : first) {
      EXPECT_TRUE(c->selected[0]);
      EXPECT_EQ(c->page, b->page);
    }
    EXPECT_TRUE(b->modified);

    // Twice: a second set with numbers of its own.
    pasteAt(w, {150, 50});
    const std::vector<TComponentBase*> second = w.s.selection;
    ASSERT_EQ(second.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(second[i]->num, first[i]->num);
    EXPECT_EQ(second[1]->linkedComponent(), second[0]);
    // Seven parts: B's own resistor plus two pasted sets of three.
    EXPECT_EQ(chainOf(*b).size(), 7u);

    // A is as it was.
    EXPECT_EQ(chainOf(*a), inA);
    EXPECT_EQ((std::vector<int>{ts->num, rad->num, r->num}), numbersInA);
    EXPECT_EQ(rad->linkedComponent(), ts);

    // B saved and reopened keeps them.
    for (TComponentBase* c : chainOf(*b)) pastedParts.push_back({c->num, c->pt[0]});
    dialogs.queueFile(path);
    w.form.projSaveClick(w.form.projSaveCurrentAsMenu);
  }
  W again;
  dialogs.queueFile(path);
  again.form.projOpenMenuClick();
  const std::vector<TComponentBase*> back = chainOf(again.p());
  ASSERT_EQ(back.size(), pastedParts.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i]->num, pastedParts[i].first);
    EXPECT_EQ(back[i]->pt[0], pastedParts[i].second);
  }
  // Chain order after reopening is own resistor, then loudspeaker, radiation and resistor twice,
  // so indices 2 and 5 are the radiations and 1 and 4 their loudspeakers.
  EXPECT_EQ(back[2]->linkedComponent(), back[1]);
  EXPECT_EQ(back[5]->linkedComponent(), back[4]);
}

TEST(Grouping, ABoxSystemPastedWithItsLoudspeakerTakesIt) {
  G w;
  TComponentBase* ts = w.make(COMP_TS_DRIVER, {20, 20});
  // The group is built by hand: one active setting holding a box load, a radiation and a resistor,
  // none with a link.
  auto* g = static_cast<TComponentGroup*>(createComponent(COMP_GROUP, &w.p()));
  auto* setting = new TComponentLList(g);
  g->appendSetting(setting);
  g->activeSetting = setting;
  g->pt[0] = {60, 40};
  for (int code : {COMP_BOX_LOAD, COMP_RADIATION, COMP_RESISTOR}) {
    TComponentBase* m = createComponent(code, &w.p());
    m->pt[0] = {60, 44};
    m->inGroup = true;
    setting->append(m);
  }
  w.store().append(g);
  w.p().rebuildNetwork();
  pick(w, {ts, g});
  w.s.imageMenuCopyClick();
  pasteAt(w, {120, 80});
  ASSERT_EQ(w.s.selCount(), 2);
  TComponentBase* unit = w.s.selection[0];
  auto* pasted = dynamic_cast<TComponentGroup*>(w.s.selection[1]);
  ASSERT_NE(pasted, nullptr);
  ASSERT_NE(unit, ts);
  const std::vector<TComponentBase*> m = membersOf(*pasted);
  ASSERT_EQ(m.size(), 3u);
  // After pasting, the box load and the radiation refer to the pasted loudspeaker; the resistor
  // keeps -1, meaning no link.
  EXPECT_EQ(m[0]->refNum, unit->num);
  EXPECT_EQ(m[1]->refNum, unit->num);
  EXPECT_EQ(m[1]->linkedComponent(), unit);
  EXPECT_EQ(m[2]->refNum, -1);
  // The original group's members are left alone.
  for (TComponentBase* c : membersOf(*g)) EXPECT_EQ(c->refNum, -1);
}

TEST(Grouping, CutKeepsTheCopyAndDeletesOnlyOnYes) {
  G w;
  TComponentBase* r1 = w.make(COMP_RESISTOR, {40, 40});
  TComponentBase* r2 = w.make(COMP_CAPACITOR, {60, 40});
  TComponentBase* r3 = w.make(COMP_INDUCTOR, {80, 40});
  pick(w, {r1, r2, r3});
  w.boxes.queue(IDNO);
  // With No, Cut still fills the copy and clears the selection but deletes nothing.
  w.s.imageMenuCutClick();
  EXPECT_EQ(w.boxes.calls().at(0).text, "Do you really want to delete the component(s)");
  EXPECT_EQ(chainOf(w.p()), (std::vector<TComponentBase*>{r1, r2, r3}));
  EXPECT_EQ(w.s.selCount(), 0);
  // The copy holds them all.
  pasteAt(w, {100, 100});
  EXPECT_EQ(w.s.selCount(), 3);
  // Six parts: the three originals plus the pasted copy.
  EXPECT_EQ(chainOf(w.p()).size(), 6u);

  // Cut then Paste puts them back at the new place.
  pick(w, {r1, r2, r3});
  w.boxes.clear();
  w.boxes.queue(IDYES);
  // Yes deletes the three originals, leaving only the three pasted earlier.
  w.s.imageMenuCutClick();
  EXPECT_EQ(chainOf(w.p()).size(), 3u);
  pasteAt(w, {20, 120});
  ASSERT_EQ(w.s.selCount(), 3);
  EXPECT_EQ(w.s.selection[0]->type, COMP_RESISTOR);
  EXPECT_EQ(w.s.selection[1]->type, COMP_CAPACITOR);
  EXPECT_EQ(w.s.selection[2]->type, COMP_INDUCTOR);
  EXPECT_EQ(extentOf(w.s.selection).left, 20);
  EXPECT_EQ(extentOf(w.s.selection).top, 120);
  // Relative positions are kept.
  EXPECT_EQ(w.s.selection[1]->pt[0].x - w.s.selection[0]->pt[0].x, 20);

  // Clone ends the copy.
  w.form.editCloneFilterMenuClick();
  EXPECT_TRUE(w.s.copyText.empty());
}

TEST(Grouping, PasteSkipsARefusedBlockAndPastesTheRest) {
  G w;
  TComponentBase* r = w.make(COMP_RESISTOR, {40, 40});
  pick(w, {r});
  w.s.imageMenuCopyClick();
  // A block of a kind this program does not know, nested lines and all, ahead of the resistor.
  const std::string copy = w.s.copyText;
  // substr(3) drops the copy's first three characters; the new text begins with its own
  // three-character "{\r\n" line, followed by an unknown component block with a nested empty
  // block.
  w.s.copyText = "{\r\n Component 99\r\n {\r\n  num=7\r\n  {\r\n  }\r\n }\r\n" + copy.substr(3);
  pasteAt(w, {100, 100});
  ASSERT_EQ(w.boxes.calls().size(), 1u);
  EXPECT_EQ(w.boxes.calls()[0].caption, "Unknown component");
  ASSERT_EQ(w.s.selCount(), 1);
  EXPECT_EQ(w.s.selection[0]->type, COMP_RESISTOR);
  // Two parts: the original resistor and the one pasted after the refused block was skipped.
  EXPECT_EQ(chainOf(w.p()).size(), 2u);

  // Nothing held: nothing pasted.
  w.s.copyText.clear();
  // An empty copy makes Paste add nothing, so the chain stays at two.
  pasteAt(w, {150, 100});
  EXPECT_EQ(chainOf(w.p()).size(), 2u);
}

}  // namespace
}  // namespace trevum::testing
