// The box and box-load windows: what each code does, the overall optimise
// switch, the optimizer's refresh, the editor slot the box window takes, and
// the box load's unit list bound to the unit's own coefficient.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTableWidget>

#include "dialogs/boxconfig.h"
#include "dialogs/boxlconfig.h"
#include "dialogs/paramgrid.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

TEST(BoxConfig, CodesOptimizeSwitchAndRefresh) {
  BoxSideRig rig;
  QWidget held;
  rig.tp.mf.driverEdit = &held;
  held.show();
  auto* w = rig.open<TBoxConfig>(rig.box, "TBoxConfig");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Box configuration");
  // The editor slot: the window it held is closed, this one holds it.
  EXPECT_FALSE(held.isVisible());
  EXPECT_EQ(rig.tp.mf.driverEdit.data(), static_cast<QObject*>(w));
  EXPECT_EQ(w->grid->componentList->item(0, 0)->text(), " V");
  EXPECT_EQ(w->grid->componentList->item(0, 2)->text(), "l");

  TBoxComponent& b = *rig.box;
  rig.expectCodes(
      w, *rig.tp.p,
      {{CHANGE_BOX_SHOW, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_BOX_OPT, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_BOXSIDE_OPT_BOX, true, false, {}},
       {CHANGE_REFRESH, true, false, {}}},
      [&](int k) { b.data.V.val = 0.03 * (1 + 0.1 * k); }, [&] { return b.admittance[5].imag(); });
  // The optimizer's refresh shows the value it moved.
  b.data.V.val = 0.0425;
  rig.send(w, CHANGE_REFRESH);
  EXPECT_EQ(w->grid->componentList->item(0, 1)->text(), "42.5000");

  // "Optimize" switches the mark, recomputes the box and has the project follow.
  rig.tp.p->modified = false;
  b.data.V.val = 0.05;
  const double before = b.admittance[5].imag();
  w->opt->click();
  EXPECT_TRUE(b.optM);
  EXPECT_NE(b.admittance[5].imag(), before);
  EXPECT_TRUE(rig.tp.p->modified);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  w->grid->optCb[2]->click();
  EXPECT_TRUE(b.data.Qb.opt);
  EXPECT_TRUE(rig.posts().empty());

  // The nickname renames the box's curve.
  w->nickName->setText("Cabinet");
  emit w->nickName->textEdited("Cabinet");
  EXPECT_EQ(b.nickName, "Cabinet");
  EXPECT_EQ(b.pressureCurve->name, "Cabinet");
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  w->close();
  EXPECT_EQ(rig.tp.mf.openComponentDialog.data(), nullptr);
  EXPECT_EQ(rig.tp.mf.driverEdit.data(), nullptr);
  EXPECT_EQ(b.notifyWnd.data(), nullptr);
}

// A value typed into the grid's popup is taken with Return (the popup stays
// for the next value) and with Tab (which leaves the popup as a click into
// another cell does); a refused one stays in the popup with its hint and the
// old value.
TEST(BoxConfig, ReturnAndTabCommitAValueTypedIntoTheGrid) {
  struct Case {
    Qt::Key key;
    const char* typed;
    double stored;
    const char* shown;
    bool staysOpen;
    const char* hint;
  } cases[] = {
      {Qt::Key_Return, "55", 0.055, "55.0000", true, ""},
      {Qt::Key_Tab, "45", 0.045, "45.0000", false, ""},
      {Qt::Key_Backtab, "35", 0.035, "35.0000", false, ""},
      {Qt::Key_Tab, "-5", 0.03, "30.0000", true, "Allowed: 0.0001 to 100000 l"},
      // Only a whole number is taken, with the unit the grid shows after it;
      // an exponent is read in cubic metres.
      {Qt::Key_Return, " 45 l ", 0.045, "45.0000", true, ""},
      {Qt::Key_Return, "4.5e-2", 0.045, "45.0000", true, ""},
      {Qt::Key_Tab, "abc", 0.03, "30.0000", true,
       "Not a number. Allowed: 0.0001 to 100000 l; typed with an exponent: 1e-07 to 100 m\u00b3"},
      {Qt::Key_Return, "45 ml", 0.03, "30.0000", true,
       "Nothing but l may follow the number. Allowed: 0.0001 to 100000 l; typed with an exponent: 1e-07 to 100 m\u00b3"},
      {Qt::Key_Tab, "4,5", 0.03, "30.0000", true,
       "Commas are not taken: a point is the decimal mark. Allowed: 0.0001 to 100000 l; typed with an exponent: "
       "1e-07 to 100 m\u00b3"},
      {Qt::Key_Return, "1e9", 0.03, "30.0000", true, "Allowed: 0.0001 to 100000 l; typed with an exponent: 1e-07 to 100 m\u00b3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Return ? " Return" : " Tab"));
    BoxSideRig rig;
    auto* w = rig.open<TBoxConfig>(rig.box, "TBoxConfig");
    ASSERT_NE(w, nullptr);
    w->show();
    w->grid->setCurrent(0, 1);
    w->grid->componentListDblClick(0, 1);
    QPointer<TCompDialog> popup = popupOf<TCompDialog>(w);
    ASSERT_FALSE(popup.isNull());
    ASSERT_EQ(popup->param, &rig.box->data.V);
    QTest::keyClicks(popup->comp, c.typed);
    QTest::keyClick(popup->comp, c.key);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_DOUBLE_EQ(rig.box->data.V.val, c.stored);
    EXPECT_EQ(w->grid->componentList->item(0, 1)->text().toStdString(), c.shown);
    EXPECT_EQ(!popup.isNull() && popup->isVisible(), c.staysOpen);
    if (!popup.isNull()) {
      EXPECT_EQ(popup->comp->refusal, c.hint);
    }
    if (c.stored != 0.03) {
      EXPECT_TRUE(rig.tp.p->modified);
      EXPECT_FALSE(rig.posts().empty()) << "the project follows";
    }
  }
}

TEST(BoxLConfig, LoadsShareTheUnitsCoefficientAndFollowTheChosenUnit) {
  BoxSideRig rig;
  TTSDriverComponent& twin = *rig.twin;
  rig.single->B_ = 2.5;
  auto* w = rig.open<TBoxLConfig>(rig.loadA, "TBoxLConfig");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Box load config");
  // The project's Thiele/Small units, no "none" item; the linked one chosen.
  ASSERT_EQ(w->refNum->count(), 2);
  EXPECT_EQ(w->refNum->itemText(1), "Tweeter");
  EXPECT_EQ(w->refNum->currentIndex(), 0);
  EXPECT_EQ(rig.other.mf.driverEdit.data(), nullptr);

  typeInto(w->B, "1.5");
  EXPECT_EQ(twin.B_, 1.5);
  EXPECT_TRUE(rig.other.p->modified);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  typeInto(w->B, "0.005");  // below 0.01: refused
  EXPECT_EQ(twin.B_, 1.5);
  w->close();
  // The other load of the same unit shows and edits the same coefficient.
  auto* second = rig.open<TBoxLConfig>(rig.loadB, "TBoxLConfig");
  EXPECT_EQ(second->B->text(), "1.50");
  typeInto(second->B, "3");
  EXPECT_EQ(twin.B_, 3);

  // Another unit: B shows and edits that unit's coefficient.
  choose(second->refNum, 1);
  EXPECT_EQ(rig.loadB->refNum, rig.single->num);
  EXPECT_EQ(rig.loadB->refComponent, rig.single);
  EXPECT_EQ(second->B->text(), "2.50");
  typeInto(second->B, "4");
  EXPECT_EQ(rig.single->B_, 4);
  EXPECT_EQ(twin.B_, 3);
  rig.posts();

  // A load without a unit: none chosen, and B edits nothing until one is.
  BoxSideRig bare;
  auto* lone = bare.loose<TBoxLoadComponent>(COMP_BOX_LOAD);
  lone->refNum = -1;
  auto* unlinked = bare.open<TBoxLConfig>(lone, "TBoxLConfig");
  EXPECT_EQ(unlinked->refNum->currentIndex(), -1);
  EXPECT_FALSE(unlinked->B->isEnabled());
  EXPECT_TRUE(unlinked->B->text().isEmpty());
  choose(unlinked->refNum, 0);
  EXPECT_EQ(lone->refComponent, bare.twin);
  EXPECT_TRUE(unlinked->B->isEnabled());
  EXPECT_EQ(unlinked->B->text(), "0.80");

  rig.expectCodes(
      second, *rig.other.p,
      {{CHANGE_BOXL_SHOW, true, false, {UPDATE_MASK_EDIT}},
       {CHANGE_BOXL_COEFF, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_REFRESH, false, false, {}}},
      [&](int k) { rig.single->B_ = 1 + 0.1 * k; }, [&] { return std::abs(rig.single->airLoad[5]); });
}

}  // namespace
}  // namespace trevum::testing
