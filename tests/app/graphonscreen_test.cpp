// Real use: a two-way loudspeaker (crossover, two drivers, each radiating)
// kept as the scratch pad of a fresh data folder; the program starts, the
// scratch pad is chosen, and the graph window's SPL tab shows the project's
// total where its SPL array puts it. On an X display a screenshot is kept.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

#include "app/graphs/graph.h"
#include "app/graphs/polarmap.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/imagewidget.h"
#include "plot/plotxy.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

TEST(OnScreen, TheScratchPadsTotalShowsOnTheSplTab) {
  // Screenshots stay in the test's folder, not in the program's current one.
  const QString shots = QDir::currentPath();
  ShellEnv env;
  ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env));
  TTrevumMainForm form;
  form.show();
  ASSERT_EQ(form.filterComboBox->itemText(2), " 3 Scratch pad");
  form.filterComboBoxChange(2);
  TGenFilter* p = form.currentProject;
  ASSERT_EQ(p->nickName, "Scratch pad");
  ASSERT_FALSE(p->editMode);
  TGraph& g = *form.graph;
  g.show();
  g.setActivePage(PLOT_SPL);
  form.updateGraphs();

  // Tabs without curves are hidden.
  for (int i : {PLOT_CONE_EXCURSION, PLOT_AIR_SPEED, PLOT_THROAT_IMPEDANCE, PLOT_BOX_PRESSURE})
    EXPECT_EQ(g.GraphPage->isTabVisible(i), form.plots[i].left && form.plots[i].left->curves[0]) << i;

  // The total's points where the plot's mapping puts the SPL array's values.
  const TCurves& set = *form.plots[PLOT_SPL].left;
  ASSERT_EQ(set.curves[0], p->hMagCurve.get());
  const TCurve& total = *set.curves[0];
  auto& plot = static_cast<TPlotXY&>(*g.plots[PLOT_SPL]);
  TImageCanvas& image = g.images[PLOT_SPL]->canvas();
  ASSERT_EQ(plot.canvas, &image);
  const QImage& img = image.image();
  const QRgb ink = qRgb(colorR(total.pen.color), colorG(total.pen.color), colorB(total.pen.color));
  const int x0 = int(plot.originX), y0 = int(plot.originY), w = int(plot.plotWidth), h = int(plot.plotHeight);
  int checked = 0;
  for (int i = 20; i < total.count(); i += 37) {
    const double v = total.values[i];
    if (v <= set.yMin + 1 || v >= set.yMax - 1) continue;
    const TPoint d = image.toDevice(int((w - 16) * plot.xPos[i] + x0 + 8 + 0.5),
                                    int((set.yMax - v) / (set.yMax - set.yMin) * (h - 8) + y0 + 0.5));
    // The legend lies over the curves.
    const TRectD& lb = *form.plots[PLOT_SPL].legendBox;
    if (d.x <= lb.right * img.width() + 2 && d.y <= lb.bottom * img.height() + 2) continue;
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx)
        found = img.valid(d.x + dx, d.y + dy) && (img.pixel(d.x + dx, d.y + dy) & 0xffffff) == (ink & 0xffffff);
    EXPECT_TRUE(found) << "point " << i << " at " << d.x << "," << d.y;
    ++checked;
  }
  EXPECT_GT(checked, 3);

  if (QGuiApplication::platformName() != "xcb") return;
  QElapsedTimer clock;
  clock.start();
  while (!(g.windowHandle() && g.windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  for (clock.restart(); clock.elapsed() < 500;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(g.grab().save(shots + "/trevum_graph_window.png"));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/trevum_graph_screen.png"));
  // The phase page (its curve dashed) and the polar map page with its map.
  g.setActivePage(PLOT_SPL_PHASE);
  for (clock.restart(); clock.elapsed() < 300;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(g.grab().save(shots + "/trevum_graph_phase.png"));
  g.setActivePage(TGraph::POLAR_MAP_PAGE);
  g.PolarMapPage->computeButton(true)->click();
  for (clock.restart(); clock.elapsed() < 300;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(g.grab().save(shots + "/trevum_graph_polar_map.png"));
}

}  // namespace
}  // namespace trevum::testing
