// The radiation window: the source's units listed and edited one by one,
// the orientation only for a loudspeaker unit, positions in millimetres, the
// offset in decibels, the response file, the curve names a loudspeaker
// source gives, the baffle choices, and what each code does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "dialogs/radconfig.h"
#include "model/curve.h"
#include "model/data.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

struct RadConfigTest : ::testing::Test {
  BoxSideRig rig;
  TRadiationComponent& rad = *rig.rad;

  TRadConfig* openWith(TComponentBase* source) {
    rad.refNum = source ? source->num : -1;
    rad.resolveLinks(false);
    return rig.open<TRadConfig>(&rad, "TRadConfig");
  }
  // The item of the source list that names `c`.
  int itemOf(TRadConfig* w, const TComponentBase* c) { return w->refNum->findText(QString::fromStdString(c->nickName)); }
};

TEST_F(RadConfigTest, UnitsOfTheSourceEditedOneByOne) {
  rig.twin->nickName = "Woofer";
  TRadConfig* w = openWith(rig.twin);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Radiation configuration");
  ASSERT_EQ(w->unitNum->count(), 2);
  EXPECT_EQ(w->unitNum->itemText(0), "1");
  EXPECT_EQ(w->unitNum->itemText(1), "2");
  EXPECT_EQ(w->locationBox->title(), "Rel. location, orientation");
  EXPECT_TRUE(w->orientationBox->isVisibleTo(w));
  EXPECT_EQ(w->refNum->currentIndex(), itemOf(w, rig.twin));

  // Millimetres in, metres stored; within ±10 m.
  typeInto(w->dX, "250");
  EXPECT_EQ(rad.dX[0], 0.25);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS});
  typeInto(w->dY, "-10000");
  EXPECT_EQ(rad.dY[0], -10);
  typeInto(w->dY, "10001");
  EXPECT_EQ(rad.dY[0], -10);
  // The second unit alone.
  choose(w->unitNum, 1);
  EXPECT_EQ(w->dX->text(), "0.0");
  typeInto(w->dX, "-120");
  typeInto(w->phiY, "30");
  EXPECT_EQ(rad.dX[1], -0.12);
  EXPECT_EQ(rad.phiY[1], 30);
  EXPECT_EQ(rad.dX[0], 0.25);
  EXPECT_EQ(rad.phiY[0], 0);
  typeInto(w->phiX, "181");
  EXPECT_EQ(rad.phiX[1], 0);
  rig.posts();

  // The offset in decibels: 0 dB is a factor of 1, ±200 dB the limits.
  typeInto(w->tFuncOffset, "0");
  EXPECT_EQ(rad.tFuncOffset, 1);
  typeInto(w->tFuncOffset, "-200");
  EXPECT_NEAR(rad.tFuncOffset, 1e-10, 1e-22);
  typeInto(w->tFuncOffset, "200.5");
  EXPECT_NEAR(rad.tFuncOffset, 1e-10, 1e-22);
}

TEST_F(RadConfigTest, APortSourceHasNoOrientationAndNoSourceNoUnits) {
  TRadConfig* w = openWith(rig.loosePort);
  EXPECT_EQ(w->locationBox->title(), "Rel. location");
  EXPECT_FALSE(w->orientationBox->isVisibleTo(w));
  EXPECT_EQ(w->unitNum->count(), 1);
  w->close();
  w = openWith(nullptr);
  EXPECT_EQ(w->unitNum->count(), 0);
  EXPECT_EQ(w->refNum->currentIndex(), -1);
  typeInto(w->dZ, "40");
  EXPECT_EQ(rad.dZ[0], 0.04);
}

// The place of a source chosen in the open window is set at once: its units
// listed, the orientation shown for a loudspeaker only, the fields on unit 1.
TEST_F(RadConfigTest, AChosenSourceShowsItsUnitsAtOnce) {
  TRadConfig* w = openWith(nullptr);
  ASSERT_EQ(w->unitNum->count(), 0);
  choose(w->refNum, itemOf(w, rig.twin));
  ASSERT_EQ(w->unitNum->count(), 2);
  EXPECT_EQ(w->unitNum->currentIndex(), 0);
  EXPECT_TRUE(w->orientationBox->isVisibleTo(w));
  EXPECT_EQ(w->locationBox->title(), "Rel. location, orientation");
  choose(w->unitNum, 1);
  typeInto(w->dX, "120");
  EXPECT_EQ(rad.dX[1], 0.12);

  choose(w->refNum, itemOf(w, rig.loosePort));
  EXPECT_EQ(w->unitNum->count(), 1);
  EXPECT_FALSE(w->orientationBox->isVisibleTo(w));
  EXPECT_EQ(w->locationBox->title(), "Rel. location");
  // Back on the first unit: an edit no longer lands on the second.
  typeInto(w->dX, "30");
  EXPECT_EQ(rad.dX[0], 0.03);
  EXPECT_EQ(rad.dX[1], 0.12);
}

TEST_F(RadConfigTest, ChoicesAndTheirPosts) {
  TRadConfig* w = openWith(rig.loosePort);
  // The sources of the project: units, ports, radiators, horns, in list order.
  std::vector<std::string> listed;
  for (int i = 0; i < w->refNum->count(); ++i) listed.push_back(w->refNum->itemText(i).toStdString());
  EXPECT_EQ(listed, (std::vector<std::string>{rig.abr->nickName, rig.horn->nickName, rig.twin->nickName,
                                             rig.single->nickName, rig.loosePort->nickName}));
  // A loudspeaker unit as the source names this component's curves after it.
  choose(w->refNum, itemOf(w, rig.single));
  EXPECT_EQ(rad.refComponent, rig.single);
  EXPECT_EQ(rad.hCurveMag->name, "Tweeter, mag");
  EXPECT_EQ(rad.hCurvePhase->name, "Tweeter, phase");
  EXPECT_TRUE(rig.other.p->modified);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_MASK_EDIT});

  choose(w->baffleListAdd, 2);
  EXPECT_EQ(rad.dType, 2);
  ASSERT_EQ(w->baffle->count(), 1);
  choose(w->baffle, 0);
  EXPECT_EQ(rad.baffleRef, rig.baffle->num);
  EXPECT_EQ(rig.posts(), (std::vector<std::uintptr_t>{UPDATE_MASK_EDIT, UPDATE_MASK_EDIT}));

  rig.expectCodes(
      w, *rig.other.p,
      {{CHANGE_RAD_EDIT, true, false, {UPDATE_MASK_EDIT}},
       {CHANGE_RAD_PLACE, true, false, {UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS}},
       {CHANGE_REFRESH, true, false, {}}},
      [&](int k) { rad.dX[0] = 0.01 * k; }, [&] { return std::abs(rad.pressure[5]); });
}

TEST_F(RadConfigTest, BrowsingForTheExtraTransferFunction) {
  TRadConfig* w = openWith(rig.loosePort);
  EXPECT_EQ(w->tFuncFilename->text(), "Not in use");
  QTemporaryDir dir;
  const std::string good = dir.path().toStdString() + "/extra.txt";
  ASSERT_TRUE(TextFile::saveBytes(good, "10 0 0\r\n1000 0 0\r\n100000 0 0\r\n"));
  ScriptedDialogs dialogs;
  dialogs.queueFile(good);
  w->tFuncBrowse->click();
  EXPECT_TRUE(rad.tFuncData->valid);
  EXPECT_TRUE(rad.tFuncEnable);
  EXPECT_TRUE(w->tFuncEnable->isChecked());
  EXPECT_EQ(w->tFuncFilename->text().toStdString(), good);
  EXPECT_EQ(rig.posts(), std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_GRAPHS | UPDATE_TOTALS});

  ScriptedMessageBoxes boxes;
  dialogs.queueFile(dir.path().toStdString() + "/missing.txt");
  w->tFuncBrowse->click();
  EXPECT_FALSE(rad.tFuncData->valid);
  EXPECT_EQ(w->tFuncFilename->text(), "Not in use");
  // Cancelled: nothing changes.
  rig.posts();
  dialogs.queueFile(std::nullopt);
  w->tFuncBrowse->click();
  EXPECT_TRUE(rig.posts().empty());
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

// Asked for modally (the advanced box editor's request): shown over the
// program until closed, and never the one open component window.
TEST(RadConfigModal, WaitsForTheWindowAndLeavesTheOpenWindowAlone) {
  BoxSideRig rig;
  QObject open;
  rig.other.mf.openComponentDialog = &open;
  QPointer<TRadConfig> shown;
  bool found = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* r = dynamic_cast<TRadConfig*>(w)) shown = r;
    found = !shown.isNull();
    if (found) {
      EXPECT_TRUE(shown->isModal());
      shown->close();
    }
  });
  TWindowRequest r;
  r.name = "TRadConfig";
  r.component = rig.rad;
  r.mainForm = &rig.other.mf;
  r.modal = true;
  EXPECT_TRUE(openComponentWindow(r));
  EXPECT_TRUE(found);
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(rig.other.mf.openComponentDialog.data(), &open);
  rig.other.mf.openComponentDialog = nullptr;
}

}  // namespace
}  // namespace trevum::testing
