// The transformer, generator, op-amp, gain and delay windows through their
// named controls; one table of every window's codes; the openings by the
// components' clicks and the closing rule for every window.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <QListWidget>
#include <functional>

#include "dialogs/complexzd.h"
#include "dialogs/delayconfig.h"
#include "dialogs/gainconfig.h"
#include "dialogs/genconfig.h"
#include "dialogs/opconfig.h"
#include "dialogs/passiveconfig.h"
#include "dialogs/trafoconfig.h"
#include "model/active.h"
#include "model/blocks.h"
#include "model/passive.h"
#include "model/trafo.h"
#include "tests/dialogs/dialogfixture.h"

namespace trevum::testing {
namespace {

using Posts = std::vector<std::uintptr_t>;

// A component of each kind with a window, by its window's name.
struct Kind {
  // The objectName the window is created with; codeOf matches it and the tests pass it to open.
  const char* window;
  // The component code placed to get a component that opens that window.
  int code;
};
// Ten kinds, each window paired with the one component code that opens it; codeOf looks up by
// window, and the closing test walks all ten in this order.
constexpr Kind KINDS[] = {{"TResConfig", COMP_RESISTOR}, {"TIndConfig", COMP_INDUCTOR},
                          {"TCapConfig", COMP_CAPACITOR}, {"TComplexZd", COMP_COMPLEX_Z},
                          {"TTrafoConfig", COMP_TRAFO},   {"TTrafo3Config", COMP_TRAFO3},
                          {"TGenConfig", COMP_GENERATOR}, {"TOPConfig", COMP_OPAMP},
                          {"TGainConfig", COMP_GAIN},     {"TDelayConfig", COMP_DELAY}};

// Linear search by window name; an unknown name records a test failure but still returns
// COMP_RESISTOR, so the calling case goes on with a component instead of crashing.
int codeOf(const std::string& window) {
  for (const Kind& k : KINDS)
    if (window == k.window) return k.code;
  ADD_FAILURE() << window;
  return COMP_RESISTOR;
}

using BlockConfigTest = DialogTest;

// Each case places a fresh component, opens its window, optionally delivers one code, then
// compares the project's modified flag and the exact list of posted updates, in order.
TEST_F(BlockConfigTest, EveryCodeOfEveryWindow) {
  // Not sent as a code: it marks a case that checks only what opening the window does.
  constexpr std::uint32_t OPEN = 0;
  struct Case {
    const char* window;
    std::uint32_t code;  // OPEN: the opening itself
    bool modified;
    // The update masks expected to be posted, in posting order; an empty list means nothing
    // posted.
    Posts posts;
  };
  // For example TDelayConfig's opening posts UPDATE_SCHEMATIC then UPDATE_MASK_EDIT, while
  // TOPConfig's refresh leaves the project unmodified and posts nothing.
  const Case cases[] = {
      {"TResConfig", OPEN, false, {UPDATE_SCHEMATIC}},
      {"TResConfig", CHANGE_PASSIVE_VALUE, true, {UPDATE_MASK_EDIT}},
      {"TResConfig", CHANGE_PASSIVE_MIN, true, {}},
      {"TResConfig", CHANGE_PASSIVE_MAX, true, {}},
      {"TResConfig", CHANGE_PASSIVE_NUM, true, {UPDATE_SCHEMATIC}},
      {"TResConfig", CHANGE_PASSIVE_OPT, true, {UPDATE_SCHEMATIC}},
      {"TResConfig", CHANGE_REFRESH, true, {}},
      {"TCapConfig", CHANGE_PASSIVE_VALUE, true, {UPDATE_MASK_EDIT}},
      {"TTrafoConfig", OPEN, false, {}},
      {"TTrafoConfig", CHANGE_TRAFO_TURNS, true, {UPDATE_MASK_EDIT}},
      {"TTrafoConfig", CHANGE_REFRESH, true, {}},
      {"TTrafo3Config", CHANGE_TRAFO_TURNS, true, {UPDATE_MASK_EDIT}},
      {"TGenConfig", OPEN, false, {}},
      {"TGenConfig", CHANGE_GEN_GAIN, true, {UPDATE_MASK_EDIT}},
      {"TGenConfig", CHANGE_REFRESH, true, {}},
      {"TOPConfig", OPEN, false, {}},
      {"TOPConfig", CHANGE_REFRESH, false, {}},
      {"TGainConfig", OPEN, false, {UPDATE_MASK_EDIT}},
      {"TGainConfig", CHANGE_GAIN_VALUE, true, {UPDATE_MASK_EDIT}},
      {"TGainConfig", CHANGE_GAIN_MIN, true, {UPDATE_MASK_EDIT}},
      {"TGainConfig", CHANGE_GAIN_NUM, true, {UPDATE_MASK_EDIT}},
      {"TGainConfig", CHANGE_GAIN_OPT, true, {UPDATE_MASK_EDIT}},
      {"TGainConfig", CHANGE_REFRESH, true, {UPDATE_MASK_EDIT}},
      {"TDelayConfig", OPEN, false, {UPDATE_SCHEMATIC, UPDATE_MASK_EDIT}},
      {"TDelayConfig", CHANGE_DELAY_FS, true, {UPDATE_MASK_EDIT}},
      {"TDelayConfig", CHANGE_DELAY_DELAY, true, {UPDATE_MASK_EDIT}},
      {"TDelayConfig", CHANGE_DELAY_GLOBAL, true, {UPDATE_MASK_EDIT}},
      {"TDelayConfig", CHANGE_DELAY_SHOW, true, {UPDATE_MASK_EDIT}},
      {"TDelayConfig", CHANGE_DELAY_OPT, true, {UPDATE_SCHEMATIC, UPDATE_MASK_EDIT}},
      {"TDelayConfig", CHANGE_REFRESH, true, {UPDATE_MASK_EDIT}},
      {"TComplexZd", OPEN, false, {}},
      {"TComplexZd", CHANGE_COMPLEXZ_SCALE, true, {UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS}},
      {"TComplexZd", CHANGE_REFRESH, true, {UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS}},
  };
  // The code number in the trace tells apart cases for the same window when one fails.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.window) + " code " + std::to_string(k.code));
    // A new component per case keeps one case's edits out of the next; the window is closed and
    // settled at the end of the loop.
    TComponentBase* c = place<TComponentBase>(codeOf(k.window));
    // Computed at the project's jOmega before the window opens, as the closing test also does.
    c->compute(pr.settings().jOmega);
    auto* win = open<TComponentDialog>(c, k.window);
    if (k.code != OPEN) {
      // Drains what the opening posted, so only the code's own posts are compared below; OPEN
      // cases skip this and compare the opening's posts.
      posts();
      // The optimizer posts its refresh; controls send their codes.
      if (k.code == CHANGE_REFRESH) {
        // Posted then flushed, as the optimizer delivers it; the other codes arrive synchronously,
        // as a control sends them.
        postMessage(win, WM_VALUE_CHANGED, k.code, 0);
        QCoreApplication::sendPostedEvents(win);
      } else {
        sendMessage(win, WM_VALUE_CHANGED, k.code, 0);
      }
    }
    EXPECT_EQ(pr.p->modified, k.modified);
    EXPECT_EQ(posts(), k.posts);
    // Close and settle so the window is gone before the next case opens one.
    win->close();
    settle();
  }
}

// The optimizer's refresh after it changed the main value in the model:
// only the passive windows show it again.
TEST_F(BlockConfigTest, TheOptimizersRefreshRedisplaysOnlyThePassiveValue) {
  // One window, the named field to watch, a change made to the model behind the window's back, and
  // whether the refresh must show it.
  struct Case {
    const char* window;
    const char* field;
    // Sets the main value to 3, a value none of the windows shows on opening, so any redisplay
    // changes the text.
    std::function<void(TComponentBase*)> change;
    bool shown;
  };
  const Case cases[] = {
      {"TResConfig", "val", [](TComponentBase* c) { static_cast<TPassiveComponent*>(c)->current().val = 3; }, true},
      {"TTrafoConfig", "N1", [](TComponentBase* c) { static_cast<TTrafoComponent*>(c)->current().N1 = 3; }, false},
      {"TGenConfig", "val", [](TComponentBase* c) { static_cast<TGeneratorComponent*>(c)->val = 3; }, false},
      {"TGainConfig", "valr", [](TComponentBase* c) { static_cast<TGainComponent*>(c)->current().re.val = 3; }, false},
      {"TDelayConfig", "delay", [](TComponentBase* c) { static_cast<TDelayComponent*>(c)->current().delay = 3; },
       false},
      {"TComplexZd", "scale", [](TComponentBase* c) { static_cast<TPassiveComponent*>(c)->current().file->scale = 3; },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.window);
    TComponentBase* c = place<TComponentBase>(codeOf(k.window));
    auto* win = open<TComponentDialog>(c, k.window);
    // Found by objectName, so the field names in the table must match the window's child names.
    auto* field = child<TEditNum>(win, k.field);
    // Taken before the model changes, so a differing text afterwards can only come from the
    // refresh.
    const QString before = field->text();
    k.change(c);
    postMessage(win, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
    QCoreApplication::sendPostedEvents(win);
    // Only TResConfig is expected to change; the others keep the text they opened with.
    EXPECT_EQ(field->text() != before, k.shown) << before.toStdString() << " -> " << field->text().toStdString();
    win->close();
    settle();
  }
}

TEST_F(BlockConfigTest, TransformerTurnsRefuseZeroAndFollowTheModel) {
  auto* t = place<TTrafo3Component>(COMP_TRAFO3);
  t->current().N2 = 2.5;
  auto* win = open<TTrafo3Config>(t, "TTrafo3Config");
  EXPECT_EQ(win->windowTitle(), "Transformer");
  // Turns are shown with four decimals: 2.5 reads "2.5000".
  EXPECT_EQ(win->N2->text(), "2.5000");
  EXPECT_EQ(win->N1->toolTip(), "Turns ratio");
  EXPECT_FALSE(win->picture->pixmap().isNull());
  // Zero and a negative ratio are both refused: the model keeps N1 = 1 and the field is rewritten
  // to "1.0000".
  for (const char* refused : {"0", "-1"}) {
    typeInto(win->N1, refused);
    EXPECT_EQ(t->current().N1, 1);
    EXPECT_EQ(win->N1->text(), "1.0000");
  }
  // Refused entries leave the project unmodified.
  EXPECT_FALSE(pr.p->modified);
  typeInto(win->N3, "4");
  EXPECT_EQ(t->current().N3, 4);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (Posts{UPDATE_MASK_EDIT}));
  // A nickname typed here is the component's.
  win->nickName->setText("Output");
  emit win->nickName->textEdited("Output");
  EXPECT_EQ(t->nickName, "Output");
  EXPECT_EQ(posts(), (Posts{UPDATE_MASK_EDIT}));
  // Typed turns are committed when the window loses activation.
  win->N2->setText("3");
  // N2's text was set without a commit; FormDeactivate is what stores it, turning 2.5 into 3.
  win->FormDeactivate();
  EXPECT_EQ(t->current().N2, 3);
}

TEST_F(BlockConfigTest, GeneratorGainAboveZeroAndNicknameRenamesTheCurves) {
  auto* g = place<TGeneratorComponent>(COMP_GENERATOR);
  auto* win = open<TGenConfig>(g, "TGenConfig");
  EXPECT_EQ(win->val->text(), "1.000");
  for (const char* refused : {"0", "-2"}) {
    // 0 and -2 are refused, keeping the gain at 1 and the project unmodified.
    typeInto(win->val, refused);
    EXPECT_EQ(g->val, 1);
  }
  EXPECT_FALSE(pr.p->modified);
  typeInto(win->val, "2");
  EXPECT_EQ(g->val, 2);
  // Drains the posts of the accepted "2" so the check below sees only the nickname's.
  posts();
  win->nickName->setText("Amp");
  emit win->nickName->textEdited("Amp");
  EXPECT_EQ(g->nickName, "Amp");
  ASSERT_NE(g->zCurveMag, nullptr);
  // The curve is renamed by the nickname, unlike the op-amp and baffle cases.
  EXPECT_NE(g->zCurveMag->name.find("Amp"), std::string::npos);
  // One post carries both bits: the schematic and the graphs.
  EXPECT_EQ(posts(), (Posts{UPDATE_SCHEMATIC | UPDATE_GRAPHS}));
}

TEST_F(BlockConfigTest, OpAmpEditsItsNicknameOnly) {
  auto* op = place<TOPComponent>(COMP_OPAMP);
  auto* win = open<TOPConfig>(op, "TOPConfig");
  EXPECT_EQ(win->windowTitle(), "OP amplifier");
  EXPECT_TRUE(win->findChildren<TEditNum*>().isEmpty());
  win->nickName->setText("Buffer");
  emit win->nickName->textEdited("Buffer");
  EXPECT_EQ(op->nickName, "Buffer");
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (Posts{UPDATE_MASK_EDIT}));
}

TEST_F(BlockConfigTest, GainFormatFollowsTheMagnitudeAndTheBoundsFollowTheValue) {
  auto* g = place<TGainComponent>(COMP_GAIN);
  TGainData& d = g->current();
  d.re.minVal = 0.1;
  d.re.maxVal = 10;
  auto* win = open<TGainConfig>(g, "TGainConfig");
  // The value 1 shows as five decimals on opening.
  EXPECT_EQ(win->valr->text(), "1.00000");
  struct Case {
    const char* typed;
    const char* shown;
    double max, min;
  };
  // Fixed notation below the bounds, exponent above: 0.5 stays inside [0.1, 10]; 150 widens the
  // maximum to 150; 0.005 then lowers the minimum to 0.005 while the maximum stays at 150.
  for (const Case& k : {Case{"0.5", "0.50000", 10, 0.1}, Case{"150", "1.5000e+02", 150, 0.1},
                        Case{"0.005", "5.0000e-03", 150, 0.005}}) {
    SCOPED_TRACE(k.typed);
    typeInto(win->valr, k.typed);
    EXPECT_EQ(win->valr->text(), k.shown);
    EXPECT_EQ(d.re.maxVal, k.max);
    EXPECT_EQ(d.re.minVal, k.min);
  }
  EXPECT_EQ(win->maxValr->text(), "1.5000e+02");
  EXPECT_EQ(win->minValr->text(), "5.0000e-03");
  // The response list has no impedance target.
  ASSERT_GE(win->optList->count(), 1);
  EXPECT_EQ(win->optList->item(0)->text(), "Transfer func.");
  for (int i = 0; i < win->optList->count(); ++i) EXPECT_NE(win->optList->item(i)->text(), "Impedance");
  // Ticking the first row, "Transfer func.", sets the transfer-function target and not the
  // impedance one.
  tick(win->optList, 0, true);
  EXPECT_TRUE(g->optToTransferFunction);
  EXPECT_FALSE(g->optToImpedance);
}

TEST_F(BlockConfigTest, DelayRateAndDelayFollowEachOtherAndTheGlobalRateOnlyShows) {
  auto* b = place<TDelayComponent>(COMP_DELAY);
  pr.settings()._fs = 44100;
  auto* win = open<TDelayConfig>(b, "TDelayConfig");
  TDelayData& d = b->current();
  // Rate and delay are reciprocal: 48000 Hz gives 1/48000 = 2.0833e-5 s.
  typeInto(win->fs, "48000");
  EXPECT_NEAR(d.delay, 2.0833e-5, 1e-9);
  EXPECT_EQ(win->delay->text(), "2.083e-05");
  // The response is the delay's: the phase at the last grid point.
  const int last = getNumPoints() - 1;
  // A pure delay's phase is -2π·f·delay; remainder wraps it into [-π, π] to compare with arg.
  EXPECT_NEAR(std::arg(b->response[last]),
              std::remainder(-2 * M_PI * pr.settings().freq[last] / 48000, 2 * M_PI), 1e-9);
  // A zero rate is stored as a zero delay rather than an infinite one.
  typeInto(win->fs, "0");
  EXPECT_EQ(d.delay, 0);
  // The other way: 0.001 s gives 1/0.001 = 1000 Hz.
  typeInto(win->delay, "0.001");
  EXPECT_NEAR(d.fs, 1000, 1e-9);
  EXPECT_EQ(win->fs->text(), "1000.0");

  // Saved to prove the global rate only shows and never overwrites the part's own values.
  const double fs = d.fs, delay = d.delay;
  win->useGlobalFs->click();
  EXPECT_TRUE(d.useGlobalFs);
  EXPECT_EQ(win->fs->text(), "44100.0");
  // With the global 44100 Hz the window shows 1/44100 = 2.2676e-05 s and locks both fields.
  EXPECT_EQ(win->delay->text(), "2.2676e-05");
  EXPECT_FALSE(win->fs->isEnabled());
  EXPECT_FALSE(win->delay->isEnabled());
  win->useGlobalFs->click();
  // Unticking brings back the part's own 1000 Hz and 0.001 s untouched.
  EXPECT_EQ(d.fs, fs);
  EXPECT_EQ(d.delay, delay);
  EXPECT_EQ(win->fs->text(), "1000.0");
  EXPECT_EQ(win->delay->text(), "1.000e-03");
  EXPECT_TRUE(win->fs->isEnabled());
}

// The field after "D" is the part's number in its name, and says so.
TEST_F(BlockConfigTest, TheDelaysNumberFieldSaysItIsThePartNumber) {
  auto* b = place<TDelayComponent>(COMP_DELAY);
  auto* win = open<TDelayConfig>(b, "TDelayConfig");
  const QRect field = win->num->geometry();
  const QLabel* said = nullptr;
  for (const QLabel* l : win->findChildren<QLabel*>())
    if (l->text() == "part number") said = l;
  ASSERT_NE(said, nullptr);
  // The label sits right of the field, vertically centred within 4 pixels, and inside the window's
  // width.
  EXPECT_GT(said->geometry().left(), field.right());
  EXPECT_LT(std::abs(said->geometry().center().y() - field.center().y()), 4);
  EXPECT_LE(said->geometry().right(), win->width());
  typeInto(win->num, "10");
  EXPECT_EQ(b->num, 10);
}

TEST_F(BlockConfigTest, ClicksOpenTheirWindowsWhereTheComponentSays) {
  enum Click { LEFT, RIGHT };
  struct Case {
    int code;
    Click click;
    const char* window;  // null: the value popup
    // True when the window's corner is the click point; false when it is the component's top-left
    // corner.
    bool atClickPoint;
  };
  const Case cases[] = {
      {COMP_RESISTOR, RIGHT, "TResConfig", false},   {COMP_RESISTOR, LEFT, nullptr, false},
      {COMP_INDUCTOR, RIGHT, "TIndConfig", false},   {COMP_CAPACITOR, RIGHT, "TCapConfig", false},
      {COMP_COMPLEX_Z, LEFT, "TComplexZd", false},   {COMP_COMPLEX_Z, RIGHT, "TComplexZd", false},
      {COMP_TRAFO, LEFT, "TTrafoConfig", true},      {COMP_TRAFO, RIGHT, "TTrafoConfig", false},
      {COMP_TRAFO3, LEFT, "TTrafo3Config", true},    {COMP_TRAFO3, RIGHT, "TTrafo3Config", false},
      {COMP_OPAMP, LEFT, "TOPConfig", false},        {COMP_OPAMP, RIGHT, "TOPConfig", false},
      {COMP_DELAY, LEFT, "TDelayConfig", false},     {COMP_DELAY, RIGHT, "TDelayConfig", false},
      {COMP_GENERATOR, RIGHT, "TGenConfig", false},  {COMP_GENERATOR, LEFT, nullptr, false},
      {COMP_GAIN, RIGHT, "TGainConfig", false},      {COMP_GAIN, LEFT, nullptr, false},
  };
  // Guarded pointer to the last window opened; it goes null once the next opening deletes that
  // window.
  QPointer<QObject> previous;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + (k.click == LEFT ? " left" : " right"));
    TComponentBase* c = place<TComponentBase>(k.code);
    // Offset 3, 2 from the corner, so a window placed at the click is told apart from one placed
    // at the corner.
    const TPoint at = {c->bounds.left + 3, c->bounds.top + 2};
    // Emptied so the single popup checked below is this click's.
    pr.mf.popups.clear();
    const bool hit = k.click == LEFT ? c->leftClick(nullptr, at.x, at.y) : c->rightClick(nullptr, at.x, at.y);
    EXPECT_TRUE(hit);
    // Each opening closed the window before it.
    settle();
    EXPECT_TRUE(previous.isNull());
    if (!k.window) {
      ASSERT_EQ(pr.mf.popups.size(), 1u);
      EXPECT_EQ(pr.mf.popups[0].component, c);
      bool confirmed = true;
      // The component opened no window; removing it keeps it from overlapping the next placed one.
      pr.p->removeComponent(c, true, confirmed);
      continue;
    }
    auto* win = qobject_cast<QWidget*>(pr.mf.openComponentDialog.data());
    ASSERT_NE(win, nullptr);
    // The expected top-left corner, by the case's atClickPoint flag.
    const TPoint corner = k.atClickPoint ? at : TPoint{c->bounds.left, c->bounds.top};
    EXPECT_EQ(win->pos(), QPoint(corner.x, corner.y));
    EXPECT_EQ(dynamic_cast<TComponentDialog*>(win)->component(), c);
    previous = win;
    w = win;
    // Placed on top of each other: the next one is hit alone.
    c->page = 1;
  }
  // A gain with an imaginary part opens its window at the click point.
  auto* g = place<TGainComponent>(COMP_GAIN, {80, 80});
  g->current().im.val = 0.5;
  const TPoint at = {g->bounds.left + 3, g->bounds.top + 2};
  // Unlike the plain gain's left click, which opens the value popup, an imaginary part of 0.5
  // makes the left click open the window.
  EXPECT_TRUE(g->leftClick(nullptr, at.x, at.y));
  auto* win = dynamic_cast<TGainConfig*>(pr.mf.openComponentDialog.data());
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->pos(), QPoint(at.x, at.y));
  w = win;
}

// Every window: closed, then the next click, the optimizer's refresh to
// whatever is open and a switch of projects reach nothing freed; the same
// with its component deleted while it is open.
TEST_F(BlockConfigTest, ClosingRuleForEveryWindow) {
  for (const Kind& kind : KINDS) {
    SCOPED_TRACE(kind.window);
    // Each window twice: closed by the user, then with its component removed while open.
    for (bool deleteFirst : {false, true}) {
      TComponentBase* c = place<TComponentBase>(kind.code);
      c->compute(pr.settings().jOmega);
      // A resistor elsewhere gives the next click something to open after the first window is
      // gone.
      TComponentBase* other = place<TComponentBase>(COMP_RESISTOR, {80, 80});
      QPointer<TComponentDialog> win = open<TComponentDialog>(c, kind.window);
      ASSERT_FALSE(win.isNull());
      // Typed, not committed.
      if (auto* e = win->findChild<TEditNum*>()) e->setText("7");
      if (deleteFirst) {
        bool confirmed = true;
        pr.p->removeComponent(c, true, confirmed);
        c = nullptr;
        // Removing the component clears the open-window slot at once, before the deferred deletion
        // runs.
        EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
      } else {
        win->close();
        EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
        // Closing also unlinks the window from its component.
        EXPECT_EQ(c->editWindow, nullptr);
      }
      settle();
      // After settling, the window object itself is deleted.
      EXPECT_TRUE(win.isNull());
      // The next click opens another window; the optimizer refreshes it.
      const TPoint at = inside(other);
      EXPECT_TRUE(other->rightClick(nullptr, at.x, at.y));
      ASSERT_FALSE(pr.mf.openComponentDialog.isNull());
      // The refresh goes to whatever is open now, the resistor's window, and must not reach the
      // freed one.
      postMessage(pr.mf.openComponentDialog, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
      QCoreApplication::sendPostedEvents();
      w = pr.mf.openComponentDialog.data();
      // A switch of projects closes it.
      TGenFilter second(&pr.mf, false);
      // Activating a second project closes the open window.
      second.activate();
      settle();
      EXPECT_TRUE(w.isNull());
      EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
      // The first project is made active again before removing this round's components from it.
      pr.p->activate();
      bool confirmed = true;
      pr.p->removeComponent(other, true, confirmed);
      // Null when the component was already removed in the deleteFirst round.
      if (c) pr.p->removeComponent(c, true, confirmed);
      // Drains this round's posts so the next round starts with none.
      posts();
    }
  }
}

}  // namespace
}  // namespace trevum::testing
