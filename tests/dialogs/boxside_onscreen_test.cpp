// The box-side windows in the started program on a real X display: in the
// three-way system with its vented woofer, the port's tuning typed into the
// value popup of its grid moves the low end of the solved response;
// the port window with its popup and the graph window are photographed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

#include "app/graphs/graph.h"
#include "bench/shellproject.h"
#include "bench/systems.h"
#include "dialogs/paramgrid.h"
#include "dialogs/portconfig.h"
#include "dialogs/register.h"
#include "model/windowregistry.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/threewayonscreen.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// The low corner of the total sound pressure: going down from its highest
// point below 100 Hz, the first frequency 3 dB below it.
double lowCorner(const TGenFilter& p) {
  const double* f = p.settings->freq;
  const int n = getNumPoints();
  int top = 0;
  for (int i = 0; i < n && f[i] < 100; ++i)
    if (p.hMag[std::size_t(i)] > p.hMag[std::size_t(top)]) top = i;
  int i = top;
  while (i > 0 && p.hMag[std::size_t(i)] > p.hMag[std::size_t(top)] - 3) --i;
  return f[i];
}

TEST(BoxSideWindowsOnScreen, PortTuningTypedInItsPopupMovesTheWoofersTuning) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  ThreeWayOnScreen run;
  ASSERT_TRUE(run.start());
  const QString& shots = run.shots;
  TTrevumMainForm& form = run.form;
  TGenFilter* p = run.p;
  form.graph->show();
  form.graph->setActivePage(PLOT_SPL);
  TPortComponent* port = nullptr;
  for (TComponentBase* c : p->components->all)
    if (auto* t = dynamic_cast<TPortComponent*>(c)) port = t;
  ASSERT_NE(port, nullptr);
  letEventsRun();
  const double fb = port->data.Fb.val, before = lowCorner(*p);
  EXPECT_GT(before, 20);

  ASSERT_TRUE(openWindowFor(*port, "TPortConfig", nullptr, {80, 80}));
  QPointer<TPortConfig> w = dynamic_cast<TPortConfig*>(form.openComponentDialog.data());
  ASSERT_FALSE(w.isNull());
  w->grid->setCurrent(TPortConfig::FB_ROW, 1);
  w->grid->componentListDblClick(TPortConfig::FB_ROW, 1);
  TCompDialog* popup = nullptr;
  for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* d = dynamic_cast<TCompDialog*>(c)) popup = d;
  ASSERT_NE(popup, nullptr);
  const double wanted = std::round(fb * 1.5);
  popup->comp->setText(QString::number(wanted, 'f', 2));
  EXPECT_TRUE(photograph(popup, shots + "/trevum_port_value_popup.png"));
  popup->comp->KeyDown(Qt::Key_Return, Qt::NoModifier);
  EXPECT_NEAR(port->data.Fb.val, wanted, 0.01);
  // A shorter port, and the woofer's response ends higher once the main
  // window has handled the change.
  EXPECT_TRUE(waitFor("the woofer's response to end higher", [&] { return lowCorner(*p) > before * 1.15; }))
      << lowCorner(*p) << " Hz, " << before << " Hz before";
  EXPECT_TRUE(p->modified);
  EXPECT_TRUE(photograph(w, shots + "/trevum_port_window.png"));
  EXPECT_TRUE(photograph(form.graph, shots + "/trevum_port_tuned_spl.png"));
  form.closeComponentDialog();
  EXPECT_TRUE(waitFor("the port window to close", [&] { return w.isNull(); }));
  EXPECT_EQ(port->notifyWnd.data(), nullptr);
}

}  // namespace
}  // namespace trevum::testing
