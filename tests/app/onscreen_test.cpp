// The main window on a real X display (the xvfb job runs this with the xcb
// platform; offscreen runs skip it): it shows, and a screenshot is kept.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/settings/about.h"
#include "app/settings/gensettingsdialog.h"
#include "platform/dialogs.h"
#include "platform/dialogs_ui.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"

namespace trevum::testing {
namespace {

TEST(OnScreen, MainWindowShowsAndIsPhotographed) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  ShellEnv env;
  TTrevumMainForm form;
  form.show();
  // Framed: until then frameGeometry() is the inside alone, and the check of
  // the title bar below would pass without one.
  ASSERT_TRUE(waitFor("the window manager to frame the main window", [&] {
    return form.windowHandle() && form.windowHandle()->isExposed() && form.frameGeometry() != form.geometry();
  }));

  const QImage window = form.grab().toImage();
  ASSERT_FALSE(window.isNull());
  // Painted: the controls make more than one colour.
  const QRgb first = window.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < window.height() && !varied; y += 3)
    for (int x = 0; x < window.width() && !varied; x += 3) varied = window.pixel(x, y) != first;
  EXPECT_TRUE(varied);

  // Under a window manager the frame's title bar is on the screen.
  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = form.frameGeometry();
  EXPECT_GE(frame.top(), desk.top());
  EXPECT_TRUE(desk.contains(QPoint(frame.center().x(), frame.top() + 4)));
  std::printf("main window frame at %d,%d, its inside at %d,%d\n", frame.x(), frame.y(), form.geometry().x(),
              form.geometry().y());

  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_FALSE(screen.isNull());
  EXPECT_TRUE(screen.save(shots + "/trevum_main_window.png"));
  EXPECT_TRUE(window.save(shots + "/trevum_main_window_only.png"));
}

// The main window shown and the always-on-top Settings window opened from
// it; null when either never shows.
TGenSettingsDialog* openSettings(TTrevumMainForm& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return nullptr;
  form.settingsMenuClick();
  TGenSettingsDialog* settings = form.genSettingsDialog;
  return settings && QTest::qWaitForWindowExposed(settings) ? settings : nullptr;
}

// `w` becomes the topmost window at its own middle; the whole screen is then
// kept as `file` in the test's folder.
void expectOnTopAndPhotographed(QWidget* w, const char* file) {
  EXPECT_TRUE(waitFor("the window to be the topmost at its middle",
                      [w] { return QGuiApplication::topLevelAt(w->frameGeometry().center()) == w->windowHandle(); }));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir::currentPath() + "/" + file));
}

// About, asked for from the main window while the always-on-top Settings
// window is open, comes up over Settings: the topmost window at About's
// middle is About.
TEST(OnScreen, AboutComesUpOverTheSettingsWindow) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  ShellEnv env;
  TTrevumMainForm form;
  QWidget* settings = openSettings(form);
  ASSERT_TRUE(settings);
  // The user goes back to the main window's menu; Settings stays on top.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  bool shown = false;
  TModalRun<TAbout>::runner = [&](TAbout& a) {
    a.show();
    // Placed over the settings window's middle, so the test looks where both are.
    a.move(settings->frameGeometry().center() - a.rect().center());
    shown = QTest::qWaitForWindowExposed(&a);
    expectOnTopAndPhotographed(&a, "trevum_about_over_settings.png");
    return 0;
  };
  form.About1Click();
  TModalRun<TAbout>::runner = nullptr;
  EXPECT_TRUE(shown);
}

// Settings > Import's file dialog, the real one, comes up over the
// always-on-top Settings window that asked for it.
TEST(OnScreen, TheImportDialogComesUpOverTheSettingsWindow) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  ShellEnv env;
  TTrevumMainForm form;
  TGenSettingsDialog* settings = openSettings(form);
  ASSERT_TRUE(settings);

  const FileDialogHandler previous = setFileDialogHandler(nullptr);
  installWidgetDialogs(&form);
  bool seen = false;
  int tries = 0;
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) {
      if (++tries > 100) poll.stop();
      return;
    }
    poll.stop();
    seen = QTest::qWaitForWindowExposed(dialog);
    expectOnTopAndPhotographed(dialog, "trevum_import_over_settings.png");
    dialog->close();
  });
  poll.start();
  settings->ImportClick();
  setFileDialogHandler(previous);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace trevum::testing
