// The resistor, inductor and capacitor windows through their named controls:
// opening, bounds that follow the value, E-series snapping on commit, steps,
// number swaps, limits, the tolerance fields, the optimizer's refresh and
// what losing activation commits.
#include "dialogs/passiveconfig.h"

#include <QLabel>
#include <QListWidget>
#include <QRect>
#include <QSize>
#include <cmath>
#include <string>
#include <vector>

#include "model/passive.h"
#include "tests/common/clippedtexts.h"
#include "tests/dialogs/dialogfixture.h"

namespace trevum::testing {
namespace {

struct PassiveConfigTest : DialogTest {
  TPassiveComponent* place(int code, double val, TPoint at = {30, 30}) {
    auto* c = DialogTest::place<TPassiveComponent>(code, at);
    c->current().val = val;
    c->current().minVal = val / 2;
    c->current().maxVal = val * 2;
    c->compute(pr.settings().jOmega);
    return c;
  }
  TPassiveConfig* openBy(TPassiveComponent* c) {
    // A right click in simulate mode, as the schematic hands it on.
    const TPoint at = inside(c);
    EXPECT_TRUE(c->rightClick(nullptr, at.x, at.y));
    auto* win = dynamic_cast<TPassiveConfig*>(pr.mf.openComponentDialog.data());
    EXPECT_NE(win, nullptr);
    w = win;
    return win;
  }
};

TEST_F(PassiveConfigTest, OpeningShowsTheRecordAndMarksNothing) {
  struct Case {
    int code;
    double val;
    const char *caption, *numLabel, *shown, *unit, *extra;
  };
  for (const Case& k : {Case{COMP_RESISTOR, 8, "Resistor", "R", "8.000", "Ohm", nullptr},
                        Case{COMP_INDUCTOR, 0.0033, "Inductor", "L", "3.300", "mH", "ri"},
                        Case{COMP_CAPACITOR, 2.2e-5, "Capacitor", "C", "22.000", "uF", "esr"}}) {
    SCOPED_TRACE(k.caption);
    TPassiveComponent* c = place(k.code, k.val);
    TPassiveConfig* win = openBy(c);
    EXPECT_EQ(win->windowTitle(), k.caption);
    EXPECT_EQ(win->numLabel->text(), k.numLabel);
    EXPECT_EQ(child<TEditNum>(win, "val")->text(), k.shown);
    EXPECT_EQ(win->unit->text(), k.unit);
    EXPECT_EQ(win->num->text(), QString::number(c->num));
    if (k.extra) {
      EXPECT_NE(win->findChild<TEditNum*>(k.extra), nullptr);
    }
    EXPECT_FALSE(win->optList->isVisible());
    EXPECT_FALSE(pr.p->modified);
    EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_SCHEMATIC}));
    win->close();
    settle();
  }
}

// A user going from one kind's window to another finds the nickname and the
// two check boxes in the same place; no text is cut in any of them.
TEST_F(PassiveConfigTest, TheThreeWindowsPutTheNicknameAndCheckBoxesInTheSamePlace) {
  const char* const shared[] = {"nickName", "opt", "tolBox", "tolUp", "tolDown"};
  std::vector<QRect> first;
  QSize firstSize;
  for (int code : {COMP_RESISTOR, COMP_INDUCTOR, COMP_CAPACITOR}) {
    TPassiveConfig* win = openBy(place(code, 1e-3));
    SCOPED_TRACE(win->windowTitle().toStdString());
    std::vector<QRect> places;
    for (const char* name : shared) {
      const QWidget* c = win->findChild<QWidget*>(name);
      ASSERT_NE(c, nullptr) << name;
      places.push_back(c->geometry());
    }
    if (first.empty()) {
      first = places;
      firstSize = win->size();
    }
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], first[i]) << shared[i];
    EXPECT_EQ(win->size(), firstSize);
    EXPECT_EQ(win->opt->text(), "Optimize");
    EXPECT_EQ(win->tolBox->text(), "Tolerance analysis");
    EXPECT_EQ(clippedTexts(*win), std::vector<std::string>{});
    win->close();
    settle();
  }
}

TEST_F(PassiveConfigTest, TypedValueMovesTheBoundsAndRecomputes) {
  TPassiveComponent* c = place(COMP_RESISTOR, 8);
  TPassiveConfig* win = openBy(c);
  posts();
  typeInto(win->val, "20");
  EXPECT_EQ(c->current().val, 20);
  EXPECT_EQ(c->current().maxVal, 20);
  EXPECT_EQ(win->maxVal->text(), "20.000");
  EXPECT_NEAR(c->admittance[0].real(), 1.0 / 20, 1e-12);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT}));

  typeInto(win->val, "2");
  EXPECT_EQ(c->current().minVal, 2);
  EXPECT_EQ(win->minVal->text(), "2.000");
  EXPECT_EQ(c->current().maxVal, 20);
  // Below 0.1 ohm the unit changes; the lower bound follows with its own unit.
  typeInto(win->val, "0.05");
  EXPECT_EQ(win->unit->text(), "mOhm");
  EXPECT_EQ(win->val->text(), "50.000");
  EXPECT_EQ(win->minUnit->text(), "mOhm");
  EXPECT_EQ(win->minVal->text(), "50.000");
}

// A resistor may be negative: the unit is that of the magnitude, and text
// that is no number changes neither the value nor its lower bound.
TEST_F(PassiveConfigTest, ANegativeResistorKeepsTheUnitOfItsSize) {
  TPassiveComponent* c = place(COMP_RESISTOR, 4700);
  TPassiveConfig* win = openBy(c);
  typeInto(win->val, "-5");
  EXPECT_EQ(c->current().val, -5000);
  EXPECT_EQ(win->unit->text(), "kOhm");
  EXPECT_EQ(win->val->text(), "-5.000");
  EXPECT_EQ(c->current().minVal, -5000);
  EXPECT_EQ(win->minUnit->text(), "kOhm");
  EXPECT_EQ(win->minVal->text(), "-5.000");
  posts();
  typeInto(win->val, "abc");
  EXPECT_EQ(c->current().val, -5000);
  EXPECT_EQ(c->current().minVal, -5000);
  EXPECT_EQ(win->val->text(), "-5.000");
  EXPECT_EQ(win->val->refusal.rfind("Not a number. Allowed: ", 0), 0u) << win->val->refusal;
  EXPECT_EQ(posts(), std::vector<std::uintptr_t>{});
}

TEST_F(PassiveConfigTest, SnappingHappensOnCommitNotAtTheFill) {
  struct Case {
    int snap;
    const char* typed;
    double stored;
  };
  // E24 around 4.9: 4.7 and 5.1, the nearer by ratio is 5.1; E12: 4.7 and 5.6.
  for (const Case& k : {Case{0, "4.9", 4.9}, Case{1, "4.9", 5.1}, Case{2, "4.9", 4.7}}) {
    SCOPED_TRACE(k.snap);
    pr.settings().snapType = std::uint8_t(k.snap);
    TPassiveComponent* c = place(COMP_RESISTOR, 4.9);
    TPassiveConfig* win = openBy(c);
    EXPECT_EQ(c->current().val, 4.9);
    typeInto(win->val, k.typed);
    EXPECT_NEAR(c->current().val, k.stored, 1e-12);
    // A change in the same group (here the tolerance switch) snaps a value
    // that was set elsewhere.
    c->current().val = 4.9;
    win->tolBox->click();
    EXPECT_NEAR(c->current().val, k.stored, 1e-12);
    win->close();
    settle();
  }
}

TEST_F(PassiveConfigTest, LossAndSeriesResistanceSnapTheValueToo) {
  pr.settings().snapType = 1;
  TPassiveComponent* cap = place(COMP_CAPACITOR, 4.9e-6);
  TPassiveConfig* win = openBy(cap);
  EXPECT_EQ(cap->current().val, 4.9e-6);
  // No ESR yet: shown in milliohm.
  EXPECT_EQ(win->esrUnit->text(), "mOhm");
  typeInto(win->esr, "200");
  EXPECT_NEAR(cap->current().esr, 0.2, 1e-15);
  EXPECT_EQ(win->esrUnit->text(), "Ohm");
  EXPECT_NEAR(cap->current().val, 5.1e-6, 1e-18);
  cap->current().val = 4.9e-6;
  typeInto(win->loss, "1.5");
  EXPECT_EQ(cap->current().loss, 1.5);
  EXPECT_NEAR(cap->current().val, 5.1e-6, 1e-18);
  // Loss limits: 0 to 10 percent.
  typeInto(win->loss, "12");
  EXPECT_EQ(cap->current().loss, 1.5);
}

TEST_F(PassiveConfigTest, ArrowStepsMultiplyWithSnapAndAddWithout) {
  TPassiveComponent* r = place(COMP_RESISTOR, 8);
  TPassiveConfig* win = openBy(r);
  win->val->KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_NEAR(r->current().val, 8.02, 1e-12);
  win->val->KeyDown(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_NEAR(r->current().val, 7.82, 1e-12);
  win->close();
  settle();

  pr.settings().snapType = 1;
  TPassiveComponent* r2 = place(COMP_RESISTOR, 5.1, {60, 30});
  win = openBy(r2);
  win->val->KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_NEAR(r2->current().val, 6.2, 1e-12);  // 5.1 x 1.2 = 6.12, snapped
  win->val->KeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_NEAR(r2->current().val, 5.1, 1e-12);  // 6.2 / 1.2 = 5.17, snapped
}

TEST_F(PassiveConfigTest, GivingTheNumberOfAnotherPartSwapsThem) {
  TPassiveComponent* r1 = place(COMP_RESISTOR, 8);
  TPassiveComponent* r2 = place(COMP_RESISTOR, 4, {60, 30});
  const int n1 = r1->num, n2 = r2->num;
  ASSERT_NE(n1, n2);
  TPassiveConfig* win = openBy(r1);
  posts();
  typeInto(win->num, QString::number(n2));
  EXPECT_EQ(r1->num, n2);
  EXPECT_EQ(r2->num, n1);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_SCHEMATIC}));
  typeInto(win->num, "1000");
  EXPECT_EQ(r1->num, n2);
}

TEST_F(PassiveConfigTest, ValueLimitsByKind) {
  struct Case {
    int code;
    const char* typed;
    bool taken;
    double stored;
  };
  const Case cases[] = {
      {COMP_RESISTOR, "-5", true, -5},           {COMP_RESISTOR, "-1e30", true, -1e30},
      {COMP_RESISTOR, "-2e30", false, 8},        {COMP_INDUCTOR, "-1", false, 8},
      {COMP_INDUCTOR, "0", false, 8},            {COMP_INDUCTOR, "1e-30", true, 1e-30},
      {COMP_CAPACITOR, "1e-31", false, 8},       {COMP_CAPACITOR, "2e30", false, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.typed) + " kind " + std::to_string(k.code));
    TPassiveComponent* c = place(k.code, 8);
    TPassiveConfig* win = openBy(c);
    posts();
    pr.p->modified = false;
    typeInto(win->val, k.typed);
    EXPECT_EQ(c->current().val, k.stored);
    EXPECT_EQ(pr.p->modified, k.taken);
    EXPECT_EQ(posts().empty(), !k.taken);
    win->close();
    settle();
  }
}

TEST_F(PassiveConfigTest, ToleranceIsShownInSignedPercentWithinTwentyPercent) {
  TPassiveComponent* c = place(COMP_INDUCTOR, 0.001);
  TPassiveConfig* win = openBy(c);
  EXPECT_EQ(win->tolUp->text(), "+10.0");
  EXPECT_EQ(win->tolDown->text(), "-10.0");
  EXPECT_FALSE(win->tolBox->isChecked());
  struct Case {
    TEditNum* field;
    const char* typed;
    double up, down;
  };
  for (const Case& k : {Case{win->tolUp, "15", 0.15, -0.1}, Case{win->tolUp, "25", 0.15, -0.1},
                        Case{win->tolUp, "-1", 0.15, -0.1}, Case{win->tolDown, "-20", 0.15, -0.2},
                        Case{win->tolDown, "-21", 0.15, -0.2}, Case{win->tolDown, "1", 0.15, -0.2}}) {
    SCOPED_TRACE(k.typed);
    typeInto(k.field, k.typed);
    EXPECT_NEAR(c->current().tolUp, k.up, 1e-12);
    EXPECT_NEAR(c->current().tolDown, k.down, 1e-12);
  }
  EXPECT_EQ(win->tolDown->text(), "-20.0");
  win->tolBox->click();
  EXPECT_TRUE(c->current().tolEnable);
}

TEST_F(PassiveConfigTest, OptimizerRefreshShowsTheValueAndMarks) {
  TPassiveComponent* c = place(COMP_CAPACITOR, 1e-5);
  TPassiveConfig* win = openBy(c);
  posts();
  c->current().val = 1.5e-5;
  postMessage(win, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  QCoreApplication::sendPostedEvents(win);
  EXPECT_EQ(win->val->text(), "15.000");
  EXPECT_TRUE(pr.p->modified);
  EXPECT_TRUE(posts().empty());
}

TEST_F(PassiveConfigTest, DeactivationCommitsTheValueFieldsButNotTheTolerance) {
  TPassiveComponent* c = place(COMP_INDUCTOR, 0.001);
  TPassiveConfig* win = openBy(c);
  win->val->setText("2.000");
  win->ri->setText("500");  // milliohm
  win->maxVal->setText("50");
  win->tolUp->setText("5");
  win->FormDeactivate();
  EXPECT_NEAR(c->current().val, 0.002, 1e-15);
  EXPECT_NEAR(c->current().ri, 0.5, 1e-15);
  EXPECT_NEAR(c->current().maxVal, 0.05, 1e-15);
  EXPECT_EQ(c->current().tolUp, 0.1);
}

TEST_F(PassiveConfigTest, OptimizeMarkEnablesTheResponseList) {
  TPassiveComponent* c = place(COMP_RESISTOR, 8);
  TPassiveConfig* win = openBy(c);
  posts();
  EXPECT_FALSE(win->optList->isEnabled());
  win->opt->click();
  EXPECT_TRUE(c->optM);
  EXPECT_TRUE(win->optList->isEnabled());
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_SCHEMATIC}));
}

}  // namespace
}  // namespace trevum::testing
