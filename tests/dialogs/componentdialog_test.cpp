// The frame every component window stands on, through a small window over a
// resistor: the building flag and the first fill, the helpers of the change
// rule, the nickname and the response list, and the closing rule (what a
// window clears, and a component destroyed while its window is open).
#include "dialogs/componentdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include "model/genfilter.h"
#include "model/passive.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum::testing {
namespace {

// Counts each of the main window's three refresh hooks instead of running them, so a test can
// check that solving calls each one directly, with nothing posted.
struct CountingMainForm : RecordingMainForm {
  int graphs = 0, schematics = 0, emulators = 0;
  void updateGraphs() override { ++graphs; }
  void updateSchematic() override { ++schematics; }
  void redesignEmulatorFilters() override { ++emulators; }
};

// The probe's own code: its one field.
constexpr std::uint32_t PROBE_VALUE = 0x01;

// One bound field, the nickname and the response list.
class ProbeWindow : public TComponentDialog {
 public:
  // Builds one number field bound to the resistor's value under PROBE_VALUE, plus the nickname
  // edit and the response list. A PROBE_VALUE sent before finishBuild never reaches
  // onValueChanged; finishBuild(true) then delivers CHANGE_ALL once as the first fill.
  ProbeWindow(TPassiveComponent* r, bool touchDuringBuild = false)
      : TComponentDialog(nullptr, 10, 20, r, "Probe"), r_(r) {
    val = controls::field(this,
                          {.name = "val", .hint = "Value", .format = "%2.3f", .min = -1e30, .max = 1e30,
                           .smallStep = 1, .largeStep = 10, .value = &r->current().val, .code = PROBE_VALUE,
                           .place = {.width = 80, .height = 22}},
                          this);
    makeNickName(this, {0, 30, 120, 22});
    makeOptList(this, {0, 60, 120, 80});
    fillOptList();
    // Arrives while building: ignored.
    if (touchDuringBuild) sendMessage(this, WM_VALUE_CHANGED, PROBE_VALUE, 0);
    finishBuild(true);
  }
  // Records every code it receives. Any code but CHANGE_ALL marks the project modified, and one
  // carrying the PROBE_VALUE bit recomputes. Typing 12 into the field therefore gives one mark and
  // one UPDATE_MASK_EDIT post.
  void onValueChanged(std::uint32_t code) override {
    codes.push_back(code);
    if (code != CHANGE_ALL) markModified();
    if (code & PROBE_VALUE) recompute();
    // The first fill recomputes without a post.
    if (code != CHANGE_ALL && (code & PROBE_VALUE)) post(UPDATE_MASK_EDIT);
  }
  // Commits whatever text is still in the field. The closing tests rely on this: "33" typed but
  // not committed still reaches the component when the window closes.
  void FormDeactivate() override { val->DoExit(); }
  // Exposes the frame's protected solveNow to the tests.
  void solve() { solveNow(); }

  TEditNum* val = nullptr;
  std::vector<std::uint32_t> codes;

 private:
  TPassiveComponent* r_;
};

// Resistor of 8 with nickname "woofer R" on a 50-point log grid. The modified flag is cleared
// last, so a test sees only what its window marks.
struct ComponentDialogTest : ::testing::Test {
  GlobalsGuard guard;
  TestProject<CountingMainForm> pr;
  TPassiveComponent* r = nullptr;
  QPointer<ProbeWindow> w;

  ComponentDialogTest() {
    setLogGrid(pr.settings(), 10, 20000, 50);
    r = pr.add<TPassiveComponent>(COMP_RESISTOR);
    r->current().val = 8;
    r->nickName = "woofer R";
    pr.p->modified = false;
  }
  // After settle the guarded pointer is null, and deleting null does nothing.
  ~ComponentDialogTest() override { delete w.data(); }
  // Also fills the main window's open-window slot, as the main window would, so the closing rule
  // has something to clear.
  void open(bool touch = false) {
    w = new ProbeWindow(r, touch);
    w->show();
    pr.mf.openComponentDialog = w.data();
  }
  // Each call hands over the codes posted since the last call. A bare posts() call therefore only
  // discards the earlier ones.
  std::vector<std::uintptr_t> posts() { return postedCodes(pr.mf.target); }
  // Closed windows are freed later; let that happen.
  static void settle() {
    // Deferred deletions are sent explicitly so closed windows are actually freed before the
    // pointer checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

TEST_F(ComponentDialogTest, BuildingIgnoresCodesAndTheFirstFillMarksNothing) {
  // Mid-build PROBE_VALUE is dropped, so only the first fill's CHANGE_ALL is recorded.
  open(true);
  EXPECT_EQ(w->codes, (std::vector<std::uint32_t>{CHANGE_ALL}));
  EXPECT_FALSE(pr.p->modified);
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(w->windowTitle(), "Probe");
  EXPECT_EQ(w->nickName->text(), "woofer R");
  EXPECT_EQ(r->editWindow, static_cast<TComponentWindow*>(w.data()));

  typeInto(w->val, "12");
  EXPECT_EQ(r->current().val, 12);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT}));
  // The optimizer's refresh arrives by post.
  postMessage(w.data(), WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(w->codes.back(), CHANGE_REFRESH);
}

TEST_F(ComponentDialogTest, NicknameIsCutToWhatTheFileKeepsAndResponsesGoBack) {
  open();
  // 80 characters, cut to NICKNAME_LENGTH. In cutToChars, "ab" plus an emoji is four UTF-16 units,
  // and a cut at 3 keeps "ab" rather than half of the pair.
  w->nickName->setText(QString(80, QChar(0x00e9)));
  emit w->nickName->textEdited(w->nickName->text());
  EXPECT_EQ(QString::fromStdString(r->nickName).size(), NICKNAME_LENGTH);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT}));
  EXPECT_EQ(cutToChars(QString::fromUtf16(u"ab\U0001F600"), 3), "ab");

  ASSERT_GE(w->optList->count(), 2);
  EXPECT_EQ(w->optList->item(0)->text(), "Transfer func.");
  EXPECT_FALSE(w->optList->isEnabled());
  pr.p->modified = false;
  // Ticking row 1 switches the resistor to impedance output and posts UPDATE_SCHEMATIC alone.
  tick(w->optList, 1, true);
  EXPECT_TRUE(r->optToImpedance);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_SCHEMATIC}));
}

TEST_F(ComponentDialogTest, SolveNowRefreshesTheMainWindowAtOnce) {
  open();
  // Rebuilt network and edit mode off put the project where solving runs.
  pr.p->rebuildNetwork();
  pr.p->editMode = false;
  w->solve();
  EXPECT_EQ(pr.mf.graphs, 1);
  EXPECT_EQ(pr.mf.schematics, 1);
  EXPECT_EQ(pr.mf.emulators, 1);
  EXPECT_TRUE(posts().empty());
}

TEST_F(ComponentDialogTest, ClosingClearsOnlyWhatHoldsThisWindow) {
  QObject other;
  struct Case {
    const char* name;
    bool openHeld, driverHeld, notifyHeld;
  };
  // Either every slot holds this window and each is cleared, or each holds another object and is
  // left alone. The component's editWindow is cleared in both cases.
  for (const Case& c : {Case{"all held", true, true, true}, Case{"none held", false, false, false}}) {
    SCOPED_TRACE(c.name);
    open();
    pr.mf.openComponentDialog = c.openHeld ? static_cast<QObject*>(w.data()) : &other;
    pr.mf.driverEdit = c.driverHeld ? static_cast<QObject*>(w.data()) : &other;
    r->notifyWnd = c.notifyHeld ? static_cast<QObject*>(w.data()) : &other;
    w->close();
    EXPECT_EQ(pr.mf.openComponentDialog.data(), c.openHeld ? nullptr : &other);
    EXPECT_EQ(pr.mf.driverEdit.data(), c.driverHeld ? nullptr : &other);
    EXPECT_EQ(r->notifyWnd.data(), c.notifyHeld ? nullptr : &other);
    EXPECT_EQ(r->editWindow, nullptr);
    settle();
    EXPECT_TRUE(w.isNull());
  }
}

TEST_F(ComponentDialogTest, AClosedWindowNeverTouchesItsComponent) {
  open();
  ProbeWindow* raw = w.data();
  // Typed, not committed: closing commits it.
  raw->val->setText("33");
  posts();
  // The optimizer's refresh, posted before the close and delivered after it.
  postMessage(raw, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  raw->close();
  EXPECT_EQ(r->current().val, 33);
  const auto before = raw->codes.size();
  pr.p->modified = false;
  sendMessage(raw, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  EXPECT_EQ(raw->codes.size(), before);
  EXPECT_FALSE(pr.p->modified);
  EXPECT_EQ(raw->component(), nullptr);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT}));
  settle();
  EXPECT_TRUE(w.isNull());
  EXPECT_FALSE(pr.p->modified);
}

TEST_F(ComponentDialogTest, AComponentDestroyedFirstClosesItsWindowDiscardingTypedText) {
  open();
  w->val->setText("47");
  bool confirmed = true;
  // Removing the component hides its window, empties the main window's slot and detaches the
  // window without committing the typed 47.
  pr.p->removeComponent(r, true, confirmed);
  r = nullptr;
  EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
  ASSERT_FALSE(w.isNull());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->component(), nullptr);
  // Leaving the field now writes nowhere.
  w->val->DoExit();
  settle();
  EXPECT_TRUE(w.isNull());
}

TEST_F(ComponentDialogTest, ASecondWindowOnTheComponentTakesItOver) {
  open();
  QPointer<ProbeWindow> first = w;
  // The new window takes the component's editWindow. The first window loses its component and is
  // freed on settle.
  w = new ProbeWindow(r);
  EXPECT_EQ(r->editWindow, static_cast<TComponentWindow*>(w.data()));
  EXPECT_EQ(first->component(), nullptr);
  settle();
  EXPECT_TRUE(first.isNull());
  typeInto(w->val, "5");
  EXPECT_EQ(r->current().val, 5);
}

TEST_F(ComponentDialogTest, TheDriverEditSlotClosesTheWindowItHeld) {
  struct Editor : ProbeWindow {
    using ProbeWindow::ProbeWindow;
    void take() { takeDriverEditSlot(); }
  };
  open();
  pr.mf.driverEdit = w.data();
  auto* second = pr.add<TPassiveComponent>(COMP_RESISTOR);
  QPointer<Editor> e = new Editor(second);
  // Taking the driver-edit slot closes the window that held it. Closing the taker later empties
  // the slot again.
  e->take();
  EXPECT_EQ(pr.mf.driverEdit.data(), e.data());
  settle();
  EXPECT_TRUE(w.isNull());
  e->close();
  EXPECT_EQ(pr.mf.driverEdit, nullptr);
  settle();
  EXPECT_TRUE(e.isNull());
}

}  // namespace
}  // namespace trevum::testing
