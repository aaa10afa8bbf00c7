// The baffle window: fields in millimetres and kilohertz within their
// limits, one code for every control, the editor slot, and the units drawn
// on the baffle (turned ones as ellipses) in a screenshot of the panel.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>

#include "acoustics/driver.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/speaker.h"
#include "dialogs/baffleconfig.h"
#include "model/constants.h"
#include "platform/canvas.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

TEST(BaffleConfig, FieldsLimitsAndTheOneCode) {
  BoxSideRig rig;
  TBaffleComponent& b = *rig.baffle;
  QWidget held;
  rig.other.mf.driverEdit = &held;
  held.show();
  auto* w = rig.open<TBaffleConfig>(&b, "TBaffleConfig");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Baffle configuration");
  EXPECT_FALSE(held.isVisible());
  EXPECT_EQ(rig.other.mf.driverEdit.data(), static_cast<QObject*>(w));
  EXPECT_EQ(w->baffleW->text(), "500.0");
  EXPECT_EQ(w->nearBoundaryFc->text(), "1.0");
  EXPECT_FALSE(w->baffleZ->isEnabled());
  EXPECT_EQ(w->baffleZ->text(), "0.0");

  struct Case {
    TEditNum* field;
    const char* typed;
    double* value;
    double stored;  // the old value when refused
    bool taken;
  };
  const Case cases[] = {
      {w->baffleW, "500", &b.W, 0.5, true},
      {w->baffleW, "0.5", &b.W, 0.5, false},
      {w->baffleH, "1200", &b.H, 1.2, true},
      {w->baffleX, "0", &b.xo, 0, true},
      {w->nearBoundaryFc, "2", &b.nearBoundaryFc, 2000, true},
      {w->nearBoundaryFc, "0.09", &b.nearBoundaryFc, 2000, false},
      {w->nearBoundaryFc, "10.1", &b.nearBoundaryFc, 2000, false},
      {w->reflCoeff, "0.5", &b.reflCoeff, 0.5, true},
      {w->reflCoeff, "1.01", &b.reflCoeff, 0.5, false},
      {w->reflCoeff, "0.49", &b.reflCoeff, 0.5, false},
      {w->reflCoeff, "1", &b.reflCoeff, 1, true},
      {w->baffleObsPhiX, "-46", &b.obsPhiX, 30, false},
      {w->bafflePosZ, "4.5", &b.posZ, 4.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rig.other.p->modified = false;
    typeInto(c.field, c.typed);
    EXPECT_NEAR(*c.value, c.stored, 1e-12);
    EXPECT_EQ(rig.other.p->modified, c.taken);
    EXPECT_EQ(rig.posts(), c.taken ? std::vector<std::uintptr_t>{UPDATE_MASK_EDIT} : std::vector<std::uintptr_t>{});
  }
  // Either switch has the whole project recomputed.
  w->enableNearBoundary->click();
  EXPECT_TRUE(b.enableNearBoundary);
  w->enableDiffract->click();
  EXPECT_FALSE(b.enableDiffract);
  EXPECT_EQ(rig.posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));
  // Other codes (a lone low bit, a popup's, the optimizer's refresh) do nothing.
  rig.other.p->modified = false;
  for (std::uint32_t code : {std::uint32_t{1}, CHANGE_POPUP_VALUE, CHANGE_REFRESH}) rig.send(w, code);
  EXPECT_FALSE(rig.other.p->modified);
  EXPECT_TRUE(rig.posts().empty());
  // The name, without renaming curves.
  w->nickName->setText("Front");
  emit w->nickName->textEdited("Front");
  EXPECT_EQ(b.nickName, "Front");
  EXPECT_TRUE(rig.other.p->modified);
  w->close();
  EXPECT_EQ(rig.other.mf.driverEdit.data(), nullptr);
}

// A measured driver's two units on the baffle, one turned: the panel with
// the window over it, kept as a screenshot.
TEST(BaffleConfig, TurnedUnitsOnThePanel) {
  BoxSideRig rig;
  TBaffleComponent& b = *rig.baffle;
  auto* d = rig.loose<TDriverComponent>(COMP_DRIVER);
  TDriver& setup = *d->currentDriver;
  setup.baffleRef = b.num;
  setup.nDriverUnits = 2;
  setup.speaker[0]->radius = 0.08;
  setup.speaker[1]->radius = 0.08;
  setup.speaker[1]->splAs1 = false;
  setup.speaker[1]->dY = 0.3;
  setup.speaker[1]->phiX = 75;
  d->selectDriver();
  std::vector<TBaffleMark> marks;
  d->baffleMarks(b, marks);
  ASSERT_EQ(marks.size(), 2u);

  b.pt[0] = {2, 2};
  b.layout();
  TRecordingCanvas rec;
  b.draw(rec, false);
  std::vector<TRecordingCanvas::Call> units;
  for (const auto& c : rec.callsOf(TRecordingCanvas::Ellipse))
    if (c.pen.color == clBlack) units.push_back(c);
  ASSERT_EQ(units.size(), 2u);
  const int w0 = units[0].pts[1].x - units[0].pts[0].x, h0 = units[0].pts[1].y - units[0].pts[0].y;
  const int w1 = units[1].pts[1].x - units[1].pts[0].x, h1 = units[1].pts[1].y - units[1].pts[0].y;
  EXPECT_EQ(w0, h0);
  // cos(75° − 22.5°) across against cos(22.5°) up.
  EXPECT_NEAR(double(w1) / h1, std::cos(52.5 * PI / 180) / std::cos(22.5 * PI / 180), 0.15);

  TImageCanvas image(b.bounds.right + 10, b.bounds.bottom + 10);
  b.draw(image, false);
  auto* w = rig.open<TBaffleConfig>(&b, "TBaffleConfig");
  ASSERT_NE(w, nullptr);
  QDir().mkpath("screenshots");
  EXPECT_TRUE(image.image().save("screenshots/baffle_panel.png"));
  EXPECT_TRUE(w->grab().save("screenshots/baffle_window.png"));
}

}  // namespace
}  // namespace trevum::testing
