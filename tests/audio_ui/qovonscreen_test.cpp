// The data-merge tool on a real X display (the xvfb job runs this with the
// xcb platform; offscreen runs skip it): two responses go into the merger, one
// by the Add button's open dialog and one dropped on the upper list, are
// merged at 300 Hz, saved and read back; a screenshot is kept.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include "audio/datak.h"
#include "tests/audio_ui/qovfixture.h"

namespace trevum::testing {
namespace {

void settle(int ms) {
  QElapsedTimer clock;
  for (clock.start(); clock.elapsed() < ms;) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

using QovOnScreen = QovWindow;

TEST_F(QovOnScreen, MergerAddsDropsMergesSavesAndIsPhotographed) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  QElapsedTimer clock;
  clock.start();
  while (!(form->windowHandle() && form->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(form->windowHandle() && form->windowHandle()->isExposed());

  // A near-field response rising towards the bass, a far-field one falling there.
  const std::string nearField = response(
      "nearfield.txt", [](double lf) { return 90 - 6 * lf; }, [](double lf) { return -40 * lf; });
  const std::string farField = response(
      "farfield.txt", [](double lf) { return 60 + 6 * lf; }, [](double lf) { return -30 - 20 * lf; });
  form->PageCntrl->setCurrentIndex(1);
  settle(100);
  dialogs.queueFile(nearField);
  form->mergeAddLower->click();
  EXPECT_TRUE(drop(centreOf(form->mergeListUpper), {farField}));
  typeInto(form->mergeFreq, "300");
  ASSERT_EQ(form->merge->count(TMerge::LOWER), 1);
  ASSERT_EQ(form->merge->count(TMerge::UPPER), 1);
  EXPECT_EQ(form->merge->transitionFreq, 300);

  const std::string out = path("merged.txt");
  dialogs.queueFile(out);
  form->PopupSave->trigger();
  TDataK back(form->settings.get(), out, nullptr);
  back.toDbDeg();
  const TMergeData& lower = *form->merge->currentItem(TMerge::LOWER);
  const TMergeData& upper = *form->merge->currentItem(TMerge::UPPER);
  int below = 0, above = 0;
  for (int i = 0; i < n(); ++i) {
    if (g(i) < 30 || g(i) > 15000) continue;
    const bool low = g(i) < 300;
    (low ? below : above)++;
    const double expected = 20 * std::log10(std::abs((low ? lower : upper).data[i]));
    EXPECT_NEAR(back.mag[i], expected, 0.06) << g(i);
  }
  EXPECT_GT(below, 50);
  EXPECT_GT(above, 100);

  settle(300);
  const QImage window = form->grab().toImage();
  ASSERT_FALSE(window.isNull());
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_FALSE(screen.isNull());
  const QString shots = QDir::currentPath();
  EXPECT_TRUE(screen.save(shots + "/trevum_qov_tool.png"));
  EXPECT_TRUE(window.save(shots + "/trevum_qov_tool_only.png"));

  // The near-field page with a side-mounted radiator on the diffraction model.
  form->PageCntrl->setCurrentIndex(0);
  settle(100);
  EXPECT_TRUE(drop(centreOf(form->fileList), {nearField}));
  form->mergeBaffleDiffractionBtn->click();
  form->mergeSideMount->click();
  ASSERT_EQ(form->add->count(), 1);
  EXPECT_TRUE(form->add->items[0]->sideMount);
  EXPECT_FALSE(form->mergeBaffleImage->isHidden());
  settle(300);
  EXPECT_TRUE(form->grab().toImage().save(shots + "/trevum_qov_tool_nearfield.png"));
}

}  // namespace
}  // namespace trevum::testing
