// The value popup and the note editor as the main window holds them: one at
// a time, committed when another opens, the project switches or a click
// lands elsewhere.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "app/schematic/memoform.h"
#include "model/basiccomponents.h"
#include "model/comp.h"
#include "model/passive.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/compd.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// ---- held by the main window -------------------------------------------------

struct HeldPopupTest : ::testing::Test {
  ShellEnv env;
  TTrevumMainForm form;
  TPassiveComponent* resistor = nullptr;
  TUserNoteComponent* note = nullptr;

  HeldPopupTest() {
    TGenFilter* p = form.currentProject;
    resistor = static_cast<TPassiveComponent*>(createComponent(COMP_RESISTOR, p));
    note = static_cast<TUserNoteComponent*>(createComponent(COMP_USER_NOTE, p));
    note->text = {"old"};
    p->components->append(resistor);
    p->components->append(note);
    p->rebuildNetwork();
    p->editMode = false;
    resistor->current().val = 10;
  }
  void flush() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(HeldPopupTest, ANewPopupCommitsAndFreesTheOpenOne) {
  form.openValuePopup(resistor, nullptr, {10, 10});
  QPointer<QObject> first = form.openComponentDialog;
  auto* d = dynamic_cast<TCompDialog*>(first.data());
  ASSERT_NE(d, nullptr);
  d->comp->setText("15");
  form.openValuePopup(resistor, nullptr, {10, 10});
  EXPECT_DOUBLE_EQ(resistor->current().val, 15);
  flush();
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(form.openComponentDialog, nullptr);
  form.closeComponentDialog();
  flush();
  EXPECT_EQ(form.openComponentDialog, nullptr);
}

TEST_F(HeldPopupTest, ParameterPopupOverABlockWindowLeavesThatWindowHeld) {
  QWidget blockWindow;
  blockWindow.show();
  form.openComponentDialog = &blockWindow;
  TComp q(resistor, 0, "Q", 0.7, 0.1, 100, "%1.3f", "%1.3e", "", 1);
  TParamPopup r;
  r.param = &q;
  r.notifyWindow = &blockWindow;
  form.openParamPopup(r);
  EXPECT_EQ(form.openComponentDialog, &blockWindow);
  QPointer<TCompDialog> popup;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = dynamic_cast<TCompDialog*>(w); c && c->isVisible()) popup = c;
  ASSERT_FALSE(popup.isNull());
  popup->comp->setText("2");
  // Closing the component window commits the popup first, then closes the window.
  form.closeComponentDialog();
  EXPECT_DOUBLE_EQ(q.val, 2);
  EXPECT_FALSE(blockWindow.isVisible());
  EXPECT_EQ(form.openComponentDialog, nullptr);
  flush();
  EXPECT_TRUE(popup.isNull());

  // The bounds popup is the grid window's, never the one open component window.
  QWidget grid;
  r.kind = TParamPopup::BOUNDS;
  r.owner = &grid;
  form.openParamPopup(r);
  EXPECT_TRUE(form.paramPopups.empty());
  TCompD* bounds = nullptr;
  for (QWidget* w : grid.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* c = dynamic_cast<TCompD*>(w)) bounds = c;
  ASSERT_NE(bounds, nullptr);
  EXPECT_EQ(bounds->param, &q);
  EXPECT_EQ(form.openComponentDialog, nullptr);
}

TEST_F(HeldPopupTest, PopupOrNoteEditorOpenAtAProjectSwitchCommitsAndGoes) {
  for (bool popup : {true, false}) {
    SCOPED_TRACE(popup);
    form.filterComboBoxChange(3);
    ASSERT_EQ(form.currentProject, form.projectAt(3));
    if (popup) {
      form.openValuePopup(resistor, nullptr, {10, 10});
      auto* d = dynamic_cast<TCompDialog*>(form.openComponentDialog.data());
      ASSERT_NE(d, nullptr);
      d->comp->setText("47");
    } else {
      form.openNoteEditor(nullptr, note->text, note->noteRect());
      auto* m = dynamic_cast<TMemoForm*>(form.openComponentDialog.data());
      ASSERT_NE(m, nullptr);
      m->memo->selectAll();
      QTest::keyClicks(m->memo, "new");
    }
    QPointer<QObject> open = form.openComponentDialog;
    form.filterComboBoxChange(2);  // the scratch pad
    EXPECT_EQ(form.openComponentDialog, nullptr);
    if (popup)
      EXPECT_DOUBLE_EQ(resistor->current().val, 47);
    else
      EXPECT_EQ(note->text, std::vector<std::string>{"new"});
    flush();
    EXPECT_TRUE(open.isNull());
  }
  // The parts go while nothing refers to them any more.
  TGenFilter* p = form.projectAt(3);
  bool confirmed = true;
  p->removeComponent(resistor, true, confirmed);
  p->removeComponent(note, true, confirmed);
  flush();
}

// ---- on a real X display ------------------------------------------------------

// A press and release of the left button made by the X server itself
// (XTest), as a user's hand makes it: the toolkit sees it as any other.
bool xClick(QPoint global) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  // Kept loaded: the libraries stay for the rest of the run anyway.
  if (!x11 || !xtst) return false;
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  auto motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
  void* display = open && flush && closeDisplay && motion && button ? open(nullptr) : nullptr;
  if (!display) return false;
  motion(display, -1, global.x(), global.y(), 0);
  button(display, 1, 1, 0);
  button(display, 1, 0, 0);
  flush(display);
  closeDisplay(display);
  return true;
}

TEST(OnScreen, PopupAndNoteEditorCloseOnAClickElsewhere) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  ShellEnv env;
  TTrevumMainForm form;
  form.show();
  ASSERT_TRUE(waitFor("the main window to show", [&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
  TGenFilter* p = form.currentProject;
  auto* resistor = static_cast<TPassiveComponent*>(createComponent(COMP_RESISTOR, p));
  auto* note = static_cast<TUserNoteComponent*>(createComponent(COMP_USER_NOTE, p));
  p->components->append(resistor);
  p->components->append(note);
  p->rebuildNetwork();
  p->editMode = false;
  resistor->current().val = 10;
  note->text = {"old"};
  // Far from the main window, which takes the click.
  const QPoint away = form.mapToGlobal(QPoint(form.width() / 2, form.height() / 2));
  const QPoint place = form.geometry().bottomRight() + QPoint(80, 80);

  form.openValuePopup(resistor, nullptr, {place.x(), place.y()});
  QPointer<TCompDialog> popup = dynamic_cast<TCompDialog*>(form.openComponentDialog.data());
  ASSERT_FALSE(popup.isNull());
  ASSERT_TRUE(waitFor("the value popup to show", [&] { return popup->windowHandle() && popup->windowHandle()->isExposed(); }));
  popup->comp->setFocus();
  popup->comp->selectAll();
  QTest::keyClicks(popup->comp, "15");
  ASSERT_TRUE(xClick(away));
  EXPECT_TRUE(waitFor("the value popup to close", [&] { return popup.isNull(); }));
  EXPECT_DOUBLE_EQ(resistor->current().val, 15);
  EXPECT_EQ(form.openComponentDialog, nullptr);

  form.openNoteEditor(nullptr, note->text, {place.x(), place.y(), place.x() + 120, place.y() + 60});
  QPointer<TMemoForm> memo = dynamic_cast<TMemoForm*>(form.openComponentDialog.data());
  ASSERT_FALSE(memo.isNull());
  ASSERT_TRUE(waitFor("the note editor to show", [&] { return memo->windowHandle() && memo->windowHandle()->isExposed(); }));
  memo->memo->selectAll();
  QTest::keyClicks(memo->memo, "new");
  ASSERT_TRUE(xClick(away));
  EXPECT_TRUE(waitFor("the note editor to close", [&] { return memo.isNull(); }));
  EXPECT_EQ(note->text, std::vector<std::string>{"new"});
  EXPECT_EQ(form.openComponentDialog, nullptr);
}

}  // namespace
}  // namespace trevum::testing
