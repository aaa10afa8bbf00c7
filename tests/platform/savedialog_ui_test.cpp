// A name typed into a save dialog without an extension takes the chosen
// filter's, not the caller's default.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/dialogs_ui.h"

using namespace trevum;

TEST(SaveDialog, TheSuffixFollowsTheChosenFilter) {
  const struct {
    const char* filter;
    const char* expected;
  } cases[] = {
      {"Trevum 6.0 tolerance analysis data (*.tol)", "tol"},
      {"Data (*.frd *.txt)", "frd"},
      {"All files (*.*)", "txt"},
      {"Anything (*)", "txt"},
      {"Parts (*.a?c)", "txt"},
      {"Backups (*.tar.gz)", "txt"},
      {"No pattern", "txt"},
      {"", "txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(saveSuffix(c.filter, "txt"), c.expected) << c.filter;
}

TEST(SaveDialog, ARealDialogAddsTheFiltersExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QWidget main;
  const FileDialogHandler previous = setFileDialogHandler(nullptr);
  installWidgetDialogs(&main);
  // Answered until it closes: it may show late.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&dir] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        d->setDirectory(dir.path());
        d->selectFile("envelopes");
        // Typed as a user types it: after other dialogs, selecting a file
        // that does not exist yet may leave the name field empty.
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"); name && name->text().isEmpty())
          name->setText("envelopes");
        QMetaObject::invokeMethod(d, "accept");
      }
  });
  poll.start();
  FileDialogCall call;
  call.kind = FileDialogCall::Save;
  call.defaultExt = "txt";
  call.filter = "Trevum 6.0 tolerance analysis data (*.tol)|*.tol|All files (*.*)|*.*";
  const std::optional<std::string> path = chooseFile(call);
  setFileDialogHandler(previous);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, (dir.path() + "/envelopes.tol").toStdString());
}
