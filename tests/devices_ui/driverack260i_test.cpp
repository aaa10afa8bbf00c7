// The DriveRack equaliser window, offscreen through its named controls: the
// typed values and their snaps, the band page by model and mode, the posts
// to the main window, the Q field's arrows over both grid families, and the
// registry's opening and closing.
#include "devices/ui/driverack260i.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "devices/driverack.h"
#include "devices/driverackblocks.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/windowregistry.h"
#include "platform/imagewidget.h"
#include "tests/devices_ui/windowfixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {
namespace {

using namespace trevum::testing;

// Opens the DriveRack EQ window through the shared rack fixture, by component code and window
// class name, for the given model index; model 0 is the default, and the tests below use it for
// family A and model 5 for family B.
struct EqWindow : RackWindow<TDriveRackEQComponent, TDriveRack260i> {
  explicit EqWindow(int model = 0) : RackWindow(COMP_DRIVERACK_EQ, "TDriveRack260i", model) {}
  // Returns a reference to band k's current data, so a test sees what the window has just written
  // to the block.
  TDriveRack::TCData& band(int k) const { return block->peq[k]->current(); }
};

// Covers a fresh window's default tab, the nickname copied from the block, one model entry per
// model and the total plot's image size.
TEST(DriveRack260i, OpensFromTheRegistryAsTheOneComponentWindow) {
  EqWindow f;
  ASSERT_TRUE(f.w);
  EXPECT_EQ(f.w->windowTitle(), "dbx Pro Drive Rack EQ");
  EXPECT_EQ(f.find<QTabWidget>("settings")->currentWidget()->objectName(), "TabSheet2");
  EXPECT_EQ(f.find<QLineEdit>("nickName")->text().toStdString(), f.block->nickName);
  EXPECT_EQ(f.find<QComboBox>("model")->count(), DRIVERACK_MODEL_COUNT);
  EXPECT_EQ(f.find<TImageWidget>("totImage")->size(), QSize(978, 466));
  EXPECT_TRUE(f.pr.mf.missingWindows.empty());
  // Opening changes nothing and posts nothing.
  EXPECT_FALSE(f.pr.p->modified);
  // Later tests call posts() again and check for an empty list after a second action, so each call
  // reports only what was posted since the call before it.
  EXPECT_TRUE(f.posts().empty());

  // Another click closes it first; a closed window is freed and forgets itself.
  f.w->close();
  // Processes pending events so the closed window is destroyed; the guarded pointer f.w then reads
  // null.
  f.settle();
  EXPECT_FALSE(f.w);
  EXPECT_EQ(f.pr.mf.openComponentDialog, nullptr);
}

TEST(DriveRack260i, TypedValuesAreSnappedAndShown) {
  // Each case gives the model, the field, the typed text and the text the field shows afterwards.
  // For example, 0.7 dB snaps to 0.5, -11.8 to -12.0, and a delay of 1.234 is shown with two
  // decimals.
  expectTyped<EqWindow>({
      {0, "eqFreq", "1000", "1008"},  // 1007.9368 Hz on family A's grid
      {5, "eqFreq", "1000", "1000"},
      {0, "eqFreq", "99.95", "101"},  // 100.79 Hz: shown without decimals from 99.9 Hz
      {0, "eqGain", "0.7", "0.5"},
      {0, "eqGain", "13", "0.0"},  // refused by the field's limits
      {0, "gain", "13", "0.0"},    // the block gain field takes ±12 dB only
      {0, "gain", "-11.8", "-12.0"},
      {0, "delay", "1.234", "1.23"},
  });
}

// Checks the band's stored value, not only the text: 1000 Hz is stored as the snapped 1007.9368.
// The display format follows the stored value, so 99.95 typed but stored as 100.79 gets "%1.0f".
TEST(DriveRack260i, FrequencyFieldKeepsTheSnappedValue) {
  EqWindow f;
  f.type("eqFreq", "1000");
  EXPECT_NEAR(f.band(0).freq.val, 1007.9368, 1e-3);
  f.type("eqFreq", "99.95");
  EXPECT_NEAR(f.band(0).freq.val, 100.79, 5e-3);
  EXPECT_EQ(f.edit("eqFreq")->fmt, "%1.0f");
}

// Each model gets a fresh window, which starts on model 0. Every model has four bands, and exactly
// one mode set applies: models 0–2 show eqMode480, models 3–4 show both 240 boxes, and model 5 and
// above show eqMode260.
TEST(DriveRack260i, BandPageFollowsModelAndMode) {
  for (int m = 0; m < DRIVERACK_MODEL_COUNT; ++m) {
    EqWindow f;
    f.choose("model", DRIVERACK_MODEL_NAMES[m]);
    EXPECT_EQ(f.block->data[0].model, m);
    EXPECT_EQ(f.find<QComboBox>("eqN")->count(), 4) << m;
    EXPECT_EQ(!f.find<QComboBox>("eqMode480")->isHidden(), m <= 2) << m;
    EXPECT_EQ(!f.find<QComboBox>("eqMode240Lo")->isHidden(), m == 3 || m == 4) << m;
    EXPECT_EQ(!f.find<QComboBox>("eqMode240Hi")->isHidden(), m == 3 || m == 4) << m;
    EXPECT_EQ(!f.find<QComboBox>("eqMode260")->isHidden(), m >= 5) << m;
  }

  EqWindow f;
  // The shelf mode sets band 0's eqType to 0, shows the slope box and hides the Q field with its
  // label.
  f.choose("eqMode480", "Constant Q + shelf");
  EXPECT_EQ(f.band(0).eqType, 0);
  EXPECT_FALSE(f.find<QComboBox>("eqSlope")->isHidden());
  EXPECT_TRUE(f.edit("eqQ")->isHidden());
  EXPECT_TRUE(f.find<QLabel>("eqQpre")->isHidden());
  // Band 2 stays a bell.
  f.choose("eqN", "2");
  EXPECT_TRUE(f.find<QComboBox>("eqSlope")->isHidden());
  EXPECT_FALSE(f.edit("eqQ")->isHidden());
  // The slope box writes the selected band's slope.
  f.choose("eqN", "1");
  f.choose("eqSlope", "12dB/octave");
  // The "12dB/octave" entry is stored as slope index 4.
  EXPECT_EQ(f.band(0).eqSlope, 4);
}

// On the 260 model the frequency field steps by multiplying, with a small step of 2^(1/24) ≈
// 1.0293. One Up arrow therefore scales the band frequency by that ratio, within 1e-3.
TEST(DriveRack260i, ModelChangeStepsTheFrequencyOnTheNewGrid) {
  EqWindow f;
  f.choose("model", "260 Drive Rack");
  EXPECT_TRUE(f.find<QComboBox>("eqMode480")->isHidden());
  EXPECT_FALSE(f.find<QComboBox>("eqMode260")->isHidden());
  TEditNum* e = f.edit("eqFreq");
  EXPECT_EQ(e->mode, TEditNum::modeMultiply);
  EXPECT_NEAR(e->smallStep, std::pow(2.0, 1.0 / 24), 1e-9);
  const double before = f.band(0).freq.val;
  e->KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_NEAR(f.band(0).freq.val / before, std::pow(2.0, 1.0 / 24), 1e-3);
}

TEST(DriveRack260i, PostsByCode) {
  EqWindow f;
  // The entries run in order on one window, and each names an action and the codes it posts. The
  // "mode" entry relies on the "model" entry before it having switched to the 240 model, which
  // shows eqMode240Lo. Band selection and the band's opt box post nothing, and retyping the same
  // gain still posts 27.
  expectPosts(f, {
                     {"eqGain", [&] { f.type("eqGain", "3"); }, {27}},
                     {"eqFreq", [&] { f.type("eqFreq", "2000"); }, {27}},
                     {"eqQ", [&] { f.type("eqQ", "2"); }, {27}},
                     {"gain", [&] { f.type("gain", "1"); }, {27}},
                     {"delay", [&] { f.type("delay", "2"); }, {27}},
                     {"gain again", [&] { f.type("gain", "1"); }, {27}},
                     {"bypass", [&] { f.find<TICheckBox>("bypass")->click(); }, {27}},
                     {"invert", [&] { f.find<TICheckBox>("invert")->click(); }, {27}},
                     {"optGain", [&] { f.find<TICheckBox>("optGain")->click(); }, {27}},
                     {"optDelay", [&] { f.find<TICheckBox>("optDelay")->click(); }, {27}},
                     {"opt", [&] { f.find<TICheckBox>("opt")->click(); }, {27}},
                     {"band opt box", [&] { f.find<TICheckBox>("eqGainOpt")->click(); }, {}},
                     {"model", [&] { f.choose("model", "240 Drive Rack"); }, {27}},
                     {"mode", [&] { f.choose("eqMode240Lo", "Low shelf"); }, {27}},
                     {"slope", [&] { f.choose("eqSlope", "3dB/octave"); }, {27}},
                     {"band", [&] { f.choose("eqN", "3"); }, {}},
                     {"nickname",
                      [&] {
                        auto* n = f.find<QLineEdit>("nickName");
                        n->setText("Tweeter EQ");
                        // setText alone commits nothing, so the nickname handler is called
                        // directly; it posts code 3, not 27.
                        f.w->nickNameChange();
                      },
                      {3}},
                     {"refresh", [&] { sendMessage(f.w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0); }, {27}},
                 });
  // These are the end state of the sequence above: "opt" was clicked once, so optM is set and the
  // target list is enabled.
  EXPECT_EQ(f.block->nickName, "Tweeter EQ");
  EXPECT_TRUE(f.block->optM);
  EXPECT_TRUE(f.find<QWidget>("optList")->isEnabled());
}

TEST(DriveRack260i, EditsRecomputeTheBlock) {
  EqWindow f;
  f.type("eqGain", "6");
  // A +6 dB bell at 1 kHz: the block's total peaks near 6 dB.
  double peak = -100;
  for (int i = 0; i < getNumPoints(); ++i) peak = std::max(peak, f.block->total.mag[i]);
  EXPECT_NEAR(peak, 6, 0.5);
}

TEST(DriveRack260i, LeavingCommitsTypedTextOnce) {
  EqWindow f;
  // setText only puts text in the field. FormDeactivate commits it, snapping 3.2 to 3.0 with one
  // post.
  f.edit("eqGain")->setText("3.2");
  f.w->FormDeactivate();
  EXPECT_EQ(f.band(0).gain.val, 3.0);
  EXPECT_EQ(f.shown("eqGain"), "3.0");
  EXPECT_EQ(f.posts(), (std::vector<std::uintptr_t>{27}));
  // Nothing typed since: nothing committed.
  f.w->FormDeactivate();
  EXPECT_TRUE(f.posts().empty());
}

TEST(DriveRack260i, PlotsShowTheSplRange) {
  EqWindow f;
  f.type("eqGain", "6");
  const TGenSettings& s = f.pr.settings();
  // Both plots have a magnitude axis spanning s.spl.range and a fixed ±180° phase axis.
  for (TPlotXY* p : {f.w->totPlot.get(), f.w->partPlot.get()}) {
    ASSERT_TRUE(p->curves[0] && p->curves[1]);
    EXPECT_NEAR(p->curves[0]->yMax - p->curves[0]->yMin, s.spl.range, 1e-9);
    EXPECT_EQ(p->curves[1]->yMin, -180);
    EXPECT_EQ(p->curves[1]->yMax, 180);
    EXPECT_EQ(p->curves[0]->curves[0]->name, "Mag");
    EXPECT_EQ(p->curves[1]->curves[0]->name, "Phase");
  }
  // The equaliser's +6 dB peak is the top of its axis, below the head room.
  EXPECT_NEAR(f.w->partPlot->curves[0]->yMax, 6 + s.spl.headRoom, 0.5);
}

// Each arrow press moves to another table entry after the snap (family A one
// entry per press, family B at most two), up and down the whole table.
TEST(DriveRack260i, QArrowsWalkTheWholeTable) {
  // Model 0 uses family A's Q table and model 5 uses family B's. The table ends at its first zero
  // entry.
  for (int model : {0, 5}) {
    SCOPED_TRACE(model);
    EqWindow f(model);
    const double* table = f.block->peq[0]->qTable;
    ASSERT_TRUE(table);
    std::vector<double> q;
    for (int i = 0; table[i] != 0; ++i) q.push_back(table[i]);
    const int maxMove = model == 0 ? 1 : 2;
    TEditNum* e = f.edit("eqQ");
    // Returns -1 for a value that is not a table entry, which makes the ASSERT below fail instead
    // of walking on.
    auto indexOf = [&](double v) {
      for (std::size_t i = 0; i < q.size(); ++i)
        if (std::fabs(q[i] - v) < 1e-9) return int(i);
      return -1;
    };
    // The band starts at the table's first entry, and setValue() is called on the field before any
    // arrow is pressed.
    f.band(0).Q.val = q.front();
    e->setValue();
    for (int key : {Qt::Key_Up, Qt::Key_Down}) {
      int steps = 0;
      while (true) {
        const int at = indexOf(f.band(0).Q.val);
        ASSERT_GE(at, 0) << f.band(0).Q.val;
        // Up stops at the last entry, and Down then starts from there and stops at index 0.
        // Between them the two passes cross the whole table.
        if ((key == Qt::Key_Up && at == int(q.size()) - 1) || (key == Qt::Key_Down && at == 0)) break;
        e->KeyDown(key, Qt::NoModifier);
        const int next = indexOf(f.band(0).Q.val);
        ASSERT_GE(next, 0);
        const int moved = key == Qt::Key_Up ? next - at : at - next;
        EXPECT_GE(moved, 1) << q[at];
        EXPECT_LE(moved, maxMove) << q[at];
        // The counter restarts for each direction and stops a walk that never reaches an end of
        // the table.
        ASSERT_LT(++steps, 100);
      }
    }
  }
}

}  // namespace
}  // namespace trevum
