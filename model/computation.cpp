// The road from a circuit to its curves: every component's own data, the
// nodal solution at every grid point with its hand-over, and the totals.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "model/active.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/kindtraits.h"
#include "model/mainformbase.h"
#include "model/netlist.h"
#include "model/solver.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// Levels are never taken of less.
constexpr double FLOOR = 1e-32;

cplx floored(cplx h) { return magnitude(h) < FLOOR ? cplx(FLOOR, 0.0) : h; }

bool inNodeRange(int node, int highest) { return node >= 0 && node <= highest; }

// std::abs(v) > 0 without the square root.
bool magnitudePositive(const cplx& v) {
  const double x = std::fabs(v.real()), y = std::fabs(v.imag());
  if (std::isinf(x) || std::isinf(y)) return true;
  return (x > 0 || y > 0) && !std::isnan(x) && !std::isnan(y);
}

}  // namespace

int TGenFilter::highestNode() const { return nodeChain ? std::max(nodeChain->highestNodeNumber(), 0) : 0; }

bool TGenFilter::transferNodesInvalid() const {
  const int highest = highestNode();
  return !inNodeRange(tfNum[0], highest) || !inNodeRange(tfNum[1], highest) || !inNodeRange(tfDen[0], highest) ||
         !inNodeRange(tfDen[1], highest);
}

bool TGenFilter::networkRefused() const {
  const int highest = highestNode();
  // The solver's row tables index node numbers below this.
  if (highest >= MAX_NETWORK_NODES) return true;
  const TComponentList& gens = components->generators;
  for (int i = 0; i < gens.count; ++i) {
    const TComponentBase* g = gens[i];
    if (g->nPins < 1) continue;
    const int v = g->nodes[1];
    if (v <= 0 || v > highest) continue;
    // A driven circuit that found no room in the solver's tables (too many
    // sub-networks, or too many nodes in one) would silently read 0 V.
    if (matrices) {
      bool held = false;
      for (int s = 0; s < matrices->nMatrices && !held; ++s)
        held = matrices->matrices[s] && matrices->matrices[s]->hasNode(v);
      if (!held) return true;
    }
    // Two sources forcing different voltages onto one node contradict each
    // other; the solver's diagonal noise would hide that.
    const auto* a = dynamic_cast<const TGeneratorComponent*>(g);
    if (!a) continue;
    for (int j = i + 1; j < gens.count; ++j) {
      const TComponentBase* h = gens[j];
      if (h->nPins < 1 || h->nodes[1] != v) continue;
      const auto* b = dynamic_cast<const TGeneratorComponent*>(h);
      if (b && !(a->val == b->val)) return true;
    }
  }
  return false;
}

void TGenFilter::computeComponents() {
  if (editMode) return;
  TComponentArray& store = *components;
  if (store.all.count > 0) store.all[0]->resolveLinks(true);
  const cplx* jw = settings->jOmega;
  for (TComponentBase* c : store.all) {
    for (int k = kindTraits(c->type).computeCount; k > 0; --k) c->compute(jw);
  }
}

void TGenFilter::solveNetwork(int n) {
  if (editMode) return;
  ++computations;
  singular = false;
  TComponentArray& store = *components;
  TGenSettings& s = *settings;

  const TAdmittanceMatrix* sub = nullptr;
  if (n != 0 && matrices)
    for (int k = 0; k < matrices->nMatrices && !sub; ++k)
      if (matrices->matrices[k] && matrices->matrices[k]->hasNode(n)) sub = matrices->matrices[k].get();

  const int highest = highestNode();
  const bool tfBad = transferNodesInvalid();

  // Curve names of the transfer function.
  if (tfBad) {
    tfMagCurve->name = "+++";
    tfPhaseCurve->name = "+++,phase";
  } else {
    const std::string num =
        tfNum[0] < 1 ? cformat("V%d/", tfNum[1]) : cformat("[V%d-V%d]/", tfNum[1], tfNum[0]);
    const std::string den = tfDen[0] < 1 ? cformat("V%d", tfDen[1]) : cformat("[V%d-V%d]", tfDen[1], tfDen[0]);
    tfMagCurve->name = num + den + ", mag";
    tfPhaseCurve->name = num + den + ", phase";
  }

  bool nonlinear = false;
  if (s.power->enable || s.nonLinMod != 0)
    for (TComponentBase* c : store.all)
      if (c->nonLinActive()) {
        nonlinear = true;
        break;
      }
  int passes = 1;
  if (nonlinear) passes = 4;
  if (s.nonLinMod != 0) passes = 10;
  nonlinearBlend = 1.0;

  for (auto& p : s.voltageProbes) p->valid = inNodeRange(p->n1, highest) && inNodeRange(p->n2, highest);

  // Nothing of a network the solver cannot take is handed over.
  if (networkRefused()) {
    singular = true;
    laterPass = false;
    return;
  }

  const cplx* result = matrices ? matrices->result.data() : nullptr;
  const int resultSize = matrices ? int(matrices->result.size()) : 0;
  // The solution of the point in hand.
  const cplx* x = result;
  auto V = [&x, resultSize](int k) { return k >= 0 && k < resultSize ? x[k] : cplx(); };
  // With a node given, only the parts of its sub-network take the solution.
  auto takes = [sub, n](const TComponentBase* c) {
    return n == 0 || (sub && c->nPins >= 1 && sub->hasNode(c->nodes[1]));
  };

  const int N = getNumPoints(), step = getPointStep();
  std::vector<TComponentBase*> takers;
  for (int k = 0; k < passes; ++k) {
    if (nonlinear) nonlinearBlend = minOf(1.0, double(k) / (passes - 1));
    laterPass = k >= 1;
    if (k >= 1)
      for (TComponentBase* c : store.all)
        if (c->nonLinActive()) c->compute(s.jOmega);

    // Who takes each point's solution, in the order of the lists.
    takers.clear();
    if (result) {
      for (TComponentBase* c : store.all) {
        // Measured drivers and blocks follow, each once, from their lists.
        const TKindTraits& t = c->traits();
        if (t.takesSolution && !(t.lists & (LIST_MEASURED_DRIVERS | LIST_BLOCKS)) && takes(c) && c->wantsSolution())
          takers.push_back(c);
      }
      for (TComponentBase* c : store.measuredDrivers)
        if (takes(c)) takers.push_back(c);
      for (TComponentBase* c : store.blocks)
        if (!(c->traits().lists & LIST_MEASURED_DRIVERS) && takes(c)) takers.push_back(c);
    }

    for (TComponentBase* c : takers) c->beforeSolutions();
    if (matrices) matrices->beginSweep();
    // The points in groups the solver takes at once, then handed over one by one.
    int points[SPARSE_LANES];
    bool bad[SPARSE_LANES] = {};
    for (int g0 = 0; g0 < N;) {
      int count = 0;
      for (; count < SPARSE_LANES && g0 < N; g0 += step) points[count++] = g0;
      // Every point is solved, also after a singular one.
      if (matrices) matrices->solveLanes(points, count, n, bad);
      for (int l = 0; l < count; ++l) {
        const int g = points[l];
        singular = singular || bad[l];
        if (singular) continue;
        if (matrices) x = matrices->laneResult(l);

        for (auto& p : s.voltageProbes)
          if (p->valid && p->show) p->values[g] = magnitude(V(p->n1) - V(p->n2));

        for (TComponentBase* c : takers) c->takeSolution(x, g);

        // A tolerance run reads neither; the nominal recompute at its end fills them.
        if (toleranceRun) continue;
        if (tfBad) {
          tfMag[g] = 0;
          tfPhase[g] = 0;
        } else {
          const cplx H = transferAt(x, resultSize);
          tfMag[g] = levelDb(magnitude(H));
          tfPhase[g] = phaseDeg(H.real(), H.imag());
        }
      }
    }
    if (matrices) matrices->endSweep();
  }
  laterPass = false;
}

cplx TGenFilter::transferAt(const cplx* x, int size) const {
  auto V = [x, size](int k) { return k >= 0 && k < size ? x[k] : cplx(); };
  const cplx den = V(tfDen[1]) - V(tfDen[0]);
  cplx H = 1.0;
  if (magnitudePositive(den)) H = complexDivide(V(tfNum[1]) - V(tfNum[0]), den);
  return floored(H);
}

void TGenFilter::addRadiators(double a, double b, int index, int s, cplx* S) {
  if (!S || index >= MAX_POINTS) return;
  const int N = getNumPoints(), step = getPointStep();
  auto add = [&](const TComponentBase* c) {
    const cplx* r = c->complexArray;
    if (!r) return;
    if (index < 0) {
      for (int g = 0; g < N; g += step) S[g] += r[g];
    } else {
      S[0] += r[index];
    }
  };
  for (TComponentBase* c : components->all)
    if (const TComponentBase* r = c->radiateForTotals(a, b, index, s))
      if (r->combineR) add(r);
}

// Nearly always a part whose values are no finite numbers makes the system
// singular: they are looked for only now, so the solve is not slowed.
std::string TGenFilter::singularReport() const {
  std::string text = "Singular matrix, make sure that circuit schematic is OK";
  constexpr int SHOWN = 10;
  int found = 0;
  for (const TComponentBase* c : components->all) {
    if (!c->hasNonFiniteValues()) continue;
    if (found == 0) text += "\n\nValues that are not finite numbers:";
    if (found++ == SHOWN) {
      text += "\n...";
      break;
    }
    // A part without a name is named by its kind.
    if (c->nickName.find_first_not_of(' ') != std::string::npos) {
      text += cformat("\n%s (%d)", c->nickName, c->num);
    } else {
      const TKindTraits& k = c->traits();
      text += cformat("\n%s without a name (%d)", k.palette.hint ? k.palette.hint : k.name ? k.name : "Part", c->num);
    }
  }
  return text;
}

void TGenFilter::computeTotals() {
  if (editMode) return;
  ++computations;
  TGenSettings& s = *settings;
  const int N = getNumPoints(), step = getPointStep();
  const double* f = s.freq;

  // Every index, not only the visited ones.
  const double exDelay = s.groupDelay.exDelCompGD;
  for (int i = 0; i < N; ++i) {
    if (exDelay > 0) {
      double a = TWO_PI * f[i] * exDelay;
      a -= std::floor(a / TWO_PI) * TWO_PI;
      excessDelay[i] = {std::cos(a), std::sin(a)};
    } else {
      excessDelay[i] = 1.0;
    }
  }

  if (singular) {
    messageBox(singularReport(), "Node analysis", MB_OK | MB_ICONWARNING);
    return;
  }

  // Off-axis overlays and their weighted sum.
  radiatedSumsOnly = true;
  if (!toleranceRun) {
    for (int g = 0; g < N; g += step) s.powerResponseSum[g] = FLOOR;
    for (auto& o : s.overlays) {
      if (!o->show) continue;
      for (int g = 0; g < N; g += step) hTotal[g] = FLOOR;
      addRadiators(o->phiX, o->phiY, -1, s.enableOffAxisDiffract ? 1 : 0, hTotal.data());
      const double w = s.powerRespRMS ? std::pow(10.0, 0.1 * o->powerResponseWeight)
                                      : std::pow(10.0, 0.05 * o->powerResponseWeight);
      for (int g = 0; g < N; g += step) {
        const cplx h = floored(hTotal[g]);
        hTotal[g] = h;
        o->response[g] = h;
        if (s.powerRespRMS)
          s.powerResponseSum[g] += std::norm(h) * w;
        else
          s.powerResponseSum[g] += w * h;
        o->magnitude[g] = levelDb(magnitude(h));
        o->phase[g] = phaseDeg(h.real(), h.imag());
      }
    }
  }

  // During a tolerance run from the sums of the last ordinary run.
  if (s.showPowerResponse) {
    const double k = s.powerRespRMS ? 10.0 : 20.0;
    for (int g = 0; g < N; g += step)
      s.powerResponse[g] = k * std::log10(std::abs(s.powerResponseSum[g]) + FLOOR) + s.powerResponseOffset;
  }

  // Polar data: one level per angle column and enabled frequency.
  TGenSettings::PolarSettings& P = s.polar;
  if (!toleranceRun && P.enableAll) {
    const int columns = P.polar180 ? 181 : 91;
    double top[TGenSettings::N_POLAR];
    int at[TGenSettings::N_POLAR];
    for (int q = 0; q < TGenSettings::N_POLAR; ++q) {
      top[q] = -640;
      at[q] = 0;
      for (int g = 0; g < N; g += step)
        if (f[g] >= P.freq[q]) {
          at[q] = g;
          break;
        }
    }
    for (int l = 0; l < columns; ++l) {
      const double angle = P.angles[l];
      const double a = P.direction == 1 ? angle : 0.0;
      const double b = P.direction == 1 ? 0.0 : angle;
      for (int q = 0; q < TGenSettings::N_POLAR; ++q) {
        if (!P.enableF[q]) continue;
        cplx sum = FLOOR;
        addRadiators(a, b, at[q], P.enablePolarDiffract ? 1 : 0, &sum);
        sum = floored(sum);
        P.values[q][l] = levelDb(magnitude(sum));
        top[q] = std::max(top[q], P.values[q][l]);
      }
    }
    if (P.normalize)
      for (int q = 0; q < TGenSettings::N_POLAR; ++q)
        if (P.enableF[q])
          for (int l = 0; l < columns; ++l) P.values[q][l] -= top[q];
  }

  // The total at the listening angles, which leaves the radiators' curves.
  radiatedSumsOnly = false;
  for (int g = 0; g < N; g += step) hTotal[g] = FLOOR;
  addRadiators(s.spl.phiX, s.spl.phiY, -1, 1, hTotal.data());

  const bool phaseTarget = mainForm && mainForm->phaseTargetEnabled();
  const bool quick = getQuickMode();
  if (phaseTarget || !quick) {
    for (int g = 0; g < N; g += step) {
      hTotal[g] = floored(hTotal[g]);
      if (!toleranceRun) {
        // Without a delay to compensate the turn is 1, which changes nothing.
        cplx H = hTotal[g] * excessDelay[g];
        if (delComp != 0) {
          const double phi = TWO_PI * delComp * f[g];
          H *= cplx(std::cos(phi), std::sin(phi));
        }
        hMag[g] = levelDb(magnitude(H));
        hPhase[g] = phaseDeg(H.real(), H.imag());
      } else {
        hMag[g] = magnitude(hTotal[g]);
      }
    }
    if (!quick && !toleranceRun) {
      groupDelayFromPhase(s, hPhase.data(), hGroupDelay.data());
      s.timeDomain.compute(s, hTotal.data());
    }
  }

  // The marked impedances in parallel with a 1 nS leak; a 0 Ω entry shorts the total.
  // (complexDivide: the division's own result without the runtime's call.)
  std::vector<const cplx*> marked;
  for (const TComponentBase* c : components->curveOwners)
    if (c->combineZ && !kindTraits(c->type).notInImpedanceTotal && c->zValues) marked.push_back(c->zValues);
  for (int g = 0; g < N; g += step) {
    cplx y = 1e-9;
    bool shorted = false;
    for (const cplx* zs : marked) {
      const cplx z = zs[g];
      if (z == cplx())
        shorted = true;
      else
        y += complexDivide(1.0, z);
    }
    zTotal[g] = shorted || std::isinf(y.real()) || std::isinf(y.imag()) ? cplx() : complexDivide(1.0, y);
    zMag[g] = magnitude(zTotal[g]);
    if (!toleranceRun) zPhase[g] = phaseDeg(zTotal[g].real(), zTotal[g].imag());
  }
}

void TGenFilter::computeAll() {
  computeComponents();
  solveNetwork(0);
  computeTotals();
}

}  // namespace trevum
