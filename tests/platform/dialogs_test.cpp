/*
 * Checks the dialog functions chooseColor, choosePrinter and chooseFile through ScriptedDialogs,
 * which while alive answers each call from a queue for its kind and records the call's input and
 * answer. With no ScriptedDialogs in scope, the tests expect every dialog to come back cancelled
 * as an empty optional. The file-dialog table shows how the starting folder is derived from
 * TREVUM6WORKINGDIR, the requested file name and the caller's initial folder before the handler
 * sees the call.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QtGlobal>
#include <string>

#include "platform/dialogs.h"

using namespace trevum;

TEST(Dialogs, WithoutAHandlerEveryDialogIsCancelled) {
  EXPECT_FALSE(choosePrinter().has_value());
  EXPECT_FALSE(chooseColor(clRed).has_value());
}

TEST(Dialogs, ScriptedDialogsRecordAndAnswerFromTheirQueuesThenCancel) {
  {
    ScriptedDialogs dialogs;
    dialogs.queueColor(clBlue);
    // A queued std::nullopt is an answer in its own right: it makes the next call cancel and is
    // used up like any other entry.
    dialogs.queueColor(std::nullopt);
    dialogs.queuePrinter(ScriptedDialogs::pdfFile("/tmp/x.pdf"));
    EXPECT_EQ(chooseColor(clRed), std::optional<TColor>(clBlue));
    EXPECT_FALSE(chooseColor(clGreen).has_value());  // queued cancel
    EXPECT_FALSE(chooseColor(clBlack).has_value());  // queue empty
    auto p = choosePrinter();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->target, PrintSetup::PdfFile);
    EXPECT_EQ(p->file, "/tmp/x.pdf");
    EXPECT_FALSE(choosePrinter().has_value());

    // Every call is recorded, including the one answered from an empty queue, so there are three
    // colour calls for two queued answers.
    ASSERT_EQ(dialogs.colorCalls().size(), 3u);
    EXPECT_EQ(dialogs.colorCalls()[0].initial, clRed);
    EXPECT_EQ(dialogs.colorCalls()[1].initial, clGreen);
    EXPECT_FALSE(dialogs.colorCalls()[1].answer.has_value());
    // Two printer calls: the queued PdfFile setup, then the cancel once the queue ran out.
    ASSERT_EQ(dialogs.printCalls().size(), 2u);
    EXPECT_TRUE(dialogs.printCalls()[0].answer.has_value());
  }
  // The handlers are removed with the script.
  EXPECT_FALSE(chooseColor(clRed).has_value());
}

TEST(Dialogs, AnImagePageIsAWhitePageOfTheAskedSize) {
  // imagePage builds the setup without any handler; page must be non-null before size() and
  // pixel() are read through it.
  PrintSetup s = ScriptedDialogs::imagePage(300, 200);
  EXPECT_EQ(s.target, PrintSetup::ImagePage);
  ASSERT_TRUE(s.page);
  EXPECT_EQ(s.page->size(), QSize(300, 200));
  EXPECT_EQ(s.page->pixel(150, 100), qRgb(255, 255, 255));
}

// "TREVUM6WORKINGDIR" is where a dialog starts unless it names its own folder
// or starts at a file.
TEST(Dialogs, FileDialogsStartInTheWorkingFolder) {
  // Saves both the value and whether the variable existed, so the end of the test can restore an
  // unset variable as unset rather than as empty.
  const QByteArray old = qgetenv("TREVUM6WORKINGDIR");
  const bool wasSet = qEnvironmentVariableIsSet("TREVUM6WORKINGDIR");
  const struct {
    const char* working;  // null: unset
    const char* fileName;
    const char* initialDir;
    const char* startsIn;
  } cases[] = {
      {"/home/me/designs", "*.txt", "", "/home/me/designs/"},
      {"/home/me/designs/", "", "", "/home/me/designs/"},
      {"/home/me/designs", "woofer.frd", "", "/home/me/designs/"},
      // The caller's own folder, or the folder of the file it starts at.
      {"/home/me/designs", "*.qel", "/data/", "/data/"},
      {"/home/me/designs", "/units/woofer.unt", "", ""},
      {"/home/me/designs", "C:\\units\\*.txt", "", ""},
      {"", "*.txt", "", ""},
      {nullptr, "*.txt", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.working ? c.working : "(unset)") + " " + c.fileName);
    if (c.working) qputenv("TREVUM6WORKINGDIR", c.working);
    else qunsetenv("TREVUM6WORKINGDIR");
    // A fresh ScriptedDialogs for each case, so fileCalls() holds only this case's single call;
    // the file dialog is recorded even with nothing queued.
    ScriptedDialogs dialogs;
    FileDialogCall call;
    call.fileName = c.fileName;
    call.initialDir = c.initialDir;
    chooseFile(call);
    ASSERT_EQ(dialogs.fileCalls().size(), 1u);
    // An empty startsIn expects the caller's initialDir unchanged, here always empty: an absolute
    // file, a drive path, or an empty or unset variable adds no folder. The working folder gains
    // one trailing separator, never two.
    const std::string expected = *c.startsIn ? c.startsIn : c.initialDir;
    EXPECT_EQ(dialogs.fileCalls()[0].initialDir, expected);
    // Only the starting folder is adjusted; the file name reaches the handler as given.
    EXPECT_EQ(dialogs.fileCalls()[0].fileName, c.fileName);
  }
  if (wasSet) qputenv("TREVUM6WORKINGDIR", old);
  else qunsetenv("TREVUM6WORKINGDIR");
}
