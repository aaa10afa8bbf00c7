// Modal dialogs and boxes belong to the window the user is working in, so
// they come up in front of it even when it stays on top of the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/dialogs.h"
#include "platform/dialogs_ui.h"
#include "platform/msgbox.h"
#include "platform/msgbox_ui.h"

using namespace trevum;

TEST(DialogParent, BoxesAndFileDialogsBelongToTheActiveToolWindow) {
  QWidget main;
  main.resize(300, 200);
  main.show();
  QWidget tool(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  tool.resize(200, 100);
  tool.show();
  auto activateTool = [&tool] {
    tool.activateWindow();
    return QTest::qWaitForWindowActive(&tool);
  };
  ASSERT_TRUE(activateTool()) << "the tool window never became active";
  // The real handlers for this test only.
  const MessageBoxHandler previousBox = setMessageBoxHandler(nullptr);
  const FileDialogHandler previousFile = setFileDialogHandler(nullptr);
  const PrintDialogHandler previousPrint = setPrintDialogHandler(nullptr);
  const ColorDialogHandler previousColor = setColorDialogHandler(nullptr);
  installWidgetMessageBoxes(&main);
  installWidgetDialogs(&main);

  for (int kind = 0; kind < 2; ++kind) {
    ASSERT_TRUE(activateTool());
    QWidget* parent = nullptr;
    QTimer::singleShot(50, [&parent] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
      w->close();
    });
    if (kind == 0) messageBox("File not found", "Import", MB_OK | MB_ICONWARNING);
    else chooseFile(FileDialogCall{});
    EXPECT_EQ(parent, &tool) << kind;
  }
  setMessageBoxHandler(previousBox);
  setFileDialogHandler(previousFile);
  setPrintDialogHandler(previousPrint);
  setColorDialogHandler(previousColor);

  // The active window takes a dialog; with none, the owner does.
  ASSERT_TRUE(activateTool());
  EXPECT_EQ(dialogParent(nullptr), &tool);
  // Asked for from the plain main window while the tool stays on top, the
  // dialog goes over the tool, where it is not hidden.
  main.activateWindow();
  if (QTest::qWaitForWindowActive(&main)) {
    EXPECT_EQ(dialogParent(&main), &tool);
  }
  tool.hide();
  QApplication::processEvents();
  main.activateWindow();
  if (QTest::qWaitForWindowActive(&main)) {
    EXPECT_EQ(dialogParent(nullptr), &main);
  }
  main.hide();
  QApplication::processEvents();
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(dialogParent(&main), &main);
}
