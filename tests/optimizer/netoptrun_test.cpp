// A run of the optimizer without its window: Start, steps and Stop on an RC
// low-pass towards its closed-form corner, the device blocks snapped at Stop,
// and Undo giving back every value and every Thiele/Small unit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "devices/dcx2496.h"
#include "model/componentarray.h"
#include "model/passive.h"
#include "optimizer/netoptrun.h"
#include "optimizer/netoptsettings.h"
#include "platform/random.h"
#include "platform/textfile.h"
#include "tests/common/globalsguard.h"
#include "tests/common/placedcircuit.h"

namespace trevum::testing {
namespace {

// The capacitance that puts the 10 ohm low-pass corner at 1 kHz, from fc = 1/(2πRC):
// 1/(2π·10·1000) ≈ 15.9 µF. The fixture starts the capacitor at twice this value.
const double C0 = 1 / (2 * M_PI * 10 * 1000);

// An RC low-pass (10 ohm, twice its 1 kHz corner capacitance) whose transfer
// function the run moves towards a first-order 1 kHz target.
struct RcRun {
  // Builds the circuit and selects the transfer function from "in" to "out". It leaves edit mode,
  // which start refuses, and computes the project once before any run.
  RcRun() {
    c.grid(20, 20000, 200);
    c.generator("in", {0, 0});
    c.R(10, "in", {0, 0}, "out", {8, 0});
    cap = c.C(2 * C0, "out", {8, 0}, "0", {8, 8});
    c.ground({8, 8});
    c.build();
    p().tfNum[1] = c.node("out");
    p().tfDen[1] = c.node("in");
    p().editMode = false;
    p().computeAll();
    c.tp.mf.optimizer = true;
    // The capacitor is the only marked part. Without a marked passive part, start answers
    // nothingMarked.
    cap->optM = true;
    preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
    preset.lp = {1000, 1, 0, 0.707, true, TNetOptSettings::BUTTERWORTH};
    preset.stepSize = 0.02;
  }
  TGenFilter& p() { return *c.tp.mf.currentProject; }
  // Creates a component by its code, sets its first point, appends it and rebuilds the network so
  // the part belongs to the project before a start. T must be the class the code creates, because
  // the cast is unchecked.
  template <class T>
  T* add(int code, TPoint at) {
    auto* t = static_cast<T*>(createComponent(code, &p()));
    t->pt[0] = at;
    p().components->append(t);
    p().rebuildNetwork();
    return t;
  }
  // The main window's undo as a test needs it: the copy read into a new
  // project, which becomes current.
  TGenFilter* restore(TGenFilter* old, const std::string& copy, const std::function<void(TGenFilter&)>& prepare) {
    // Only text whose first line begins with "GenFilter" is taken; anything else returns null
    // before the current project changes. The new project becomes current before it loads. It
    // loads with relative paths off, then has them turned on, and is rebuilt, handed to prepare
    // and computed. Because restored owns it, the returned pointer lives as long as the fixture.
    auto in = TextFile::memoryReader(copy);
    std::string line;
    if (!in->readLine(line) || line.rfind("GenFilter", 0) != 0) return nullptr;
    auto fresh = std::make_unique<TGenFilter>(&c.tp.mf, false);
    c.tp.mf.currentProject = fresh.get();
    fresh->relativePaths = false;
    fresh->load(*in);
    fresh->relativePaths = true;
    fresh->rebuildNetwork();
    if (prepare) prepare(*fresh);
    fresh->computeAll();
    restored.push_back(std::move(fresh));
    return restored.back().get();
  }
  // The lambda holds this, so the fixture must outlive any undo that calls it.
  TNetOptRun::TRestore restorer() {
    return [this](TGenFilter* old, const std::string& copy, const std::function<void(TGenFilter&)>& prepare) {
      return restore(old, copy, prepare);
    };
  }

  // Members are built in declaration order. The circuit comes before the preset and the run, which
  // both take its main form.
  GlobalsGuard globals;
  PlacedCircuit c;
  TPassiveComponent* cap = nullptr;
  TNetOptSettings preset{&c.tp.mf};
  TNetOptRun run{&c.tp.mf};
  std::vector<std::unique_ptr<TGenFilter>> restored;
};

// The modified flag is read before saving and put back after, so taking a snapshot leaves it as it
// was, whatever save does to it.
std::string projectText(TGenFilter& p) {
  auto out = TextFile::memoryWriter();
  const bool modified = p.modified;
  p.save(*out);
  p.modified = modified;
  return out->contents();
}

// Gives one entry per unit, following each TS driver's unit chain. Each entry holds the unit's
// saved text, its file name and its modified state, so a comparison also catches a changed name or
// flag.
std::vector<std::string> unitTexts(TGenFilter& p) {
  std::vector<std::string> t;
  for (TComponentBase* c : p.components->drivers)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c))
      for (const TTSSpeaker* u = d->units; u; u = u->next) {
        auto out = TextFile::memoryWriter();
        u->save(*out);
        t.push_back(out->contents() + "|" + u->fileName + (u->modified ? "|modified" : "|saved"));
      }
  return t;
}

// For each seed, the run is stepped at most 80 times or until mustStop. After stop, C must lie
// within 2 % of C0, the point stride must be back at 1 and an undo must be on offer.
TEST(OptimizerRunHeadless, AnRcLowPassRunReachesItsCorner) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    RcRun r;
    ASSERT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
    EXPECT_TRUE(r.run.running());
    EXPECT_TRUE(r.p().modified);
    // Seeding after start makes the steps for a given seed draw the same sequence every time.
    seedRandom(seed);
    for (int i = 0; i < 80 && !r.run.mustStop(); ++i) r.run.step(&r.preset);
    r.run.stop();
    EXPECT_FALSE(r.run.running());
    EXPECT_NEAR(r.cap->current().val / C0, 1, 0.02);
    EXPECT_EQ(getPointStep(), 1);
    EXPECT_TRUE(r.run.undoAvailable());
  }
}

// Neither refusal sets the run going or marks the project modified.
TEST(OptimizerRunHeadless, StartIsRefusedInEditModeAndUnderAToleranceAnalysis) {
  RcRun r;
  r.p().editMode = true;
  EXPECT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::refused);
  r.p().editMode = false;
  r.p().toleranceRun = true;
  EXPECT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::toleranceRunning);
  EXPECT_FALSE(r.run.running());
  EXPECT_FALSE(r.p().modified);
}

TEST(OptimizerRunHeadless, StartWithNothingMarkedDoesNotRun) {
  RcRun r;
  r.cap->optM = false;
  // Parts the step never moves (the generator, the ground) count for nothing,
  // marked or not.
  int others = 0;
  // Every part that is not passive gets marked, and the assertion ensures there is at least one,
  // so the nothingMarked answer shows those marks count for nothing.
  for (TComponentBase* c : r.p().components->all)
    if (!dynamic_cast<TPassiveComponent*>(c)) {
      c->optM = true;
      ++others;
    }
  ASSERT_GT(others, 0);
  EXPECT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::nothingMarked);
  EXPECT_FALSE(r.run.running());
  EXPECT_FALSE(r.p().modified);
  // A start with nothing to move leaves no undo behind.
  EXPECT_FALSE(r.run.undoAvailable());
  r.cap->optM = true;
  EXPECT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
}

// Both blocks get a frequency that is off the device grid during the run. Stop snaps only the
// marked block.
TEST(OptimizerRunHeadless, StopSnapsTheOptimisedDeviceBlocksOnly) {
  RcRun r;
  auto* dcx = r.add<TBehringerDCX2496Component>(COMP_DCX2496, {150, 100});
  auto* idle = r.add<TBehringerDCX2496Component>(COMP_DCX2496, {150, 150});
  dcx->optM = true;
  ASSERT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
  dcx->bands[0]->current().freq = 1234.5;
  idle->bands[0]->current().freq = 1234.5;
  r.run.stop();
  // If 1234.5 were already a device value, snapping would change nothing and the checks below
  // would prove nothing.
  ASSERT_NE(dcxNearestFreq(1234.5), 1234.5);
  EXPECT_EQ(dcx->bands[0]->current().freq, dcxNearestFreq(1234.5));
  EXPECT_EQ(idle->bands[0]->current().freq, 1234.5);
}

// The units get distinct states. d1's added second unit becomes current and is marked modified,
// while d2's first unit gets a file name and is marked saved. The project is then marked
// unmodified before both snapshots are taken.
TEST(OptimizerRunHeadless, UndoGivesBackEveryValueAndUnit) {
  RcRun r;
  auto* d1 = r.add<TTSDriverComponent>(COMP_TS_DRIVER, {60, 120});
  auto* d2 = r.add<TTSDriverComponent>(COMP_TS_DRIVER, {100, 120});
  d1->addSpeaker(nullptr);
  TTSSpeaker* second = d1->current;
  second->manufacturer = "Maker";
  second->modified = true;
  d2->units->fileName = "woofer.unt";
  d2->units->modified = false;
  r.p().modified = false;
  const std::string atStart = projectText(r.p());
  const std::vector<std::string> unitsAtStart = unitTexts(r.p());

  ASSERT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
  EXPECT_EQ(r.run.undoProject(), &r.p());
  seedRandom(7);
  for (int i = 0; i < 5; ++i) r.run.step(&r.preset);
  // A run and the user may change values and units meanwhile.
  second->manufacturer = "Other";
  d1->units->param(TTSSpeaker::RE).val = 3.3;
  d2->units->param(TTSSpeaker::FS).val = 99;
  d2->units->fileName = "elsewhere.unt";
  EXPECT_FALSE(r.run.undoAvailable());  // not while running
  r.run.stop();
  // The run and the hand edits must have changed the saved text, or equality after undo would
  // prove nothing.
  ASSERT_NE(projectText(r.p()), atStart);
  ASSERT_TRUE(r.run.undoAvailable());

  // The restored project must match the start in its text and in every unit's text, file name and
  // flag. The undo is then used up.
  TGenFilter* back = r.run.undo(r.restorer());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(projectText(*back), atStart);
  EXPECT_EQ(unitTexts(*back), unitsAtStart);
  EXPECT_FALSE(r.run.undoAvailable());
  EXPECT_EQ(r.run.undoProject(), nullptr);
}

// A unit the run moved holds values its file does not, Autocompute or not:
// Stop marks it, so closing asks about it; a unit the run left as it was
// stays unmarked.
TEST(OptimizerRunHeadless, StopMarksTheUnitsTheRunMoved) {
  // With Autocompute off, the moved unit's RE is set through setLimited during the run. After
  // stop, only that unit is marked modified.
  RcRun r;
  auto* moved = r.add<TTSDriverComponent>(COMP_TS_DRIVER, {60, 120});
  auto* still = r.add<TTSDriverComponent>(COMP_TS_DRIVER, {100, 120});
  moved->current->autoCompute = false;
  ASSERT_FALSE(moved->unitsModified());
  ASSERT_FALSE(still->unitsModified());
  ASSERT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
  moved->current->param(TTSSpeaker::RE).setLimited(6.1);
  r.run.stop();
  EXPECT_TRUE(moved->current->modified);
  EXPECT_FALSE(still->current->modified);
}

// Edit mode during a run ends it without an undo. A run stopped while another project is current
// offers its undo once its own project is current again, and closing that project drops the undo.
TEST(OptimizerRunHeadless, AnotherProjectOrEditModeEndsTheRunAndClosingForgetsTheUndo) {
  RcRun r;
  ASSERT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
  EXPECT_FALSE(r.run.mustStop());
  r.p().editMode = true;
  EXPECT_TRUE(r.run.mustStop());
  r.run.stop();
  EXPECT_FALSE(r.run.undoAvailable());  // stopped in edit mode: no undo
  r.p().editMode = false;

  ASSERT_EQ(r.run.start(&r.preset), TNetOptRun::TStart::started);
  TGenFilter other(&r.c.tp.mf, false);
  r.c.tp.mf.currentProject = &other;
  EXPECT_TRUE(r.run.mustStop());
  r.run.stop();
  EXPECT_FALSE(r.run.undoAvailable());  // not on another project
  // c.tp.p is the project the run started on.
  r.c.tp.mf.currentProject = r.c.tp.p.get();
  EXPECT_TRUE(r.run.undoAvailable());
  r.run.projectEvent(&r.p(), TMainFormBase::TProjectEvent::closing);
  EXPECT_FALSE(r.run.undoAvailable());
  EXPECT_EQ(r.run.undoProject(), nullptr);
}

}  // namespace
}  // namespace trevum::testing
