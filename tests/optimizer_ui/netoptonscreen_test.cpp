// The optimizer window on a real X display (the xvfb job runs this with the
// xcb platform; offscreen runs skip it): an RC low-pass started at twice its
// corner capacitance runs on the window's own timer towards a 1 kHz
// first-order target, is stopped, and lands within 3 %; the parts list shown
// and hidden leaves the plot drawn; screenshots are kept.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QWindow>

#include "model/componentarray.h"
#include "model/passive.h"
#include "platform/imagewidget.h"
#include "platform/random.h"
#include "tests/optimizer_ui/netoptfixture.h"

namespace trevum::testing {
namespace {

using OptimizerOnScreen = OptimizerWindow;

// The folder the suite was started in (the shell fixture moves into a temporary one).
const QString shots = QDir::currentPath();

TEST_F(OptimizerOnScreen, AnRcLowPassIsOptimisedThroughTheWindow) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const double C0 = cornerCapacitance();
  TGenFilter* p = openRcLowPass(form, 2 * C0);
  TPassiveComponent* cap = capacitorOf(p);
  ASSERT_NE(cap, nullptr);
  cap->optM = true;
  form.show();
  TNetOpt* w = open();
  ASSERT_NE(w, nullptr);
  QElapsedTimer clock;
  clock.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());

  TNetOptSettings& o = *form.netOptSettings;
  o.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
  o.lp = {1000, 1, 0, 0.707, true, TNetOptSettings::BUTTERWORTH};
  w->updateFromProject(false);
  w->stepSize->setValue(81);  // 2 %
  seedRandom(1);
  int steps = 0;
  auto refresh = w->opt.refresh;
  w->opt.refresh = [&] {
    ++steps;
    refresh();
  };
  w->startStop->click();
  ASSERT_EQ(w->running, 1);
  for (clock.restart(); steps < 60 && clock.elapsed() < 120000;)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(w->grab().toImage().save(shots + "/trevum_optimizer_running.png"));
  w->startStop->click();
  EXPECT_EQ(w->running, 0);
  EXPECT_GE(steps, 60);
  EXPECT_NEAR(cap->current().val / C0, 1, 0.03);
  EXPECT_TRUE(w->undo->isEnabled());

  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_TRUE(w->grab().toImage().save(shots + "/trevum_optimizer.png"));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/trevum_optimizer_screen.png"));

  // The parts list shown, then hidden again: the plot keeps its curves.
  for (const char* shot : {"/trevum_optimizer_parts_shown.png", "/trevum_optimizer_parts_hidden.png"}) {
    w->expBtn->click();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    const QImage picture = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(picture.save(shots + shot));
    const QRect plot(w->Image->mapTo(w, QPoint(0, 0)), w->Image->size());
    int inked = 0;
    for (int y = plot.top(); y <= plot.bottom(); y += 2)
      for (int x = plot.left(); x <= plot.right(); x += 2) inked += picture.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 200) << shot;
  }
}

}  // namespace
}  // namespace trevum::testing
