// The DriveRack crossover window, offscreen through its named controls: the
// typed values and their snaps, the section types, the optimizer's values
// shown as they are, the model change and the posts to the main window.
#include "devices/ui/driverack260o.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "devices/driverack.h"
#include "platform/imagewidget.h"
#include "tests/devices_ui/windowfixture.h"

namespace trevum {
namespace {

using namespace trevum::testing;

struct XoWindow : RackWindow<TDriveRackXOComponent, TDriveRack260o> {
  explicit XoWindow(int model = 0) : RackWindow(COMP_DRIVERACK_XO, "TDriveRack260o", model) {}
  TDriveRack::TCData& hp() const { return block->hp->current(); }
  TDriveRack::TCData& lp() const { return block->lp->current(); }
};

TEST(DriveRack260o, OpensOnTheCrossoverPage) {
  XoWindow f;
  ASSERT_TRUE(f.w);
  EXPECT_EQ(f.w->windowTitle(), "dbx Pro Drive Rack XO");
  auto* pages = f.find<QTabWidget>("settings");
  EXPECT_EQ(pages->currentWidget()->objectName(), "settingsRange");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), "General");
  EXPECT_EQ(pages->tabText(1), "X-over");
  EXPECT_EQ(pages->tabText(2), "About");
  EXPECT_EQ(pages->widget(0)->objectName(), "settingsOpt");
  EXPECT_EQ(f.find<QGroupBox>("hpGroup")->title(), "HP filter");
  EXPECT_EQ(f.find<QGroupBox>("lpGroup")->title(), "LP filter");
  for (const char* box : {"hpType", "lpType"}) {
    auto* b = f.find<QComboBox>(box);
    ASSERT_EQ(b->count(), DRIVERACK_XO_TYPE_COUNT);
    EXPECT_EQ(b->itemText(0), "Off");
    EXPECT_EQ(b->itemText(12), "L-R 48");
  }
  EXPECT_EQ(f.edit("hpFreq")->toolTip(), "Cutoff frequency");
  EXPECT_EQ(f.find<TICheckBox>("lpOpt")->toolTip(), "Optimize cutoff frequency");
  EXPECT_EQ(f.find<TImageWidget>("xoImage")->size(), QSize(978, 466));
  EXPECT_EQ(f.find<QLineEdit>("nickName")->text().toStdString(), f.block->nickName);
  // A new block: +1 dB, both sections on the grid.
  EXPECT_EQ(f.shown("gain"), "1.0");
  EXPECT_EQ(f.shown("hpFreq"), "1008");
  EXPECT_EQ(f.shown("lpFreq"), "1008");
  EXPECT_FALSE(f.pr.p->modified);
  EXPECT_TRUE(f.posts().empty());
}

TEST(DriveRack260o, TypedValuesAreSnappedAndShown) {
  expectTyped<XoWindow>({
      {0, "hpFreq", "1000", "1008"},  // 1007.9368 Hz on the 1/12-octave grid
      {5, "hpFreq", "1000", "1000"},  // on the 1/24-octave grid
      {0, "lpFreq", "99.95", "101"},  // 100.79 Hz: shown without decimals from 99.9 Hz
      {0, "lpFreq", "19", "1008"},    // refused: below the grid
      {0, "lpFreq", "20001", "1008"},
      {0, "gain", "0.7", "0.5"},
      {0, "gain", "-12", "-12.0"},
      {0, "gain", "13", "1.0"},  // the field takes ±12 dB only
      {0, "delay", "100", "100.00"},
      {0, "delay", "100.01", "0.00"},
      {0, "delay", "-1", "0.00"},
  });
}

// A refused value names the unit beside its field.
TEST(DriveRack260o, RefusalsNameTheirUnits) {
  struct Case {
    const char* field;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {"gain", "13", "Allowed: -12 to 12 dB"},
      {"delay", "100.01", "Allowed: 0 to 100 ms"},
      {"hpFreq", "19", "Allowed: 20 to 20000 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    XoWindow f;
    f.type(c.field, c.typed);
    EXPECT_EQ(f.edit(c.field)->refusal, c.refusal);
  }
}

TEST(DriveRack260o, FrequencyFieldFormatFollowsTheSnappedValue) {
  XoWindow f;
  f.type("lpFreq", "99.95");
  EXPECT_NEAR(f.lp().freq.val, 100.79, 5e-3);
  EXPECT_EQ(f.edit("lpFreq")->fmt, "%1.0f");
  f.type("lpFreq", "50");
  EXPECT_LT(f.lp().freq.val, 99.9);
  EXPECT_EQ(f.edit("lpFreq")->fmt, "%1.1f");
  EXPECT_EQ(f.shown("lpFreq"), QString::number(f.lp().freq.val, 'f', 1).toStdString());
  // The other section keeps its own value and format.
  EXPECT_EQ(f.shown("hpFreq"), "1008");
}

TEST(DriveRack260o, SectionTypeTakesEffectAtOnce) {
  XoWindow f;
  const int n = getNumPoints();
  auto xoLevelAt = [&](double hz) {
    int i = 0;
    while (i < n - 1 && f.pr.settings().freq[i] < hz) ++i;
    return f.block->xo.mag[i];
  };
  f.choose("hpType", "L-R 24");
  EXPECT_EQ(f.hp().xoType, 10);
  EXPECT_LT(xoLevelAt(100), -30);  // two octaves below a 24 dB/octave high-pass at 1 kHz
  EXPECT_EQ(f.posts(), (std::vector<std::uintptr_t>{27}));
  f.choose("hpType", "Off");
  EXPECT_EQ(f.hp().xoType, 0);
  for (int i = 0; i < n && f.pr.settings().freq[i] <= DRIVERACK_TOP_FREQUENCY; ++i)
    ASSERT_NEAR(f.block->xo.mag[i], 0, 1e-9) << i;
  // The total is the block's +1 dB alone below the device's top.
  EXPECT_NEAR(f.block->total.mag[0], 1.0, 1e-9);
  EXPECT_EQ(f.posts(), (std::vector<std::uintptr_t>{27}));
  EXPECT_TRUE(f.pr.p->modified);
}

// The optimizer moves the values beyond the fields' limits and posts a
// refresh: the window shows them as they are and changes none.
TEST(DriveRack260o, OptimizerValuesAreShownUnchanged) {
  XoWindow f;
  f.block->stepGain(true, 14);  // 15 dB
  f.block->channel().delay = 0.25;
  f.block->lp->stepFreq(false, 12);
  const double lpFreq = f.lp().freq.val;
  ASSERT_LT(lpFreq, 99.9);
  sendMessage(f.w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  EXPECT_EQ(f.shown("gain"), "15.0");
  EXPECT_EQ(f.shown("delay"), "250.00");
  EXPECT_EQ(f.edit("lpFreq")->fmt, "%1.1f");
  EXPECT_EQ(f.block->channel().gain, 15);
  EXPECT_EQ(f.block->channel().delay, 0.25);
  EXPECT_EQ(f.lp().freq.val, lpFreq);
  EXPECT_EQ(f.posts(), (std::vector<std::uintptr_t>{27}));
}

TEST(DriveRack260o, ModelChangeResnapsBothSectionsAndTheirFields) {
  XoWindow f;
  f.type("hpFreq", "63");
  f.type("lpFreq", "5000");
  f.block->channel().gain = 15.3;  // left unsnapped by the optimizer
  f.choose("model", "260 Drive Rack");
  EXPECT_EQ(f.block->channel().model, 5);
  // The model's set-up snaps the block gain as well, and the field shows it.
  EXPECT_EQ(f.shown("gain"), "15.5");
  for (const char* field : {"hpFreq", "lpFreq"}) {
    SCOPED_TRACE(field);
    TEditNum* e = f.edit(field);
    const TDriveRack::TCData& s = field[0] == 'h' ? f.hp() : f.lp();
    EXPECT_TRUE(driveRackFreqOnGrid(s.freq.val, DRIVERACK_FAMILY_B)) << s.freq.val;
    EXPECT_EQ(e->minValue, 19.7);
    EXPECT_EQ(e->maxValue, 20159);
    EXPECT_NEAR(e->smallStep, std::pow(2.0, 1.0 / 24), 1e-9);
    EXPECT_EQ(e->getValue(), s.freq.val);
  }
  // Back to a 1/12-octave model: the grid and limits of family A again.
  f.choose("model", "480 Drive Rack");
  for (const TDriveRack::TCData* s : {&f.hp(), &f.lp()})
    EXPECT_TRUE(driveRackFreqOnGrid(s->freq.val, DRIVERACK_FAMILY_A)) << s->freq.val;
  EXPECT_EQ(f.edit("lpFreq")->minValue, 20);
  EXPECT_EQ(f.edit("lpFreq")->maxValue, 20000);
}

TEST(DriveRack260o, PostsByCode) {
  XoWindow f;
  expectPosts(f,
              {
                  {"hpFreq", [&] { f.type("hpFreq", "200"); }, {27}},
                  {"lpFreq", [&] { f.type("lpFreq", "2000"); }, {27}},
                  {"gain", [&] { f.type("gain", "3"); }, {27}},
                  {"gain unchanged", [&] { f.type("gain", "3"); }, {27}},
                  {"delay", [&] { f.type("delay", "2"); }, {27}},
                  {"bypass", [&] { f.click("bypass"); }, {27}},
                  {"invert", [&] { f.click("invert"); }, {27}},
                  {"optGain", [&] { f.click("optGain"); }, {27}},
                  {"optDelay", [&] { f.click("optDelay"); }, {27}},
                  {"opt", [&] { f.click("opt"); }, {27}},
                  {"hpOpt", [&] { f.click("hpOpt"); }, {}},
                  {"lpOpt", [&] { f.click("lpOpt"); }, {}},
                  {"hpType", [&] { f.choose("hpType", "BW 12"); }, {27}},
                  {"lpType", [&] { f.choose("lpType", "L-R 48"); }, {27}},
                  {"model", [&] { f.choose("model", "260 Drive Rack"); }, {27}},
                  {"nickname",
                   [&] {
                     f.find<QLineEdit>("nickName")->setText("Woofer XO");
                     f.w->nickNameChange();
                   },
                   {3}},
                  {"refresh", [&] { sendMessage(f.w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0); }, {27}},
              });
  EXPECT_EQ(f.block->nickName, "Woofer XO");
  EXPECT_TRUE(f.block->optM && f.block->optGain && f.block->optDelay);
  EXPECT_TRUE(f.hp().freq.opt && f.lp().freq.opt);
  EXPECT_TRUE(f.find<QWidget>("optList")->isEnabled());
  EXPECT_EQ(f.lp().xoType, 12);
}

TEST(DriveRack260o, EditsRecomputeTheBlock) {
  XoWindow f;
  f.type("gain", "-6");
  f.click("invert");
  // -6 dB, inverted: the total is -0.501 at the lowest point.
  EXPECT_NEAR(f.block->total.H[0].real(), -std::pow(10.0, -6.0 / 20), 1e-9);
  EXPECT_NEAR(f.block->total.mag[0], -6, 1e-9);
}

}  // namespace
}  // namespace trevum
