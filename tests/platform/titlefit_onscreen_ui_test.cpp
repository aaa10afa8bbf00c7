// On a real X display with the window manager: a window made as wide as
// titleBarWidth asks shows its title whole, as a wide window does. Openbox
// cuts a title a few pixels too long in the middle ("seqPr… e"), so the
// title's drawn text is compared with the same title drawn with room to spare.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/titlefit.h"

using namespace trevum;

namespace {

// The width of the title's text as the window manager draws it in the title
// bar of an active window `width` pixels wide (white text), -1 when unseen.
int drawnTitle(const QString& title, int width) {
  QWidget w;
  w.setWindowTitle(title);
  w.setGeometry(100, 100, width, 60);
  w.setFixedWidth(width);
  w.show();
  w.activateWindow();
  if (!QTest::qWaitForWindowActive(&w)) return -1;
  QTest::qWait(300);
  const QRect frame = w.windowHandle()->frameGeometry();
  const int bar = w.windowHandle()->frameMargins().top();
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  int left = frame.right(), right = -1;
  // Between the window's icon and its three buttons.
  for (int y = frame.top() + 2; y < frame.top() + bar - 2; ++y)
    for (int x = frame.left() + 20; x < frame.right() - 55; ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235) left = std::min(left, x), right = std::max(right, x);
    }
  return right < 0 ? -1 : right - left + 1;
}

}  // namespace

TEST(TitleFitOnScreen, AWindowAsWideAsItsTitleAsksShowsItWhole) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  for (const char* title : {"Resistor", "Capacitor", "Box configuration", "Radiation configuration",
                            "Trevum 6.67 (2025-04-24) (Main)", "Audio functions (seqProbe & emulator) disabled"}) {
    SCOPED_TRACE(title);
    const int whole = drawnTitle(title, 900);
    if (whole < 0) GTEST_SKIP() << "no active title bar to read (no window manager?)";
    EXPECT_EQ(drawnTitle(title, titleBarWidth(title)), whole);
  }
}
