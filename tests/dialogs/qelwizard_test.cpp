// The group wizard window through its controls: the type switch and its
// environment variable, the parameter grid's steps and popup, what each
// type shows, and Apply with its refreshes in order.
#include "dialogs/qelwizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/core/boxalignment.h"
#include "dialogs/paramgrid.h"
#include "dialogs/register.h"
#include "model/comp.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "tests/common/placedcircuit.h"
#include "tests/common/envguard.h"
#include "tests/common/windowdriver.h"
#include "tests/dialogs/groupfixture.h"
#include "widgets/compdialog.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

constexpr double PI = std::numbers::pi;

const std::initializer_list<NamedPart> SALLEN_KEY = {{COMP_RESISTOR, "R1", 10e3},
                                                     {COMP_RESISTOR, "R2", 10e3},
                                                     {COMP_CAPACITOR, "C1", 20e-9},
                                                     {COMP_CAPACITOR, "C2", 10e-9}};

// The opener of the wizard: what it was sent, with the refreshes the main
// window had done by then.
struct Opener : MessageTarget {
  CircuitForm* form = nullptr;
  std::vector<std::pair<std::uintptr_t, int>> refreshes;
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) override {
    if (msg == WM_VALUE_CHANGED) refreshes.push_back({w, form->graphUpdates + form->schematicUpdates});
    return MessageTarget::handleMessage(msg, w, l);
  }
};

struct WizardTest : ::testing::Test {
  PlacedCircuit c;
  TGenFilter* p = c.tp.p.get();
  CircuitForm& mf = c.tp.mf;
  Opener opener;
  WizardTest() { opener.form = &mf; }

  std::unique_ptr<TQelWizard> open(TComponentGroup* g) {
    auto w = std::make_unique<TQelWizard>(nullptr, 10, 20, g);
    w->refreshWindow = &opener;
    return w;
  }
  static std::string cell(TQelWizard& w, int row, int col) {
    QTableWidgetItem* item = w.grid->componentList->item(row, col);
    return item ? item->text().toStdString() : std::string();
  }
  static bool onlyTypeAndApply(TQelWizard& w) {
    return w.grid->isHidden() && w.aList->isHidden() && w.bList->isHidden() && w.aListLabel->isHidden() &&
           w.bListLabel->isHidden() && !w.applyBtn->isHidden() && !w.wizardType->isHidden();
  }
};

TEST_F(WizardTest, TypeSwitchFollowsTheEnvironmentAndAChoiceIsStoredAtOnce) {
  for (std::optional<std::string> value :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("0")}) {
    EnvGuard env("TREVUM6WIZARDCONFIG", value);
    TComponentGroup* g = addGroup(p, 1, SALLEN_KEY);
    auto w = open(g);
    EXPECT_EQ(w->enWizardTypeC->isHidden(), !value.has_value());
    EXPECT_FALSE(w->wizardType->isEnabled());
    EXPECT_EQ(w->wizardType->currentText().toStdString(), "2nd order LP filter");
  }
  EnvGuard env("TREVUM6WIZARDCONFIG", "1");
  TComponentGroup* g =
      addGroup(p, 1, {{COMP_RESISTOR, "R", 8}, {COMP_INDUCTOR, "L", 1e-3}, {COMP_CAPACITOR, "C", 1e-6}});
  auto w = open(g);
  w->enWizardTypeC->click();
  EXPECT_TRUE(w->wizardType->isEnabled());
  p->modified = false;
  ScriptedMessageBoxes boxes;  // the type 1 parts are missing
  choose(w->wizardType, 5);
  EXPECT_EQ(g->wizardType, 5);
  EXPECT_TRUE(p->modified);
  // Read from the parts: fo = 1/(2π√(LC)), Q = ω0·L/R, Rmin = R.
  const double fo = 1 / (2 * PI * std::sqrt(1e-3 * 1e-6));
  EXPECT_EQ(cell(*w, 1, 0), "fo");
  EXPECT_EQ(cell(*w, 1, 1), cformat("%1.1f", fo));
  EXPECT_EQ(cell(*w, 2, 1), cformat("%1.4f", 2 * PI * fo * 1e-3 / 8));
  EXPECT_EQ(cell(*w, 3, 0), "Rmin");
  EXPECT_TRUE(boxes.calls().empty());
  w->enWizardTypeC->click();
  EXPECT_FALSE(w->wizardType->isEnabled());
}

TEST_F(WizardTest, ArrowKeysStepByTheParametersModesAndApplyNothing) {
  TComponentGroup* g = addGroup(p, 1, SALLEN_KEY);
  auto w = open(g);
  ASSERT_EQ(w->engine.rowCount, 3);
  TComp* fc = w->rowParameter(1);
  TComp* q = w->rowParameter(2);
  TComp* rref = w->rowParameter(3);
  fc->val = 1000;
  q->val = 0.707;
  rref->val = 10000;
  struct Case {
    int row;
    TComp* param;
    double want;
    const char* shown;
  };
  for (const Case& k : {Case{1, fc, 900, "900.0"}, Case{2, q, 0.607, "0.6070"}, Case{3, rref, 10000 / 1.05, "9.5"}}) {
    SCOPED_TRACE(k.row);
    w->grid->setCurrent(k.row, 1);
    EXPECT_TRUE(w->componentListKeyDown(TComponentBase::VK_LEFT));
    EXPECT_NEAR(k.param->val, k.want, 1e-9 * k.want);
    EXPECT_EQ(cell(*w, k.row, 1), k.shown);
  }
  // Not in the value column, below the rows shown, or another key: nothing.
  w->grid->setCurrent(1, 0);
  EXPECT_FALSE(w->componentListKeyDown(TComponentBase::VK_RIGHT));
  w->grid->setCurrent(4, 1);
  EXPECT_FALSE(w->componentListKeyDown(TComponentBase::VK_RIGHT));
  EXPECT_EQ(fc->val, 900);
  EXPECT_EQ(part(g, "C2")->current().val, 10e-9);
  EXPECT_EQ(mf.graphUpdates + mf.schematicUpdates, 0);
}

TEST_F(WizardTest, PopupStepsArePercentagesOfTheValueAtOpening) {
  TComponentGroup* g = addGroup(p, 1, SALLEN_KEY);
  auto w = open(g);
  TComp* q = w->rowParameter(2);
  q->val = 0.8;
  w->componentListDblClick(2, 1);
  TCompDialog* d = popupOf<TCompDialog>(w.get());
  ASSERT_NE(d, nullptr) << "owned by the wizard";
  EXPECT_EQ(d->param, q);
  EXPECT_EQ(d->comp->mode, TEditNum::modeAdd);
  EXPECT_DOUBLE_EQ(d->comp->smallStep, 0.008);
  EXPECT_DOUBLE_EQ(d->comp->largeStep, 0.08);
  EXPECT_EQ(d->notifyWindow.data(), w.get());
  EXPECT_EQ(d->row, 2);
  EXPECT_TRUE(mf.paramPopups.empty());
  // Only a value cell of a row shown opens one.
  w->componentListDblClick(2, 0);
  w->componentListDblClick(4, 1);
  w->componentListDblClick(0, 1);
  EXPECT_EQ(popupOf<TCompDialog>(w.get()), d) << "no other";
  // The popup's report shows the committed value.
  typeInto(d->comp, "1.25");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(cell(*w, 2, 1), "1.2500");
}

// A value typed into the grid's popup and confirmed with Return commits and
// closes the popup as Tab does, so the next click goes to "Apply"; a refused
// value keeps it open with its hint.
TEST_F(WizardTest, ReturnInTheGridsPopupCommitsAndClosesItAsTabDoes) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
    SCOPED_TRACE(key);
    TComponentGroup* g = addGroup(p, 1, SALLEN_KEY);
    auto w = open(g);
    w->componentListDblClick(1, 1);
    QPointer<TCompDialog> d = popupOf<TCompDialog>(w.get());
    ASSERT_FALSE(d.isNull());
    d->comp->setText("-5");
    QTest::keyClick(d->comp, key);
    EXPECT_FALSE(d.isNull());
    EXPECT_FALSE(d->comp->refusal.empty());
    d->comp->setText("2000");
    QTest::keyClick(d->comp, key);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(w->rowParameter(1)->val, 2000);
    EXPECT_EQ(cell(*w, 1, 1), cformat(w->rowParameter(1)->printFormat(0), 2000.0));
    w->applyBtn->click();
    const double c2 = part(g, "C2")->current().val;
    EXPECT_NEAR(c2, 1 / (2 * PI * 2000 * w->rowParameter(3)->val * 2 * w->rowParameter(2)->val), 1e-9 * c2);
  }
}

TEST_F(WizardTest, WhatEachTypeShows) {
  for (int type = 0; type <= 13; ++type) {
    SCOPED_TRACE(type);
    ScriptedMessageBoxes boxes;  // the parts are missing
    TComponentGroup* g = addGroup(p, type, {});
    auto w = open(g);
    const TAlignmentChoices choices = alignmentChoices(type);
    if ((type >= 1 && type <= 6) || type == 13) {
      EXPECT_FALSE(w->grid->isHidden());
      EXPECT_TRUE(w->aList->isHidden());
      const int rows = type == 3 ? 5 : type == 4 || type == 13 ? 2 : 3;
      EXPECT_EQ(w->engine.rowCount, rows);
      EXPECT_FALSE(cell(*w, rows, 0).empty());
      EXPECT_TRUE(cell(*w, rows + 1, 0).empty());
    } else if (type == 7 || type == 8 || type == 10) {
      EXPECT_TRUE(w->grid->isHidden());
      EXPECT_FALSE(w->aList->isHidden());
      EXPECT_EQ(w->aListLabel->text().toStdString(), choices.a.label);
      EXPECT_EQ(w->aList->count(), int(choices.a.items.size()));
      EXPECT_EQ(w->aList->currentIndex(), choices.a.first);
      EXPECT_EQ(w->bList->isHidden(), type == 7);
      if (type != 7) {
        EXPECT_EQ(w->bList->currentIndex(), choices.b.first);
      }
    } else {
      EXPECT_TRUE(onlyTypeAndApply(*w));
    }
  }
}

TEST_F(WizardTest, LadderShowsItsDefaultsWhateverThePartsHold) {
  TComponentGroup* g = addGroup(p, 13, {{COMP_INDUCTOR, "L1", 0.5}, {COMP_CAPACITOR, "C2", 0.5}});
  auto w = open(g);
  EXPECT_EQ(cell(*w, 1, 0), "LP fc");
  EXPECT_EQ(cell(*w, 1, 1), "5000.0");
  EXPECT_EQ(cell(*w, 2, 0), "Znom");
  EXPECT_EQ(cell(*w, 2, 1), "8.00");
}

TEST_F(WizardTest, ApplyDesignsThenRefreshesThenRefillsTheOpener) {
  TComponentGroup* g = addGroup(p, 1, SALLEN_KEY);
  auto w = open(g);
  w->rowParameter(1)->val = 1000;
  w->rowParameter(2)->val = 0.707;
  w->rowParameter(3)->val = 10000;
  p->modified = false;
  w->applyBtn->click();
  const double c2 = 1 / (2 * PI * 1000 * 10000 * 1.414);
  EXPECT_NEAR(part(g, "C2")->current().val, c2, 1e-9 * c2);
  EXPECT_NEAR(part(g, "C1")->current().val / c2, 1.999396, 1e-9);
  EXPECT_TRUE(p->modified);
  EXPECT_EQ(mf.graphUpdates, 1);
  EXPECT_EQ(mf.schematicUpdates, 1);
  ASSERT_EQ(opener.refreshes.size(), 1u);
  EXPECT_EQ(opener.refreshes[0].first, CHANGE_REFRESH);
  EXPECT_EQ(opener.refreshes[0].second, 2);  // after both redraws
  EXPECT_TRUE(w->applyBtn->isEnabled());

  // Twice in a row: the same values.
  const double c1 = part(g, "C1")->current().val, c2Once = part(g, "C2")->current().val;
  w->applyBtn->click();
  EXPECT_EQ(part(g, "C1")->current().val, c1);
  EXPECT_EQ(part(g, "C2")->current().val, c2Once);
  EXPECT_EQ(opener.refreshes.size(), 2u);
}

TEST_F(WizardTest, BadValuesChangeNothing) {
  TComponentGroup* g = addGroup(p, 3,
                                {{COMP_RESISTOR, "R1", 1},
                                 {COMP_RESISTOR, "R2", 2},
                                 {COMP_RESISTOR, "R3", 3},
                                 {COMP_CAPACITOR, "C1", 4},
                                 {COMP_CAPACITOR, "C2", 5},
                                 {COMP_CAPACITOR, "C3", 6}});
  auto w = open(g);
  w->show();
  for (int row : {1, 3}) w->rowParameter(row)->val = 1000;
  for (int row : {2, 4}) w->rowParameter(row)->val = 0.7;
  p->modified = false;
  ScriptedMessageBoxes boxes;
  w->applyBtn->click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Bad values");
  EXPECT_EQ(boxes.calls()[0].text, "Set other values for any of Fo,Qo,Fp,Qp and try again");
  EXPECT_EQ(part(g, "R1")->current().val, 1);
  EXPECT_EQ(part(g, "C3")->current().val, 6);
  EXPECT_FALSE(p->modified);
  EXPECT_EQ(mf.graphUpdates + mf.schematicUpdates, 0);
  EXPECT_TRUE(opener.refreshes.empty());
  EXPECT_TRUE(w->isVisible());
}

}  // namespace
}  // namespace trevum::testing
