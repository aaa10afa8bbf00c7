// The Thiele/Small editor in the started program: in the two-way
// loudspeaker, the woofer's Qes typed into the value popup of the editor's
// grid moves the solved sound pressure. On an X display the editor, the
// Bl(x)/Cms(x) window with a table and the moved response are photographed.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/graphs/graph.h"
#include "dialogs/blcmsedit.h"
#include "dialogs/paramgrid.h"
#include "dialogs/register.h"
#include "dialogs/tsdriveredit.h"
#include "model/componentarray.h"
#include "model/windowregistry.h"
#include "platform/msgbox.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/twowayonscreen.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// On an X display: the window saved into `folder`.
void shootEditorWindow(QWidget* w, const QString& folder, const QString& name) {
  if (QGuiApplication::platformName() != "xcb") return;
  EXPECT_TRUE(testing::photograph(w, folder + "/" + name + ".png")) << name.toStdString();
}

TEST(TSDriverEditOnScreen, QesTypedInTheEditorMovesTheSoundPressure) {
  // The program's current folder is its own; the pictures stay in the test's.
  const QString shots = QDir::currentPath();
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env));
  TTrevumMainForm form;
  TGenFilter* p = showScratchPad(form);
  ASSERT_NE(p, nullptr);
  form.graph->show();
  form.graph->setActivePage(PLOT_SPL);
  TTSDriverComponent* woofer = nullptr;
  for (TComponentBase* c : p->components->all)
    if (auto* t = dynamic_cast<TTSDriverComponent*>(c); t && !woofer) woofer = t;
  ASSERT_NE(woofer, nullptr);
  letEventsRun();
  const std::vector<double> before(p->hMag.begin(), p->hMag.begin() + getNumPoints());

  ASSERT_TRUE(openWindowFor(*woofer, "TTSDriverEdit", nullptr, {80, 80}));
  QPointer<TTSDriverEdit> w = dynamic_cast<TTSDriverEdit*>(form.openComponentDialog.data());
  ASSERT_FALSE(w.isNull());
  w->outerPages->setCurrentIndex(1);
  w->innerPages->setCurrentIndex(0);
  const int row = TTSSpeaker::QES;
  w->grid->setCurrent(row, 1);
  w->grid->componentListDblClick(row, 1);
  TCompDialog* popup = nullptr;
  for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* d = dynamic_cast<TCompDialog*>(c)) popup = d;
  ASSERT_NE(popup, nullptr);
  const double qes = woofer->current->value(row), wanted = std::round(qes * 180) / 100;
  popup->comp->setText(QString::number(wanted, 'f', 2));
  popup->comp->KeyDown(Qt::Key_Return, Qt::NoModifier);
  auto moved = [&] {
    double most = 0;
    for (int i = 0; i < getNumPoints(); ++i)
      most = std::max(most, std::fabs(p->hMag[std::size_t(i)] - before[std::size_t(i)]));
    return most;
  };
  // The change takes two trips through the message loop; a loaded machine may
  // need more than one round of events for them.
  QElapsedTimer waited;
  waited.start();
  do letEventsRun(); while (moved() <= 0.5 && waited.elapsed() < 10000);
  EXPECT_NEAR(woofer->current->value(row), wanted, 1e-9);
  EXPECT_TRUE(woofer->current->modified);
  EXPECT_GT(moved(), 0.5) << "a higher Qes changes the woofer's response";
  shootEditorWindow(w, shots, "trevum_ts_driver_editor");
  shootEditorWindow(form.graph, shots, "trevum_ts_driver_qes_spl");

  // The Bl(x)/Cms(x) window over the editor, with a table typed and validated.
  bool shown = false;
  QTimer::singleShot(0, w, [&, shots] {
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (auto* b = dynamic_cast<TBlCmsEdit*>(c)) {
        shown = true;
        b->blMemo->setPlainText("-4 5.1\n-2 6.6\n0 7.2\n2 6.5\n4 4.9");
        b->validateBl->click();
        b->cmsMemo->setPlainText("-4 0.6\n0 1.1\n4 0.55");
        b->validateCms->click();
        shootEditorWindow(b, shots, "trevum_blcms_window");
        b->close();
      }
  });
  w->editBlCmsBtn->click();
  EXPECT_TRUE(shown);
  form.closeComponentDialog();
  EXPECT_TRUE(waitFor("the driver editor to close", [&] { return w.isNull(); }));
  EXPECT_EQ(woofer->notifyWnd.data(), nullptr);
}

}  // namespace
}  // namespace trevum::testing
