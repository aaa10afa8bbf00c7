#pragma once
// Window titles shown whole. A window manager cuts a title that is wider than
// what its title bar leaves beside the frame's buttons ("Box co…ration"), and
// its bar is only as wide as the window: windows are made wide enough for
// their titles, never the titles shorter.
#include <QFont>
#include <QString>

class QApplication;
class QWidget;

namespace trevum {

// The title bar's font and the room its buttons and frame take, as openbox's
// default theme (Clearlooks, buttons "NLIMC", "Sans" bold 8 pt) draws them: the
// label is centred between the wider side of the buttons, and openbox shows a
// title whole only in a window at least 110 px wider than the drawn text
// (measured on the test display for titles of 8 to 46 characters).
QFont titleBarFont();
constexpr int TITLE_BUTTONS_ROOM = 110;

// The width a window needs for `title` to show whole in its title bar.
int titleBarWidth(const QString& title);

// Widens `window` (a framed top-level window) to titleBarWidth of its title,
// as its minimum width; a window fixed narrower may grow to it.
void fitTitle(QWidget& window);

// Every framed window of the application is fitted when shown and when its
// title changes.
void fitWindowTitles(QApplication& app);

}  // namespace trevum
