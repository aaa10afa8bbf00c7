// The group-individual-name popup: "OK" takes the text (cut to what the name
// keeps, an empty one clears it), the close box keeps the old name, and a
// Shift click opens it modally without touching the open component window.
#include "dialogs/gnameedit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "model/group.h"
#include "model/passive.h"
#include "tests/dialogs/dialogfixture.h"

namespace trevum::testing {
namespace {

struct GNameEditTest : DialogTest {
  TComponentGroup* group = nullptr;
  TPassiveComponent* member = nullptr;

  GNameEditTest() {
    group = dynamic_cast<TComponentGroup*>(createComponent(COMP_GROUP, pr.p.get()));
    pr.add(group);
    auto* s = new TComponentLList(group);
    group->appendSetting(s);
    group->activeSetting = s;
    group->index = group->positionOf(s);
    group->settingCount = 1;
    member = dynamic_cast<TPassiveComponent*>(createComponent(COMP_RESISTOR, pr.p.get()));
    member->inGroup = true;
    member->gname = "Rs";
    s->append(member);
    pr.store().rebuild();
    pr.p->modified = false;
  }
};

TEST_F(GNameEditTest, OkTakesTheTextAndOtherWaysOutKeepTheName) {
  struct Case {
    const char* typed;
    bool ok;
    const char* name;
    bool modified;
  };
  const Case cases[] = {
      {"Lw", true, "Lw", true},
      {"Other", false, "Lw", false},  // the close box
      {"Lw", true, "Lw", false},      // unchanged: no edit
      {"abcdefghijklmnopqrstuvwxyz", true, "abcdefghijklmnopqrs", true},
      {"", true, "", true},
  };
  member->gname = "Rs";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    pr.p->modified = false;
    TGNameEdit popup(nullptr, 10, 20, member);
    EXPECT_EQ(popup.windowTitle(), "Group individual name");
    popup.show();
    popup.gname->setText(k.typed);
    if (k.ok)
      popup.OKBtn->click();
    else
      popup.close();
    EXPECT_EQ(member->gname, k.name);
    EXPECT_EQ(pr.p->modified, k.modified);
  }
  // Cleared, the group's finders no longer find the part by its old name.
  EXPECT_EQ(group->findPassive("Lw"), nullptr);
  EXPECT_TRUE(posts().empty());
}

TEST_F(GNameEditTest, ShiftClickOpensItModallyBesideTheOpenWindow) {
  auto* r = place<TPassiveComponent>(COMP_RESISTOR);
  member->gname = "Rs";
  EXPECT_EQ(group->findPassive("Rs"), member);
  const TPoint at = inside(r);
  EXPECT_TRUE(r->rightClick(nullptr, at.x, at.y));
  QPointer<QObject> open = pr.mf.openComponentDialog;
  ASSERT_FALSE(open.isNull());
  w = open.data();
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    auto* popup = dynamic_cast<TGNameEdit*>(QApplication::activeModalWidget());
    if (!popup) return;
    shown = true;
    popup->gname->setText("Rseries");
    popup->OKBtn->click();
  });
  EXPECT_TRUE(r->shiftLeftClick(nullptr, at.x, at.y));
  EXPECT_TRUE(shown);
  EXPECT_EQ(r->gname, "Rseries");
  EXPECT_EQ(pr.mf.openComponentDialog.data(), open.data());
  EXPECT_FALSE(open.isNull());
}

}  // namespace
}  // namespace trevum::testing
