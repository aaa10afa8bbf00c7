#pragma once
// Keeps every window the program shows on a screen that exists, with its
// title bar reachable: positions from fixed coordinates, at the mouse or
// remembered from another screen layout are moved onto this one.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QApplication;
class QWidget;

namespace trevum {

// Room kept above a window whose frame is not known yet (not shown so far):
// the window manager puts its title bar there.
constexpr int TITLE_BAR_ROOM = 32;

// Where a window of `size` asked for at `wanted` goes, given the screens'
// usable areas (the first is the primary). It lands wholly on the screen it
// overlaps most (the nearest when it overlaps none), at least `titleRoom`
// below that screen's top; a window larger than the screen keeps its top-left
// corner on it.
QPoint placeOnScreens(QPoint wanted, QSize size, const std::vector<QRect>& screens, int titleRoom);

// Moves a top-level window, by that rule, onto this machine's screens.
void keepOnScreen(QWidget& window);

// From now on every top-level window is kept on screen as it is shown.
void placeWindowsOnScreen(QApplication& app);

}  // namespace trevum
