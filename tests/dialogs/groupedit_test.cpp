// The group properties window and the setting picker through their
// controls: the info lines by wizard type, the settings combo, Clone and
// Delete, the member grid with nested groups, ports and passive radiators,
// the posts of every code; and, in the started program, popups open while
// a setting is deleted or a window closes.
#include "dialogs/groupedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "dialogs/core/groupwizard.h"
#include "dialogs/groupeditl.h"
#include "dialogs/paramgrid.h"
#include "dialogs/register.h"
#include "model/comp.h"
#include "platform/msgbox.h"
#include "tests/common/placedcircuit.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/groupfixture.h"
#include "widgets/compdialog.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

// Used for the expected figures: with R1, R2, C1 and C2 all 1, fo is 1/(2π) Hz, and a port of
// radius r has area π·r².
constexpr double PI = std::numbers::pi;

// Each test gets a placed circuit whose form posts to `main`. `w` tracks the window opened last.
struct GroupEditTest : ::testing::Test {
  PlacedCircuit c;
  TGenFilter* p = c.tp.p.get();
  CircuitForm& mf = c.tp.mf;
  MessageTarget main;
  // A QPointer, so it reads null once the window has deleted itself. SettingPicker relies on that
  // after deactivation.
  QPointer<QWidget> w;

  GroupEditTest() {
    // Posts from the windows go to `main`, where posts() reads them back.
    mf.target = &main;
    p->editMode = false;
    // Needed before openWindowFor, which finds the windows by their registered names such as
    // "TGroupEdit" and "TGroupEditL".
    registerDialogWindows();
  }
  ~GroupEditTest() override {
    // Deleting a null pointer does nothing. Flushing DeferredDelete afterwards destroys windows
    // that closed themselves, while the circuit they point into still exists.
    delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Opens the named window at (300, 200) and casts it to `Window`. It then discards what opening
  // posted and clears the modified flag, so each check sees only what follows.
  template <class Window = TGroupEdit>
  Window* open(TComponentGroup* g, const char* name = "TGroupEdit") {
    EXPECT_TRUE(openWindowFor(*g, name, nullptr, {300, 200}));
    auto* win = dynamic_cast<Window*>(mf.openComponentDialog.data());
    EXPECT_NE(win, nullptr);
    w = win;
    posts();
    p->modified = false;
    return win;
  }
  // Besides returning the codes, it is called alone to throw away the codes posted so far before
  // the next step.
  std::vector<std::uintptr_t> posts() { return postedCodes(main); }
  static std::vector<std::string> infoLines(TGroupEdit* e) {
    std::vector<std::string> lines;
    const QString text = e->info->toPlainText();
    // QString::split on an empty text gives one empty string. Testing first makes a blank info box
    // an empty vector.
    if (!text.isEmpty())
      for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
    return lines;
  }
  static std::string cell(TGroupEdit* e, int row, int col) {
    QTableWidgetItem* item = e->grid->componentList->item(row, col);
    // A cell without an item reads as "".
    return item ? item->text().toStdString() : std::string();
  }
  static std::vector<std::string> names(TGroupEdit* e) {
    std::vector<std::string> n;
    // Row 0 is skipped; every other row contributes its column-0 text.
    for (int r = 1; r < e->grid->rows(); ++r) n.push_back(cell(e, r, 0));
    return n;
  }
  // The kind letters of the first rows' names.
  static std::vector<char> kinds(TGroupEdit* e, int rows) {
    std::vector<char> k;
    // Stops at `rows` or at the grid's end, so kinds(e, 9) on a one-row grid gives one letter. An
    // empty cell gives '\0'.
    for (int r = 1; r <= rows && r < e->grid->rows(); ++r) k.push_back(cell(e, r, 0).c_str()[0]);
    return k;
  }
  static std::vector<std::string> items(QComboBox* box) {
    std::vector<std::string> n;
    for (int i = 0; i < box->count(); ++i) n.push_back(box->itemText(i).toStdString());
    return n;
  }
  // Only a release is sent, straight to the combo box. That is the event the rename tests drive.
  static void keyUp(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &e);
  }
  // A box of the group's active setting and a port or passive radiator on it.
  template <class Vent>
  Vent* vented(TComponentGroup* g, int code, const char* name, TBoxComponent** boxOut = nullptr) {
    auto* box = dynamic_cast<TBoxComponent*>(addMember(g, {COMP_BOX, "Box"}));
    auto* vent = dynamic_cast<Vent*>(addMember(g, {code, name}));
    p->components->rebuild();
    box->data.V.val = 0.04;
    vent->refNum = box->num;
    vent->resolveLinks(false);
    if (boxOut) *boxOut = box;
    return vent;
  }
};

// The four parts the type 1 and 2 figures look up by name. AMissingPartWarnsAndCountsAsOne leaves
// out C2.
const std::initializer_list<NamedPart> SALLEN_KEY = {
    {COMP_RESISTOR, "R1"}, {COMP_RESISTOR, "R2"}, {COMP_CAPACITOR, "C1"}, {COMP_CAPACITOR, "C2"}};

TEST_F(GroupEditTest, InfoLinesByType) {
  struct Case {
    int type;
    // Values are set by parameter index, in the order the wizard's engine numbers them for the
    // type.
    std::vector<double> design;  // applied by the wizard's engine first
    std::vector<std::string> lines;
  };
  const std::vector<NamedPart> eq = {{COMP_RESISTOR, "R1"},  {COMP_RESISTOR, "R2"},  {COMP_RESISTOR, "R3"},
                                     {COMP_CAPACITOR, "C1"}, {COMP_CAPACITOR, "C2"}, {COMP_CAPACITOR, "C3"}};
  const Case cases[] = {
      {1, {1234, 0.9, 4700}, {"fo = 1234.00Hz", "Q = 0.900"}},
      {2, {250, 0.6, 2.2e-7}, {"fo = 250.00Hz", "Q = 0.600"}},
      {3, {1000, 0.8, 2000, 1.2, 4.7e-8}, {"fo = 1000.00Hz", "Qo = 0.800", "fp = 2000.00Hz", "Qp = 1.200"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    TComponentGroup* g = addGroup(p, k.type, {});
    // Both arms of the conditional must be the same type, hence the copy of the initializer list
    // into a vector.
    for (const NamedPart& part : k.type == 3 ? eq : std::vector<NamedPart>(SALLEN_KEY)) addMember(g, part);
    TGroupWizard engine(g);
    for (std::size_t i = 0; i < k.design.size(); ++i) engine.parameter(k.type, int(i))->val = k.design[i];
    ASSERT_TRUE(engine.apply());
    EXPECT_EQ(infoLines(open(g)), k.lines);
  }
  // Types without figures.
  for (int type : {0, 4, 5, 6, 7, 12, 13}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(infoLines(open(addGroup(p, type, SALLEN_KEY))).empty());
  }
}

TEST_F(GroupEditTest, VentTuningLines) {
  for (int type : {8, 10}) {
    SCOPED_TRACE(type);
    TComponentGroup* g = addGroup(p, type, {});
    auto* port = vented<TPortComponent>(g, COMP_PORT, "Port");
    // If the window showed the stored value, the line would read "fb = 1.00Hz". The two checks
    // prove it tuned the port before filling the info.
    port->data.Fb.val = 1;  // stale: the window tunes it first
    const std::vector<std::string> lines = infoLines(open(g));
    EXPECT_NE(port->data.Fb.val, 1);
    EXPECT_EQ(lines, std::vector<std::string>{cformat("fb = %2.2fHz", port->data.Fb.val)});
  }
  {
    TComponentGroup* g = addGroup(p, 9, {});
    auto* abr = vented<TABRComponent>(g, COMP_ABR, "ABR");
    abr->data.fb.val = 31.5;
    // An ABR's fb is shown as stored: 31.5 gives "31.50Hz" under the "%2.2f" format.
    EXPECT_EQ(infoLines(open(g)), std::vector<std::string>{"fb = 31.50Hz"});
  }
  TComponentGroup* g = addGroup(p, 11, {});
  auto* front = vented<TPortComponent>(g, COMP_PORT, "Front port");
  auto* rear = vented<TPortComponent>(g, COMP_PORT, "Rear port");
  // A longer rear port, so the two lines must differ. The rear line pads with two spaces before
  // "=".
  rear->data.length.val = 0.3;
  const std::vector<std::string> lines = infoLines(open(g));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], cformat("Front port fb = %2.2fHz", front->data.Fb.val));
  EXPECT_EQ(lines[1], cformat("Rear port fb  = %2.2fHz", rear->data.Fb.val));
  EXPECT_NE(front->data.Fb.val, rear->data.Fb.val);
}

TEST_F(GroupEditTest, AMissingPartWarnsAndCountsAsOne) {
  ScriptedMessageBoxes boxes;
  TComponentGroup* g = addGroup(p, 1, {{COMP_RESISTOR, "R1", 1}, {COMP_RESISTOR, "R2", 1}, {COMP_CAPACITOR, "C1", 1}});
  TGroupEdit* e = open(g);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Cannot find component C2");
  EXPECT_EQ(boxes.calls()[0].caption, "Error");
  // C2 is taken as 1, like the others. That gives fo = 1/(2π·√(1·1·1·1)) ≈ 0.16 Hz and Q = 0.500.
  EXPECT_EQ(infoLines(e), (std::vector<std::string>{cformat("fo = %2.2fHz", 1 / (2 * PI)), "Q = 0.500"}));
  // A port missing gives no line; an unlinked one neither, silently.
  boxes.clear();
  // A type 8 group with no port warns once and shows no line.
  EXPECT_TRUE(infoLines(open(addGroup(p, 8, {}))).empty());
  EXPECT_EQ(boxes.calls().size(), 1u);
  TComponentGroup* loose = addGroup(p, 8, {{COMP_PORT, "Port"}});
  boxes.clear();
  EXPECT_TRUE(infoLines(open(loose)).empty());
  EXPECT_TRUE(boxes.calls().empty());
  // Activation refills without a box (a box would take the activation and bring it back).
  open(g)->FormActivate();
  // The count was cleared before `loose`, so this one box comes from opening g's window.
  // FormActivate then adds none.
  EXPECT_EQ(boxes.calls().size(), 1u);
}

// Members initialise in declaration order. `first` is read after addGroup made "First" active, and
// addSetting with false leaves the active setting alone. Second gets Cb and Lb, then First is made
// active again before the window opens.
struct SettingsTest : GroupEditTest {
  TComponentGroup* g = addGroup(p, 0, {{COMP_RESISTOR, "Ra", 10}});
  TComponentLList* first = g->activeSetting;
  TComponentLList* second = addSetting(g, "Second", false);
  TComponentLList* third = addSetting(g, "Third", false);
  TGroupEdit* e = nullptr;
  SettingsTest() {
    g->activeSetting = second;
    addMember(g, {COMP_CAPACITOR, "Cb", 1e-6});
    addMember(g, {COMP_INDUCTOR, "Lb", 1e-3});
    g->activeSetting = first;
    g->index = 0;
    e = open(g);
  }
};

TEST_F(SettingsTest, ChoosingASetting) {
  EXPECT_EQ(items(e->groupList), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(e->groupList->currentIndex(), 0);
  EXPECT_EQ(kinds(e, 9), std::vector<char>{'R'});
  // The active one again: only marked.
  choose(e->groupList, 0);
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(mf.graphUpdates + mf.schematicUpdates, 0);
  choose(e->groupList, 1);
  EXPECT_EQ(g->index, 1);
  EXPECT_EQ(g->activeSetting, second);
  // The grid is refilled from Second's members: Cb and Lb.
  EXPECT_EQ(kinds(e, 9), (std::vector<char>{'C', 'L'}));
  EXPECT_EQ(mf.graphUpdates, 1);
  EXPECT_EQ(mf.schematicUpdates, 1);
  EXPECT_EQ(e->groupList->currentIndex(), 1);
  // Changing settings here updates the form directly, so nothing is posted.
  EXPECT_TRUE(posts().empty());
}

TEST_F(SettingsTest, RenamingDescribingAndLeaving) {
  QLineEdit* edit = e->groupList->lineEdit();
  edit->setText("Woofer only");
  // The name is taken on key release, not on each edit.
  keyUp(e->groupList, Qt::Key_Y, "y");
  EXPECT_EQ(first->nickName, "Woofer only");
  EXPECT_TRUE(p->modified);
  EXPECT_TRUE(posts().empty());
  // Cut to what a setting holds.
  edit->setText(QString(80, 'n'));
  keyUp(e->groupList, Qt::Key_N, "n");
  // 80 characters typed leave NICKNAME_CHARS of them in the setting's name.
  EXPECT_EQ(first->nickName, std::string(TComponentLList::NICKNAME_CHARS, 'n'));
  // Up and Down show the model again; Left and Right change nothing.
  edit->setText("typed");
  keyUp(e->groupList, Qt::Key_Left);
  EXPECT_EQ(first->nickName, std::string(TComponentLList::NICKNAME_CHARS, 'n'));
  keyUp(e->groupList, Qt::Key_Up);
  // Up puts the stored name back into the edit, discarding "typed". The other items keep their
  // names.
  EXPECT_EQ(e->groupList->currentText().toStdString(), first->nickName);
  EXPECT_EQ(items(e->groupList)[1], "Second");

  edit->setText("Tweeter");
  // Leaving the combo takes the text and posts schematic and graph updates. Opening the drop-down
  // posts a schematic update only.
  e->groupListExit();
  EXPECT_EQ(first->nickName, "Tweeter");
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS});
  e->groupListDropDown();
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});

  p->modified = false;
  e->dText->setPlainText("two\nlines");
  // Newlines from the text box are stored as CR LF.
  EXPECT_EQ(first->dText, "two\r\nlines");
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});
  e->dText->setPlainText(QString(300, 'd'));
  EXPECT_EQ(first->dText.size(), TComponentLList::DTEXT_CHARS);
}

TEST_F(SettingsTest, CloneAndDelete) {
  e->cloneGroupClick();
  EXPECT_EQ(items(e->groupList), (std::vector<std::string>{"First", "Second", "Third", "Clone - First"}));
  EXPECT_EQ(e->groupList->currentIndex(), 3);
  // The clone's own resistor, numbered anew.
  EXPECT_EQ(names(e), std::vector<std::string>{"R2"});
  EXPECT_NE(g->activeSetting->members, first->members);
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});

  p->modified = false;
  choose(e->groupList, 1);
  posts();
  e->deleteGroupClick();
  EXPECT_EQ(items(e->groupList), (std::vector<std::string>{"First", "Third", "Clone - First"}));
  EXPECT_EQ(g->activeSetting, first);
  // Deleting Second makes First active again, and the grid shows its R1.
  EXPECT_EQ(names(e), std::vector<std::string>{"R1"});
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  // The only setting stays, and the window still refreshes, marks and posts.
  e->deleteGroupClick();
  e->deleteGroupClick();
  p->modified = false;
  e->deleteGroupClick();
  EXPECT_EQ(items(e->groupList).size(), 1u);
  EXPECT_TRUE(p->modified);
  posts();
  e->deleteGroupClick();
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
}

TEST_F(GroupEditTest, NestedGroupRowsComeAtTheirPlace) {
  TComponentGroup* inner = addGroup(p, 0, {{COMP_CAPACITOR, "C5", 1e-6}, {COMP_INDUCTOR, "L5", 1e-3}});
  bool confirmed = true;
  // The inner group is taken out of the project's list, then added as a member of g's active
  // setting.
  p->removeComponent(inner, false, confirmed);
  TComponentGroup* g = addGroup(p, 0, {{COMP_RESISTOR, "R1", 10}});
  inner->inGroup = true;
  g->activeSetting->append(inner);
  addMember(g, {COMP_INDUCTOR, "L9", 2e-3});
  addMember(g, {COMP_BOX, "Box"});
  addMember(g, {COMP_TS_DRIVER, "Driver"});  // not listed
  p->components->rebuild();
  TGroupEdit* e = open(g);
  const std::vector<std::string> n = names(e);
  ASSERT_GE(n.size(), 5u);
  // The nested group's C5 and L5 follow R1, where the group was appended, and come before L9.
  EXPECT_EQ(kinds(e, 4), (std::vector<char>{'R', 'C', 'L', 'L'}));
  EXPECT_EQ(e->members.size(), 5u);
  // Row 2 is C5, whose 1e-6 value is shown in uF.
  EXPECT_EQ(cell(e, 2, 2), "uF");
  EXPECT_EQ(cell(e, 5, 0), g->findBox("Box")->nickName);  // the box's title row
}

// Two identical ABR groups: one has its Mmp stepped with the arrow key, the other takes the same
// value through the popup. The derived values must then agree.
TEST_F(GroupEditTest, PopupOfARadiatorsMassRowActsAsTheArrowKey) {
  auto setUp = [this](TABRComponent*& abr) {
    TComponentGroup* g = addGroup(p, 9, {});
    abr = vented<TABRComponent>(g, COMP_ABR, "ABR");
    return open(g);
  };
  TABRComponent* stepped = nullptr;
  TGroupEdit* e = setUp(stepped);
  // The row is read from the first group and used for the second. Both are built the same way, so
  // the rows match.
  const int mmpRow = stepped->gridRow + 2;
  EXPECT_EQ(cell(e, mmpRow, 0), " Mmp");
  e->grid->setCurrent(mmpRow, 1);
  ASSERT_TRUE(e->componentListKeyDown(TComponentBase::VK_RIGHT));
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(mf.graphUpdates, 1);

  TABRComponent* popped = nullptr;
  e = setUp(popped);
  e->componentListDblClick(mmpRow, 1);
  ASSERT_EQ(e->popupMember, popped);
  EXPECT_EQ(popped->notifyWnd.data(), e);
  TCompDialog* popup = popupOf<TCompDialog>(e);
  ASSERT_NE(popup, nullptr) << "the window opens it";
  EXPECT_EQ(popup->param, &popped->data.Mmp);
  // The popup belongs to the window, not to the form's list of parameter popups.
  EXPECT_TRUE(mf.paramPopups.empty());
  // Stands in for the popup writing the value before it sends CHANGE_POPUP_VALUE for the row.
  popped->data.Mmp.val = stepped->data.Mmp.val;  // as the popup commits it
  sendMessage(e, WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, mmpRow);
  for (auto [a, b] : {std::pair{&stepped->data.fp, &popped->data.fp},
                      {&stepped->data.fb, &popped->data.fb},
                      {&stepped->data.Qmp, &popped->data.Qmp}})
    EXPECT_DOUBLE_EQ(a->val, b->val) << a->name;
  EXPECT_EQ(cell(e, mmpRow, 1), paramValueText(popped->data.Mmp));
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  e->close();
  // Closing the window clears the part's notify window, so later changes no longer reach it.
  EXPECT_EQ(popped->notifyWnd.data(), nullptr);
}

TEST_F(GroupEditTest, APortKeepsItsRadius) {
  TComponentGroup* g = addGroup(p, 8, {});
  auto* port = vented<TPortComponent>(g, COMP_PORT, "Port");
  port->data.radius.val = 0.03;
  // The area disagrees with the radius. Stepping the length recomputes the area from the radius:
  // π·0.03² ≈ 0.00283.
  port->data.area.val = 0.5;  // out of step with the radius
  TGroupEdit* e = open(g);
  const int lengthRow = port->gridRow + 1;
  EXPECT_EQ(cell(e, lengthRow, 0), " length");
  const double fb = port->data.Fb.val;
  e->grid->setCurrent(lengthRow, 1);
  ASSERT_TRUE(e->componentListKeyDown(TComponentBase::VK_RIGHT));
  EXPECT_EQ(port->data.radius.val, 0.03);
  EXPECT_NEAR(port->data.area.val, PI * 0.03 * 0.03, 1e-15);
  // The tuning is redone, and the info line follows the new fb.
  EXPECT_LT(port->data.Fb.val, fb);
  EXPECT_EQ(infoLines(e), std::vector<std::string>{cformat("fb = %2.2fHz", port->data.Fb.val)});
}

TEST_F(GroupEditTest, EveryCodeMarksAndPosts) {
  TComponentGroup* g = addGroup(p, 0, SALLEN_KEY);
  TGroupEdit* e = open(g);
  // Its own codes, the popups' and any other.
  for (std::uint32_t code :
       {CHANGE_GROUP_SHOW, CHANGE_GROUP_OPT, CHANGE_POPUP_VALUE, std::uint32_t{4}, std::uint32_t{0x100}}) {
    SCOPED_TRACE(code);
    p->modified = false;
    sendMessage(e, WM_VALUE_CHANGED, code, 0);
    EXPECT_TRUE(p->modified);
    EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  }
  for (TICheckBox* box : {e->showNickName, e->showdList, e->optM}) {
    SCOPED_TRACE(box->objectName().toStdString());
    p->modified = false;
    // Each box is bound to a group flag through `ref`. A click flips the flag itself.
    const bool before = *box->ref;
    box->click();
    EXPECT_NE(*box->ref, before);
    EXPECT_TRUE(p->modified);
    EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  }
  EXPECT_EQ(e->showNickName->ref, &g->showNickName);
  EXPECT_EQ(e->optM->ref, &g->optM);
  // The wizard's refill after Apply: shown again, nothing marked or posted.
  part(g, "R1")->current().val = 4700;
  p->modified = false;
  sendMessage(e, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  // The value is shown in thousands: 4700 reads "4.700". CHANGE_REFRESH redraws without marking or
  // posting.
  EXPECT_EQ(cell(e, 1, 1), "4.700");
  EXPECT_FALSE(p->modified);
  EXPECT_TRUE(posts().empty());
}

TEST_F(GroupEditTest, ABoxSystemShowsItsPictureClearOfTheOtherControls) {
  EXPECT_EQ(open(addGroup(p, 1, SALLEN_KEY))->boxPicture, nullptr);
  // Types 7 to 12 have a picture; type 1 has none.
  for (int type = 7; type <= 12; ++type) {
    SCOPED_TRACE(type);
    TGroupEdit* e = open(addGroup(p, type, {}));
    ASSERT_NE(e->boxPicture, nullptr);
    EXPECT_FALSE(e->boxPicture->pixmap().isNull());
    const QRect at = e->boxPicture->geometry();
    EXPECT_TRUE(e->rect().contains(at));
    // The picture must lie inside the window and clear of each of these controls.
    for (QWidget* w : std::initializer_list<QWidget*>{e->grid, e->info, e->optM, e->useAdvWizard})
      EXPECT_FALSE(at.intersects(w->geometry())) << w->objectName().toStdString();
  }
}

TEST_F(GroupEditTest, AdvancedAndTheWizardButton) {
  EXPECT_TRUE(open(addGroup(p, 1, SALLEN_KEY))->useAdvWizard->isHidden());
  TComponentGroup* g = addGroup(p, 7, {});
  TGroupEdit* e = open(g);
  ASSERT_FALSE(e->useAdvWizard->isHidden());
  const bool before = g->useAdvWizard;
  e->useAdvWizard->click();
  EXPECT_NE(g->useAdvWizard, before);
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC});

  std::vector<TWindowRequest> asked;
  // Registering this name replaces the wizard with a recorder. The click's request can then be
  // checked without opening anything.
  registerComponentWindow("TQelWizard", [&](const TWindowRequest& r) {
    asked.push_back(r);
    return true;
  });
  e->wizardBtn->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].component, g);
  EXPECT_TRUE(asked[0].modal);
  EXPECT_EQ(asked[0].notify, e);
  EXPECT_EQ(asked[0].owner, e);
  // The wizard opens at the button's top-left corner in screen coordinates.
  const QPoint corner = e->wizardBtn->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(asked[0].at.x, corner.x());
  EXPECT_EQ(asked[0].at.y, corner.y());
}

TEST_F(GroupEditTest, SettingPicker) {
  TComponentGroup* g = addGroup(p, 0, {{COMP_RESISTOR, "R1", 10}});
  addSetting(g, "Second", false);
  g->index = 0;
  auto* l = open<TGroupEditL>(g, "TGroupEditL");
  EXPECT_EQ(l->windowTitle().toStdString(), "Group components");
  EXPECT_TRUE(l->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(items(l->groupList), (std::vector<std::string>{"First", "Second"}));
  // Opened at x = 300, the picker is centred on it: its left edge is half its width to the left.
  EXPECT_EQ(l->x(), 300 - l->width() / 2);
  choose(l->groupList, 1);
  EXPECT_EQ(g->index, 1);
  EXPECT_EQ(mf.graphUpdates, 1);
  EXPECT_EQ(mf.schematicUpdates, 1);
  p->modified = false;
  sendMessage(l, WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, 0);
  // Unlike the group window, the picker ignores CHANGE_POPUP_VALUE: nothing is marked or posted.
  EXPECT_FALSE(p->modified);
  EXPECT_TRUE(posts().empty());
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(l, &deactivate);
  // Deactivation closes the picker and clears the form's open window. Its deletion is deferred, so
  // `w` reads null only after the flush.
  EXPECT_EQ(mf.openComponentDialog.data(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

}  // namespace
}  // namespace trevum::testing
