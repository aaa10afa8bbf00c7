// Windows are kept wholly on the screens that exist, their frames included.
#include "platform/windowplace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/msgbox.h"
#include "platform/msgbox_ui.h"
#include "platform/titlefit.h"

using namespace trevum;

TEST(WindowPlace, FramedWindowsLandWhollyOnTheScreenTheyOverlapMostOrTheNearest) {
  const QRect wide(0, 0, 1920, 1040), right(1920, 0, 1280, 1024), above(0, -1080, 1920, 1080);
  // Positions and sizes are the window's inside; the frame is around it.
  const QMargins title(0, 32, 0, 0), framed(1, 20, 1, 5), none;
  struct Case {
    const char* what;
    std::vector<QRect> screens;
    QPoint wanted;
    QSize size;
    QMargins frame;
    QPoint placed;
  } cases[] = {
      {"the main window's corner leaves room for the title bar", {wide}, {0, 0}, {500, 300}, title, {0, 32}},
      {"inside stays", {wide}, {100, 200}, {500, 300}, framed, {100, 200}},
      {"past the right edge", {wide}, {1800, 500}, {400, 300}, title, {1520, 500}},
      {"past the right edge, its border too", {wide}, {1800, 500}, {400, 300}, framed, {1519, 500}},
      {"past the bottom", {wide}, {100, 1000}, {400, 300}, title, {100, 740}},
      // A part's window opened low: the title bar above and the border below are on screen.
      {"past the bottom, its title bar and border too", {wide}, {100, 900}, {400, 290}, framed, {100, 745}},
      {"just fits above the bottom border", {wide}, {100, 745}, {400, 290}, framed, {100, 745}},
      {"above and left of everything", {wide}, {-300, -300}, {400, 300}, framed, {1, 20}},
      {"larger than the screen keeps its title bar on it", {wide}, {50, 50}, {3000, 2000}, framed, {1, 20}},
      {"as high as the screen but not its frame: title bar first", {wide}, {0, 300}, {400, 1040}, framed, {1, 20}},
      {"a popup at the mouse in the corner", {wide}, {1900, 1000}, {200, 100}, none, {1720, 940}},
      {"across two screens: the one it covers most", {wide, right}, {1800, 100}, {400, 300}, title, {1920, 100}},
      {"from a screen that is gone, to the nearest", {wide, right}, {4000, 100}, {400, 300}, framed, {2799, 100}},
      {"left of the primary, from another layout", {wide, right}, {-1500, 400}, {400, 300}, framed, {1, 400}},
      {"a screen above the primary", {wide, above}, {100, -1070}, {400, 300}, title, {100, -1048}},
      {"no screens known", {}, {-50, -50}, {400, 300}, framed, {-50, -50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placeOnScreens(c.wanted, c.size, c.screens, c.frame), c.placed) << c.what;
}

// The start's windows (frames: main, graphs, schematic) beside and below each
// other: none overlaps another, each wholly on the screen.
TEST(WindowPlace, StartWindowsTileWithoutCoveringEachOther) {
  const QSize main(504, 228), graph(612, 476), schematic(1117, 802);
  const QSize schematicLeast(172, 238);
  struct Case {
    const char* what;
    QRect screen;
    std::vector<QRect> placed;
  } cases[] = {
      // The schematic keeps its width below both, shorter.
      {"a 1280 x 1024 screen", {0, 0, 1280, 1024}, {{0, 0, 504, 228}, {504, 0, 612, 476}, {0, 476, 1117, 548}}},
      // Right of the graphs it keeps most of itself.
      {"a wide screen", {0, 0, 1920, 1040}, {{0, 0, 504, 228}, {504, 0, 612, 476}, {1116, 0, 804, 802}}},
      {"below a panel", {0, 40, 2560, 1400}, {{0, 40, 504, 228}, {504, 40, 612, 476}, {1116, 40, 1117, 802}}},
      // No room beside or below: each goes down and right by a title bar and a menu.
      {"a screen too small", {0, 0, 800, 600}, {{0, 0, 504, 228}, {64, 64, 612, 476}, {128, 128, 1117, 802}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<QRect> got = tileWindows({main, graph, schematic}, {main, graph, schematicLeast}, c.screen);
    EXPECT_EQ(got, c.placed);
  }
}

// Shown windows are moved before they appear, wholly onto the screen with
// the frame they will get: framed ones with the title bar above and a border
// around, popups with none.
TEST(WindowPlace, ShownWindowsAreMovedOntoTheScreen) {
  placeWindowsOnScreen(*qApp);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget framed;
  framed.resize(200, 100);
  framed.move(screen.left() - 500, screen.top() - 500);
  framed.show();
  const QMargins m = frameMargins(framed);
  EXPECT_EQ(framed.geometry().topLeft(), screen.topLeft() + QPoint(m.left(), m.top()));
  // Opened low at the click, sized by its layout only as it shows: its
  // bottom border is on the screen as well.
  QWidget low;
  auto* layout = new QVBoxLayout(&low);
  auto* content = new QWidget;
  content->setFixedSize(300, 250);
  layout->addWidget(content);
  low.move(screen.left() + 40, screen.bottom() - 60);
  low.show();
  EXPECT_GE(low.height(), 250);
  EXPECT_TRUE(screen.contains(low.geometry().marginsAdded(frameMargins(low))))
      << low.geometry().y() << " + " << low.height();
  EXPECT_EQ(low.geometry().bottom() + frameMargins(low).bottom(), screen.bottom());
  QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
  popup.resize(120, 80);
  popup.move(screen.right() - 10, screen.bottom() - 10);
  popup.show();
  EXPECT_EQ(popup.pos(), QPoint(screen.right() + 1 - 120, screen.bottom() + 1 - 80));
  popup.hide();
  // A child widget is no window and stays where its parent put it.
  QWidget child(&framed);
  child.move(-40, -40);
  child.show();
  EXPECT_EQ(child.pos(), QPoint(-40, -40));
}

// A box nobody owns, asked for while no window of ours is active, comes up
// centred on the window the user worked in last.
TEST(WindowPlace, AnOwnerlessBoxComesUpOverTheLastActiveWindow) {
  placeWindowsOnScreen(*qApp);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget worked;
  worked.setGeometry(screen.left() + 300, screen.top() + 200, 500, 400);
  worked.show();
  worked.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&worked)) << "the window never became active";
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(lastActiveWindow(), &worked);
  const MessageBoxHandler previous = setMessageBoxHandler(nullptr);
  installWidgetMessageBoxes(nullptr);
  QWidget* parent = nullptr;
  QRect box;
  QTimer::singleShot(50, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    box = w->geometry();
    w->close();
  });
  messageBox("Do you really want to delete the component(s)", "Delete component(s)", MB_YESNO | MB_ICONQUESTION);
  setMessageBoxHandler(previous);
  EXPECT_EQ(parent, &worked);
  const QPoint off = box.center() - worked.geometry().center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
  worked.hide();
  EXPECT_EQ(lastActiveWindow(), nullptr);
}

// A box of the start, before any window of ours is shown, comes up in the
// middle of the screen, its title whole in the window manager's bar.
TEST(WindowPlace, ABoxWithNoWindowInSightComesUpCentredOnTheScreenWithItsTitleWhole) {
  placeWindowsOnScreen(*qApp);
  for (QWidget* w : QApplication::topLevelWidgets()) ASSERT_FALSE(w->isVisible()) << w->objectName().toStdString();
  ASSERT_EQ(lastActiveWindow(), nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const MessageBoxHandler previous = setMessageBoxHandler(nullptr);
  installWidgetMessageBoxes(nullptr);
  const std::string caption = "Audio functions (seqProbe & emulator) disabled";
  QRect frame;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    poll.stop();
    frame = w->geometry().marginsAdded(frameMargins(*w));
    w->close();
  });
  poll.start(20);
  messageBox("Execute the following command\nto enable audio functions", caption, MB_OK | MB_ICONWARNING);
  setMessageBoxHandler(previous);
  ASSERT_FALSE(frame.isNull()) << "no box came up";
  EXPECT_GE(frame.width(), titleBarWidth(QString::fromStdString(caption)));
  const QPoint off = frame.center() - screen.center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}
