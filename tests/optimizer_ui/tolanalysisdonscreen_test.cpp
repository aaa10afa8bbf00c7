// The tolerance window on a real X display (the xvfb job runs this with the
// xcb platform; offscreen runs skip it): an analysis of a two-way speaker run
// from the button to its end, its counter on the screen while it runs, both
// tabs photographed beside the executable.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTabWidget>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include "tests/common/windowdriver.h"
#include "tests/optimizer_ui/tolanalysisd_fixture.h"

namespace trevum::testing {
namespace {

// Pixels of the nominal curve's pen (pure red) in a picture.
int redPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(255, 0, 0);
  return n;
}

using ToleranceOnScreen = ToleranceWindow;

TEST_F(ToleranceOnScreen, AnalysisRunsToItsEndAndBothTabsArePhotographed) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  ASSERT_NO_FATAL_FAILURE(start());
  w->tickBudgetMs = 4;
  QElapsedTimer clock;
  clock.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());

  // Ten tolerances, 512 runs: the counter is on the screen while they go.
  tolerate(10);
  w->IterateBtn->click();
  ASSERT_TRUE(project().toleranceRun);
  // What the counter shows on the screen: dark pixels inside its field.
  const auto counterInk = [&](QImage* shot) {
    const QImage image = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect counter(w->nIter->mapTo(w, QPoint(0, 0)), w->nIter->size());
    int ink = 0;
    for (int y = counter.top(); y <= counter.bottom(); ++y)
      for (int x = counter.left(); x <= counter.right(); ++x) ink += qGray(image.pixel(x, y)) < 100;
    if (shot) *shot = image;
    return ink;
  };
  QImage running;
  const bool shown = waitUntil([&] {
    return !project().toleranceRun || (w->nIter->text().endsWith(" (512)") && counterInk(&running) > 20);
  });
  ASSERT_TRUE(shown) << w->nIter->text().toStdString();
  ASSERT_TRUE(project().toleranceRun) << "the run ended before its counter was seen on the screen";
  running.save(QCoreApplication::applicationDirPath() + "/trevum_tolerance_running.png");
  clock.restart();
  while (project().toleranceRun && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_FALSE(project().toleranceRun);
  EXPECT_EQ(engine().runCounter, 512);

  const QString shots = QCoreApplication::applicationDirPath();
  const struct {
    QWidget* tab;
    const char* file;
  } pages[] = {{w->SPLmag, "/trevum_tolerance_spl.png"}, {w->Zmag, "/trevum_tolerance_impedance.png"}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.file);
    w->GraphPage->setCurrentWidget(page.tab);
    QImage shot;
    EXPECT_TRUE(waitFor("the page's curves drawn in red", [&] {
      shot = w->grab().toImage();
      return !shot.isNull() && redPixels(shot.convertToFormat(QImage::Format_RGB32)) > 200;
    }));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(shots + page.file));
  }
}

}  // namespace
}  // namespace trevum::testing
