// The DCX2496 and XTA windows, offscreen through their named controls: what
// opening does, typed values and their snaps, the band page, the posts to the
// main window, the plots and read-out, and the Q field's arrows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "devices/dcx2496.h"
#include "devices/ui/dcx2496.h"
#include "devices/ui/xtaxod.h"
#include "devices/xta.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/windowregistry.h"
#include "platform/imagewidget.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/devices_ui/windowfixture.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {
namespace {

using namespace trevum::testing;
using Posts = std::vector<std::uintptr_t>;

// A block on a project with a grid, its window opened through the registry
// after `prepare` set the block's values. What opening posted and marked is
// kept; the test starts with no posts and the project unmarked.
struct Device : WindowProject<TXOEQWindow> {
  // Base view of whichever device was added, so the tests read data, the records and the nickname
  // the same way for both devices.
  TXOEQBlock* block = nullptr;
  // Taken from the block's own sections with get(), so they stay usable only while the block does.
  TXOEQSection *hp = nullptr, *lp = nullptr;
  std::vector<TXOEQBand*> bands;
  // Kept because the constructor clears the flag and the posts after opening, so a test can still
  // see what opening itself did.
  bool openingModified = false;
  Posts openingPosts;

  // The order matters: `prepare` runs before compute so the records match the prepared values, and
  // the flag is cleared before opening so only opening can set it.
  explicit Device(bool xta, const std::function<void(Device&)>& prepare = {}) {
    if (xta) {
      auto* b = pr.add<TXTAXOComponent>(COMP_XTA_XO);
      block = b;
      hp = b->hp.get();
      lp = b->lp.get();
      for (auto& band : b->bands) bands.push_back(band.get());
    } else {
      // The DCX2496 branch fills the same members as the XTA branch, so every helper below works
      // for either device.
      auto* b = pr.add<TBehringerDCX2496Component>(COMP_DCX2496);
      block = b;
      hp = b->hp.get();
      lp = b->lp.get();
      for (auto& band : b->bands) bands.push_back(band.get());
    }
    if (prepare) prepare(*this);
    block->compute(pr.settings().jOmega);
    pr.p->modified = false;
    // The second argument is the registry name the window kind was registered under, one per
    // device.
    EXPECT_TRUE(openWindowFor(*block, xta ? "TXTAXOD" : "TDCX2496", nullptr, {10, 20}));
    // The cast yields null if the registry opened some other dialog, which the check below
    // reports.
    w = dynamic_cast<TXOEQWindow*>(pr.mf.openComponentDialog.data());
    EXPECT_TRUE(w);
    openingModified = pr.p->modified;
    // posts() also empties the record, so each test body starts with no posts.
    openingPosts = posts();
    pr.p->modified = false;
  }
  std::string label(const char* name) const { return find<QLabel>(name)->text().toStdString(); }
  bool hidden(const char* name) const { return find<QWidget>(name)->isHidden(); }
  // Zero-based: band(0) is the window's band 1.
  TXOEQBand::TCData& band(int k) const { return bands[std::size_t(k)]->current(); }
  // The value a field edits, by the field's name (band fields: band 1).
  double& value(const std::string& field) const {
    if (field == "hpFreq") return hp->current().freq;
    if (field == "lpFreq") return lp->current().freq;
    if (field == "gain") return block->data[0].gain;
    // Held in seconds while the field shows milliseconds: typing "1.234" stores 0.001234.
    if (field == "delay") return block->data[0].delay;
    if (field == "eqGain") return band(0).gain;
    if (field == "eqFreq") return band(0).freq;
    return band(0).Q;
  }
};

TEST(XOEQWindow, DCX2496OpensAsTheOneComponentWindowAndChangesNothing) {
  Device f(false, [](Device& d) {
    d.block->data[0].gain = 3.14;
    // Type index 3 is the "Bes 12" checked below; 2790 Hz and Q 0.95 lie off the device grids
    // (typed, they snap to 2730 and 1.0), so they show whether opening snaps.
    d.hp->current() = {3, 2790};
    d.band(0).Q = 0.95;
    d.band(0).on = true;
  });
  // Stops the test here, before any dereference of a window that failed to open.
  ASSERT_TRUE(f.w);
  EXPECT_EQ(f.w->windowTitle(), "Behringer DCX2496");
  EXPECT_EQ(f.w->size(), QSize(502, 384));
  for (const char* image : {"totImage", "xoImage", "eqImage"})
    EXPECT_EQ(f.find<TImageWidget>(image)->size(), QSize(489, 233)) << image;
  // The DCX2496 offers nine band entries, the XTA eight.
  EXPECT_EQ(f.find<QComboBox>("eqN")->count(), 9);
  auto* types = f.find<QComboBox>("hpType");
  ASSERT_EQ(types->count(), 11);
  EXPECT_EQ(types->itemText(0), "Off");
  EXPECT_EQ(types->itemText(10), "L-R 48");
  EXPECT_EQ(types->currentText(), "Bes 12");
  EXPECT_EQ(f.find<QLineEdit>("nickName")->text().toStdString(), f.block->nickName);
  EXPECT_TRUE(f.pr.mf.missingWindows.empty());
  auto* targets = f.find<QListWidget>("optList");
  EXPECT_TRUE(targets->isHidden());
  ASSERT_EQ(targets->count(), 2);
  EXPECT_EQ(targets->item(0)->text(), "Transfer func.");
  // Nothing snapped, marked or posted.
  EXPECT_EQ(f.block->data[0].gain, 3.14);
  EXPECT_EQ(f.hp->current().freq, 2790);
  EXPECT_EQ(f.band(0).Q, 0.95);
  EXPECT_FALSE(f.openingModified);
  EXPECT_TRUE(f.openingPosts.empty());

  // A closed window is freed and forgets itself.
  f.w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(f.w);
  EXPECT_EQ(f.pr.mf.openComponentDialog, nullptr);
}

// Every caption, check box and field fits its text in the program's fonts.
TEST(XOEQWindow, NoTextIsCutOff) {
  // A fresh window per device, each checked on every page.
  for (bool xta : {false, true}) {
    Device f(xta);
    ASSERT_TRUE(f.w);
    EXPECT_EQ(clippedTextsOnEveryPage(*f.w), std::vector<std::string>{}) << (xta ? "XTA" : "DCX2496");
  }
}

TEST(XOEQWindow, XTAOpeningSnapsBandOneAndTheBlockAndMarks) {
  Device f(true, [](Device& d) {
    // Every value here lies off the XTA grids, so each one shows the snap opening makes.
    d.block->data[0].gain = -3.1416;
    d.hp->current().freq = 50;
    d.lp->current().freq = 2500;
    d.band(0).freq = 1010;
    d.band(0).Q = 0.52;
    // Band 2 gets the same off-grid frequency to show opening leaves it unsnapped.
    d.band(1).freq = 1010;
  });
  ASSERT_TRUE(f.w);
  EXPECT_EQ(f.w->windowTitle(), "XTA");
  EXPECT_EQ(f.find<QComboBox>("eqN")->count(), 8);
  EXPECT_EQ(f.find<QComboBox>("lpType")->itemText(7), "24dB Link/Riley");
  EXPECT_TRUE(f.openingModified);
  // One post for the whole opening, though several values snap.
  EXPECT_EQ(f.openingPosts, Posts{27});
  EXPECT_EQ(f.shown("gain"), "-3.1");
  EXPECT_NEAR(f.block->data[0].gain, -3.1, 1e-12);
  // Frequencies of 1000 Hz and up show in kHz with three digits ("2.52"), lower ones in Hz
  // ("49.6"), with the unit label following.
  struct {
    const char* field;
    const char* label;
    double value;
    const char* shown;
    const char* unit;
  } fields[] = {
      {"hpFreq", "hpFreqLabel", 49.606, "49.6", "Hz"},
      {"lpFreq", "lpFreqLabel", 2519.842, "2.52", "kHz"},
      {"eqFreq", "eqFreqLabel", 1019.441, "1.02", "kHz"},
  };
  for (const auto& c : fields) {
    SCOPED_TRACE(c.field);
    // Snapped frequencies aren't round numbers, hence the tolerance.
    EXPECT_NEAR(f.value(c.field), c.value, 1e-3);
    EXPECT_EQ(f.shown(c.field), c.shown);
    EXPECT_EQ(f.label(c.label), c.unit);
  }
  // Q snaps exactly: 0.52 becomes 0.53.
  EXPECT_EQ(f.band(0).Q, 0.53);
  // The other bands wait for an edit of their own.
  EXPECT_EQ(f.band(1).freq, 1010);
}

// A typed value: snapped and shown, or refused (value NaN) with the old text back.
struct Typed {
  const char* field;
  const char* typed;
  double value;
  const char* shown;
};

// A new window per case, so no case starts from an earlier one's commit; the value and text are
// read after opening, so a refusal must put back exactly those.
void checkTyped(bool xta, const std::function<void(Device&)>& prepare, std::initializer_list<Typed> cases) {
  for (const Typed& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " typed " + c.typed);
    Device f(xta, prepare);
    const double before = f.value(c.field);
    const std::string shownBefore = f.shown(c.field);
    f.type(c.field, c.typed);
    // NaN compares unequal even to itself, so a refusal is told apart with isnan.
    if (std::isnan(c.value)) {
      EXPECT_EQ(f.value(c.field), before);
      EXPECT_EQ(f.shown(c.field), shownBefore);
      // A refused value posts nothing; an accepted one posts the same single code as every edit.
      EXPECT_TRUE(f.posts().empty());
    } else {
      EXPECT_NEAR(f.value(c.field), c.value, 1e-3);
      EXPECT_EQ(f.shown(c.field), c.shown);
      EXPECT_EQ(f.posts(), Posts{27});
    }
  }
}

TEST(XOEQWindow, DCX2496TypedValuesSnapToTheDeviceGrids) {
  const double refused = NAN;
  checkTyped(false, {},
             {
                 {"hpFreq", "2790", 2730, "2730"},  // 2730 and 2850 tie; the first in the table wins
                 {"eqFreq", "2945", 2970, "2970"},  // 2970 stands before 2920
                 {"lpFreq", "5", refused, ""},
                 {"gain", "25", refused, ""},
                 {"gain", "3.14", 3.1, "3.1"},
                 {"eqGain", "-3.25", -3.3, "-3.3"},
                 {"eqQ", "0.95", 1.0, "1.00"},
                 {"delay", "1.234", 0.001234, "1.23"},  // not snapped
                 {"delay", "12", refused, ""},
             });
  // The near check above passes for any stored delay under 0.002, so the conversion to seconds is
  // checked exactly here.
  Device f(false);
  f.type("delay", "1.234");
  EXPECT_EQ(f.block->data[0].delay, 0.001234);
}

// A refused value names the unit beside its field, also where an "opt" box
// stands right after the unit.
TEST(XOEQWindow, RefusalsNameTheirUnits) {
  struct Case {
    bool xta;
    const char* field;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {false, "delay", "12", "Allowed: 0 to 11.67 ms"},
      {false, "gain", "25", "Allowed: -15 to 15 dB"},
      {false, "hpFreq", "5", "Allowed: 20 to 20000 Hz"},
      {false, "eqGain", "16", "Allowed: -15 to 15 dB"},
      {false, "eqQ", "20", "Allowed: 0.1 to 10"},
      {true, "delay", "1001", "Allowed: 0 to 1000 ms"},
  };
  // Each case opens its own window with band 1 on, since the band group's fields are disabled
  // while band 1 is off.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xta ? "XTA " : "DCX2496 ") + c.field);
    Device f(c.xta, [](Device& d) { d.band(0).on = true; });
    f.type(c.field, c.typed);
    // The refusal text is read from the field, which holds the last refused message.
    EXPECT_EQ(f.edit(c.field)->refusal, c.refusal);
  }
}

TEST(XOEQWindow, XTATypedFrequenciesSwitchBetweenHzAndKHz) {
  const double refused = NAN;
  // Fields in Hz: band 1 at 500 Hz, the high-pass at 50 Hz.
  const auto inHz = [](Device& d) {
    d.band(0).freq = 500;
    d.hp->current().freq = 50;
  };
  checkTyped(true, inHz,
             {
                 {"eqFreq", "1010", 1019.441, "1.02"},
                 {"eqFreq", "50", 49.606, "49.6"},
                 {"hpFreq", "19", refused, ""},
                 {"hpFreq", "20", 20.069, "20.1"},
                 {"eqGain", "-30", refused, ""},
                 {"gain", "-30", -30, "-30.0"},
                 {"eqQ", "0.52", 0.53, "0.53"},
             });
  Device f(true, inHz);
  f.type("eqFreq", "1010");
  EXPECT_EQ(f.label("eqFreqLabel"), "kHz");
  // Now in kHz: what is typed is read in kHz.
  f.type("eqFreq", "12.5");
  EXPECT_NEAR(f.band(0).freq, 12457.04, 0.01);
  EXPECT_EQ(f.shown("eqFreq"), "12.5");
  // 0.05 kHz is 50 Hz, which snaps below 1000 Hz and turns the field back to Hz.
  f.type("eqFreq", "0.05");
  EXPECT_NEAR(f.band(0).freq, 49.606, 1e-3);
  EXPECT_EQ(f.shown("eqFreq"), "49.6");
  EXPECT_EQ(f.label("eqFreqLabel"), "Hz");
  f.type("hpFreq", "20");
  EXPECT_EQ(f.label("hpFreqLabel"), "Hz");
}

TEST(XOEQWindow, BandPageFollowsTheBandsKind) {
  for (bool xta : {false, true}) {
    SCOPED_TRACE(xta ? "XTA" : "DCX2496");
    // Band 3 gets its own values, among them the Q 2.2 the field shows once band 3 is chosen.
    Device f(xta, [](Device& d) { d.band(2) = {1, 1, 800, 2, 2.2, true}; });
    auto* group = f.find<QGroupBox>("eqGroup");
    // Band 1 is off: its controls are disabled until "On" is ticked.
    EXPECT_FALSE(group->isEnabled());
    f.click("eqOn");
    EXPECT_TRUE(f.band(0).on);
    EXPECT_TRUE(group->isEnabled());

    f.choose("eqN", "3");
    EXPECT_EQ(f.shown("eqQ"), "2.20");
    EXPECT_TRUE(f.hidden("eqSlope"));
    EXPECT_FALSE(f.hidden("eqQ"));
    // The two devices list their band types differently, so the entry and its stored index differ:
    // 2 on the XTA, 0 on the DCX2496.
    f.choose("eqType", xta ? "High shelving" : "Low shelving");
    EXPECT_EQ(f.band(2).eqType, xta ? 2 : 0);
    EXPECT_FALSE(f.hidden("eqSlope"));
    // A shelving band has no Q: the field, its opt box and its label hide, while the stored Q
    // stays 2.2.
    for (const char* q : {"eqQ", "eqQOpt", "eqQLabel"}) EXPECT_TRUE(f.hidden(q)) << q;
    EXPECT_EQ(f.band(2).Q, 2.2);
    EXPECT_EQ(f.find<QComboBox>("eqSlope")->currentText(), "12dB/octave");
    f.choose("eqSlope", "6dB/octave");
    EXPECT_EQ(f.band(2).eqSlope, 0);
    f.choose("eqType", "Parametric");
    EXPECT_TRUE(f.hidden("eqSlope"));
    EXPECT_FALSE(f.hidden("eqQ"));
    // Band 1 again: its own values, nothing of band 3 written into it.
    f.choose("eqN", "1");
    EXPECT_EQ(f.shown("eqQ"), "1.00");
    EXPECT_EQ(f.band(0).eqType, 1);
  }
}

// All cases run in order on one window, so state builds up: "gain unchanged" types the same "1"
// again and still posts, and the checks after the loop see every earlier change.
TEST(XOEQWindow, PostsByControl) {
  for (bool xta : {false, true}) {
    SCOPED_TRACE(xta ? "XTA" : "DCX2496");
    Device f(xta);
    const Posts edit{27};
    struct Case {
      const char* what;
      std::function<void()> act;
      Posts posts;
    } cases[] = {
        {"hpFreq", [&] { f.edit("hpFreq")->KeyDown(Qt::Key_Up, Qt::NoModifier); }, edit},
        {"lpFreq", [&] { f.edit("lpFreq")->KeyDown(Qt::Key_Down, Qt::NoModifier); }, edit},
        {"eqGain", [&] { f.type("eqGain", "3"); }, edit},
        {"eqFreq", [&] { f.edit("eqFreq")->KeyDown(Qt::Key_Up, Qt::ControlModifier); }, edit},
        {"eqQ", [&] { f.type("eqQ", "2"); }, edit},
        {"gain", [&] { f.type("gain", "1"); }, edit},
        {"delay", [&] { f.type("delay", "2"); }, edit},
        {"gain unchanged", [&] { f.type("gain", "1"); }, edit},
        {"optGain", [&] { f.click("optGain"); }, edit},
        {"optDelay", [&] { f.click("optDelay"); }, edit},
        {"bypass", [&] { f.click("bypass"); }, edit},
        {"invert", [&] { f.click("invert"); }, edit},
        {"opt", [&] { f.click("opt"); }, edit},
        {"eqOn", [&] { f.click("eqOn"); }, edit},
        {"hpType", [&] { f.find<QComboBox>("hpType")->setCurrentIndex(3); }, edit},
        {"lpType", [&] { f.find<QComboBox>("lpType")->setCurrentIndex(2); }, edit},
        {"eqType", [&] { f.choose("eqType", "Low shelving"); }, edit},
        {"eqSlope", [&] { f.choose("eqSlope", "12dB/octave"); }, edit},
        {"hpOpt", [&] { f.click("hpOpt"); }, {}},
        {"lpOpt", [&] { f.click("lpOpt"); }, {}},
        {"eqGainOpt", [&] { f.click("eqGainOpt"); }, {}},
        {"eqFreqOpt", [&] { f.click("eqFreqOpt"); }, {}},
        {"eqN", [&] { f.choose("eqN", "2"); }, {}},
        {"nickName", [&] {
           // setText alone commits nothing; the window's own change handler is called as the edit
           // would call it.
           f.find<QLineEdit>("nickName")->setText("Tweeter");
           f.w->nickNameChange();
         }, {3}},
        {"optList", [&] { f.find<QListWidget>("optList")->item(0)->setCheckState(Qt::Checked); }, {1}},
        {"optimizer refresh", [&] { sendMessage(f.w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0); }, edit},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Cleared before each case so the check below sees only that case's marking.
      f.pr.p->modified = false;
      c.act();
      EXPECT_EQ(f.posts(), c.posts);
      EXPECT_EQ(f.pr.p->modified, !c.posts.empty());
    }
    EXPECT_EQ(f.block->nickName, "Tweeter");
    EXPECT_TRUE(f.block->optM);
    EXPECT_TRUE(f.find<QListWidget>("optList")->isEnabled());
    EXPECT_TRUE(f.block->optToTransferFunction);
    EXPECT_TRUE(f.hp->optFreq);
    EXPECT_TRUE(f.lp->optFreq);
    // Index 3 was chosen for hpType above; the XTA and DCX2496 both keep it.
    EXPECT_EQ(f.hp->current().xoType, 3);
  }
}

TEST(XOEQWindow, OptBoxesNeitherRecomputeNorPost) {
  Device f(false);
  // A gain set behind the window's back: only a recomputation shows it.
  f.block->data[0].gain = 6;
  f.click("hpOpt");
  // With the block's default values the total is 0 dB at this point, so 0 here means the hpOpt
  // click did not recompute.
  EXPECT_NEAR(f.block->total.mag[100], 0, 1e-9);
  EXPECT_TRUE(f.posts().empty());
  // optDelay is one of the boxes that recompute, so the 6 dB gain now shows in the total.
  f.click("optDelay");
  EXPECT_NEAR(f.block->total.mag[100], 6, 1e-9);
}

TEST(XOEQWindow, NicknameIsCutToItsCapacity) {
  Device f(false);
  auto* n = f.find<QLineEdit>("nickName");
  // 40 characters of two UTF-8 bytes each, 80 bytes in all.
  n->setText(QString(40, QChar(0xe4)));  // two bytes each
  f.w->nickNameChange();
  EXPECT_LE(f.block->nickName.size(), std::size_t(NICKNAME_LENGTH));
  // The cut keeps 25 whole characters, 50 bytes, never half of a two-byte character.
  EXPECT_EQ(QString::fromStdString(f.block->nickName), QString(25, QChar(0xe4)));
  // An empty text clears the name rather than being refused.
  n->setText("");
  f.w->nickNameChange();
  EXPECT_EQ(f.block->nickName, "");
}

TEST(XOEQWindow, OptimizerRefreshShowsUnsnappedValues) {
  Device f(true);
  // Values set behind the window's back, none on the XTA grids, as an optimiser would leave them.
  f.block->data[0].gain = 2.04;
  f.hp->current().freq = 5000;
  f.band(0).freq = 80;
  sendMessage(f.w, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  EXPECT_EQ(f.shown("gain"), "2.0");
  // The refresh only shows values: the field reads "2.0" while the block keeps 2.04.
  EXPECT_EQ(f.block->data[0].gain, 2.04);
  EXPECT_EQ(f.shown("hpFreq"), "5.00");
  EXPECT_EQ(f.label("hpFreqLabel"), "kHz");
  EXPECT_EQ(f.hp->current().freq, 5000);
  EXPECT_EQ(f.shown("eqFreq"), "80.0");
  EXPECT_EQ(f.label("eqFreqLabel"), "Hz");
}

TEST(XOEQWindow, LeavingCommitsTypedText) {
  Device f(false);
  f.edit("eqGain")->setText("3.24");
  f.edit("hpFreq")->setText("2790");
  // Deactivating commits the text typed into each field, snapping it as Enter would: 3.24 dB
  // becomes 3.2 and 2790 Hz becomes 2730.
  f.w->FormDeactivate();
  EXPECT_NEAR(f.band(0).gain, 3.2, 1e-12);
  EXPECT_EQ(f.hp->current().freq, 2730);
  // One post per committed field.
  EXPECT_EQ(f.posts(), (Posts{27, 27}));
  // Nothing typed since: nothing committed.
  f.w->FormDeactivate();
  EXPECT_TRUE(f.posts().empty());
}

TEST(XOEQWindow, EditsRecomputeAndThePlotsShowTheRecords) {
  Device f(false);
  f.click("eqOn");
  f.type("eqGain", "6");
  f.find<QComboBox>("hpType")->setCurrentIndex(8);  // "L-R 24" at 1000 Hz
  const TGenSettings& s = f.pr.settings();
  int at1k = 0;
  double peak = -100;
  for (int i = 0; i < getNumPoints(); ++i) {
    // Keeps the grid point nearest 1000 Hz, where a Linkwitz-Riley crossover sits at -6 dB.
    if (std::fabs(s.freq[i] - 1000) < std::fabs(s.freq[at1k] - 1000)) at1k = i;
    peak = std::max(peak, f.block->equaliser.mag[i]);
  }
  EXPECT_NEAR(peak, 6, 0.1);
  EXPECT_NEAR(f.block->crossover.mag[at1k], -6, 0.3);

  struct {
    TResponsePlot* plot;
    const TDspResponse* record;
    const char* page;
  } plots[] = {{f.w->totPlot.get(), &f.block->total, "pageGeneral"},
               {f.w->xoPlot.get(), &f.block->crossover, "pageXover"},
               {f.w->eqPlot.get(), &f.block->equaliser, "pageEQ"}};
  for (const auto& p : plots) {
    SCOPED_TRACE(p.page);
    EXPECT_EQ(p.plot->mag.values, p.record->mag);
    EXPECT_EQ(p.plot->phase.values, p.record->phase);
    // Each magnitude axis spans the settings' range, whatever its top.
    EXPECT_NEAR(p.plot->magSet.yMax - p.plot->magSet.yMin, s.spl.range, 1e-9);
    EXPECT_EQ(p.plot->phaseSet.yMin, -180);
    EXPECT_EQ(p.plot->phaseSet.yMax, 180);
    f.find<QTabWidget>("settings")->setCurrentWidget(f.find<QWidget>(p.page));
    // Cleared first, so a non-empty text can only come from this mouse move.
    f.w->statusPanel0->clear();
    // The move is made with the page of that plot shown.
    f.w->imageMouseMove(0, 240, 100);
    EXPECT_FALSE(f.w->statusPanel0->text().isEmpty());
  }
  // The equaliser's +6 dB is the top of its axis below the head room.
  EXPECT_NEAR(f.w->eqPlot->magSet.yMax, 6 + s.spl.headRoom, 0.1);
}

// A block deleted while its window is open: the window lets go at once (the
// typed text and the queued change reach nothing), closes and is freed; a
// second window for a block takes it over from the first.
TEST(XOEQWindow, WindowLetsGoOfItsBlock) {
  for (bool xta : {false, true}) {
    SCOPED_TRACE(xta ? "XTA" : "DCX2496");
    Device f(xta);
    TXOEQWindow* w = f.w;
    // Text left uncommitted and a change queued, to show neither reaches the block after it is
    // gone.
    f.edit("eqGain")->setText("3");
    postMessage(w, WM_VALUE_CHANGED, CHANGE_DEVICE_EQ_GAIN, 0);
    bool confirmed = true;
    // Removing the block must unregister and hide its window at once, before any event runs.
    f.pr.p->removeComponent(f.block, true, confirmed);
    // Cleared because the block is gone; the fixture frees only the window.
    f.block = nullptr;
    EXPECT_EQ(f.pr.mf.openComponentDialog, nullptr);
    EXPECT_TRUE(w->isHidden());
    // A mouse move after removal must not reach the block's records.
    w->imageMouseMove(0, 240, 100);
    // Delivers the queued change, which must now post nothing.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.w);
    EXPECT_TRUE(f.posts().empty());
  }
  Device f(false);
  QPointer<TXOEQWindow> first = f.w;
  auto* block = static_cast<TBehringerDCX2496Component*>(f.block);
  // A second window for the same block queues the deletion of the first and takes the block over.
  QPointer<TDCX2496> second = new TDCX2496(nullptr, 0, 0, block);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(block->openWindow, second.data());
  // Deleting the window that holds the block clears the block's link to it.
  delete second.data();
  EXPECT_EQ(block->openWindow, nullptr);
}

// Each arrow press moves to another entry of the device's Q table after the
// snap, up and down the whole table.
TEST(XOEQWindow, QArrowsWalkTheWholeTable) {
  for (bool xta : {false, true}) {
    SCOPED_TRACE(xta ? "XTA" : "DCX2496");
    // A short grid: every press recomputes and redraws.
    Device f(xta, [](Device& d) {
      // A 20-point grid keeps the many recomputes and redraws of the walk short.
      d.pr.settings().currentRange->nPoint = 20;
      d.pr.settings().buildFrequencyGrid();
    });
    std::vector<double> q;
    // The table ends at its first zero entry.
    for (const double* t = xta ? XTA_Q_TABLE : DCX_Q_TABLE; *t != 0; ++t) q.push_back(*t);
    f.band(0).Q = q.front();
    // Starting at the first entry; a move limit of the table's size lets any forward move count as
    // long as it reaches another entry.
    walkTable(*f.edit("eqQ"), q, f.band(0).Q, int(q.size()));
  }
}

// On a real display (label xvfb): every page of both windows is photographed
// and kept in the build folder.
TEST(XOEQWindowsOnScreen, PagesArePhotographed) {
  // The shots need a real X display; offscreen runs skip the test.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  for (bool xta : {false, true}) {
    Device f(xta, [](Device& d) {
      d.hp->current() = {4, 80};
      d.lp->current() = {4, 2500};
      d.band(0) = {1, 0, 1000, 6, 2, true};
    });
    // Spins the event loop for 300 ms so each page finishes drawing before it is grabbed.
    auto settle = [] {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 300) QApplication::processEvents();
    };
    for (const char* page : {"pageGeneral", "pageXover", "pageEQ", "pageAbout"}) {
      f.find<QTabWidget>("settings")->setCurrentWidget(f.find<QWidget>(page));
      settle();
      const QImage shot = f.w->grab().toImage();
      ASSERT_FALSE(shot.isNull());
      // One file per device and page, saved in the working folder.
      const QString name = QString("/trevum_%1_%2.png").arg(xta ? "xta" : "dcx2496", page);
      EXPECT_TRUE(shot.save(QDir::currentPath() + name));
    }
  }
}

}  // namespace
}  // namespace trevum
