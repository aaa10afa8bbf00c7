// The optimizer step with a script of errors in place of the trials: where
// each probe and continuation leaves a value, which parts each pass visits,
// the total-volume lock, and the lock and quick mode around a step; then
// one closed-form run on a solved RC low-pass.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "acoustics/box.h"
#include "bench/circuits.h"
#include "bench/systems.h"
#include "acoustics/port.h"
#include "acoustics/tsdriver.h"
#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "devices/xta.h"
#include "filters/analogsections.h"
#include "filters/digitalsections.h"
#include "filters/gscomponent.h"
#include "model/blocks.h"
#include "model/passive.h"
#include "optimizer/netoptstep.h"
#include "optimizer/netoptsettings.h"
#include "platform/random.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/placedcircuit.h"

namespace trevum::testing {
namespace {

// The test sets what optimizerVisible answers. While it is false, a step tries no part.
struct OptimizerForm : TMainFormBase {
  bool visible = true;
  bool optimizerVisible() const override { return visible; }
};

// Answers the scripted errors in order, then a large one, and notes what
// each trial saw.
class ScriptedOpt : public TNetOptStep {
 public:
  using TNetOptStep::TNetOptStep;
  struct Trial {
    TComponentBase* comp;
    bool quick;
  };
  // next indexes the next reply. A test resets it to 0 to replay the script for a second step.
  std::vector<double> errors;
  std::size_t next = 0;
  // One entry per trial, recording the component and whether quick mode was on at that moment.
  std::vector<Trial> trials;
  std::function<void()> onTrial;

  int trialsOf(const TComponentBase* c) const {
    int n = 0;
    for (const Trial& t : trials) n += t.comp == c;
    return n;
  }

 protected:
  // Records the trial and runs the hook, then answers the next scripted error. Past the script
  // every answer is 1e9, so each further trial is worse than any scripted one and ends a
  // continuation.
  double trial(TComponentBase* c) override {
    trials.push_back({c, getQuickMode()});
    if (onTrial) onTrial();
    return next < errors.size() ? errors[next++] : 1e9;
  }
};

// The factors 1 + r·2s/32767 that the generator gives after seeding.
std::vector<double> factorsAfter(std::uint32_t seed, int n, double s) {
  // Seeds again after drawing, so the step under test draws the same factors. A draw of 0 gives 1,
  // and a draw of RAND_MAX_15 gives 1 + 2s, which is 1.04 at s = 0.02.
  seedRandom(seed);
  std::vector<double> f;
  for (int i = 0; i < n; ++i) f.push_back(1 + double(random15()) / RAND_MAX_15 * 2 * s);
  seedRandom(seed);
  return f;
}

class Project {
 public:
  // The project leaves edit mode, targets the transfer function and is marked running so steps
  // make trials. A message pending from setup is taken and dropped.
  Project() {
    tp.p->editMode = false;
    preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
    opt.engine.preset = &preset;
    opt.running = true;
    std::string drop;
    takePendingMessage(drop);
  }
  // Adds a passive part of the given code and value, marked for moving.
  TPassiveComponent* part(int code, double v) {
    auto* c = tp.add<TPassiveComponent>(code);
    c->current().val = v;
    c->optM = true;
    return c;
  }
  // One step that starts with the given counter (3: the step counts from 0).
  void step(int counterBefore = 3) {
    // stepCounter is static, so each step sets it first. One step adds one to it, as the run-less
    // case sees 1 become 2.
    TNetOptStep::stepCounter = counterBefore;
    opt.step();
  }

  GlobalsGuard globals;
  TestProject<OptimizerForm> tp;
  TNetOptSettings preset{&tp.mf};
  ScriptedOpt opt{&tp.mf};
};

// ---- probe and continue ----------------------------------------------------

TEST(OptimizerStep, ProbeAndContinue) {
  // The expected value is a·f0^p·f1^q, with f0 the probe factor and f1 the continuation factor.
  // Trace for {5,4,3,3}: the probe down reaches a/f0, then a/f0·f1 and a/f0·f1² are gains. The tie
  // at f1³ is undone, leaving power 2 and error 3.
  struct Case {
    const char* name;
    std::vector<double> errors;
    int probePower, continuationPower;  // of c and c'
    const char* error;
    bool clampAbove = false;            // the maximum at the probe's value
  };
  std::vector<double> tenGains;
  for (int k = 20; k >= 10; --k) tenGains.push_back(k);
  for (const Case& k : {Case{"a worse probe without gain stays", {5, 6}, -1, 0, "5.000000"},
                        Case{"gains then a tie stop", {5, 4, 3, 3}, -1, 2, "3.000000"},
                        Case{"ten gains end one short", tenGains, -1, 9, "10.000000"},
                        Case{"a clamped continuation", {5, 4}, -1, 0, "4.000000", true}}) {
    SCOPED_TRACE(k.name);
    Project pr;
    const double a = 1e-5;
    TPassiveComponent* c = pr.part(COMP_CAPACITOR, a);
    const std::vector<double> f = factorsAfter(7, 2, pr.preset.stepSize);
    // The maximum sits at the probe's value a/f0, so the upward continuation cannot move the part.
    // It stays at a/f0 with error 4, and the alarm names C1.
    if (k.clampAbove) c->current().maxVal = a / f[0];
    pr.opt.errors = k.errors;
    pr.step();
    EXPECT_NEAR(c->current().val / (a * std::pow(f[0], k.probePower) * std::pow(f[1], k.continuationPower)), 1, 1e-12);
    EXPECT_EQ(pr.opt.error, k.error);
    EXPECT_TRUE(pr.opt.directions[0]);
    if (k.clampAbove) {
      ASSERT_FALSE(pr.opt.alarm.empty());
      EXPECT_EQ(pr.opt.alarm.back(), "C1 reached upper limit");
    } else {
      EXPECT_TRUE(pr.opt.alarm.empty());
    }
  }
}

// Step one probes down to 8/f0, and its continuation at f1 is worse, so 8/f0 stays. Step two
// probes upward with the third draw f2, and its worse continuation at f3 leaves 8/f0·f2, with
// directions[0] now false.
TEST(OptimizerStep, TheNextStepProbesTheOtherWayFirst) {
  Project pr;
  TPassiveComponent* c = pr.part(COMP_RESISTOR, 8);
  const std::vector<double> f = factorsAfter(11, 4, pr.preset.stepSize);
  pr.opt.errors = {5, 6};
  pr.step();
  pr.opt.errors = {5, 6};
  pr.opt.next = 0;
  pr.step();
  EXPECT_NEAR(c->current().val, 8 / f[0] * f[2], 1e-12);
  EXPECT_FALSE(pr.opt.directions[0]);
}

// ---- the passes --------------------------------------------------------------

TEST(OptimizerStep, TheCounterSkipsTheFirstPassiveParts) {
  Project pr;
  std::vector<TPassiveComponent*> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(pr.part(COMP_RESISTOR, 10 + i));
  // With the counter at 2, four steps over four parts visit part i exactly i+1 times. That gives
  // 2, 4, 6 and 8 trials.
  TNetOptStep::stepCounter = 2;
  // Every probe ends at its first continuation: two trials each.
  for (int s = 0; s < 4; ++s) pr.opt.step();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pr.opt.trialsOf(parts[std::size_t(i)]), 2 * (i + 1)) << "part " << i;
}

TEST(OptimizerStep, OnlyMarkedPartsWhileTheWindowIsVisible) {
  Project pr;
  TPassiveComponent* marked = pr.part(COMP_INDUCTOR, 1e-3);
  TPassiveComponent* unmarked = pr.part(COMP_INDUCTOR, 2e-3);
  unmarked->optM = false;
  pr.step();
  // A hidden window stops even the marked part from being tried.
  EXPECT_EQ(pr.opt.trialsOf(marked), 2);
  EXPECT_EQ(pr.opt.trialsOf(unmarked), 0);
  pr.tp.mf.visible = false;
  pr.opt.trials.clear();
  pr.step();
  EXPECT_TRUE(pr.opt.trials.empty());
}

TEST(OptimizerStep, ADelayBlockMayGoBelowZero) {
  for (bool upWins : {false, true}) {
    SCOPED_TRACE(upWins ? "up" : "down");
    Project pr;
    auto* d = pr.tp.add<TDelayComponent>(COMP_DELAY);
    d->optM = true;
    pr.preset.stepSize = 0.1;
    // A delay moves by adding, not by a factor. The step is half the factor's excess over 1, times
    // 1e-4. Starting from a = delta/2, the downward move lands at -delta/2.
    const double delta = (factorsAfter(3, 1, pr.preset.stepSize)[0] - 1) / 2 * 1e-4;
    ASSERT_GT(delta, 0);
    const double a = delta / 2;
    d->current().delay = a;
    // Errors 1 then 2 keep the upward move; the tie 2 and 2 leaves the downward one.
    pr.opt.errors = upWins ? std::vector<double>{1, 2} : std::vector<double>{2, 2};
    pr.step();
    EXPECT_NEAR(d->current().delay, upWins ? a + delta : a - delta, 1e-20);
    EXPECT_EQ(pr.opt.error, upWins ? "1.000000" : "2.000000");
  }
}

class FilterProject : public Project {
 public:
  // The gain is left out. For kinds up to 1, the order is set and corners 500, 1000, 1500 and 2000
  // are given, with every corner and Q unmarked so a test marks only what it checks.
  explicit FilterProject(int kind, int order = 2) {
    g = tp.add<TGsComponent>(COMP_GS);
    g->optM = true;
    g->current().gsType = static_cast<signed char>(kind);
    g->selectSection();
    g->current().gain.opt = false;
    if (kind <= 1) {
      lphp().current().N = order;
      for (int k = 0; k < 4; ++k) {
        lphp().current().fc[k]->val = 500.0 * (k + 1);
        lphp().current().fc[k]->opt = false;
        lphp().current().Q[k]->opt = false;
      }
    }
  }
  LpHp& lphp() { return g->lpHp(); }
  TGsComponent* g;
};

TEST(OptimizerStep, AFilterParameterContinuesWithItsProbeFactor) {
  FilterProject pr(0);
  TComp& fc = *pr.lphp().current().fc[0];
  fc.opt = true;
  const double c = factorsAfter(5, 1, pr.preset.stepSize)[0];
  // Probe down, then two gains upward by the same factor.
  pr.opt.errors = {5, 4, 3};
  pr.step();
  // Trace with one factor c: 500/c scores 5, 500 scores 4 and 500c scores 3. Then 500c² gets 1e9
  // and is undone, leaving 500c after four trials.
  EXPECT_NEAR(fc.val, 500 * c, 1e-9);
  EXPECT_TRUE(fc.optDir);
  EXPECT_EQ(pr.opt.trialsOf(pr.g), 4);
}

TEST(OptimizerStep, JointFrequencyMoveWithFcMult) {
  for (bool upWins : {true, false}) {
    SCOPED_TRACE(upWins ? "up" : "down");
    FilterProject pr(0, 4);
    // The multiplier moves the corners as one parameter, in one probe and one continuation.
    pr.lphp().current().useFcMult = true;
    pr.lphp().optFcMult = true;
    const double c = factorsAfter(9, 1, pr.preset.stepSize)[0];
    pr.opt.errors = upWins ? std::vector<double>{1, 2} : std::vector<double>{2, 2};
    pr.step();
    const double k = upWins ? c : 1 / c;
    // Both corner frequencies of the 4th order move, the Q values and the unused stay.
    EXPECT_NEAR(pr.lphp().current().fc[0]->val, 500 * k, 1e-9);
    EXPECT_NEAR(pr.lphp().current().fc[1]->val, 1000 * k, 1e-9);
    EXPECT_EQ(pr.lphp().current().fc[2]->val, 1500);
    EXPECT_NEAR(pr.lphp().current().fcMult, 1000 * k, 1e-9);
    EXPECT_EQ(pr.opt.error, upWins ? "1.000000" : "2.000000");
    EXPECT_EQ(pr.opt.trials.size(), 2u);
  }
}

TEST(OptimizerStep, DirectFormsAndTheImportedResponseAreNeverMoved) {
  for (int kind : {7, 8, 9}) {
    SCOPED_TRACE(kind);
    FilterProject pr(kind);
    pr.g->current().gain.opt = true;
    pr.step();
    EXPECT_EQ(pr.opt.trialsOf(pr.g), 0);
  }
}

TEST(OptimizerStep, APoleZeroRadiusStepsByItsDistanceFromOne) {
  FilterProject pr(10);
  PoleZeroD& pz = pr.g->poleZeroD();
  // Every pole-zero parameter is unmarked, then only the first angle and radius are marked.
  for (int j = 0; j < 16; ++j) pz.paramAt(j)->opt = false;
  TComp& angle = *pz.paramAt(0);
  TComp& radius = *pz.paramAt(1);
  angle.opt = radius.opt = true;
  angle.val = 0.1;
  radius.val = 0.9;
  const double s = pr.preset.stepSize;
  const std::vector<double> f = factorsAfter(17, 2, s);
  // The radius step shrinks with its distance from one. At 0.9 it is (f1 - 1)·(0.1 + 1e-6), so f1
  // = 1.03 gives about 1.003. Each probe down scores 5 and each continuation 6, so both parameters
  // stay at their probe values.
  const double cRadius = 1 + (f[1] - 1) * (0.1 + 0.000001);
  pr.opt.errors = {5, 6, 5, 6};
  pr.step();
  EXPECT_NEAR(angle.val, 0.1 / f[0], 1e-15);
  EXPECT_NEAR(radius.val, 0.9 / cRadius, 1e-15);
}

TEST(OptimizerStep, AGainBlockMovesItsRealPart) {
  Project pr;
  auto* g = pr.tp.add<TGainComponent>(COMP_GAIN);
  g->optM = true;
  g->current().re.val = 2;
  const std::vector<double> f = factorsAfter(13, 2, pr.preset.stepSize);
  pr.opt.errors = {5, 4, 6};
  pr.step();
  // Trace: 2/f0 scores 5, then 2/f0·f1 scores 4 and is kept. The next continuation scores 6 and is
  // undone.
  EXPECT_NEAR(g->current().re.val, 2 / f[0] * f[1], 1e-12);
}

// ---- the device blocks ----------------------------------------------------

TEST(OptimizerStep, ADeviceDelayStopsAtZero) {
  Project pr;
  auto* b = pr.tp.add<TBehringerDCX2496Component>(COMP_DCX2496);
  b->optM = true;
  b->optDelay = true;
  // The second trial scores better, yet the delay ends at exactly 0 after two trials.
  pr.opt.errors = {2, 1};
  pr.step();
  EXPECT_EQ(b->channel().delay, 0);
  EXPECT_EQ(pr.opt.trialsOf(b), 2);
}

template <class Block>
void bandsOnlyWhenOn(int code) {
  Project pr;
  auto* b = pr.tp.add<Block>(code);
  b->optM = true;
  auto band = [&](int k, bool on, int eqType) -> auto& {
    auto& d = b->bands[k]->current();
    d.on = on;
    d.eqType = static_cast<std::uint8_t>(eqType);
    return *b->bands[k];
  };
  band(0, true, 1).optGain = true;   // tried
  band(1, false, 1).optGain = true;  // off
  band(2, true, 1).optQ = true;      // tried: parametric
  band(3, true, 0).optQ = true;      // a shelf has no Q to move
  band(4, true, 0).optFreq = true;   // tried
  b->lp->optFreq = true;             // its type is off
  pr.step();
  EXPECT_EQ(pr.opt.trialsOf(b), 6);
}

TEST(OptimizerStep, DeviceBandsOnlyWhenOnAndQOnlyWhenParametric) {
  bandsOnlyWhenOn<TBehringerDCX2496Component>(COMP_DCX2496);
  bandsOnlyWhenOn<TXTAXOComponent>(COMP_XTA_XO);
}

TEST(OptimizerStep, ADriveRackCellIsTriedBothWaysFromOneValue) {
  Project pr;
  auto* b = pr.tp.add<TDriveRackEQComponent>(COMP_DRIVERACK_EQ);
  b->optM = true;
  TDriveRackC& f = b->peq[0]->current().freq;
  f.opt = true;
  // Both trials start from the one value a: a·c first, then a/c, so their product is a². The first
  // scores better, and the value ends there.
  const double a = f.val;
  std::vector<double> seen;
  pr.opt.onTrial = [&] { seen.push_back(f.val); };
  pr.opt.errors = {1, 2};
  pr.step();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_GT(seen[0], a);
  EXPECT_LT(seen[1], a);
  EXPECT_NEAR(seen[0] * seen[1], a * a, 1e-9 * a * a);
  EXPECT_EQ(f.val, seen[0]);
}

// Parametric mode steps the parametric bands in use; graphic mode only the
// gains of the graphic bands of the model's table (15 for model 6).
TEST(OptimizerStep, ADriveRackEqualiserInGraphicModeStepsOnlyGraphicGains) {
  for (bool graphic : {false, true}) {
    SCOPED_TRACE(graphic ? "graphic" : "parametric");
    Project pr;
    seedRandom(5);
    auto* b = pr.tp.add<TDriveRackEQComponent>(COMP_DRIVERACK_EQ);
    b->optM = true;
    // applyModel sets up model 6's bands. eqType 1 selects graphic mode.
    b->data[0].model = 6;
    b->applyModel();
    if (graphic) b->data[0].eqType = 1;
    TDriveRack::TCData& p0 = b->peq[0]->current();
    TDriveRack::TCData& g0 = b->geq[0]->current();
    TDriveRack::TCData& g14 = b->geq[14]->current();
    TDriveRack::TCData& g15 = b->geq[15]->current();
    for (TDriveRackC* c : {&p0.gain, &p0.freq, &g0.gain, &g0.freq, &g0.Q, &g14.gain, &g15.gain}) c->opt = true;
    const TDriveRack::TCData p0Was = p0, g0Was = g0, g15Was = g15;
    const double g14Was = g14.gain.val;
    // Each qualifying parameter scores 1 moving up and 2 on its next trial, so it moves up. Four
    // trials mean two parameters: p0's frequency and gain, or the gains of g0 and g14.
    pr.opt.errors = {1, 2, 1, 2};  // each upward step kept
    pr.step();
    EXPECT_EQ(pr.opt.trialsOf(b), 4);
    EXPECT_EQ(p0.freq.val != p0Was.freq.val, !graphic);
    EXPECT_EQ(p0.gain.val != p0Was.gain.val, !graphic);
    EXPECT_EQ(g0.gain.val > g0Was.gain.val, graphic);
    EXPECT_EQ(g14.gain.val > g14Was, graphic);
    EXPECT_EQ(g0.freq.val, g0Was.freq.val);
    EXPECT_EQ(g0.Q.val, g0Was.Q.val);
    EXPECT_EQ(g15.gain.val, g15Was.gain.val) << "beyond the model's table";
  }
}

// ---- box-side components ------------------------------------------------------

TEST(OptimizerStep, ThieleSmallDependantsFollowOnlyWithAutoCompute) {
  for (bool autoCompute : {true, false}) {
    SCOPED_TRACE(autoCompute);
    Project pr;
    auto* d = pr.tp.add<TTSDriverComponent>(COMP_TS_DRIVER);
    ASSERT_NE(d->current, nullptr);
    d->optM = true;
    d->current->autoCompute = autoCompute;
    // Only BL is marked among the unit's parameters.
    for (int i = 0; i < d->paramListSize(); ++i) d->paramAt(i)->opt = i == TTSSpeaker::BL;
    auto v = [&](int k) { return d->paramAt(k)->val; };
    const double qes = v(TTSSpeaker::QES), bl = v(TTSSpeaker::BL);
    pr.opt.errors = {5, 6};
    pr.step();
    ASSERT_NE(v(TTSSpeaker::BL), bl);
    using S = TTSSpeaker;
    if (autoCompute)
      EXPECT_NEAR(v(S::QES), 2 * M_PI * v(S::FS) * v(S::MMS) * v(S::RE) / (v(S::BL) * v(S::BL)), 1e-9 * qes);
    else
      EXPECT_EQ(v(TTSSpeaker::QES), qes);
  }
}

// ---- the total-volume lock ------------------------------------------------

class BoxProject : public Project {
 public:
  BoxProject() {
    // Volumes are in cubic metres, and every box joins the sum lock. Fill, Qb and Ql are unmarked
    // so only volume can move. Only the first box is marked, and the 0.060 total equals the sum.
    for (double litres : {10.0, 20.0, 30.0}) {
      auto* b = tp.add<TBoxComponent>(COMP_BOX);
      b->data.V.val = litres / 1000;
      b->lockSumVolume = true;
      for (TComp* p : {&b->data.fill, &b->data.Qb, &b->data.Ql}) p->opt = false;
      boxes.push_back(b);
    }
    boxes[0]->optM = true;
    opt.boxes = boxes;
    preset.box.lockTotalVolume = true;
    preset.boxTotalVolume = 0.060;
  }
  double V(int i) const { return boxes[std::size_t(i)]->data.V.val; }
  std::vector<TBoxComponent*> boxes;
};

TEST(OptimizerStep, LockedBoxesShareTheExcess) {
  BoxProject pr;
  pr.opt.errors = {5, 4};
  pr.step();
  // The excess is what box 0 gained, V0 - 0.010, and the other two boxes take half each. If V0
  // became 0.0104, they become 0.0198 and 0.0298, and the sum stays 0.060.
  const double excess = pr.V(0) + 0.050 - 0.060;
  ASSERT_GT(std::abs(excess), 1e-6);
  EXPECT_NEAR(pr.V(1), 0.020 - excess / 2, 1e-15);
  EXPECT_NEAR(pr.V(2), 0.030 - excess / 2, 1e-15);
  EXPECT_NEAR(pr.V(0) + pr.V(1) + pr.V(2), 0.060, 1e-15);
}

TEST(OptimizerStep, APortOfAMovedBoxIsTunedToItsNewVolume) {
  BoxProject pr;
  auto* port = pr.tp.add<TPortComponent>(COMP_PORT);
  // Box 1 moves only through the shared excess. The port's Fb after the step must equal a fresh
  // tuning to that volume.
  port->setLink(pr.boxes[1]);
  port->updateTuning();
  const double before = port->data.Fb.val;
  pr.opt.errors = {5, 4};
  pr.step();
  const double after = port->data.Fb.val;
  port->updateTuning();
  EXPECT_NE(after, before);
  EXPECT_DOUBLE_EQ(after, port->data.Fb.val);
}

TEST(OptimizerStep, ALoneLockedBoxOrNoTotalLockMovesNoOther) {
  for (const char* name : {"alone", "no total lock", "impedance mode"}) {
    SCOPED_TRACE(name);
    BoxProject pr;
    // Each case is picked by the first letter of its name, and in each only box 0 moves.
    if (name[0] == 'a') pr.boxes[1]->lockSumVolume = pr.boxes[2]->lockSumVolume = false;
    if (name[0] == 'n') pr.preset.box.lockTotalVolume = false;
    if (name[0] == 'i') pr.preset.netOptTo = TNetOptSettings::TO_IMPEDANCE;
    pr.opt.errors = {5, 4};
    pr.step();
    EXPECT_NE(pr.V(0), 0.010);
    EXPECT_EQ(pr.V(1), 0.020);
    EXPECT_EQ(pr.V(2), 0.030);
  }
}

// ---- around the step --------------------------------------------------------

TEST(OptimizerStep, WithoutARunOnlySimulatesAndRefreshes) {
  Project pr;
  TPassiveComponent* c = pr.part(COMP_RESISTOR, 8);
  // Without a run, the step still raises the counter, calls refresh and updateSchematic once each,
  // shows the preset's level and posts one refresh message to the open dialog. It makes no trial
  // and moves nothing.
  pr.opt.running = false;
  int refreshes = 0, schematics = 0;
  double level = -1;
  pr.opt.refresh = [&] { ++refreshes; };
  pr.opt.updateSchematic = [&] { ++schematics; };
  pr.opt.showLevel = [&](double v) { level = v; };
  pr.preset.level_ = 87.5;
  MessageTarget window;
  pr.tp.mf.openComponentDialog = &window;
  pr.step(1);
  // Delivers the posted message before its receipt is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(c->current().val, 8);
  EXPECT_TRUE(pr.opt.trials.empty());
  EXPECT_EQ(TNetOptStep::stepCounter, 2);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(schematics, 1);
  EXPECT_EQ(level, 87.5);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].msg, WM_VALUE_CHANGED);
  EXPECT_EQ(window.received[0].wParam, CHANGE_REFRESH);
  EXPECT_EQ(window.received[0].lParam, 0);
}

TEST(OptimizerStep, QuickModeInTrialsOnly) {
  struct Case {
    const char* name;
    bool liveUpdate, xoPoint, quick;
  };
  // Trials run quick only when neither live update nor a crossover point is in use. Quick mode is
  // off again after every step.
  for (const Case& k : {Case{"plain", false, false, true}, Case{"live update", true, false, false},
                        Case{"crossover point in use", false, true, false}}) {
    SCOPED_TRACE(k.name);
    Project pr;
    pr.part(COMP_RESISTOR, 8);
    pr.preset.liveUpdate = k.liveUpdate;
    pr.opt.engine.xoPointInUse = k.xoPoint;
    pr.step();
    ASSERT_FALSE(pr.opt.trials.empty());
    for (const ScriptedOpt::Trial& t : pr.opt.trials) EXPECT_EQ(t.quick, k.quick);
    EXPECT_FALSE(getQuickMode());
  }
}

TEST(OptimizerStep, HoldsTheProjectLockThroughout) {
  Project pr;
  pr.part(COMP_RESISTOR, 8);
  std::vector<bool> taken;
  // Tries the lock from a separate thread, joined at once, and releases it straight away if taken.
  auto tryFromAnotherThread = [&] {
    bool ok = false;
    std::thread t([&] {
      ok = pr.tp.mf.projectLock.tryEnter();
      if (ok) pr.tp.mf.projectLock.leave();
    });
    t.join();
    return ok;
  };
  pr.opt.onTrial = [&] { taken.push_back(tryFromAnotherThread()); };
  pr.opt.refresh = [&] { taken.push_back(tryFromAnotherThread()); };
  pr.step();
  // The two trials and one refresh each find the lock held; after the step it is free.
  ASSERT_EQ(taken.size(), 3u);
  for (bool t : taken) EXPECT_FALSE(t);
  EXPECT_TRUE(tryFromAnotherThread());
}

// ---- a closed form -----------------------------------------------------------

// 10 Ω into a capacitor: the first-order Butterworth low-pass at 1 kHz has
// C = 1/(2π·10 Ω·1 kHz); the run starts from twice that.
TEST(OptimizerStep, AnRcLowPassConvergesOnItsCorner) {
  const double C0 = 1 / (2 * M_PI * 10 * 1000);
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    PlacedCircuit c;
    c.grid(20, 20000, 200);
    c.generator("in", {0, 0});
    c.R(10, "in", {0, 0}, "out", {8, 0});
    TPassiveComponent* cap = c.C(2 * C0, "out", {8, 0}, "0", {8, 8});
    c.ground({8, 8});
    c.build();
    TGenFilter& p = *c.tp.p;
    p.tfNum[1] = c.node("out");
    p.tfDen[1] = c.node("in");
    p.editMode = false;
    p.computeComponents();
    c.tp.mf.optimizer = true;
    cap->optM = true;

    TNetOptSettings preset(&c.tp.mf);
    preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
    preset.lp = {1000, 1, 0, 0.707, true, TNetOptSettings::BUTTERWORTH};
    TNetOptStep opt(&c.tp.mf);
    opt.engine.preset = &preset;
    opt.engine.computeTargets();
    opt.running = true;
    setPointStep(5);
    seedRandom(seed);
    auto run = [&](double s, int steps) {
      preset.stepSize = s;
      for (int i = 0; i < steps; ++i) opt.step();
    };
    // Fifty steps at 0.02 bring C within 3 % with an error below 0.1. Fifty more at 0.001 bring it
    // within 0.2 %.
    run(0.02, 50);
    EXPECT_NEAR(cap->current().val / C0, 1, 0.03);
    EXPECT_LT(std::stod(opt.error), 0.1);
    run(0.001, 50);
    EXPECT_NEAR(cap->current().val / C0, 1, 0.002);
  }
}

// ---- trials in the transfer-function mode ---------------------------------------

// The trial made reachable.
class OpenStep : public TNetOptStep {
 public:
  using TNetOptStep::TNetOptStep;
  // Lets a test call the protected trial on any part.
  double trialOf(TComponentBase* c) { return trial(c); }
};

// The benchmarks' 3-way crossover or system, every passive part marked, the
// transfer function from the generator to the woofer's output, a 4th-order
// low-pass target, quick mode at the stride.
struct TransferCase {
  TransferCase(bool system, int stride)
      : x(system ? std::make_unique<bench::ThreeWaySystem>() : std::make_unique<bench::ThreeWay>()) {
    TGenFilter& p = *x->p;
    p.editMode = false;
    const TComponentList& rlc = p.components->rlc;
    // Every part in the rlc list is marked. The transfer function runs from the generator's node 1
    // to node 2 of the third such part.
    for (int k = 0; k < rlc.count; ++k) rlc[k]->optM = true;
    p.tfNum[1] = rlc[2]->nodes[2];
    p.tfDen[1] = x->gen->nodes[1];
    x->mf.optimizer = true;
    preset.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
    preset.lp = {400, 4, 0, 0.707, true, TNetOptSettings::LINKWITZ};
    opt.engine.preset = &preset;
    opt.running = true;
    setPointStep(stride);
    setQuickMode(true);
    // Quick mode and the stride are set before the project and the targets are computed.
    p.computeAll();
    opt.engine.computeTargets();
  }
  GlobalsGuard globals;
  // x must stay declared before preset and opt, whose initialisers read x->mf.
  std::unique_ptr<bench::Schematic> x;
  TNetOptSettings preset{&x->mf};
  OpenStep opt{&x->mf};
};

// A trial here solves and forms the transfer level only; its levels and
// error must be those of the full simulation, with every part moved by 30 %
// (the notches and the drivers' resonances come and go under the points).
TEST(OptimizerStep, TransferTrialsGiveTheFullSimulationsError) {
  for (bool system : {false, true})
    for (int stride : {1, 5}) {
      SCOPED_TRACE(::testing::Message() << (system ? "system" : "crossover") << ", stride " << stride);
      TransferCase t(system, stride);
      TNetOptEngine& e = t.opt.engine;
      // The fast path must be taken here, or the trial would simply run the full simulation and
      // the comparison would prove nothing.
      ASSERT_TRUE(e.simulateTransferLevel());
      const TComponentList& rlc = t.x->p->components->rlc;
      for (int k = 0; k < rlc.count; ++k) {
        auto* c = static_cast<TPassiveComponent*>(rlc[k]);
        // Parts alternate between 1.3 and 0.7 times their value and stay moved, so each later
        // trial sees every earlier change.
        c->setValueInLimits(c->current().val * (k % 2 ? 0.7 : 1.3));
        const double fast = t.opt.trialOf(c);
        // The trial's levels are copied before simulate(0) overwrites simLevel.
        const auto level = e.simLevel;
        e.simulate(0);
        const double full = e.errorValue();
        // The comparison is exact: the error and the level at every stride point must match bit
        // for bit.
        ASSERT_EQ(fast, full) << "part " << k;
        for (int i = 0; i < getNumPoints(); i += stride)
          ASSERT_EQ(level[std::size_t(i)], e.simLevel[std::size_t(i)]) << "part " << k << ", point " << i;
      }
    }
}

// Where the error reads more than the transfer level, or the solve is not a
// plain one, the trial runs the full simulation.
TEST(OptimizerStep, OtherModesAndNonlinearSolvesTakeTheFullSimulation) {
  struct Case {
    const char* name;
    std::function<void(TransferCase&)> set;
  } cases[] = {
      {"impedance mode", [](TransferCase& t) { t.preset.netOptTo = TNetOptSettings::TO_IMPEDANCE; }},
      {"driver-output mode", [](TransferCase& t) { t.preset.netOptTo = TNetOptSettings::TO_DRIVER_OUTPUT; }},
      {"power sums", [](TransferCase& t) { t.x->p->settings->power->enable = true; }},
      {"nonlinear model", [](TransferCase& t) { t.x->p->settings->nonLinMod = 1; }},
      {"transfer node beyond the network", [](TransferCase& t) { t.x->p->tfNum[1] = 999; }},
      {"edit mode", [](TransferCase& t) { t.x->p->editMode = true; }},
  };
  // Each change alone, made on a fresh crossover at stride 5, turns the transfer-level path off.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TransferCase t(false, 5);
    k.set(t);
    EXPECT_FALSE(t.opt.engine.simulateTransferLevel());
  }
}

// The trials leave the totals alone; the step's closing simulation must
// leave the project as a fresh computation of the accepted values would.
TEST(OptimizerStep, AfterAStepTheProjectIsAFreshComputationsOfItsValues) {
  TransferCase t(true, 5);
  seedRandom(7);
  TNetOptStep::stepCounter = 3;
  t.opt.step();
  TGenFilter& p = *t.x->p;
  // The totals after the step are copied, and the project is recomputed from scratch in quick
  // mode. The two are compared at every fifth point, the impedance with a relative tolerance.
  const auto tfMag = p.tfMag, zMag = p.zMag;
  setQuickMode(true);
  p.computeAll();
  for (int i = 0; i < getNumPoints(); i += 5) {
    const std::size_t k = std::size_t(i);
    EXPECT_NEAR(tfMag[k], p.tfMag[k], 1e-10) << i;
    EXPECT_NEAR(zMag[k], p.zMag[k], 1e-12 * p.zMag[k]) << i;
  }
}

}  // namespace
}  // namespace trevum::testing
