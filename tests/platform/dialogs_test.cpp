#include <gtest/gtest.h>

#include <QImage>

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

    ASSERT_EQ(dialogs.colorCalls().size(), 3u);
    EXPECT_EQ(dialogs.colorCalls()[0].initial, clRed);
    EXPECT_EQ(dialogs.colorCalls()[1].initial, clGreen);
    EXPECT_FALSE(dialogs.colorCalls()[1].answer.has_value());
    ASSERT_EQ(dialogs.printCalls().size(), 2u);
    EXPECT_TRUE(dialogs.printCalls()[0].answer.has_value());
  }
  // The handlers are removed with the script.
  EXPECT_FALSE(chooseColor(clRed).has_value());
}

TEST(Dialogs, AnImagePageIsAWhitePageOfTheAskedSize) {
  PrintSetup s = ScriptedDialogs::imagePage(300, 200);
  EXPECT_EQ(s.target, PrintSetup::ImagePage);
  ASSERT_TRUE(s.page);
  EXPECT_EQ(s.page->size(), QSize(300, 200));
  EXPECT_EQ(s.page->pixel(150, 100), qRgb(255, 255, 255));
}
