#include "app/schematic/componentwindows.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/passive.h"
#include "platform/msgbox.h"
#include "tests/common/componentfixture.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

// The schematic's side of an insertion, recorded.
struct Site {
  std::vector<TComponentBase*> selection{reinterpret_cast<TComponentBase*>(0x10)};
  std::vector<std::string> calls;
  TWizardSite make(TGenFilter* p, TPoint cell) {
    TWizardSite s;
    s.project = p;
    s.cell = cell;
    s.clearSelection = [this] { selection.clear(), calls.push_back("clear"); };
    s.select = [this](TComponentBase* c) { selection.push_back(c); };
    s.computeExtent = [this] { calls.push_back("computeExtent"); };
    s.rebuildNetlist = [this] { calls.push_back("rebuildNetlist"); };
    return s;
  }
};

TEST(PassiveWizard, InsertsTwoPartsAtTheInsertCellAndSelectsThem) {
  TestProject<> pr;
  pr.p->modified = false;
  Site site;
  ASSERT_TRUE(TPassiveHPLPWizard(nullptr, site.make(pr.p.get(), {40, 30})).showModal());
  ASSERT_EQ(site.selection.size(), 2u) << "the earlier selection is emptied";
  EXPECT_EQ(pr.store().all.count, 2) << "appended and registered";
  EXPECT_EQ(pr.store().head, site.selection[0]);
  EXPECT_EQ(site.selection[0]->type, COMP_INDUCTOR);
  EXPECT_EQ(site.selection[1]->type, COMP_CAPACITOR);
  EXPECT_EQ(site.selection[0]->pt[0].x, 40);
  EXPECT_EQ(site.selection[0]->pt[0].y, 30);
  EXPECT_TRUE(pr.p->modified);
  EXPECT_EQ(site.calls, (std::vector<std::string>{"clear", "computeExtent", "rebuildNetlist"}));

  // At the drawing's far corner the parts stay on it.
  Site corner;
  ASSERT_TRUE(TPassiveHPLPWizard(nullptr, corner.make(pr.p.get(), {264, 198})).showModal());
  for (TComponentBase* c : corner.selection) {
    EXPECT_LE(c->pt[0].x, 264);
    EXPECT_LE(c->pt[0].y, 198);
  }
}

TEST(PassiveWizard, AFullProjectGetsNothing) {
  TestProject<> pr;
  pr.store().createdSinceRebuild = 1000;
  ScriptedMessageBoxes boxes;
  Site site;
  EXPECT_FALSE(TPassiveHPLPWizard(nullptr, site.make(pr.p.get(), {40, 30})).showModal());
  EXPECT_EQ(pr.store().head, nullptr);
  EXPECT_EQ(site.calls, std::vector<std::string>{"clear"});
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Max number of components reached");
}

TEST(ComponentWindows, ConfigurationWindowsStayUnregistered) {
  ShellEnv env;
  TTrevumMainForm form;
  TGenFilter* p = form.currentProject;
  auto* r = static_cast<TPassiveComponent*>(createComponent(COMP_RESISTOR, p));
  p->components->append(r);
  p->rebuildNetwork();
  p->editMode = false;
  const TRect b = r->bounds;
  ASSERT_TRUE(r->rightClick(nullptr, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
  EXPECT_EQ(form.missingWindows, std::vector<std::string>{"TResConfig"});
  EXPECT_EQ(form.openComponentDialog, nullptr);
}

}  // namespace
}  // namespace trevum::testing
