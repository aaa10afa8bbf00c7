// The real message box: a short text does not make the box narrower than its
// title bar needs, so the window manager shows the whole title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/msgbox.h"
#include "platform/msgbox_ui.h"
#include "platform/titlefit.h"

using namespace trevum;

TEST(MessageBoxUi, AShortTextKeepsTheWholeTitle) {
  const MessageBoxHandler previous = setMessageBoxHandler(nullptr);
  installWidgetMessageBoxes(nullptr);
  const struct {
    const char* caption;
    const char* text;
  } cases[] = {
      {"Open audio device", "Invalid device"},
      {"The measurement tool could not open its sound card", "OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    int width = -1;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      width = box->width();
      box->done(QMessageBox::Ok);
    });
    EXPECT_EQ(messageBox(c.text, c.caption, MB_OK | MB_ICONWARNING), int(IDOK));
    ASSERT_GT(width, 0) << "no box was shown";
    EXPECT_GE(width, titleBarWidth(c.caption));
  }
  setMessageBoxHandler(previous);
}
