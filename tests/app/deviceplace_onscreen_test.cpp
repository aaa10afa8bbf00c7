// On a real X display with a window manager: a device block placed low in
// the schematic opens its window where it was clicked, moved up so that the
// whole window, title bar and lower border included, is on the screen.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/schematic/schematic.h"
#include "devices/ui/register.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "tests/common/lowinschematic.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

TEST(OnScreen, DeviceWindowsLowInTheSchematicOpenWhollyOnScreen) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;
  TTrevumMainForm form;
  registerDeviceWindows();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.schematic));
  const struct {
    int code;
    const char* window;
    const char* shot;
  } cases[] = {{COMP_DCX2496, "DCX2496", "trevum_dcx2496_low_in_schematic.png"},
               {COMP_XTA_XO, "XTAXOD", "trevum_xta_low_in_schematic.png"},
               {COMP_DRIVERACK_XO, "DriveRack260o", "trevum_driverack_low_in_schematic.png"}};
  int across = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const OpenedLow opened = openLowInSchematic(form, c.code, across);
    QWidget* win = opened.window;
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->objectName(), c.window);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // Where it was asked for, it would reach past the screen's bottom.
    const QPoint asked = form.schematic->Image->mapToGlobal(QPoint(opened.part->bounds.left, opened.part->bounds.top));
    EXPECT_GT(asked.y() + win->height(), desk.bottom());
    const QRect frame = win->frameGeometry();
    EXPECT_TRUE(desk.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << desk.width() << "x" << desk.height();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + c.shot));
    form.closeComponentDialog();
    QCoreApplication::processEvents();
    across += 40;
  }
}

}  // namespace
}  // namespace trevum::testing
