// On a real X display with a window manager: a baffle placed low in the
// schematic opens its window where it was clicked, moved up so that the whole
// window, its title bar and lower border included, is on the screen.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include "app/schematic/schematic.h"
#include "model/componentarray.h"
#include "tests/common/lowinschematic.h"
#include "tests/common/shellfixture.h"
#include "tests/dialogs/twowayonscreen.h"

namespace trevum::testing {
namespace {

TEST(ComponentWindowsOnScreenPlacement, ABaffleLowInTheSchematicOpensItsWindowWhollyOnScreen) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;
  TTrevumMainForm form;
  registerDialogWindows();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.schematic));
  TSchematic& s = *form.schematic;
  const OpenedLow opened = openLowInSchematic(form, COMP_BAFFLE, 4);
  TComponentBase* baffle = opened.part;
  QWidget* win = opened.window;
  ASSERT_NE(win, nullptr);

  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint asked = s.Image->mapToGlobal(QPoint(baffle->bounds.left, baffle->bounds.top));
  // Where it was asked for, it would reach past the screen's bottom.
  EXPECT_GT(asked.y() + win->height(), desk.bottom());
  const QRect frame = win->frameGeometry();
  EXPECT_TRUE(desk.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                    << frame.height() << " on " << desk.height();
  EXPECT_EQ(frame.bottom(), desk.bottom()) << "moved up no further than needed";
  EXPECT_EQ(win->geometry().left(), asked.x()) << "kept at the click across";
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "trevum_baffle_low_in_schematic.png"));
  form.closeComponentDialog();
}

}  // namespace
}  // namespace trevum::testing
