// On a real X display with the window manager: the windows whose texts and
// titles were cut or ran together, photographed whole with their frames (the
// pictures stay in the build folder), and checked there as offscreen.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "app/settings/gensettingsdialog.h"
#include "model/componentarray.h"
#include "platform/msgbox.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

// The whole screen, once `w` shows and has painted, as `name`.png in the test's folder.
void photograph(QWidget* w, const QString& folder, const std::string& name) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name;
  QTest::qWait(400);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + QString::fromStdString(name) + ".png"));
  EXPECT_EQ(clippedTexts(*w), std::vector<std::string>{}) << name;
}

TEST(LayoutOnScreen, TheMendedWindowsPhotographed) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString folder = QDir::currentPath();
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  form.show();
  TGenFilter* p = form.currentProject;
  p->editMode = false;
  struct Shot {
    int code;
    const char* name;
  };
  for (const Shot& s : {Shot{COMP_TS_DRIVER, "trevum_layout_ts_driver"}, Shot{COMP_DRIVER, "trevum_layout_driver"},
                        Shot{COMP_RADIATION, "trevum_layout_radiation"}, Shot{COMP_BOX, "trevum_layout_box"},
                        Shot{COMP_PORT, "trevum_layout_port"}}) {
    TComponentBase* c = createComponent(s.code, p);
    ASSERT_NE(c, nullptr) << s.name;
    c->pt[0] = {20, 20};
    c->createFont();
    c->layout();
    p->components->append(c);
    p->components->rebuild();
    form.closeComponentDialog();
    const int x = (c->bounds.left + c->bounds.right) / 2, y = (c->bounds.top + c->bounds.bottom) / 2;
    if (!c->leftClick(nullptr, x, y) || !form.openComponentDialog) c->rightClick(nullptr, x, y);
    auto* w = qobject_cast<QWidget*>(form.openComponentDialog.data());
    ASSERT_NE(w, nullptr) << s.name;
    w->move(40, 40);
    // The driver editors page by page.
    const QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>();
    QTabWidget* pages = tabs.isEmpty() ? nullptr : tabs.front();
    for (int i = 0; i < (pages ? pages->count() : 1); ++i) {
      if (pages) pages->setCurrentIndex(i);
      photograph(w, folder, s.name + (pages ? "_" + std::to_string(i + 1) : std::string()));
    }
    form.closeComponentDialog();
  }
  form.settingsMenuClick();
  TGenSettingsDialog* settings = form.genSettingsDialog;
  ASSERT_NE(settings, nullptr);
  for (int i = 0; i < settings->pages->count(); ++i)
    if (settings->pages->tabText(i) == "Impedance") settings->pages->setCurrentIndex(i);
  ASSERT_EQ(settings->pages->tabText(settings->pages->currentIndex()), "Impedance");
  photograph(settings, folder, "trevum_layout_settings_impedance");
  settings->close();
}

}  // namespace
}  // namespace trevum::testing
