// Real use in the started main window: the two-way loudspeaker as the scratch
// pad, its series coil right-clicked in the schematic, a new value typed and
// Enter pressed, and the project's SPL equals the same circuit solved in
// code; the impedance from file of a project this program wrote opened from
// its schematic. On an X display every window is photographed.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/schematic/schematic.h"
#include "dialogs/complexzd.h"
#include "dialogs/delayconfig.h"
#include "dialogs/gainconfig.h"
#include "dialogs/genconfig.h"
#include "dialogs/gnameedit.h"
#include "dialogs/opconfig.h"
#include "dialogs/passiveconfig.h"
#include "dialogs/trafoconfig.h"
#include "model/componentarray.h"
#include "model/passive.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/dialogfixture.h"
#include "tests/dialogs/twowayonscreen.h"

namespace trevum::testing {
namespace {

void wait(int ms) {
  QElapsedTimer clock;
  for (clock.start(); clock.elapsed() < ms;) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool onX() { return QGuiApplication::platformName() == "xcb"; }

// The window and the whole screen into `shots`, when there is a screen to photograph.
void photograph(QWidget* w, const std::string& name, const QString& shots = QDir::currentPath() + "/") {
  if (!onX()) return;
  QElapsedTimer clock;
  clock.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && clock.elapsed() < 5000) wait(20);
  wait(300);
  EXPECT_TRUE(w->grab().save(shots + QString::fromStdString(name + ".png")));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QString::fromStdString(name + "_screen.png")));
}

TComponentBase* firstOf(const TGenFilter* p, int code) {
  for (TComponentBase* c = p->components->head; c; c = c->next)
    if (c->type == code) return c;
  return nullptr;
}

QPoint centre(const TComponentBase* c) {
  return {(c->bounds.left + c->bounds.right) / 2, (c->bounds.top + c->bounds.bottom) / 2};
}

TEST(ComponentWindowsOnScreen, ACoilTypedInTheSchematicSolvesAsInCode) {
  // The program's current folder is its own; the pictures stay in the test's.
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;
  ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env));
  TTrevumMainForm form;
  TGenFilter* p = showScratchPad(form);
  ASSERT_NE(p, nullptr);
  auto* coil = static_cast<TPassiveComponent*>(firstOf(p, COMP_INDUCTOR));
  ASSERT_NE(coil, nullptr);
  const std::vector<double> before(p->hMag.begin(), p->hMag.begin() + getNumPoints());

  QTest::mouseClick(form.schematic->Image, Qt::RightButton, Qt::NoModifier, centre(coil));
  auto* win = dynamic_cast<TIndConfig*>(form.openComponentDialog.data());
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->component(), coil);
  EXPECT_EQ(win->unit->text(), "mH");
  win->activateWindow();
  win->val->setFocus();
  win->val->selectAll();
  QTest::keyClicks(win->val, "2.2");
  QTest::keyClick(win->val, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(coil->current().val, 2.2e-3);
  // The main window handles the post.
  const auto moved = [&] {
    double most = 0;
    for (int i = 0; i < getNumPoints(); ++i)
      most = std::max(most, std::fabs(p->hMag[std::size_t(i)] - before[std::size_t(i)]));
    return most;
  };
  EXPECT_TRUE(waitFor("the response to follow the new coil", [&] { return moved() > 0.1; }));
  EXPECT_TRUE(p->modified);
  photograph(win, "trevum_inductor_window", shots);

  TwoWaySpeaker reference;
  ASSERT_NO_FATAL_FAILURE(reference.make());
  auto* refCoil = static_cast<TPassiveComponent*>(firstOf(reference.tp.p.get(), COMP_INDUCTOR));
  refCoil->current().val = 2.2e-3;
  reference.tp.p->computeAll();
  for (int i = 0; i < getNumPoints(); ++i)
    EXPECT_NEAR(p->hMag[std::size_t(i)], reference.tp.p->hMag[std::size_t(i)], 1e-6) << i;
  form.closeComponentDialog();
  wait(50);
}

TEST(ComponentWindowsOnScreen, TheImpedanceFromFileOfAWrittenProject) {
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  const std::string source =
      std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/dialogs/")) + "/data/user_project/";
  const std::string folder = env.currentFolder();
  ASSERT_TRUE(TextFile::saveBytes(folder + "fixture.qel", ShellEnv::read(source + "fixture.qel")));
  ASSERT_TRUE(TextFile::saveBytes(folder + "fixture_z.txt", ShellEnv::read(source + "fixture_z.txt")));
  TTrevumMainForm form;
  registerDialogWindows();
  form.show();
  dialogs.queueFile(folder + "fixture.qel");
  form.projOpenMenuClick();
  TGenFilter* p = form.currentProject;
  p->editMode = false;
  auto* z = firstOf(p, COMP_COMPLEX_Z);
  ASSERT_NE(z, nullptr);
  QTest::mouseClick(form.schematic->Image, Qt::LeftButton, Qt::NoModifier, centre(z));
  auto* win = dynamic_cast<TComplexZd*>(form.openComponentDialog.data());
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->fileName->text().endsWith("fixture_z.txt"));
  EXPECT_NEAR(win->magnitude[10], 8, 1e-9);
  EXPECT_NEAR(win->phaseDeg[10], 0, 1e-9);
  EXPECT_FALSE(p->modified);
  photograph(win, "trevum_complex_impedance_window", shots);
  form.closeComponentDialog();
  wait(50);
}

// Every window as its component's click opens it, photographed.
struct ComponentWindowsOnScreenPhotos : DialogTest {};

TEST_F(ComponentWindowsOnScreenPhotos, EveryWindow) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  struct Shot {
    int code;
    const char* window;
    const char* file;
  };
  for (const Shot& s : {Shot{COMP_RESISTOR, "TResConfig", "trevum_resistor_window"},
                        Shot{COMP_INDUCTOR, "TIndConfig", "trevum_inductor_window"},
                        Shot{COMP_CAPACITOR, "TCapConfig", "trevum_capacitor_window"},
                        Shot{COMP_TRAFO, "TTrafoConfig", "trevum_transformer_window"},
                        Shot{COMP_TRAFO3, "TTrafo3Config", "trevum_transformer3_window"},
                        Shot{COMP_GENERATOR, "TGenConfig", "trevum_generator_window"},
                        Shot{COMP_OPAMP, "TOPConfig", "trevum_opamp_window"},
                        Shot{COMP_GAIN, "TGainConfig", "trevum_gain_window"},
                        Shot{COMP_DELAY, "TDelayConfig", "trevum_delay_window"},
                        Shot{COMP_COMPLEX_Z, "TComplexZd", "trevum_complex_impedance_empty"}}) {
    SCOPED_TRACE(s.window);
    TComponentBase* c = place<TComponentBase>(s.code);
    c->compute(pr.settings().jOmega);
    auto* win = open<TComponentDialog>(c, s.window);
    ASSERT_NE(win, nullptr);
    photograph(win, s.file);
    win->close();
    settle();
  }
  TComponentBase* r = place<TComponentBase>(COMP_RESISTOR);
  r->gname = "Rs";
  TGNameEdit popup(nullptr, 100, 100, r);
  popup.show();
  photograph(&popup, "trevum_group_name_popup");
}

}  // namespace
}  // namespace trevum::testing
