// The measured-data driver's window in the started program on a real X
// display: in the two-way loudspeaker with a measured tweeter, a louder SPL
// file chosen in the window raises the top of the solved response and leaves
// the woofer's band alone; the window and the graph window are photographed.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "dialogs/driveredit.h"
#include "dialogs/register.h"
#include "model/componentarray.h"
#include "model/globals.h"
#include "model/windowregistry.h"
#include "platform/dialogs.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"
#include "tests/dialogs/twowayonscreen.h"
#include "tests/common/windowdriver.h"

namespace trevum::testing {
namespace {

// A response file at `level` over the audio band; with `rollOff`, falling
// 12 dB an octave below 2 kHz, as a tweeter does.
std::string responseFile(const std::string& path, double level, bool rollOff) {
  std::string text;
  for (double f = 5; f < 40000; f *= 1.5)
    text += cformat("%g %g 0\n", f, level + (rollOff ? 40 * std::log10(std::min(f / 2000, 1.0)) : 0.0));
  EXPECT_TRUE(TextFile::saveBytes(path, text));
  return path;
}

// The solved total at the grid point nearest f.
double totalAt(const TGenFilter& p, double f) {
  const double* freq = p.settings->freq;
  int best = 0;
  for (int i = 0; i < getNumPoints(); ++i)
    if (std::fabs(std::log(freq[i] / f)) < std::fabs(std::log(freq[best] / f))) best = i;
  return p.hMag[std::size_t(best)];
}

TEST(DriverEditOnScreen, ALouderSplFileRaisesTheTweetersBand) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;
  ScriptedDialogs dialogs;
  const std::string folder = env.dataFolder();
  const MeasuredTweeter tweeter{responseFile(folder + "tweeter.frd", 88, true),
                                 responseFile(folder + "tweeter.zma", 6, false)};
  const std::string louder = responseFile(folder + "tweeter_louder.frd", 98, true);
  ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env, 400, &tweeter));

  TTrevumMainForm form;
  TGenFilter* p = showScratchPad(form);
  ASSERT_NE(p, nullptr);
  TDriverComponent* drv = nullptr;
  for (TComponentBase* c : p->components->all)
    if (auto* d = dynamic_cast<TDriverComponent*>(c)) drv = d;
  ASSERT_NE(drv, nullptr);
  ASSERT_TRUE(drv->currentDriver->speaker[0]->splData->valid);
  form.graph->show();
  form.graph->setActivePage(PLOT_SPL);
  letEventsRun();
  const double top = totalAt(*p, 15000), low = totalAt(*p, 50);

  ASSERT_TRUE(openWindowFor(*drv, "TDriverEdit", nullptr, {80, 80}));
  QPointer<TDriverEdit> w = dynamic_cast<TDriverEdit*>(form.openComponentDialog.data());
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(form.driverEdit.data(), static_cast<QObject*>(w.data()));
  w->pages->setCurrentIndex(1);
  dialogs.queueFile(louder);
  w->splBrowse->click();
  // The main window handles the post.
  EXPECT_TRUE(waitFor("the tweeter's band to rise", [&] { return totalAt(*p, 15000) - top > 5; }));
  EXPECT_TRUE(p->modified);
  EXPECT_TRUE(w->splFileName->text().endsWith("tweeter_louder.frd"));
  EXPECT_NEAR(totalAt(*p, 15000) - top, 10, 1);
  EXPECT_NEAR(totalAt(*p, 50), low, 0.1);
  EXPECT_TRUE(photograph(w, shots + "trevum_driver_edit.png"));
  EXPECT_TRUE(photograph(form.graph, shots + "trevum_driver_edit_spl.png"));
  form.closeComponentDialog();
  EXPECT_TRUE(waitFor("the driver editor to close", [&] { return w.isNull(); }));
  EXPECT_EQ(form.driverEdit.data(), nullptr);
}

}  // namespace
}  // namespace trevum::testing
