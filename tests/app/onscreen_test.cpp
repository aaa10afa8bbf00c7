// The main window on a real X display (the xvfb job runs this with the xcb
// platform; offscreen runs skip it): it shows, and a screenshot is kept.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

TEST(OnScreen, MainWindowShowsAndIsPhotographed) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  TTrevumMainForm form;
  form.show();
  QElapsedTimer clock;
  clock.start();
  while (!(form.windowHandle() && form.windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(form.windowHandle() && form.windowHandle()->isExposed());
  // Let the window paint before the picture is taken.
  for (clock.restart(); clock.elapsed() < 500;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  const QImage window = form.grab().toImage();
  ASSERT_FALSE(window.isNull());
  // Painted: the controls make more than one colour.
  const QRgb first = window.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < window.height() && !varied; y += 3)
    for (int x = 0; x < window.width() && !varied; x += 3) varied = window.pixel(x, y) != first;
  EXPECT_TRUE(varied);

  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_FALSE(screen.isNull());
  EXPECT_TRUE(screen.save(shots + "/trevum_main_window.png"));
  EXPECT_TRUE(window.save(shots + "/trevum_main_window_only.png"));
}

}  // namespace
}  // namespace trevum::testing
