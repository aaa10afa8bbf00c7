// On a real X display with a window manager: the windows of a first start
// side by side, none covering another's menu or title bar, the box of a
// start without audio in the middle of the screen with its title whole, and
// the delete question over the schematic it was asked from. Screenshots are
// kept.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/graphs/graph.h"
#include "platform/msgbox_ui.h"
#include "platform/titlefit.h"
#include "tests/app/schematicfixture.h"
#include "tests/common/windowdriver.h"

namespace trevum::testing {
namespace {

bool onX() { return QGuiApplication::platformName() == "xcb"; }

void settle(int ms) {
  QElapsedTimer clock;
  for (clock.start(); clock.elapsed() < ms;) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The frame of a box once the window manager has framed it where it stays,
// centred on `on` (it may frame it elsewhere first, and the box moves back).
QRect settledFrame(QWidget* box, const std::function<QRect()>& on) {
  QRect frame;
  EXPECT_TRUE(waitFor("the window manager to frame the box centred where it belongs", [&] {
    frame = box->windowHandle()->frameGeometry();
    return !box->windowHandle()->frameMargins().isNull() && (frame.center() - on().center()).manhattanLength() <= 4;
  }));
  return frame;
}

// The strip a user clicks first: the title bar and the menu (or the
// schematic's tab row) below it, in screen coordinates.
QRect topStrip(const QWidget& w, const QWidget* menu) {
  const QRect frame = w.frameGeometry();
  const int bottom = menu ? menu->mapToGlobal(QPoint(0, menu->height() - 1)).y() : w.geometry().top() - 1;
  return QRect(QPoint(frame.left(), frame.top()), QPoint(frame.right(), bottom));
}

TEST(OnScreen, AtFirstStartNoWindowCoversAnothersMenuOrTitleBar) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  // The pictures stay in the test's folder, not in the program's current one.
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;  // an empty program folder: nothing remembers where windows were
  TTrevumMainForm form;
  form.show();
  form.schematic->showGraphClick();
  TGraph& graph = *form.graph;
  QWidget& schematic = *form.schematic;
  // Framed: until then a frame is the inside alone, and the checks below
  // would pass without title bars.
  ASSERT_TRUE(waitFor("the window manager to frame the main, graph and schematic windows", [&] {
    for (QWidget* w : std::initializer_list<QWidget*>{&form, &graph, &schematic})
      if (!w->windowHandle() || !w->windowHandle()->isExposed() || w->frameGeometry() == w->geometry()) return false;
    return true;
  }));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "trevum_first_start.png"));

  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  struct Window {
    const char* name;
    QWidget* w;
    QRect strip;
  } windows[] = {{"main", &form, topStrip(form, form.menuBar())},
                 {"graphs", &graph, topStrip(graph, graph.menuBar())},
                 {"schematic", &schematic, topStrip(schematic, form.schematic->PageControl)}};
  for (const Window& a : windows) {
    const QRect frame = a.w->frameGeometry();
    EXPECT_TRUE(desk.contains(frame)) << a.name << " frame " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
    for (const Window& b : windows) {
      if (&a == &b) continue;
      EXPECT_FALSE(b.w->frameGeometry().intersects(a.strip)) << b.name << " covers the top of " << a.name;
    }
  }
}

// The box comes up before any window of ours: nothing to centre it on but
// the screen, and openbox cuts a title wider than the box's bar.
TEST(OnScreen, WithoutAudioTheStartsBoxIsCentredOnTheScreenWithItsTitleWhole) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath() + "/";
  ShellEnv env;  // audio off
  const MessageBoxHandler scripted = setMessageBoxHandler(nullptr);
  installWidgetMessageBoxes(nullptr);  // as the program does before its main window exists
  QRect frame;
  QString title, text;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!m || !m->windowHandle() || !m->windowHandle()->isExposed()) return;
    poll.stop();
    frame = settledFrame(m, [] { return QGuiApplication::primaryScreen()->availableGeometry(); });
    title = m->windowTitle();
    text = m->text();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "trevum_no_audio_box.png"));
    m->close();
  });
  poll.start();
  TTrevumMainForm form;
  setMessageBoxHandler(scripted);
  ASSERT_FALSE(frame.isNull()) << "no box came up";
  EXPECT_EQ(title, "Audio functions (seqProbe & emulator) disabled");
  EXPECT_TRUE(text.startsWith("Execute the following command\n")) << text.toStdString();
  EXPECT_GE(frame.width(), titleBarWidth(title)) << "frame " << frame.width();
  const QPoint off = frame.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE(off.manhattanLength(), 4) << "off by " << off.x() << "," << off.y();
}

TEST(OnScreen, TheDeleteQuestionComesUpCentredOnTheSchematic) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath() + "/";
  SchematicWindow w;
  w.form.show();
  // The window manager activates the main window as it comes up; then the
  // user goes to the schematic.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
  settle(300);
  TComponentBase* r = w.make(COMP_RESISTOR, {40, 40});
  ASSERT_NE(r, nullptr);
  w.click(SchematicWindow::px(40), SchematicWindow::px(40));
  ASSERT_EQ(w.s.selCount(), 1);
  w.s.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.s));
  settle(300);
  ASSERT_EQ(QApplication::activeWindow(), &w.s);
  // The program's own boxes for this test, as the program installs them.
  const MessageBoxHandler scripted = setMessageBoxHandler(nullptr);
  installWidgetMessageBoxes(&w.form);
  QRect box;
  QWidget* owner = nullptr;
  QElapsedTimer shown;
  QTimer poll;
  poll.setInterval(50);
  int tries = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || !m->windowHandle() || !m->windowHandle()->isExposed()) {
      if (++tries > 200) poll.stop();
      return;
    }
    // Measured once the window manager has framed it: before, on a busy
    // machine, its frame is its inside and the centre half a title bar low.
    if (!shown.isValid()) shown.start();
    if (m->windowHandle()->frameMargins().isNull() && shown.elapsed() < 10000) return;
    poll.stop();
    box = settledFrame(m, [&] { return w.s.frameGeometry(); });
    owner = m->parentWidget() ? m->parentWidget()->window() : nullptr;
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "trevum_delete_question.png"));
    m->close();  // as No: the part stays
  });
  poll.start();
  w.s.imageMenuDeleteClick();
  setMessageBoxHandler(scripted);
  ASSERT_FALSE(box.isNull()) << "no box came up";
  EXPECT_EQ(owner, &w.s);
  const QPoint off = box.center() - w.s.frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 4) << "off by " << off.x() << "," << off.y();
  EXPECT_EQ(w.store().all.count, 1);
}

}  // namespace
}  // namespace trevum::testing
