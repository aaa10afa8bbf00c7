// The passive filter wizard's window through its named controls: its
// fields and their limits, Create against the placement it stands for, a
// design the project has no room for, and closing without Create.
#include "dialogs/passivehplpwizard.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/genfilter.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

constexpr TPoint CELL{30, 40};

// The schematic's side of an insertion, recorded.
struct Site {
  std::vector<TComponentBase*> selection;
  std::vector<std::string> calls;
  TWizardSite make(TGenFilter* p) {
    TWizardSite s;
    s.project = p;
    s.cell = CELL;
    s.clearSelection = [this] { selection.clear(), calls.push_back("clear"); };
    s.select = [this](TComponentBase* c) { selection.push_back(c), calls.push_back("select"); };
    s.computeExtent = [this] { calls.push_back("computeExtent"); };
    s.rebuildNetlist = [this] { calls.push_back("rebuildNetlist"); };
    return s;
  }
};

// The project's top-level components as saved (the project's own curve
// colours are drawn at random).
std::string written(TGenFilter& p) {
  auto w = TextFile::memoryWriter();
  for (TComponentBase* c = p.components->head; c; c = c->next) c->save(*w);
  return w->contents();
}

struct Wizard {
  TestProject<> pr;
  Site site;
  std::unique_ptr<TPassiveHPLPWizard> w;
  Wizard() {
    w = std::make_unique<TPassiveHPLPWizard>(nullptr, site.make(pr.p.get()));
    w->show();
  }
};

TEST(PassiveHPLPWizard, ShowsTheDefaultsAndItsTitleFits) {
  Wizard z;
  TPassiveHPLPWizard& w = *z.w;
  EXPECT_EQ(w.windowTitle(), "Passive LP/HP filter wizard");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  for (QComboBox* list : {w.nHP, w.nLP}) {
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->itemText(4), "4");
    EXPECT_EQ(list->currentIndex(), 0);
  }
  EXPECT_EQ(w.fcHP->text(), "500.0");
  EXPECT_EQ(w.fcLP->text(), "5000.0");
  EXPECT_EQ(w.Z->text(), "8.00");
  EXPECT_FALSE(w.groupBox->isChecked());
  EXPECT_EQ(w.groupBox->text(), "Group items");
  EXPECT_EQ(w.CreateBtn->text(), "Create");
  EXPECT_EQ(w.findChild<QWidget*>("CreateBtn"), w.CreateBtn);

  // The caption, bold in the program's font, and a title bar's buttons fit.
  QFont title = w.font();
  title.setBold(true);
  EXPECT_GE(w.width(), QFontMetrics(title).horizontalAdvance(w.windowTitle()) + 80);
  // The controls lie inside the window.
  for (QWidget* c : {static_cast<QWidget*>(w.CreateBtn), static_cast<QWidget*>(w.groupBox), static_cast<QWidget*>(w.Z)})
    EXPECT_TRUE(w.rect().contains(QRect(c->mapTo(&w, QPoint(0, 0)), c->size()))) << c->objectName().toStdString();
}

// Typed values and Create: the project holds what the placement makes of
// the same design, selected through the schematic, and the window closes.
TEST(PassiveHPLPWizard, CreateMakesWhatThePlacementMakes) {
  struct Case {
    int nHP, nLP;
    const char* fcHP;
    const char* fcLP;
    const char* z;
    bool group;
  };
  const Case cases[] = {
      {2, 0, "500", "5000", "8", false},
      {0, 3, "500", "3000", "4", false},
      {2, 2, "800", "4000", "6", true},
      {4, 4, "200", "2000", "8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nHP) + " + " + std::to_string(c.nLP) + (c.group ? " grouped" : ""));
    Wizard z;
    choose(z.w->nHP, c.nHP);
    choose(z.w->nLP, c.nLP);
    typeInto(z.w->fcHP, c.fcHP);
    typeInto(z.w->fcLP, c.fcLP);
    typeInto(z.w->Z, c.z);
    if (c.group) z.w->groupBox->click();
    z.pr.p->modified = false;
    z.w->CreateBtn->click();
    EXPECT_FALSE(z.w->isVisible());
    EXPECT_EQ(z.w->result(), QDialog::Accepted);

    TestProject<> direct;
    TPassiveLadder d;
    d.nHP = c.nHP;
    d.nLP = c.nLP;
    d.fcHP = std::stod(c.fcHP);
    d.fcLP = std::stod(c.fcLP);
    d.z = std::stod(c.z);
    d.group = c.group;
    const TPassiveLadderResult r = placePassiveLadder(direct.p.get(), CELL, d);
    ASSERT_EQ(r.outcome, TPassiveLadderResult::placed);
    EXPECT_EQ(written(*z.pr.p), written(*direct.p));
    EXPECT_TRUE(z.pr.p->modified);

    // The schematic's selection: the parts, or the group alone.
    const std::size_t n = r.selection.size();
    EXPECT_EQ(z.site.selection.size(), n);
    if (c.group) {
      ASSERT_EQ(z.site.selection.size(), 1u);
      EXPECT_EQ(z.site.selection[0], z.pr.store().head);
    } else {
      TComponentBase* k = z.pr.store().head;
      for (TComponentBase* s : z.site.selection) {
        EXPECT_EQ(s, k);
        k = k ? k->next : nullptr;
      }
    }
    std::vector<std::string> calls{"clear"};
    calls.insert(calls.end(), n, "select");
    calls.insert(calls.end(), {"computeExtent", "rebuildNetlist"});
    EXPECT_EQ(z.site.calls, calls);
  }
}

TEST(PassiveHPLPWizard, FieldsRefuseValuesOutsideTheirLimits) {
  Wizard z;
  struct Case {
    TEditNum* field;
    const char* typed;
    const char* shown;
    // In the unit the window shows beside the field.
    const char* hint;
  };
  const Case cases[] = {
      {z.w->fcHP, "1", "500.0", "Allowed: 2 to 20000 Hz"},
      {z.w->fcHP, "20001", "500.0", "Allowed: 2 to 20000 Hz"},
      {z.w->fcLP, "1", "5000.0", "Allowed: 2 to 50000 Hz"},
      {z.w->fcLP, "50001", "5000.0", "Allowed: 2 to 50000 Hz"},
      {z.w->Z, "2000", "8.00", "Allowed: 0.1 to 1000 ohm"},
      {z.w->Z, "0.05", "8.00", "Allowed: 0.1 to 1000 ohm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field->objectName().toStdString() + " " + c.typed);
    typeInto(c.field, c.typed);
    EXPECT_EQ(c.field->text(), c.shown);
    EXPECT_EQ(c.field->refusal, c.hint);
  }
  EXPECT_EQ(z.w->design.fcHP, 500);
  EXPECT_EQ(z.w->design.fcLP, 5000);
  EXPECT_EQ(z.w->design.z, 8);
  // The highest values are taken.
  typeInto(z.w->fcHP, "20000");
  typeInto(z.w->fcLP, "50000");
  typeInto(z.w->Z, "1000");
  EXPECT_EQ(z.w->design.fcHP, 20000);
  EXPECT_EQ(z.w->design.fcLP, 50000);
  EXPECT_EQ(z.w->design.z, 1000);
}

// A value typed and not committed before Create is taken, as leaving the field would.
TEST(PassiveHPLPWizard, CreateTakesAValueStillBeingTyped) {
  Wizard z;
  choose(z.w->nLP, 1);
  z.w->Z->setFocus();
  z.w->Z->selectAll();
  z.w->Z->insert("4");
  z.w->CreateBtn->click();
  ASSERT_NE(z.pr.store().head, nullptr);
  EXPECT_EQ(z.w->design.z, 4);
  TestProject<> direct;
  TPassiveLadder d;
  d.nLP = 1;
  d.z = 4;
  placePassiveLadder(direct.p.get(), CELL, d);
  EXPECT_EQ(written(*z.pr.p), written(*direct.p));
}

TEST(PassiveHPLPWizard, NothingIsMadeWithoutRoomWithoutOrdersOrWithoutCreate) {
  {
    SCOPED_TRACE("no room: one box, the wizard stays open");
    ScriptedMessageBoxes boxes;
    Wizard z;
    z.pr.store().createdSinceRebuild = 995;
    choose(z.w->nHP, 2);
    choose(z.w->nLP, 2);
    z.w->CreateBtn->click();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, "Max number of components reached");
    EXPECT_EQ(boxes.calls()[0].caption, "Create component");
    EXPECT_TRUE(z.w->isVisible());
    EXPECT_EQ(z.pr.store().head, nullptr);
    EXPECT_TRUE(z.site.calls.empty());
    // With room again the same window creates.
    z.pr.store().createdSinceRebuild = 0;
    z.w->CreateBtn->click();
    EXPECT_FALSE(z.w->isVisible());
    EXPECT_EQ(boxes.calls().size(), 1u);
    EXPECT_NE(z.pr.store().head, nullptr);
  }
  {
    SCOPED_TRACE("both orders 0: closes");
    Wizard z;
    z.w->groupBox->click();
    z.w->CreateBtn->click();
    EXPECT_FALSE(z.w->isVisible());
    EXPECT_EQ(z.pr.store().head, nullptr);
    EXPECT_TRUE(z.site.calls.empty());
  }
  {
    SCOPED_TRACE("closed without Create");
    Wizard z;
    choose(z.w->nLP, 3);
    z.w->reject();
    EXPECT_EQ(z.pr.store().head, nullptr);
    EXPECT_TRUE(z.site.calls.empty());
  }
}

}  // namespace
}  // namespace trevum::testing
