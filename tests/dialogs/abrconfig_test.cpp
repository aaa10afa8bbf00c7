// The passive-radiator window: each edited row brings its dependents up to
// date, the box list and the number of radiators recompute every derived
// value, the editor slot, and what each code does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>
#include <functional>

#include "dialogs/abrconfig.h"
#include "dialogs/paramgrid.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

TEST(AbrConfig, AnEditedRowMovesItsDependents) {
  BoxSideRig rig;
  TABRComponent& a = *rig.abr;
  auto* w = rig.open<TAbrConfig>(&a, "TAbrConfig");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Passive radiator");
  EXPECT_EQ(rig.other.mf.driverEdit.data(), static_cast<QObject*>(w));
  struct Case {
    int row;
    double factor;
    std::function<double()> dependent;
  };
  const Case cases[] = {
      {TABRComponent::FP, 1.2, [&] { return a.data.Mmp.val; }},
      {TABRComponent::VAP, 1.5, [&] { return a.data.Cmp.val; }},
      {TABRComponent::QMP, 2, [&] { return a.data.Rmp.val; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const double before = c.dependent();
    w->grid->setCurrent(c.row, 1);
    a.params[std::size_t(c.row)]->val *= c.factor;
    rig.send(w, CHANGE_POPUP_VALUE);
    EXPECT_NE(c.dependent(), before);
    // The grid shows the new set at once.
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(w->grid->componentList->item(r, 1)->text().toStdString(), paramValueText(*a.params[std::size_t(r)]));
    EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  }

  // More radiators in the same box: a lower box compliance each, a higher fb.
  const double fb = a.data.fb.val;
  choose(w->nUnits, 2);
  EXPECT_EQ(a.data.nUnits, 3);
  EXPECT_GT(a.data.fb.val, fb);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});
  // Without a box: seven rows, the derived values without the box.
  const double fp = a.data.fp.val;
  choose(w->refNum, 0);
  EXPECT_EQ(a.refNum, -1);
  EXPECT_EQ(w->grid->rows(), 7);
  EXPECT_EQ(a.data.fp.val, fp);
  choose(w->refNum, 1);
  EXPECT_EQ(w->grid->rows(), 8);
  // Xmax within 0.1 to 100 mm.
  typeInto(w->xmax, "12");
  EXPECT_EQ(a.data.xmax, 12);
  typeInto(w->xmax, "150");
  typeInto(w->xmax, "0.05");
  EXPECT_EQ(a.data.xmax, 12);
  rig.posts();

  rig.expectCodes(
      w, *rig.other.p,
      {{CHANGE_ABR_EDIT, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_POPUP_VALUE, true, true, {UPDATE_MASK_EDIT}},
       {CHANGE_ABR_NONLIN, true, true, {UPDATE_MASK_ALL}},
       {CHANGE_BOXSIDE_OPT_BOX, true, false, {}},
       {CHANGE_REFRESH, true, false, {}}},
      [&](int k) { a.data.Sd.val = 0.013 * (1 + 0.1 * k); }, [&] { return a.admittance[5].imag(); });
  w->close();
  EXPECT_EQ(rig.other.mf.driverEdit.data(), nullptr);
  EXPECT_EQ(a.notifyWnd.data(), nullptr);
}

}  // namespace
}  // namespace trevum::testing
