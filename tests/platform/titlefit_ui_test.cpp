// Windows made wide enough for their titles keep what their layouts need:
// a window can never be made narrower than its content, whichever of the
// two asks for more, and a layout that grows later still widens its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <algorithm>

#include "platform/titlefit.h"

using namespace trevum;

namespace {

// A window whose layout holds one box of the given minimum size; the test
// main fits every window's title as the program does.
struct LaidOutWindow {
  QWidget w;
  QHBoxLayout* row = new QHBoxLayout(&w);
  LaidOutWindow(const QString& title, QSize content) {
    w.setWindowTitle(title);
    row->setContentsMargins(0, 0, 0, 0);
    add(content);
  }
  void add(QSize content) {
    auto* box = new QLabel(&w);
    box->setMinimumSize(content);
    row->addWidget(box);
  }
  // Shrunk by hand as far as it goes.
  QSize shrunk() {
    w.resize(10, 10);
    QApplication::processEvents();
    return w.size();
  }
};

TEST(TitleFit, AWindowKeepsTheWiderOfItsTitleAndItsLayout) {
  const QString shortTitle = "Schema", longTitle = "Emulator, target and achieved transfer function";
  const struct {
    const char* what;
    QString title;
    int contentWidth;
  } cases[] = {
      {"a layout wider than the title", shortTitle, titleBarWidth(shortTitle) + 300},
      {"a title wider than the layout", longTitle, titleBarWidth(longTitle) - 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LaidOutWindow win(c.title, {c.contentWidth, 150});
    win.w.show();
    QApplication::processEvents();
    const int need = std::max(titleBarWidth(c.title), c.contentWidth);
    EXPECT_EQ(win.w.minimumWidth(), need);
    const QSize s = win.shrunk();
    EXPECT_EQ(s.width(), need);
    // The layout's minimum height applies as ever.
    EXPECT_EQ(s.height(), 150);
  }
}

TEST(TitleFit, ALayoutThatGrowsAfterTheTitleWasFittedWidensItsWindow) {
  const QString title = "Emulator, target and achieved transfer function";
  LaidOutWindow win(title, {50, 40});
  win.w.show();
  QApplication::processEvents();
  ASSERT_EQ(win.w.minimumWidth(), titleBarWidth(title));
  win.add({titleBarWidth(title) + 100, 40});
  QApplication::processEvents();
  EXPECT_EQ(win.shrunk().width(), titleBarWidth(title) + 100 + win.row->spacing() + 50);
}

// A window whose width the program fixed narrower than its title still
// grows to the title, as before.
TEST(TitleFit, AFixedNarrowWindowWithoutLayoutGrowsToItsTitle) {
  QWidget w;
  w.setWindowTitle("Radiation configuration");
  w.setFixedSize(100, 60);
  w.show();
  QApplication::processEvents();
  EXPECT_EQ(w.width(), titleBarWidth(w.windowTitle()));
  EXPECT_EQ(w.height(), 60);
}

}  // namespace
