#include "widgets/icheckbox.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "widgets/controlfixture.h"

using namespace trevum;
using trevum::test::RecordingWindow;

namespace {

struct CheckForm {
  QWidget form;
  TICheckBox* box = new TICheckBox(&form, "CheckFlag");
  RecordingWindow window;
  std::vector<std::string> order;  // notifications and the form's own click handler

  CheckForm() {
    box->setText("flag");
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    box->setNotifyParent(&window, WM_VALUE_CHANGED, 3, 0);
    QObject::connect(box, &QAbstractButton::clicked, [this] { order.push_back("form"); });
  }
  void click() { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center()); }
};

TEST(ICheckBox, StartsDisabledUnboundAndUnchecked) {
  CheckForm f;
  EXPECT_FALSE(f.box->isEnabled());
  EXPECT_FALSE(f.box->isChecked());
  EXPECT_EQ(f.form.findChild<TICheckBox*>("CheckFlag"), f.box);
  f.click();
  EXPECT_TRUE(f.window.received.empty());
}

TEST(ICheckBox, UserClicksStoreThenNotifyThenRunTheFormsHandler) {
  CheckForm f;
  bool flag = true;
  f.window.snapshot = [&] {
    f.order.push_back("message");
    return std::string(flag ? "on" : "off");
  };
  f.box->setRef(&flag);  // the shown state changes: Qt raises no click for it
  EXPECT_TRUE(f.box->isEnabled());
  EXPECT_TRUE(f.box->isChecked());
  EXPECT_TRUE(f.window.received.empty());

  f.click();  // the first user click counts
  EXPECT_FALSE(flag);
  f.click();
  QTest::keyClick(f.box, Qt::Key_Space);  // from the keyboard as well
  EXPECT_FALSE(flag);
  EXPECT_EQ(f.window.seen, (std::vector<std::string>{"off", "on", "off"}));
  EXPECT_EQ(f.order, (std::vector<std::string>{"message", "form", "message", "form", "message", "form"}));
  ASSERT_EQ(f.window.received.size(), 3u);
  EXPECT_EQ(f.window.received[0].msg, WM_VALUE_CHANGED);
  EXPECT_EQ(f.window.received[0].wParam, 3u);
}

TEST(ICheckBox, ProgramChangesShowTheFlagAndSendNothing) {
  CheckForm f;
  bool a = true, b = false;
  f.box->setRef(&a);
  f.box->setRef(&b);
  EXPECT_FALSE(f.box->isChecked());
  b = true;
  f.box->set();
  EXPECT_TRUE(f.box->isChecked());
  f.box->setRef(nullptr);
  EXPECT_FALSE(f.box->isEnabled());
  EXPECT_FALSE(f.box->isChecked());
  EXPECT_TRUE(b);
  EXPECT_TRUE(f.window.received.empty());
  EXPECT_TRUE(f.order.empty());

  // Rebound, the next user click is the user's.
  f.box->setRef(&a);
  f.click();
  EXPECT_FALSE(a);
  EXPECT_EQ(f.window.received.size(), 1u);
}

}  // namespace
