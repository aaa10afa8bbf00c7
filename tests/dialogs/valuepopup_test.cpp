// The value popup of a resistor, inductor or capacitor and the full window:
// the popup's right click opens the window where the popup stood, and a
// popup open while the component goes reaches nothing freed.
#include <QLabel>
#include <QTest>

#include "dialogs/passiveconfig.h"
#include "model/passive.h"
#include "tests/dialogs/dialogfixture.h"
#include "widgets/compdialog.h"

namespace trevum::testing {
namespace {

using ValuePopupTest = DialogTest;

TEST_F(ValuePopupTest, RightClickOpensTheFullWindowAtThePopup) {
  for (auto [code, caption] : {std::pair{COMP_RESISTOR, "Resistor"}, std::pair{COMP_INDUCTOR, "Inductor"},
                               std::pair{COMP_CAPACITOR, "Capacitor"}}) {
    SCOPED_TRACE(caption);
    auto* c = place<TPassiveComponent>(code);
    QPointer<TCompDialog> popup = TCompDialog::forComponent(nullptr, c, 70, 80);
    ASSERT_FALSE(popup.isNull());
    popup->show();
    pr.mf.openComponentDialog = popup.data();
    QTest::mouseClick(popup->unit, Qt::RightButton);
    settle();
    EXPECT_TRUE(popup.isNull());
    auto* win = dynamic_cast<TPassiveConfig*>(pr.mf.openComponentDialog.data());
    ASSERT_NE(win, nullptr);
    w = win;
    EXPECT_EQ(win->windowTitle(), caption);
    EXPECT_EQ(win->pos(), QPoint(80, 70));
    EXPECT_EQ(win->component(), c);
    win->close();
    settle();
  }
}

TEST_F(ValuePopupTest, APopupOpenWhenItsWindowOrComponentGoesReachesNothingFreed) {
  auto* r = place<TPassiveComponent>(COMP_RESISTOR);
  auto* other = place<TPassiveComponent>(COMP_INDUCTOR, {80, 80});
  auto* win = open<TPassiveConfig>(r, "TResConfig");
  QPointer<TPassiveConfig> guard = win;
  // A popup over the window, then the window's component deleted.
  QPointer<TCompDialog> popup = TCompDialog::forComponent(nullptr, other, 10, 10);
  popup->show();
  bool confirmed = true;
  pr.p->removeComponent(r, true, confirmed);
  settle();
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(pr.mf.openComponentDialog, nullptr);
  // The popup is the open window now; the next click closes it.
  pr.mf.openComponentDialog = popup.data();
  const TPoint at = inside(other);
  EXPECT_TRUE(other->rightClick(nullptr, at.x, at.y));
  settle();
  EXPECT_TRUE(popup.isNull());
  ASSERT_FALSE(pr.mf.openComponentDialog.isNull());
  w = pr.mf.openComponentDialog.data();
  postMessage(pr.mf.openComponentDialog, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  QCoreApplication::sendPostedEvents();
  TGenFilter second(&pr.mf, false);
  second.activate();
  settle();
  EXPECT_TRUE(w.isNull());
  pr.p->activate();
}

}  // namespace
}  // namespace trevum::testing
