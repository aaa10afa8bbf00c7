/*
 * Runs one optimizer iteration over the current project under its lock. It visits passive parts,
 * delays, transfer-function sections, gains, the DSP device blocks and box parameters in that
 * order. Each marked value is moved by a random factor or offset and judged by a trial that solves
 * the network again and reads the engine's error. Scaling values go through probeAndContinue,
 * which flips a direction flag per value on each call; offsets and device steps go through
 * twoSided. jOmega_ is taken from the project settings at the start of each step and read by every
 * recompute, and after the passes the whole network is simulated and the window's hooks are
 * called.
 */
#include "optimizer/netoptstep.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "acoustics/box.h"
#include "acoustics/boxcomponentbase.h"
#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "devices/xta.h"
#include "filters/gscomponent.h"
#include "model/blocks.h"
#include "model/comp.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/kindtraits.h"
#include "model/mainformbase.h"
#include "model/optimizerparts.h"
#include "model/passive.h"
#include "optimizer/netoptsettings.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/random.h"

namespace trevum {

// Shared by every instance; step advances it on each call, even when no run is on.
int TNetOptStep::stepCounter = 0;

namespace {

// Section kinds the step never moves: the two direct forms and the imported response.
bool neverOptimised(int gsType) { return gsType == 7 || gsType == 8 || gsType == 9; }
// For this kind, the even parameters past index 0 get a step scaled by their distance from 1; see
// transferFunctionPass.
constexpr int GS_POLE_ZERO = 10;

// The fraction random15/RAND_MAX_15 that scales every random step below.
double draw() { return double(random15()) / RAND_MAX_15; }

}  // namespace

TNetOptStep::TNetOptStep(TMainFormBase* mainForm) : engine(mainForm), mainForm_(mainForm) {}

double TNetOptStep::trial(TComponentBase* changed) {
  // The partial solve from the changed part's second node (node 0 when there is none) runs only
  // when simulateTransferLevel answers false.
  if (!engine.simulateTransferLevel()) engine.simulate(changed ? changed->nodes[1] : 0);
  return engine.errorValue();
}

void TNetOptStep::step() {
  if (!mainForm_) return;
  // Held until return, so the passes, the final simulation and the display hooks all run under the
  // project lock.
  std::lock_guard<ProjectLock> hold(mainForm_->projectLock);
  const TNetOptSettings* preset = engine.preset;
  // Quick mode is on during the passes unless the preset asks for live updates or a crossover
  // point is locked; it is switched off again before return.
  setQuickMode(!(preset && preset->liveUpdate) && !engine.xoPointInUse);
  stepCounter = (stepCounter + 1) % 4;
  TGenFilter* p = mainForm_->currentProject;
  const TGenSettings* s = p ? p->settings : nullptr;
  if (running && preset && p && s) {
    // Set before the passes, because every recompute lambda reads jOmega_.
    jOmega_ = s->jOmega;
    passivePass();
    delayPass();
    transferFunctionPass();
    gainPass();
    devicePasses();
    boxSidePass();
  }
  // Runs whether or not the passes did, so a step without a run just recomputes the simulation.
  engine.simulate(0);
  if (refresh) refresh();
  if (updateSchematic) updateSchematic();
  if (showLevel && preset) showLevel(preset->level_);
  setQuickMode(false);
  if (mainForm_->openComponentDialog) postMessage(mainForm_->openComponentDialog, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
}

void TNetOptStep::setError(double e) { error = cformat("%f", e); }

void TNetOptStep::takeMessage() {
  std::string m;
  if (takePendingMessage(m)) alarm.push_back(m);
}

void TNetOptStep::probeAndContinue(const TProbe& p, double c, double cNext) {
  auto setTo = [&](double v) {
    p.set(v);
    if (p.recompute) p.recompute();
  };
  const double a = *p.value;
  // The continuation below runs opposite to the probe. Example: with dir true, a = 10 and c =
  // cNext = 1.02, the probe tries 10.2, then 10.0, 9.804 and so on while each trial beats the
  // best; the setter may clamp each value first.
  setTo(*p.dir ? a * c : a / c);
  double best = trial(p.comp);
  double vb = *p.value;
  for (int k = 0; k < OPT_MAX_CONTINUATION; ++k) {
    vb = *p.value;
    setTo(*p.dir ? vb / cNext : vb * cNext);
    const double e = trial(p.comp);
    // Written as !(e < best), so a NaN error also ends the continuation.
    if (!(e < best)) break;
    best = e;
  }
  *p.dir = !*p.dir;
  setError(best);
  *p.value = vb;
  if (p.recompute) p.recompute();
  takeMessage();
}

double TNetOptStep::twoSided(TComponentBase* comp, double* value, double up, double down,
                         const std::function<void()>& recompute, double* best) {
  *value = up;
  recompute();
  const double eu = trial(comp);
  *value = down;
  recompute();
  const double ed = trial(comp);
  if (eu < ed) *value = up;
  if (best) *best = minOf(eu, ed);
  return eu;
}

void TNetOptStep::passivePass() {
  const double s = engine.preset->stepSize;
  const TComponentList& rlc = mainForm_->currentProject->components->rlc;
  // Starting at stepCounter (0 to 3) leaves the first few passive parts out on three of every four
  // steps; parts past MAX_DIRECTIONS are never moved.
  for (int i = stepCounter; i < std::min(rlc.count, MAX_DIRECTIONS); ++i) {
    auto* c = optimizerPart<TPassiveComponent>(rlc[i]);
    if (!c || !c->isOptimizing()) continue;
    // The probe and the continuation get independent factors, each between 1 and 1 + 2s; a
    // stepSize of 0.02 gives at most 1.04.
    const double f = 1 + draw() * 2 * s;
    const double fNext = 1 + draw() * 2 * s;
    bool dir = directions[std::size_t(i)];
    probeAndContinue({c, &c->current().val, &dir, [c](double v) { c->setValueInLimits(v); },
                      [c, this] { c->compute(jOmega_); }},
                     f, fNext);
    directions[std::size_t(i)] = dir;
  }
}

void TNetOptStep::delayPass() {
  const double s = engine.preset->stepSize;
  const TGenSettings& settings = *mainForm_->currentProject->settings;
  for (TComponentBase* b : mainForm_->currentProject->components->all) {
    auto* d = optimizerPart<TDelayComponent>(b);
    if (!d || !d->isOptimizing()) continue;
    // The offset is at most s × 0.0001 in the delay's units, so a stepSize of 0.02 gives at most
    // 2e-6.
    const double delta = draw() * s * 0.0001;
    double& delay = d->current().delay;
    const double a = delay;
    double best = 0;
    // Only the smaller of the two errors is shown; the upward one that twoSided returns is
    // dropped.
    twoSided(d, &delay, a + delta, a - delta, [d, &settings] { d->computeResponse(settings); }, &best);
    setError(best);
  }
}

void TNetOptStep::transferFunctionPass() {
  const double s = engine.preset->stepSize;
  for (TComponentBase* b : mainForm_->currentProject->components->gsBlocks) {
    auto* g = optimizerPart<TGsComponent>(b);
    if (!g || !g->isOptimizing() || !g->section) continue;
    const int kind = g->current().gsType;
    if (neverOptimised(kind)) continue;
    GsBase& sec = *g->section;
    auto recompute = [g, this] { g->compute(jOmega_); };
    int first = 0, stride = 1;
    // Sections that share a corner-frequency multiplier move all their odd-indexed parameters
    // together, and afterwards only the even ones are probed one by one (first 0, stride 2).
    // Example: with six parameters, 1, 3 and 5 scale jointly, then 0, 2 and 4 are probed.
    if (double* fcMult = sec.jointFcMultiplier()) {
      // Every corner frequency with fcMult, past their limits.
      const double c = 1 + draw() * 2 * s;
      auto scaleAll = [&](double k) {
        for (int i = 1; i < sec.getNumParams(); i += 2)
          if (TComp* f = sec.getOptParam(i, true)) f->val *= k;
      };
      scaleAll(c);
      recompute();
      const double e1 = trial(g);
      // Dividing by c² from a·c lands on a/c for the downward trial; multiplying back by c²
      // restores a·c when that was better.
      scaleAll(1 / (c * c));
      recompute();
      const double e2 = trial(g);
      if (e1 < e2) {
        scaleAll(c * c);
        *fcMult *= c;
        setError(e1);
      } else {
        *fcMult /= c;
        setError(e2);
      }
      first = 1;
      stride = 2;
    }
    for (int i = first; i < sec.getNumParams(); i += stride) {
      TComp* p = sec.getOptParam(i, false);
      if (!p || !p->opt) continue;
      double c = 0;
      // Example: val 0.9 with s 0.02 gives c of at most 1 + 0.100001 × 0.04 ≈ 1.004, so values
      // near 1 move in tiny steps.
      if (kind == GS_POLE_ZERO && i > 0 && i % 2 == 0)
        c = 1 + draw() * (std::abs(1 - p->val) + 0.000001) * 2 * s;
      else
        c = 1 + draw() * 2 * s;
      probeAndContinue({g, &p->val, &p->optDir, [p](double v) { p->setLimited(v); }, recompute}, c, c);
    }
  }
}

void TNetOptStep::gainPass() {
  const double s = engine.preset->stepSize;
  for (TComponentBase* b : mainForm_->currentProject->components->gains) {
    auto* g = optimizerPart<TGainComponent>(b);
    if (!g || !g->isOptimizing()) continue;
    TComp& re = g->current().re;
    const double c = 1 + draw() * 2 * s;
    const double cNext = 1 + draw() * 2 * s;
    // The direction lives in the value's own optDir, not in the directions array used by the
    // passive pass.
    probeAndContinue({g, &re.val, &re.optDir, [&re](double v) { re.setLimited(v); }, {}}, c, cNext);
  }
}

// The probes of one device whose sections and bands hold plain values.
struct TDeviceSteps {
  // Each answers the value one step up or down from the given one, by the drawn fraction x.
  double (*freq)(double, bool, double);
  double (*Q)(double, bool, double);
  double (*gain)(double, bool, double);
};

// One device block at a time: x drawn, then the block's gain and delay, then
// the kind's sections and bands through `parts(block, x, eu)`, which leaves
// the error of its last upward trial in eu. `gainStep(block, a, up, x)`
// answers the gain one step up or down from a.
template <class Block, class GainStep, class Parts>
void TNetOptStep::devicePass(GainStep gainStep, Parts parts) {
  const double s = engine.preset->stepSize;
  for (TComponentBase* c : mainForm_->currentProject->components->all) {
    auto* b = optimizerPart<Block>(c);
    if (!b || !b->isOptimizing()) continue;
    // One draw per block, shared by its gain, its sections and its bands.
    const double x = draw() * s;
    auto recompute = [b, this] { b->compute(jOmega_); };
    std::optional<double> eu;
    if (b->optGain) {
      double& g = b->channel().gain;
      const double a = g;
      // eu holds the upward trial's error, so the error shown is that of the block's last upward
      // trial, not the best one.
      eu = twoSided(b, &g, gainStep(b, a, true, x), gainStep(b, a, false, x), recompute);
    }
    if (b->optDelay) {
      double& delay = b->channel().delay;
      const double delta = draw() * s * 0.0001;
      const double a = delay;
      twoSided(b, &delay, a + delta, maxOf(0.0, a - delta), recompute);
    }
    parts(b, x, eu);
    // A block whose only trial was its delay leaves the error display unchanged.
    if (eu) setError(*eu);
    takeMessage();
  }
}

template <class Block>
void TNetOptStep::xoeqPass(const TDeviceSteps& steps) {
  auto gainStep = [&steps](Block*, double a, bool up, double x) { return steps.gain(a, up, x); };
  devicePass<Block>(gainStep, [&](Block* b, double x, std::optional<double>& eu) {
    auto recompute = [b, this] { b->compute(jOmega_); };
    auto both = [&](double* v, double (*f)(double, bool, double)) {
      const double a = *v;
      eu = twoSided(b, v, f(a, true, x), f(a, false, x), recompute);
    };
    for (auto* sec : {b->lp.get(), b->hp.get()})
      if (sec && sec->optFreq && sec->current().xoType != 0) both(&sec->current().freq, steps.freq);
    for (auto& band : b->bands) {
      auto& d = band->current();
      if (!d.on) continue;
      if (band->optFreq) both(&d.freq, steps.freq);
      if (band->optGain) both(&d.gain, steps.gain);
      // Q is stepped only for eqType 1 bands; switched-off bands are skipped entirely.
      if (band->optQ && d.eqType == 1) both(&d.Q, steps.Q);
    }
  });
}

// A DriveRack cell steps itself in place: both trials start from the value
// it held before them.
double TNetOptStep::cellTrial(TComponentBase* block, TDriveRack& cell, TDriveRackC& c,
                          void (TDriveRack::*stepper)(bool, double), double x) {
  const double a = c.val;
  (cell.*stepper)(true, x);
  const double up = c.val;
  c.val = a;
  (cell.*stepper)(false, x);
  const double down = c.val;
  return twoSided(block, &c.val, up, down, [block, this] { block->compute(jOmega_); });
}

void TNetOptStep::driveRackPasses() {
  // The block's gain steps itself in place too.
  auto gainStep = [](TDriveRackBlock* b, double a, bool up, double x) {
    // The stepper works on the channel's gain in place, so the gain is set to a for the step and
    // put back afterwards; only the result is answered.
    double& g = b->channel().gain;
    const double held = g;
    g = a;
    b->stepGain(up, x);
    const double r = g;
    g = held;
    return r;
  };
  devicePass<TDriveRackXOComponent>(gainStep, [&](TDriveRackXOComponent* b, double x, std::optional<double>& eu) {
    for (TDriveRackXO* sec : {b->lp.get(), b->hp.get()})
      if (sec && sec->current().freq.opt && sec->current().xoType != 0)
        eu = cellTrial(b, *sec, sec->current().freq, &TDriveRack::stepFreq, x);
  });
  devicePass<TDriveRackEQComponent>(gainStep, [&](TDriveRackEQComponent* b, double x, std::optional<double>& eu) {
    // In graphic mode only the gains of the bands in use are stepped, and the parametric bands are
    // not visited.
    if (b->graphicMode()) {
      for (int k = 0; k < b->graphicBandsInUse(); ++k) {
        TDriveRackEQ& band = *b->geq[k];
        if (band.current().gain.opt) eu = cellTrial(b, band, band.current().gain, &TDriveRack::stepGain, x);
      }
      return;
    }
    for (int k = 0; k < std::clamp(b->bandsInUse, 0, TDriveRackEQComponent::PEQ_COUNT); ++k) {
      TDriveRackEQ& band = *b->peq[k];
      TDriveRack::TCData& d = band.current();
      if (d.freq.opt) eu = cellTrial(b, band, d.freq, &TDriveRack::stepFreq, x);
      if (d.gain.opt) eu = cellTrial(b, band, d.gain, &TDriveRack::stepGain, x);
      if (d.Q.opt) eu = cellTrial(b, band, d.Q, &TDriveRack::stepQ, x);
    }
  });
}

void TNetOptStep::devicePasses() {
  xoeqPass<TBehringerDCX2496Component>({dcxStepFreq, dcxStepQ, dcxStepGain});
  driveRackPasses();
  xoeqPass<TXTAXOComponent>({xtaStepFreq, xtaStepQ, xtaStepGain});
}

void TNetOptStep::boxSidePass() {
  const double s = engine.preset->stepSize;
  for (TComponentBase* b : mainForm_->currentProject->components->all) {
    auto* box = optimizerPart<TBoxComponentBase>(b);
    if (!box || !box->isOptimizing()) continue;
    // The factors chain: each parameter's probe reuses the previous parameter's continuation
    // factor, and only the first one is drawn fresh.
    double c = 1 + draw() * 2 * s;
    auto recompute = [box, this] { box->compute(jOmega_); };
    for (int i = 0; i < box->paramListSize(); ++i) {
      TComp* p = box->paramAt(i);
      if (!p || !p->opt) continue;
      const double cNext = 1 + draw() * 2 * s;
      probeAndContinue({box, &p->val, &p->optDir, [p](double v) { p->setLimited(v); }, recompute}, c, cNext);
      c = cNext;
      // Boxes that follow a moved parameter are told after each probe, before the next parameter
      // is tried.
      if (box->followsMovedParam()) box->paramChanged(i);
    }
    // Only the box kind keeps a volume the total-volume lock shares.
    if (box->traits().boxRole == TBoxRole::box) lockTotalVolume(static_cast<TBoxComponent*>(box));
  }
}

void TNetOptStep::lockTotalVolume(TBoxComponent* moved) {
  const TNetOptSettings& preset = *engine.preset;
  // The lock applies only when both the moved box and the preset ask for it and the target is not
  // the impedance.
  if (!moved->lockSumVolume || !preset.box.lockTotalVolume || preset.netOptTo == TNetOptSettings::TO_IMPEDANCE)
    return;
  int n = 0;
  double sum = 0;
  for (const TBoxComponent* b : boxes)
    if (b && b->lockSumVolume) {
      ++n;
      sum += b->data.V.val;
    }
  // With one locked box or none there is no other box to share with.
  if (n <= 1) return;
  // Example: locked volumes 0.05 (moved), 0.04 and 0.03 with a total of 0.1 give a sum of 0.12 and
  // a share of 0.01. The others become 0.03 and 0.02, and the sum returns to 0.1; clamping to a
  // box's limits can leave the sum off.
  const double share = (sum - preset.boxTotalVolume) / (n - 1);
  for (TBoxComponent* b : boxes) {
    if (!b || !b->lockSumVolume || b == moved) continue;
    TComp& V = b->data.V;
    V.val = minOf(V.maxVal, maxOf(V.minVal, V.val - share));
    // At once, so later trials see the new volume and linked ports and
    // passive radiators follow it.
    b->compute(jOmega_);
  }
}

}  // namespace trevum
