// On a real X display with the window manager: a window made as wide as
// titleBarWidth asks shows its title whole, as a wide window does. Openbox
// cuts a title a few pixels too long in the middle ("seqPr… e"), so the
// title's drawn text is compared with the same title drawn with room to spare.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>

#include "platform/titlefit.h"
#include "tests/common/windowdriver.h"

using namespace trevum;
using trevum::testing::waitFor;

namespace {

// The width of the white text between the window's icon and its three
// buttons in the title bar of `frame`, -1 when there is none.
int titleText(const QImage& shot, const QRect& frame, int bar) {
  int left = frame.right(), right = -1;
  for (int y = frame.top() + 2; y < frame.top() + bar - 2; ++y)
    for (int x = frame.left() + 20; x < frame.right() - 55; ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235) left = std::min(left, x), right = std::max(right, x);
    }
  return right < 0 ? -1 : right - left + 1;
}

// The width of the title's text as the window manager draws it in the title
// bar of an active window `width` pixels wide (white text): read once two
// grabs of the screen running show the same, so a bar still being drawn is
// not read. -1, and a failure that says what never came, when it is unseen.
int drawnTitle(const QString& title, int width) {
  QWidget w;
  w.setWindowTitle(title);
  w.setGeometry(100, 100, width, 60);
  w.setFixedWidth(width);
  w.show();
  w.activateWindow();
  const std::string name = "\"" + title.toStdString() + "\"";
  const std::string activated = "the window " + name + " to become active";
  const std::string drawnBar = "the title bar of " + name + " drawn as an active window's";
  const ::testing::AssertionResult active = waitFor(activated.c_str(), [&] { return w.isActiveWindow(); });
  EXPECT_TRUE(active);
  if (!active) return -1;
  int drawn = -1;
  const ::testing::AssertionResult seen = waitFor(drawnBar.c_str(), [&] {
    const QRect frame = w.windowHandle()->frameGeometry();
    const int bar = w.windowHandle()->frameMargins().top();
    if (!w.isActiveWindow() || bar <= 4) return false;
    const int before = drawn;
    drawn = titleText(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), frame, bar);
    return drawn >= 0 && drawn == before;
  });
  EXPECT_TRUE(seen);
  return seen ? drawn : -1;
}

}  // namespace

TEST(TitleFitOnScreen, AWindowAsWideAsItsTitleAsksShowsItWhole) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  for (const char* title : {"Resistor", "Capacitor", "Box configuration", "Radiation configuration",
                            "Trevum 6.67 (2025-04-24) (Main)", "Audio functions (seqProbe & emulator) disabled"}) {
    SCOPED_TRACE(title);
    const int whole = drawnTitle(title, 900);
    ASSERT_GE(whole, 0);
    EXPECT_EQ(drawnTitle(title, titleBarWidth(title)), whole);
  }
}
