// Windows are kept on the screens that exist, their title bars reachable.
#include "platform/windowplace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace trevum;

TEST(WindowPlace, WindowsLandOnTheScreenTheyOverlapMostOrTheNearest) {
  const QRect wide(0, 0, 1920, 1040), right(1920, 0, 1280, 1024), above(0, -1080, 1920, 1080);
  struct Case {
    const char* what;
    std::vector<QRect> screens;
    QPoint wanted;
    QSize size;
    int room;
    QPoint placed;
  } cases[] = {
      {"the main window's corner leaves room for the title bar", {wide}, {0, 0}, {500, 300}, 32, {0, 32}},
      {"inside stays", {wide}, {100, 200}, {500, 300}, 32, {100, 200}},
      {"past the right edge", {wide}, {1800, 500}, {400, 300}, 32, {1520, 500}},
      {"past the bottom", {wide}, {100, 1000}, {400, 300}, 32, {100, 740}},
      {"above and left of everything", {wide}, {-300, -300}, {400, 300}, 32, {0, 32}},
      {"larger than the screen keeps its corner on it", {wide}, {50, 50}, {3000, 2000}, 32, {0, 32}},
      {"a popup at the mouse in the corner", {wide}, {1900, 1000}, {200, 100}, 0, {1720, 940}},
      {"across two screens: the one it covers most", {wide, right}, {1800, 100}, {400, 300}, 32, {1920, 100}},
      {"from a screen that is gone, to the nearest", {wide, right}, {4000, 100}, {400, 300}, 32, {2800, 100}},
      {"left of the primary, from another layout", {wide, right}, {-1500, 400}, {400, 300}, 32, {0, 400}},
      {"a screen above the primary", {wide, above}, {100, -1070}, {400, 300}, 32, {100, -1048}},
      {"no screens known", {}, {-50, -50}, {400, 300}, 32, {-50, -50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placeOnScreens(c.wanted, c.size, c.screens, c.room), c.placed) << c.what;
}

// Shown windows are moved before they appear: framed ones below the top by
// the title bar's room, popups only into the screen.
TEST(WindowPlace, ShownWindowsAreMovedOntoTheScreen) {
  placeWindowsOnScreen(*qApp);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget framed;
  framed.resize(200, 100);
  framed.move(screen.left() - 500, screen.top() - 500);
  framed.show();
  // Where the platform tells the frame before the window appears, the frame
  // is placed; otherwise the title bar's room is kept above the window.
  if (framed.frameGeometry().top() < framed.geometry().top())
    EXPECT_EQ(framed.frameGeometry().topLeft(), screen.topLeft());
  else
    EXPECT_EQ(framed.pos(), QPoint(screen.left(), screen.top() + TITLE_BAR_ROOM));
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
