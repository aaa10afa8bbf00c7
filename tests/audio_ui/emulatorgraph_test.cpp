// The emulator's graph window: it cannot be closed, draws nothing before the
// first compute, shows the active filters' curves, keeps them without
// drivers, and redraws after a pen change made from its legend.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWindow>
#include <functional>

#include "plot/plothooks.h"
#include "plot/plotxy.h"
#include "tests/audio_ui/emulatordialogfixture.h"
#include "tests/common/windowdriver.h"

namespace trevum::testing {
namespace {

int curveCount(const TCurves& set) {
  int n = 0;
  for (const TCurve* c : set.curves) n += c != nullptr;
  return n;
}

bool allWhite(const QImage& im) {
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if ((im.pixel(x, y) & 0xffffff) != 0xffffff) return false;
  return true;
}

class EmulatorGraphTest : public EmulatorWindowTest {
 protected:
  void SetUp() override { openOnTwoWay(); }
  TEmulatorGraph& graph() { return *dlg->graph; }
};

TEST_F(EmulatorGraphTest, ItsCloseButtonLeavesItOpen) {
  EXPECT_EQ(graph().windowTitle(), "Emulator, target and achieved transfer function");
  ASSERT_TRUE(graph().isVisible());
  EXPECT_FALSE(graph().close());
  EXPECT_TRUE(graph().isVisible());
}

TEST_F(EmulatorGraphTest, ResizingBeforeTheFirstComputeDrawsNothing) {
  QWidget owner;
  TEmulatorGraph fresh(&owner, &form);
  ASSERT_FALSE(fresh.ready);
  // Something to draw, were it drawn.
  ASSERT_TRUE(filter(0).targetMagCurve);
  fresh.magCurves.add(filter(0).targetMagCurve.get());
  fresh.magCurves.yMin = -60;
  fresh.magCurves.yMax = 20;
  fresh.resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(allWhite(fresh.Mag_Image->image()));
  EXPECT_TRUE(allWhite(fresh.Phase_Image->image()));
  // Once computed, a resize draws the page shown and clears the other.
  fresh.ready = true;
  fresh.resize(500, 350);
  QCoreApplication::processEvents();
  EXPECT_FALSE(allWhite(fresh.Mag_Image->image()));
  EXPECT_TRUE(allWhite(fresh.Phase_Image->image()));
}

TEST_F(EmulatorGraphTest, ActiveFiltersOnlyAndNoDriverKeepsTheLastCurves) {
  EXPECT_EQ(curveCount(graph().magCurves), 4);  // target and achieved of each driver
  EXPECT_EQ(curveCount(graph().phaseCurves), 4);
  EXPECT_EQ(graph().phaseCurves.yMin, -180);
  EXPECT_EQ(graph().phaseCurves.yMax, 180);
  const TGenSettings& s = *form.currentProject->settings;
  EXPECT_DOUBLE_EQ(graph().magCurves.yMax - graph().magCurves.yMin, s.spl.range);

  for (int i = 0; i < 2; ++i) dlg->emulateList->item(i)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(filter(0).active || filter(1).active);
  EXPECT_EQ(curveCount(graph().magCurves), 0);
  EXPECT_EQ(curveCount(graph().phaseCurves), 0);

  dlg->emulateList->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(curveCount(graph().magCurves), 2);
  // The project loses its drivers in simulate mode (a new project would come
  // in edit mode, which frees the emulator window): the graph keeps what it showed.
  TGenFilter* p = form.currentProject;
  const std::vector<TComponentBase*> drivers(engine()->drivers, engine()->drivers + engine()->nDrivers);
  bool confirmed = true;
  for (TComponentBase* c : drivers) p->removeComponent(c, true, confirmed);
  p->rebuildNetwork();
  form.update();
  ASSERT_EQ(engine()->nDrivers, 0);
  EXPECT_EQ(curveCount(graph().magCurves), 2);
  EXPECT_EQ(dlg->emulateList->count(), 0);
}

TEST_F(EmulatorGraphTest, APenChangedFromTheLegendRedraws) {
  TPlotXY& plot = *graph().magPlot;
  const QImage before = graph().Mag_Image->image().copy();
  ASSERT_GE(plot.legendCount, 1);
  HWND told;
  setPenDialogHook([&](const TPlotDialogRequest& r) {
    told = r.notifyWindow;
    r.pen->color = 0x00ff00ff;
    r.pen->width = 3;
    sendMessage(r.notifyWindow, WM_VALUE_CHANGED, UPDATE_GRAPHS, 0);
    return true;
  });
  // The marker of the first legend entry.
  const TRectD& b = *plot.legendBox;
  const double row = (b.bottom - b.top) / (plot.legendCount + 1);
  const int x = int((b.left + 0.01) * plot.deviceWidth + 0.5), y = int((b.top + row) * plot.deviceHeight + 0.5);
  graph().ImageMouseDown(graph().Mag_Image, mbLeft, 0, x, y);
  setPenDialogHook({});
  EXPECT_EQ(told.data(), dlg);
  EXPECT_NE(graph().Mag_Image->image(), before);
}

// On a real X display with the window manager (the xvfb job): the windows
// are closed from their title bars, as the window manager asks a window to
// close when its close button is clicked.
class EmulatorClosedOnScreen : public EmulatorGraphTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("wmctrl").isEmpty())
        << "wmctrl closes windows as their close buttons do (tools/deps.sh installs it)";
    EmulatorGraphTest::SetUp();
    ASSERT_TRUE(bothShown());
  }
  static bool exposed(QWidget* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }
  bool bothShown() { return waitUntil([&] { return exposed(dlg) && exposed(&graph()); }); }
  // Both gone from the screen, not only hidden to Qt.
  bool bothGone() {
    return waitUntil([&] { return !dlg->isVisible() && !exposed(dlg) && !graph().isVisible() && !exposed(&graph()); });
  }
  static bool closeFromTitleBar(QWidget* w) {
    return QProcess::execute("wmctrl", {"-i", "-c", "0x" + QString::number(w->winId(), 16)}) == 0;
  }
};

// Counts the close requests a window receives.
struct CloseRequests : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    count += e->type() == QEvent::Close;
    return false;
  }
};

TEST_F(EmulatorClosedOnScreen, TheEmulatorsCloseButtonClosesItsGraphWindowTooButNotTheOtherWayRound) {
  // The graph window's own close button leaves both open.
  CloseRequests asked;
  graph().installEventFilter(&asked);
  ASSERT_TRUE(closeFromTitleBar(&graph()));
  ASSERT_TRUE(waitUntil([&] { return asked.count > 0; }));
  EXPECT_TRUE(exposed(&graph()) && exposed(dlg));

  const struct {
    const char* how;
    std::function<void()> before;
  } cases[] = {
      {"opened first", [] {}},
      {"shown again from Tools > Emulator", [&] { form.emulatorMenuClick(); }},
      {"while it plays", [&] {
         form.emulatorMenuClick();
         dlg->startBtnClick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.before();
    ASSERT_TRUE(bothShown());
    ASSERT_TRUE(closeFromTitleBar(dlg));
    EXPECT_TRUE(bothGone()) << "emulator shown: " << dlg->isVisible() << ", graph shown: " << graph().isVisible();
    EXPECT_EQ(currentEmulatorDialog, nullptr);
    EXPECT_FALSE(dlg->running);
  }
}

// On the X display with the window manager (the xvfb job's screen of
// 1280 × 1024 has room for both windows one above the other, where an
// offscreen screen of 800 × 600 has not), the main window shown as in the
// program and the windows as the window manager framed them.
class EmulatorPlacedOnScreen : public EmulatorGraphTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    form.show();
    EmulatorGraphTest::SetUp();
  }
  static bool framed(QWidget* w) {
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() && w->frameGeometry() != w->geometry();
  }
};

// It opens just below the emulator window, which opens right of and below
// the main window's corner: clear of both, and of the main window's menu.
TEST_F(EmulatorPlacedOnScreen, TheGraphWindowOpensBelowTheEmulatorWindow) {
  ASSERT_TRUE(waitFor("the window manager to frame the main window, the emulator and its graph window",
                      [&] { return framed(&form) && framed(dlg) && framed(&graph()); }));
  const QRect emulator = dlg->frameGeometry(), below = graph().frameGeometry();
  const QRect screen = dlg->screen()->availableGeometry();
  ASSERT_LE(emulator.bottom() + below.height(), screen.bottom())
      << "no room below the emulator window on a screen of " << screen.width() << " x " << screen.height();
  EXPECT_EQ(below.left(), emulator.left());
  EXPECT_GT(below.top(), emulator.bottom());
  EXPECT_LT(below.top() - emulator.bottom(), 80) << "just below it";
  EXPECT_FALSE(below.intersects(form.frameGeometry()));
  EXPECT_FALSE(below.intersects(QRect(form.menuBar()->mapToGlobal(QPoint(0, 0)), form.menuBar()->size())));
}

}  // namespace
}  // namespace trevum::testing
