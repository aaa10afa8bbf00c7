/*
 * Builds a preset's target curve and phase target, reads the current project's simulated response
 * into level, phase and loudest-radiator arrays, finds where radiator curves cross, and scores the
 * fit. errorValue reads what computeTargets and the last simulation left, so both must run before
 * it. Every loop visits 0 to the point count in steps of the point step.
 */
#include "optimizer/netoptengine.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "model/solver.h"
#include "optimizer/netoptsettings.h"

namespace trevum {

namespace {

using cplx = std::complex<double>;
using TAlignment = TNetOptSettings::TAlignment;

constexpr double TINY = 1e-32;
constexpr double PI = 3.14159265358979323846;

double db20(double v) { return 20.0 * std::log10(std::abs(v) + TINY); }
double db10(double v) { return 10.0 * std::log10(std::abs(v) + TINY); }

// Into -180..180 by whole turns, as subtracting and adding 360 one turn at a
// time would, in one step whatever the size.
double wrapDegrees(double p) {
  // Example: 900 becomes 900 − 360·ceil(720/360) = 180, and 181 becomes −179; values already in
  // range pass both tests untouched.
  if (p > 180) p -= 360 * std::ceil((p - 180) / 360);
  if (p < -180) p += 360 * std::ceil((-180 - p) / 360);
  return p;
}

// The flat-delay exponent of an order; 1 for an order outside the table.
double flatDelayExponent(int order) {
  return order >= 0 && order <= TNetOptSettings::MAX_ORDER ? TNetOptEngine::FLAT_DELAY_EXPONENTS[order] : 1.0;
}

double lowPassTerm(const TAlignment& a, double f) {
  // Example: at f = fc, x = u = 1, so Butterworth gives −db20(√2) ≈ −3.01 dB and Linkwitz gives
  // −db20(2) ≈ −6.02 dB.
  const double x = f / a.fc;
  const double u = std::pow(x, a.order);
  const double k = flatDelayExponent(a.order);
  switch (a.align) {
    case TNetOptSettings::BUTTERWORTH: return -db20(std::sqrt(u * u + 1));
    case TNetOptSettings::LINKWITZ: return -db20(u + 1);
    case TNetOptSettings::FLAT_DELAY: return -db20(std::pow(std::pow(u, k) + 1, 1 / k));
    // At x = 1 the denominator is 1/Q², so the term is 20·log10(Q), about −3 dB for Q = 0.707.
    case TNetOptSettings::VARIABLE_Q: return db10(1 / (sqr(1 - x * x) + sqr(x / a.Q)));
    case TNetOptSettings::VARIABLE_SLOPE: {
      // Far above fc the term falls by about 3.01·m dB per octave, so m = −slope/3 follows a
      // negative slope. A positive slope clamps m to 0, which gives a flat −3.01 dB.
      const double m = std::max(0.0, -a.slope / 3);
      return db10(1 / (std::pow(x, m) + 1));
    }
    default: return 0;
  }
}

double highPassTerm(const TAlignment& a, double f) {
  const double x = f / a.fc;
  const double u = std::pow(x, a.order);
  const double k = flatDelayExponent(a.order);
  switch (a.align) {
    case TNetOptSettings::BUTTERWORTH: return db20(u / std::sqrt(u * u + 1));
    case TNetOptSettings::LINKWITZ: return db20(u / (u + 1));
    case TNetOptSettings::FLAT_DELAY: return db20(u / std::pow(std::pow(u, k) + 1, 1 / k));
    case TNetOptSettings::VARIABLE_Q: return db10(std::pow(x, 4) / (sqr(1 - x * x) + sqr(x / a.Q)));
    case TNetOptSettings::VARIABLE_SLOPE: {
      const double v = std::pow(x, std::max(0.0, a.slope / 3));
      return db10(v / (v + 1));
    }
    default: return 0;
  }
}

// The biquad coefficients of one EQ record: b0, b1, b2, a0, a1, a2.
std::array<double, 6> eqCoefficients(const TNetOptSettings::TEq& e) {
  // The default (peaking) case uses A = 10^(dB/40), and the gain at f is A². For example, 6 dB
  // gives A ≈ 1.413 and a centre gain of about 2.
  const double w0 = 2 * PI * e.f / TNetOptEngine::OPT_EQ_SAMPLE_RATE;
  const double A = std::pow(10.0, e.dB / 40);
  const double c = std::cos(w0), s = std::sin(w0);
  const double alpha = s / (2 * e.Q);
  // Shelf slope in units of 12 dB, kept at or above 0.001 so that 1/S stays finite. A slope of 12
  // gives S = 1 and a root argument of 2.
  const double S = std::max(0.001, e.slope / 12);
  const double beta = std::sqrt(A) * s * std::sqrt((A + 1 / A) * (1 / S - 1) + 2);
  switch (e.peqType) {
    case TNetOptSettings::LOW_SHELVING:
      return {A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c),
              A * ((A + 1) - (A - 1) * c - beta), (A + 1) + (A - 1) * c + beta,
              -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta};
    case TNetOptSettings::HIGH_SHELVING:
      return {A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c),
              A * ((A + 1) + (A - 1) * c - beta), (A + 1) - (A - 1) * c + beta,
              2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta};
    default:
      return {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A};
  }
}

bool inRange(double f, double lo, double hi) { return lo <= f && f <= hi; }

}  // namespace

TNetOptEngine::TNetOptEngine(TMainFormBase* mainForm)
    : targetData(mainForm, 0), phaseData(mainForm, 0), mainForm_(mainForm) {
  // One entry per pair of 50 radiators without growing during a run.
  crossovers.reserve(MAX_RADIATORS * (MAX_RADIATORS - 1) / 2);
}

void TNetOptEngine::computeEqTarget() {
  const TGenSettings* s = mainForm_ ? mainForm_->currentSettings() : nullptr;
  if (!preset || !s) return;
  const int n = getNumPoints(), step = getPointStep();
  std::array<std::array<double, 6>, TNetOptSettings::PEQ_USED> k;
  // Only records that are on and have a nonzero gain enter k. With none, H stays 1 and every
  // visited point gets about 0 dB.
  int active = 0;
  for (const TNetOptSettings::TEq& e : std::span(preset->peq, TNetOptSettings::PEQ_USED))
    if (e.dB != 0 && e.on) k[std::size_t(active++)] = eqCoefficients(e);
  for (int i = 0; i < n; i += step) {
    cplx H = 1.0;
    if (active > 0) {
      // The angle t is the imaginary part of jOmega over the EQ sample rate, and z1 = e^(−jt) is
      // the one-sample delay at that angle.
      const double t = s->jOmega[i].imag() / OPT_EQ_SAMPLE_RATE;
      const cplx z1(std::cos(t), -std::sin(t));
      const cplx z2 = z1 * z1;
      for (int r = 0; r < active; ++r) {
        const std::array<double, 6>& b = k[std::size_t(r)];
        H *= (b[0] + b[1] * z1 + b[2] * z2) / (b[3] + b[4] * z1 + b[5] * z2);
      }
    }
    eqTarget[i] = db20(std::abs(H));
  }
}

void TNetOptEngine::computeTargets() {
  const TGenSettings* s = mainForm_ ? mainForm_->currentSettings() : nullptr;
  if (!preset || !s) return;
  computeEqTarget();
  const TNetOptSettings& o = *preset;
  const int n = getNumPoints(), step = getPointStep();
  const bool impedance = o.netOptTo == TNetOptSettings::TO_IMPEDANCE;
  // The slope's reference follows the filter targets' orders alone.
  double fr = 1000;
  // Example: with both orders above 0, hp.fc = 100 and lp.fc = 3000 give fr = √(1000·100) ≈ 316.2,
  // then √(316.2·3000) ≈ 974 Hz, where the slope term is 0.
  if (o.hp.order > 0) fr = std::sqrt(fr * o.hp.fc);
  if (o.lp.order > 0) fr = std::sqrt(fr * o.lp.fc);
  const bool lowPass = o.lp.active(), highPass = o.hp.active();
  // A file that did not load adds nothing.
  const bool imported = o.targetEnable && targetData.valid;
  for (int i = 0; i < n; i += step) {
    const double f = s->freq[i];
    double T = 0;
    // The impedance mode skips the alignments, slope and EQ. Its target is the imported magnitude,
    // when loaded, plus targetZOffset.
    if (!impedance) {
      if (lowPass) T += lowPassTerm(o.lp, f);
      if (highPass) T += highPassTerm(o.hp, f);
      // 10/3 dB per octave and dB of slope: the target's own scale.
      T += 10.0 / 3.0 * std::log10(std::abs(f / fr) + TINY) * o.slope;
      T += eqTarget[i];
    }
    if (imported) T += targetData.mag[i];
    if (impedance) T += o.targetZOffset;
    target[i] = T;
  }

  if (o.netOptTo == TNetOptSettings::TO_DRIVER_OUTPUT && o.phase.enable_) {
    const bool withFile = o.phase.enableImported && phaseData.valid;
    for (int i = 0; i < n; i += step) {
      // Phase of a pure delay in degrees: a delay of 0.0001 at 1000 Hz gives −36°.
      double p = -360 * o.phase.delay * s->freq[i];
      if (withFile) p += phaseData.phase[i];
      phaseTarget[i] = wrapDegrees(p);
    }
  } else if (impedance && o.targetZOptPhase && targetData.valid) {
    for (int i = 0; i < n; i += step) phaseTarget[i] = targetData.phase[i];
  }
}

void TNetOptEngine::simulate(int node) {
  TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  if (!preset || !p) return;
  const int n = getNumPoints(), step = getPointStep();
  const int mode = preset->netOptTo;
  // These modes have no radiator sum. maxLevel equals simLevel, so errorValue's interference
  // factor is 1, and simPhase is written only for impedance.
  if (mode == TNetOptSettings::TO_TRANSFER_FUNCTION || mode == TNetOptSettings::TO_IMPEDANCE) {
    p->solveNetwork(0);
    p->computeTotals();
    const bool impedance = mode == TNetOptSettings::TO_IMPEDANCE;
    for (int i = 0; i < n; i += step) {
      simLevel[i] = impedance ? p->zMag[i] : p->tfMag[i];
      if (impedance) simPhase[i] = p->zPhase[i];
      maxLevel[i] = simLevel[i];
    }
    return;
  }

  p->solveNetwork(node);
  p->computeTotals();
  for (int i = 0; i < n; i += step) summedResponse[i] = TINY;
  // The checked radiators that carry a response and a level, in list order.
  std::vector<int> checked;
  const TComponentList& radiators = p->components->radiators;
  int slot = FIRST_RADIATOR_SLOT;
  for (int j = 0; j < std::min(radiators.count, MAX_RADIATORS); ++j) {
    const TComponentBase* c = radiators[j];
    if (!p->radiator[j] || !c->complexArray || !c->hCurveMag || !c->hCurveMag->values) continue;
    checked.push_back(j);
    // Slots fill in order from FIRST_RADIATOR_SLOT, so three checked radiators take slots 3, 4 and
    // 5, up to MAX_CURVES.
    if (plotCurves && slot < TCurves::MAX_CURVES) plotCurves->curves[std::size_t(slot++)] = c->hCurveMag;
    for (int i = 0; i < n; i += step) summedResponse[i] += c->complexArray[i];
  }
  for (int i = 0; i < n; i += step) {
    const cplx sum = summedResponse[i];
    simLevel[i] = db20(std::abs(sum));
    simPhase[i] = phaseDeg(sum.real(), sum.imag());
    maxLevel[i] = simLevel[i];
  }
  // maxLevel ends as the loudest of the sum and of each checked radiator alone. Its distance above
  // simLevel is what cancellation costs.
  for (int j : checked) {
    const double* L = radiators[j]->hCurveMag->values;
    for (int i = 0; i < n; i += step) maxLevel[i] = maxOf(maxLevel[i], L[i]);
  }
  findCrossovers(checked);
}

bool TNetOptEngine::simulateTransferLevel() {
  TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  if (!preset || !p || preset->netOptTo != TNetOptSettings::TO_TRANSFER_FUNCTION) return false;
  const TGenSettings& s = *p->settings;
  if (p->editMode || !p->matrices || (s.power && s.power->enable) || s.nonLinMod != 0 ||
      p->transferNodesInvalid() || p->networkRefused())
    return false;
  TAdmittanceMatrices& m = *p->matrices;
  // Some parts form what they stamp just before a sweep.
  for (TComponentBase* c : p->components->all) c->beforeSolutions();
  const int n = getNumPoints(), step = getPointStep(), size = int(m.result.size());
  int points[SPARSE_LANES];
  bool singular[SPARSE_LANES] = {};
  bool solved = true;
  m.beginSweep();
  // Visited points are batched SPARSE_LANES at a time; with step 5 a batch holds 0, 5, 10, and so
  // on. The loop ends at the first singular lane.
  for (int g0 = 0; g0 < n && solved;) {
    int count = 0;
    for (; count < SPARSE_LANES && g0 < n; g0 += step) points[count++] = g0;
    m.solveLanes(points, count, 0, singular);
    // After a singular lane, later points keep their older levels and the answer is false.
    // endSweep runs either way.
    for (int l = 0; l < count && solved; ++l) {
      solved = !singular[l];
      if (solved) simLevel[points[l]] = maxLevel[points[l]] = levelDb(magnitude(p->transferAt(m.laneResult(l), size)));
    }
  }
  m.endSweep();
  return solved;
}

void TNetOptEngine::findCrossovers(const std::vector<int>& checked) {
  crossovers.clear();
  // Called only from simulate after the project was found, so mainForm_ and the project are not
  // null here.
  const TGenFilter* p = mainForm_->currentProject;
  const double* f = p->settings->freq;
  const TComponentList& radiators = p->components->radiators;
  const int n = getNumPoints(), s = getPointStep();
  // The last point a loop visits: the walk never looks beyond it.
  const int last = (n - 1) / s * s;
  for (int j : checked) {
    const double* Lj = radiators[j]->hCurveMag->values;
    // Each pair is looked at once, from its lower index, which must be a checked radiator. The
    // other one needs only a level curve.
    for (int k = j + 1; k < radiators.count; ++k) {
      const TComponentBase* c = radiators[k];
      if (!c->hCurveMag || !c->hCurveMag->values) continue;
      const double* Lk = c->hCurveMag->values;
      auto D = [&](int i) { return Lj[i] - Lk[i]; };
      int i = 0;
      while (i < n && !(std::abs(D(i)) < OPT_XO_WINDOW_DB)) i += s;
      if (i >= n) continue;
      // Walk to the first sign change (or exact 0), or to the last point.
      double t = D(i);
      while (i < n - s && t * D(i) > 0) {
        t = D(i);
        i += s;
      }
      i = std::min(i, last);
      // Interpolates the zero of D between i − s and i, with t = D(i − s) after a walk. For
      // example, D = +2 then −1 gives C = 2/3, so points at 1000 and 1200 Hz give 1133.3 Hz. The
      // 1e-31 keeps the ratio finite when both values are 0.
      const double C = std::abs(t) / (std::abs(t) + std::abs(D(i)) + 1e-31);
      if (i > 0)
        crossovers.push_back({f[i - s] + (f[i] - f[i - s]) * C, Lj[i - s] * (1 - C) + Lj[i] * C});
      else
        crossovers.push_back({f[0], Lj[0]});
    }
  }
}

double TNetOptEngine::errorValue() {
  const TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  if (!preset || !p) return 0;
  TNetOptSettings& o = *preset;
  const double* f = p->settings->freq;
  const int n = getNumPoints(), step = getPointStep();
  auto inR = [&](int i) { return inRange(f[i], o.incl.fl, o.incl.fu) && !inRange(f[i], o.excl.fl, o.excl.fu); };
  int count = 0;
  for (int i = 0; i < n; i += step) count += inR(i);
  // k is at least 1, so with no counted point the sums are divided by 1.
  const double k = count > 0 ? count : 1;

  if (o.netOptTo == TNetOptSettings::TO_IMPEDANCE) {
    double E = 0;
    for (int i = 0; i < n; i += step) {
      shiftedTarget[i] = target[i];
      if (!inR(i)) continue;
      E += std::abs(shiftedTarget[i] - simLevel[i]);
      if (o.targetZOptPhase) E += std::abs(simPhase[i] - phaseTarget[i]) * (o.targetZOptPhasePrecedence - 0.01);
    }
    return E / k;
  }

  double L = o.level_;
  // Unless the level is locked, it is the mean of simLevel − target over the counted points,
  // written back to the preset. A simulation 3 dB above the target everywhere gives L = 3 and a
  // level error of 0.
  if (!o.levelLock) {
    double sum = 0;
    for (int i = 0; i < n; i += step)
      if (inR(i)) sum += simLevel[i] - target[i];
    L = sum / k;
    o.level_ = L;
  }
  double E = 0;
  for (int i = 0; i < n; i += step) {
    shiftedTarget[i] = target[i] + L;
    if (inR(i)) E += std::abs(shiftedTarget[i] - simLevel[i]);
  }
  E /= k;

  // The gap boxes' level windows.
  for (TNetOptSettings::TXoPoint& x : o.xoPoint) {
    if (!x.inUse) continue;
    int at = 0;
    // at is the first visited point above the box's frequency, or 0 when there is none.
    for (int i = 0; i < n; i += step)
      if (f[i] > x.f_) {
        at = i;
        break;
      }
    if (x.gapInUse) {
      // Example: a shifted target of 90 dB with gap 6 and tolerance 1 gives a window of 83 to 85
      // dB.
      x.gapUpper = shiftedTarget[at] - (x.gap_ - x.gapTol);
      x.gapLower = shiftedTarget[at] - (x.gap_ + x.gapTol);
    } else {
      x.gapUpper = x.gapLower = shiftedTarget[at] - 6;
    }
  }

  // Crossover points: the distance of the nearest crossing, measured to the
  // far edge of the point's box, and its level outside the gap box.
  xoPointInUse = false;
  for (const TNetOptSettings::TXoPoint& x : o.xoPoint) {
    if (!x.inUse) continue;
    xoPointInUse = true;
    const TCrossover* nearest = nullptr;
    double best = 1e6;
    for (const TCrossover& c : crossovers)
      if (std::abs(c.f - x.f_) < best) {
        best = std::abs(c.f - x.f_);
        nearest = &c;
      }
    if (!nearest) continue;
    const double F = nearest->f;
    // Example: f_ = 2000 and fTol = 0.1 give a box of 1800 to 2200 Hz. A crossing at 2400 Hz then
    // gives t = 600/2000 + 1 = 1.3, and one inside the box gives 1.
    const double lo = x.f_ * (1 - x.fTol), hi = x.f_ * (1 + x.fTol);
    double t = 1;
    if (F > hi) t = std::abs(lo - F) / x.f_ + 1;
    if (F < lo) t = std::abs(hi - F) / x.f_ + 1;
    if (x.gapInUse) {
      const double V = nearest->level;
      // G reaches 0 once t exceeds 1.1, so the level counts only for a crossing near its box.
      const double G = std::max(0.0, 1 - 10 * (t - 1));
      double g = 1;
      if (V > x.gapUpper) g = (V - x.gapUpper) * G + 1;
      if (V < x.gapLower) g = (x.gapLower - V) * G + 1;
      t *= g;
    }
    // t = 1 adds nothing, and t = 1.3 adds 4² − 1 = 15.
    E += sqr(10 * (t - 1) + 1) - 1;
  }

  // The remaining terms multiply E, so an error of 0 stays 0. An in-range point under the minimum
  // multiplies E by val + 1 − zMag; a minimum of 4 with a zMag of 3 doubles it.
  if (o.zMin.val > 1e-12)
    for (int i = 0; i < n; i += step)
      if (inRange(f[i], o.zMin.fl, o.zMin.fu) && p->zMag[i] < o.zMin.val) E *= o.zMin.val + 1 - p->zMag[i];

  if (o.negInterference)
    for (int i = 0; i < n; i += step) E *= std::max(0.0, maxLevel[i] - simLevel[i]) + 1;

  if (o.phase.enable_) {
    double sum = 0;
    int m = 0;
    for (int i = 0; i < n; i += step) {
      if (!inRange(f[i], o.phase.fl, o.phase.fu)) continue;
      // Both phases lie in -180..180: a difference beyond half a turn is
      // the shorter way round.
      double d = std::abs(phaseTarget[i] - simPhase[i]);
      // Example: 170° and −170° differ by 340, which is taken as 20.
      if (d > 180) d = 360 - d;
      sum += d;
      ++m;
    }
    const double P = sum / (m > 0 ? m : 1);
    // A precedence of 0 leaves E unchanged.
    E *= std::pow(1 + P, o.phase.precedence);
  }
  return E;
}

}  // namespace trevum
