/*
 * Tests the quick-value popup TCompDialog over components and parameters, and the grid popups that
 * openGridPopup makes. Each test runs in a project that PopupTest activates with edit mode off;
 * its main window is a PostedForm, so everything posted to the main window is kept in a
 * MessageTarget and read back through posted(). A test opens a popup, takes a value with
 * typeAndEnter, an arrow key or Escape, then checks the stored value, the codes posted and the
 * project's modified flag. leave() closes the popup and runs the deferred deletes, so each popup
 * is freed before the next case and its closing message is counted.
 */
#include "widgets/compdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <memory>

#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/blocks.h"
#include "model/comp.h"
#include "model/passive.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "widgets/compd.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// A main window that records what reaches it.
struct PostedForm : TMainFormBase {
  // handle() returns this object, so every message meant for the main window lands in
  // target.received, where the tests read it.
  MessageTarget target;
  QObject* handle() override { return &target; }
};

// The first parameters of the messages a window received so far.
std::vector<std::uintptr_t> received(MessageTarget& t) {
  // Posted messages wait in the event queue until this flush; without it, a test would see only
  // the messages that were sent directly.
  QCoreApplication::sendPostedEvents();
  // Only WM_VALUE_CHANGED is kept, and only its wParam, the update code such as UPDATE_MASK_EDIT,
  // so the checks compare plain vectors of codes.
  std::vector<std::uintptr_t> w;
  for (const auto& m : t.received)
    if (m.msg == WM_VALUE_CHANGED) w.push_back(m.wParam);
  return w;
}

// Closes the popup as a click elsewhere does and lets it go.
void leave(TCompDialog* d) {
  // Closing is how a click elsewhere ends the popup: the popup commits, posts once more and frees
  // itself later.
  d->close();
  // The deferred delete is run here so the popup is gone before the next case; tests holding a
  // QPointer rely on this to see it become null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeAndEnter(TCompDialog* d, const char* text, Qt::KeyboardModifiers m = Qt::NoModifier) {
  // The text is set as a whole instead of being typed key by key; Return then commits it, with the
  // modifiers passed in.
  d->comp->setText(text);
  QTest::keyClick(d->comp, Qt::Key_Return, m);
}

// Each test gets a fresh project whose main window records messages; activating it with edit mode
// off comes first, before any popup is opened.
struct PopupTest : ::testing::Test {
  GlobalsGuard globals;
  TestProject<PostedForm> pr;
  PopupTest() {
    pr.p->activate();
    pr.p->editMode = false;
  }
  // Flushes the queue first, so the codes include everything posted up to this call.
  std::vector<std::uintptr_t> posted() { return received(pr.mf.target); }
};

// Snap type 0 takes the typed value as it is, 1 snaps to E24 and 2 to E12, as the 5 to 5.1 and 5
// to 4.7 cases show. A value of 4700 shows in kOhm, so 5.6 typed is stored as 5600.
TEST_F(PopupTest, PassiveValueIsStoredInItsUnitSnappedRecomputedAndPosted) {
  struct Case {
    int code;
    double value;
    int snap;
    const char* typed;
    double stored;
    const char* unit;
    bool refused = false;
  } cases[] = {
      {COMP_RESISTOR, 4.7, 0, "5.6", 5.6, "Ohm"},      {COMP_RESISTOR, 4700, 2, "5.6", 5600, "kOhm"},
      {COMP_RESISTOR, 4.7, 2, "5", 4.7, "Ohm"},    // E12 has no 5.1
      {COMP_RESISTOR, 4.7, 1, "5", 5.1, "Ohm"},    // E24 has
      {COMP_RESISTOR, 4.7, 0, "-2", -2, "Ohm"},    // a resistor may be negative
      {COMP_RESISTOR, 4700, 0, "-5", -5000, "kOhm"},
      {COMP_RESISTOR, 4700, 0, "4.7 kOhm", 4700, "kOhm"},
      // Text that is not wholly a number is refused, not read as its leading digits.
      {COMP_RESISTOR, 4700, 0, "abc", 4700, "kOhm", true},
      {COMP_RESISTOR, 4700, 0, "4.7M", 4700, "kOhm", true},
      {COMP_RESISTOR, 4700, 0, "4,7", 4700, "kOhm", true},
      {COMP_INDUCTOR, 1e-3, 0, "-2", 1e-3, "mH", true},  // an inductor not: refused, nothing posted
      {COMP_CAPACITOR, 10e-6, 2, "3.3", 3.3e-6, "uF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new part for every case, so no value, snap setting or bound is carried over from the
    // previous one.
    auto* part = pr.add<TPassiveComponent>(c.code);
    part->current().val = c.value;
    // The lower bound before any typing, used to check that a refused text leaves it alone.
    const double lower = part->current().minVal;
    pr.settings().snapType = std::uint8_t(c.snap);
    // The record and the modified flag are cleared so that only this popup's effects are counted.
    pr.mf.target.received.clear();
    pr.p->modified = false;

    // The first number becomes y and the second x: 30, 40 gives the position QPoint(40, 30).
    auto* d = new TCompDialog(nullptr, 30, 40, part);
    EXPECT_EQ(d->unit->text().toStdString(), c.unit);
    EXPECT_EQ(d->pos(), QPoint(40, 30));
    EXPECT_EQ(d->width(), 57);
    EXPECT_TRUE(posted().empty()) << "opening posts nothing";
    EXPECT_FALSE(pr.p->modified);

    typeAndEnter(d, c.typed);
    // The tolerance is relative because the stored values run from 3.3e-6 to 5600; refused cases
    // expect the value the part had before.
    EXPECT_NEAR(part->current().val, c.stored, 1e-12 * std::fabs(c.stored));
    const bool accepted = !c.refused;
    EXPECT_EQ(d->unit->text().toStdString(), c.unit);
    if (c.refused) {
      EXPECT_EQ(part->current().minVal, lower);
    }
    // A taken value posts UPDATE_MASK_EDIT exactly once; a refused text posts nothing and leaves
    // the project unmodified.
    EXPECT_EQ(posted(), accepted ? std::vector<std::uintptr_t>{UPDATE_MASK_EDIT} : std::vector<std::uintptr_t>{});
    EXPECT_EQ(pr.p->modified, accepted);
    if (c.code == COMP_RESISTOR) {
      // A resistor's admittance must be 1/R after a commit: typing 5.6 over 4.7 ohm gives 1/5.6.
      // Refused cases check it against the unchanged value.
      EXPECT_NEAR(part->admittance[0].real(), 1 / c.stored, 1e-12) << "recomputed";
    }

    leave(d);
    // Leaving posts UPDATE_MASK_EDIT whether or not a value was taken, giving two codes in all
    // after a commit and one after a refusal; the project is modified in either case.
    EXPECT_EQ(posted().size(), accepted ? 2u : 1u) << "leaving posts 27 once more";
    EXPECT_EQ(posted().back(), UPDATE_MASK_EDIT);
    EXPECT_TRUE(pr.p->modified);
  }
}

// The expected widths also say which kinds get a popup at all: forComponent returns null for the
// kinds listed with 0 and for a null component.
TEST_F(PopupTest, OnlyKindsWithAQuickValueGetAPopup) {
  struct Case {
    int code;
    int width;  // of the popup; 0: none. Gain and delay grow to show their numbers whole.
  } cases[] = {
      {COMP_RESISTOR, 57},  {COMP_INDUCTOR, 57}, {COMP_CAPACITOR, 57}, {COMP_GENERATOR, 52}, {COMP_GAIN, 83},
      {COMP_DELAY, 77},     {COMP_CONNECTOR, 42}, {COMP_SWITCH, 0},    {COMP_WIRE, 0},      {COMP_COMPLEX_Z, 0},
      {COMP_GND, 0},        {COMP_USER_NOTE, 0}, {COMP_SUM2, 0},      {COMP_OPAMP, 0},     {COMP_TRAFO, 0},
  };
  EXPECT_EQ(TCompDialog::forComponent(nullptr, nullptr, 0, 0), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Added through the base type, so the popup has to pick its binding from the kind code alone.
    auto* part = pr.add<TComponentBase>(c.code);
    ASSERT_NE(part, nullptr);
    TCompDialog* d = TCompDialog::forComponent(nullptr, part, 30, 40);
    // If a popup exists where none should, or is missing where one should be, the case stops here;
    // the next line skips the checks for kinds without a popup.
    ASSERT_EQ(d != nullptr, c.width != 0);
    if (!d) continue;
    EXPECT_EQ(d->width(), c.width);
    EXPECT_EQ(d->pos(), QPoint(40, 30));
    EXPECT_EQ(d->component, part);
    leave(d);
  }
}

// The capacitor starts at 10 uF. Under E12 the box multiplies: Up gives 10 x 1.13 = 11.3, snapped
// to 12; Down gives 10 / 1.13 = 8.85, snapped to 8.2; Ctrl+Down divides by 1.2769 = 1.13 squared,
// giving 7.83, which snaps up to 8.2. Without snapping the box adds: 0.02 uF up, 0.2 uF down with
// Ctrl.
TEST_F(PopupTest, ArrowKeysStepTheSeriesOrTheValue) {
  struct Case {
    int snap;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    double stored;
  } cases[] = {
      {2, Qt::Key_Up, Qt::NoModifier, 12e-6},          // 11.3 uF snaps to 12
      {2, Qt::Key_Down, Qt::NoModifier, 8.2e-6},       // 8.85 to 8.2
      {2, Qt::Key_Down, Qt::ControlModifier, 8.2e-6},  // 7.83 to 8.2
      {0, Qt::Key_Up, Qt::NoModifier, 10.02e-6},       // without snapping: amounts
      {0, Qt::Key_Down, Qt::ControlModifier, 9.8e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // A fresh capacitor for each case, so each step starts from 10 uF.
    auto* cap = pr.add<TPassiveComponent>(COMP_CAPACITOR);
    cap->current().val = 10e-6;
    pr.settings().snapType = std::uint8_t(c.snap);
    auto* d = new TCompDialog(nullptr, 0, 0, cap);
    if (c.snap == 2) {
      EXPECT_EQ(d->comp->mode, TEditNum::modeMultiply);
      EXPECT_DOUBLE_EQ(d->comp->smallStep, 1.13);
      EXPECT_DOUBLE_EQ(d->comp->largeStep, 1.2769);
    } else {
      EXPECT_EQ(d->comp->mode, TEditNum::modeAdd);
    }
    QTest::keyClick(d->comp, c.key, c.mods);
    // The absolute tolerance of 1e-15 is small beside micro-farad values, so it effectively checks
    // the exact snapped value.
    EXPECT_NEAR(cap->current().val, c.stored, 1e-15);
    leave(d);
  }
}

// A parameter whose unit is dB shows 20log10 of its value times the scale: 1.0 shows 0.00 and,
// with scale 2, 20log10(2) = 6.02. Typing 6 stores 10^(6/20) / scale = 1.9953 / scale.
TEST_F(PopupTest, ParameterInDecibelsStoresTheLinearValueOverItsScale) {
  auto* owner = pr.add<TPassiveComponent>(COMP_RESISTOR);
  for (double scale : {1.0, 2.0}) {
    TComp gain(owner, 4, "Gain", 1.0, 1e-3, 1e3, "%1.2f", "%1.2e", "dB", scale);
    auto* d = new TCompDialog(nullptr, 1, 10.0, 1.0, &gain, 0, 0);
    EXPECT_EQ(d->comp->text().toStdString(), scale == 1 ? "0.00" : "6.02");
    // The whole text is selected when the popup opens, so the first key typed replaces it.
    EXPECT_EQ(d->comp->selectedText(), d->comp->text()) << "typing replaces the text";
    typeAndEnter(d, "6");
    EXPECT_NEAR(gain.val, 1.9953 / scale, 1e-4);
    // 70 dB is 3162 as a linear value, or 1581 with scale 2; both are above the 1e3 given to the
    // TComp constructor, so the value stays.
    typeAndEnter(d, "70");  // above the hard limit of 1000 in either scale
    EXPECT_NEAR(gain.val, 1.9953 / scale, 1e-4);
    leave(d);
  }
}

// With notifyWindow set, the change goes only to that window, as CHANGE_POPUP_VALUE with the row
// in lParam. Without it, the main window gets UPDATE_MASK_ALL instead.
TEST_F(PopupTest, ParameterChangeGoesToTheBlockWindowWhenOneIsOpen) {
  auto* owner = pr.add<TPassiveComponent>(COMP_RESISTOR);
  for (bool blockWindow : {true, false}) {
    SCOPED_TRACE(blockWindow);
    // A fresh receiver on each pass, so a message from the first pass cannot show up in the
    // second.
    MessageTarget window;
    pr.mf.target.received.clear();
    TComp q(owner, 0, "Q", 0.7, 0.1, 100, "%1.3f", "%1.3e", "", 1);
    // A narrower upper bound than the constructor's 100: typing 50 is allowed by the hard limit
    // and pushes maxVal up to it.
    q.maxVal = 10;
    TParamPopup r;
    r.param = &q;
    r.mode = 0;
    r.smallStep = 0.1;
    r.largeStep = 1;
    // Unlike the constructor's two numbers, at is used as it stands: {5, 6} gives the position (5,
    // 6).
    r.at = {5, 6};
    r.row = 7;
    if (blockWindow) r.notifyWindow = &window;
    TCompDialog* d = TCompDialog::forParameter(nullptr, r);
    EXPECT_EQ(d->pos(), QPoint(5, 6));
    typeAndEnter(d, "50");
    EXPECT_DOUBLE_EQ(q.val, 50);
    EXPECT_DOUBLE_EQ(q.maxVal, 50) << "the optimizer's bound widened to the value";
    const std::vector<std::uintptr_t> toWindow = received(window), toMain = posted();
    if (blockWindow) {
      EXPECT_EQ(toWindow, std::vector<std::uintptr_t>{CHANGE_POPUP_VALUE});
      EXPECT_EQ(window.received.at(0).lParam, 7) << "the edited row";
      EXPECT_TRUE(toMain.empty());
    } else {
      EXPECT_TRUE(toWindow.empty());
      EXPECT_EQ(toMain, std::vector<std::uintptr_t>{UPDATE_MASK_ALL});
    }
    leave(d);
  }
}

// A window opens what a component described for a row of its grid: the
// value popup or the bounds popup, owned by the window, at the cell, each
// telling the row back.
TEST_F(PopupTest, AGridOpensTheDescribedPopupOverItsCell) {
  // One parameter serves both kinds; each pass commits 2, which lies inside the 0.5 to 5 limits
  // given for the popup.
  auto* owner = pr.add<TPassiveComponent>(COMP_RESISTOR);
  TComp q(owner, 0, "Q", 0.7, 0.1, 100, "%1.3f", "%1.3e", "", 1);
  for (TParamPopup::EKind kind : {TParamPopup::VALUE, TParamPopup::BOUNDS}) {
    SCOPED_TRACE(kind);
    QWidget window;
    MessageTarget notify;
    TParamPopup r;
    r.kind = kind;
    r.param = &q;
    r.notifyWindow = &notify;
    r.smallStep = 0.1;
    r.largeStep = 1;
    r.lowLimit = 0.5;
    r.highLimit = 5;
    // Row 3 is the number the popup must send back in lParam.
    ASSERT_TRUE(openGridPopup(&window, r, 3, {25, 35}));
    QWidget* popup = nullptr;
    // The popup is a separate top-level window parented to the window; isWindow tells it apart
    // from ordinary child widgets.
    for (QWidget* c : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (c->isWindow()) popup = c;
    ASSERT_NE(popup, nullptr) << "owned by the window";
    EXPECT_EQ(popup->pos(), QPoint(25, 35));
    TEditNum* edit = nullptr;
    // VALUE opens a TCompDialog with one box. BOUNDS opens a TCompD whose value, minimum and
    // maximum boxes are each limited to lowLimit..highLimit.
    if (kind == TParamPopup::VALUE) {
      auto* d = dynamic_cast<TCompDialog*>(popup);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->param, &q);
      edit = d->comp;
    } else {
      auto* d = dynamic_cast<TCompD*>(popup);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->param, &q);
      for (TEditNum* e : {d->val, d->minVal, d->maxVal}) {
        EXPECT_EQ(e->minValue, 0.5);
        EXPECT_EQ(e->maxValue, 5);
      }
      edit = d->val;
    }
    edit->setText("2");
    QTest::keyClick(edit, Qt::Key_Return);
    // The notification may be posted, so the queue is flushed before it is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_DOUBLE_EQ(q.val, 2);
    ASSERT_FALSE(notify.received.empty());
    EXPECT_EQ(notify.received.back().wParam, CHANGE_POPUP_VALUE);
    EXPECT_EQ(notify.received.back().lParam, 3);
  }
  // A default TParamPopup has no parameter: both kinds are refused, and no child widget is
  // created.
  TParamPopup none;
  QWidget window;
  EXPECT_FALSE(openGridPopup(&window, none, 0, {}));
  none.kind = TParamPopup::BOUNDS;
  EXPECT_FALSE(openGridPopup(&window, none, 0, {}));
  EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

// The two connectors carry different numbers, so they start on different nodes; setting b to 1
// must join them.
TEST_F(PopupTest, ConnectorTakesOneToThousandAndRejoinsTheNetwork) {
  auto* a = pr.add<TConnectorComponent>(COMP_CONNECTOR);
  auto* b = pr.add<TConnectorComponent>(COMP_CONNECTOR);
  a->pt[0] = {20, 20};
  b->pt[0] = {60, 20};
  a->num = 1;
  b->num = 2;
  pr.p->rebuildNetwork();
  ASSERT_NE(a->nodes[1], b->nodes[1]);

  auto* d = new TCompDialog(nullptr, 0, 0, b);
  EXPECT_EQ(d->comp->text(), "2");
  // 1001 and 0 lie outside 1 to 1000; neither is stored and nothing is posted.
  for (const char* refused : {"1001", "0"}) {
    typeAndEnter(d, refused);
    EXPECT_EQ(b->num, 2) << refused;
  }
  EXPECT_TRUE(posted().empty());
  typeAndEnter(d, "1");
  EXPECT_EQ(b->num, 1);
  // The node check runs before any message is handled, so the network was rebuilt during the
  // commit itself and not by the main window.
  EXPECT_EQ(a->nodes[1], b->nodes[1]) << "rebuilt before the main window recomputes";
  EXPECT_EQ(posted(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  typeAndEnter(d, "1000");
  EXPECT_EQ(b->num, 1000);
  leave(d);
}

TEST_F(PopupTest, GeneratorGainAndDelayBindTheirValues) {
  auto* gen = pr.add<TGeneratorComponent>(COMP_GENERATOR);
  auto* gain = pr.add<TGainComponent>(COMP_GAIN);
  auto* delay = pr.add<TDelayComponent>(COMP_DELAY);
  gen->val = 1;
  gain->current().re.val = 2;
  delay->current().delay = 1e-4;

  auto* d = new TCompDialog(nullptr, 0, 0, gen);
  EXPECT_EQ(d->comp->text(), "1.000");
  typeAndEnter(d, "0.5");
  EXPECT_DOUBLE_EQ(gen->val, 0.5);
  leave(d);

  d = new TCompDialog(nullptr, 0, 0, gain);
  EXPECT_EQ(d->comp->text(), "2.0000e+00");
  QTest::keyClick(d->comp, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(gain->current().re.val, 2.4) << "multiplied by the large step";
  leave(d);

  d = new TCompDialog(nullptr, 0, 0, delay);
  typeAndEnter(d, "2e-3");
  EXPECT_DOUBLE_EQ(delay->current().delay, 2e-3);
  EXPECT_NEAR(delay->current().fs, 500, 1e-9) << "the response was recomputed";
  leave(d);
  // Six codes: one for each of the three commits and one for each of the three closings.
  EXPECT_EQ(posted().size(), 6u);
}

TEST_F(PopupTest, RightClickOpensOnlyAPassivePartsConfigurationWindow) {
  auto* cap = pr.add<TPassiveComponent>(COMP_CAPACITOR);
  auto* gain = pr.add<TGainComponent>(COMP_GAIN);

  // A QPointer, because the popup may free itself after a right click; later lines check it before
  // use.
  QPointer<TCompDialog> d = new TCompDialog(nullptr, 0, 0, gain);
  QTest::mouseClick(d->comp, Qt::RightButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(pr.mf.missingWindows.empty());
  leave(d);

  // Unregistered, the request is recorded; the popup is closed for it either way.
  d = new TCompDialog(nullptr, 70, 80, cap);
  QTest::mouseClick(d->comp, Qt::RightButton);
  // With no TCapConfig registered, the request is only recorded by name.
  EXPECT_EQ(pr.mf.missingWindows, std::vector<std::string>{"TCapConfig"});
  leave(d);

  // Registering TCapConfig makes the request arrive with the component, no control, and the
  // popup's own position: the constructor's (70, 80) is y 70 and x 80.
  WindowLog windows({"TCapConfig"});
  d = new TCompDialog(nullptr, 70, 80, cap);
  pr.mf.openComponentDialog = d;
  QTest::mouseClick(d->unit, Qt::RightButton);
  ASSERT_EQ(windows.requests.size(), 1u);
  EXPECT_EQ(windows.requests[0].component, cap);
  EXPECT_EQ(windows.requests[0].control, nullptr);
  EXPECT_EQ(windows.requests[0].at.x, 80);
  EXPECT_EQ(windows.requests[0].at.y, 70);
  // openComponentDialog was pointed at the popup above, so its clearing shows the popup was closed
  // for the window.
  EXPECT_EQ(pr.mf.openComponentDialog, nullptr) << "the popup was closed for the window";
  if (d) leave(d);
}

// Escape closes a popup as it was opened, or as the last value taken left
// it: the typed text is not taken, nobody is told, nothing is modified.
TEST_F(PopupTest, EscapeLeavesAPopupChangingNothing) {
  // Each case opens either a part's popup or a parameter's popup that reports to window,
  // optionally commits once, then types and presses Escape.
  auto* part = pr.add<TPassiveComponent>(COMP_RESISTOR);
  TComp q(part, 0, "Q", 0.7, 0.1, 100, "%1.3f", "%1.3e", "", 1);
  MessageTarget window;
  struct Case {
    const char* what;
    bool parameter;
    const char* committed;  // taken with Return first, if any
    const char* typed;
    double kept;
  } cases[] = {
      {"a part's value", false, nullptr, "22", 4.7},
      {"a part's value, nothing typed", false, nullptr, nullptr, 4.7},
      {"a part's value after one taken", false, "10", "22", 10},
      {"a parameter for its window", true, nullptr, "50", 0.7},
      {"a parameter after one taken", true, "2", "50", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    part->current().val = 4.7;
    q.val = 0.7;
    QPointer<TCompDialog> d;
    if (c.parameter) {
      TParamPopup r;
      r.param = &q;
      r.notifyWindow = &window;
      d = TCompDialog::forParameter(nullptr, r);
    } else {
      d = new TCompDialog(nullptr, 0, 0, part);
    }
    if (c.committed) typeAndEnter(d, c.committed);
    // Whatever the optional commit sent or posted is flushed and thrown away, so only Escape's
    // effects are checked afterwards.
    received(window);
    window.received.clear();
    posted();
    pr.mf.target.received.clear();
    pr.p->modified = false;

    if (c.typed) d->comp->setText(c.typed);
    QTest::keyClick(d->comp, Qt::Key_Escape);
    // Escape frees the popup through a deferred delete, so deletions are run before the QPointer
    // is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull()) << "closed and freed";
    EXPECT_EQ(c.parameter ? q.val : part->current().val, c.kept);
    EXPECT_TRUE(received(window).empty());
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(pr.p->modified);
  }
}

// A refusal ends with the next value the popup takes, while the popup stays
// open for more: its hint under the pointer is the box's own again.
TEST_F(PopupTest, ARefusalEndsWithTheNextValueTaken) {
  // The TComp limits 0.1..100 are the ones quoted in the refusal text.
  auto* part = pr.add<TPassiveComponent>(COMP_RESISTOR);
  TComp q(part, 0, "Q", 0.7, 0.1, 100, "%1.3f", "%1.3e", "", 1);
  TParamPopup r;
  r.param = &q;
  QPointer<TCompDialog> d = TCompDialog::forParameter(nullptr, r);
  // "abc" is refused; the box's refusal text and its tooltip become the same message.
  typeAndEnter(d, "abc");
  EXPECT_EQ(d->comp->refusal, "Not a number. Allowed: 0.1 to 100");
  EXPECT_EQ(d->comp->toolTip().toStdString(), d->comp->refusal);
  typeAndEnter(d, "2");
  EXPECT_EQ(q.val, 2);
  EXPECT_TRUE(d->isVisible()) << "Return keeps it open";
  EXPECT_EQ(d->comp->refusal, "");
  EXPECT_EQ(d->comp->toolTip().toStdString(), "");
  leave(d);
}

// make gives the test ownership of the part, so reset below frees it while the popup is still
// alive.
TEST_F(PopupTest, AClosedPopupNeverTouchesItsPartAgain) {
  auto part = pr.make<TPassiveComponent>(COMP_RESISTOR);
  part->current().val = 10;
  QPointer<TCompDialog> d = new TCompDialog(nullptr, 0, 0, part.get());
  d->comp->setText("22");
  d->close();  // commits the typed text at once, then lets go
  EXPECT_DOUBLE_EQ(part->current().val, 22);
  // From here on the part no longer exists; the commit paths below are driven anyway, and the test
  // expects them to end with the popup freed.
  part.reset();
  // What could still reach it before it is freed finds nothing to write.
  d->comp->setText("33");
  // DoExit, a direct send and a posted message: the ways a commit could still arrive after the
  // close.
  d->comp->DoExit();
  sendMessage(d, WM_VALUE_CHANGED, 1, 0);
  postMessage(d, WM_VALUE_CHANGED, 1, 1);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull()) << "freed";
}

}  // namespace
}  // namespace trevum::testing
