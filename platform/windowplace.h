#pragma once
// Keeps every window the program shows wholly on a screen that exists:
// positions from fixed coordinates, at the mouse or remembered from another
// screen layout are moved onto this one, frame and title bar included.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QApplication;
class QWidget;

namespace trevum {

// The frame assumed around a window while the window manager has framed none
// of ours yet: its title bar above, a border on the other sides.
constexpr int TITLE_BAR_ROOM = 32;
constexpr int FRAME_BORDER = 6;

// Where the inside of a window of `size` asked for at `wanted` goes, given the
// screens' usable areas (the first is the primary) and the margins of the frame
// around it. The framed window lands wholly on the screen it overlaps most
// (the nearest when it overlaps none); one larger than the screen keeps its
// frame's top-left corner, its title bar, on it.
QPoint placeOnScreens(QPoint wanted, QSize size, const std::vector<QRect>& screens, QMargins frame);

// Places for windows shown together with nothing remembered, as frames on
// `screen`: the first at its top-left corner, each next one right of or below
// one placed before, overlapping none of them and made smaller (not below its
// minimum) where the room left asks for it. One that finds no such place goes
// down and right of the one before it by a title bar and a menu, so neither
// is covered.
std::vector<QRect> tileWindows(const std::vector<QSize>& frames, const std::vector<QSize>& minimums, QRect screen);

// The usable areas of this machine's screens, the primary first.
std::vector<QRect> screenAreas();

// The margins of the frame around a top-level window: its own once the
// window manager framed it, else those of a window of ours it framed, else
// the assumed ones above; none for popups and frameless windows.
QMargins frameMargins(const QWidget& window);

// Moves a top-level window, by that rule, onto this machine's screens.
void keepOnScreen(QWidget& window);

// From now on every top-level window is kept on screen as it is shown.
void placeWindowsOnScreen(QApplication& app);

// The window of ours the user worked in last (while placeWindowsOnScreen
// watches): the active one, or the one active before the program lost the
// focus; null when none is left.
QWidget* lastActiveWindow();

}  // namespace trevum
