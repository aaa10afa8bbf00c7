/*
 * Measures how far one project's total sound pressure and input impedance can move when its
 * components sit at their tolerance limits. The constructor wires three curves per set (nominal,
 * largest, smallest) to the member arrays and registers with the main form for project events.
 * start() takes the current project's grid and last computed totals as the nominal values and as
 * the starting envelopes, then collects each component's side flags. Each iterate() call then sets
 * the flags, recomputes the owners and the network, and widens the envelopes. After the last run,
 * or on stop(), the SPL arrays are turned to dB. projectEvent() stops the analysis or drops the
 * envelopes when the project is rebuilt or closed.
 */
#include "optimizer/tolanalysis.h"

#include <algorithm>
#include <cmath>

#include "model/componentbase.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "platform/random.h"
#include "platform/textfile.h"
#include "plot/plotxy.h"

namespace trevum {

namespace {

// dB of a magnitude; the guard keeps a zero finite.
double toDb(double x) { return 20 * std::log10(std::abs(x) + 1e-32); }

// The global point count set to n for a computation of a project that may
// not be the current one, then put back.
class PointCountFor {
 public:
  // The count is saved before it is changed. A non-positive n leaves the count as it is, but the
  // destructor still puts back the saved one.
  explicit PointCountFor(int n) : saved_(getNumPoints()) {
    if (n > 0) setNumPoints(n);
  }
  ~PointCountFor() { setNumPoints(saved_); }
  // A copy would put the count back a second time, possibly after another guard had changed it.
  PointCountFor(const PointCountFor&) = delete;
  PointCountFor& operator=(const PointCountFor&) = delete;

 private:
  int saved_;
};

}  // namespace

// Each set's curves point into the engine's own arrays, so the plots show whatever the arrays hold
// without copying. Index 0 draws thick red on layer 1; the max and min envelopes draw thin on
// layer 2.
TTolAnalysis::TTolAnalysis(TMainFormBase* mf) : mainForm(mf) {
  const char* const NAMES[3] = {"Nominal", "Max", "Min"};
  const TPen PENS[3] = {{clRed, psSolid, 4}, {rgb(0, 128, 0), psSolid, 1}, {clBlue, psSolid, 1}};
  const int LAYERS[3] = {1, 2, 2};
  double* const SPL[3] = {splNominal.data(), splMax.data(), splMin.data()};
  double* const Z[3] = {zNominal.data(), zMax.data(), zMin.data()};
  for (std::size_t k = 0; k < 3; ++k) {
    for (TCurve* c : {&splCurve[k], &zCurve[k]}) {
      c->name = NAMES[k];
      c->pen = PENS[k];
      c->layer = LAYERS[k];
    }
    splCurve[k].values = SPL[k];
    zCurve[k].values = Z[k];
    splCurves.add(&splCurve[k]);
    zCurves.add(&zCurve[k]);
  }
  splCurves.unit = "dB";
  zCurves.unit = "Ohm";
  // Both plots read the one freqAxis array, so takeFrequencyAxis updates the x values of both.
  auto plot = [this](TCurves& set) {
    auto p = std::make_unique<TPlotXY>(WORLD_WIDTH, WORLD_HEIGHT);
    p->xUnit = "Hz";
    p->freq = freqAxis.data();
    p->curves[0] = &set;
    return p;
  };
  splPlot = plot(splCurves);
  zPlot = plot(zCurves);
  // Without a main form, no project events arrive, and the engine never stops on its own.
  if (mainForm)
    mainForm->projectWatcher = [this](TGenFilter* p, TMainFormBase::TProjectEvent e) { projectEvent(p, e); };
}

TTolAnalysis::~TTolAnalysis() {
  // The watcher lambda captures this, so it must be cleared before the engine goes away.
  if (mainForm) mainForm->projectWatcher = nullptr;
}

// With no current settings the grid, nPoints and curve lengths all stay as they were.
void TTolAnalysis::takeFrequencyAxis() {
  const TGenSettings* s = mainForm ? mainForm->currentSettings() : nullptr;
  if (!s) return;
  // The point count in use may have been left by another grid (a settings
  // object made elsewhere sets it): the project's, as every computation of it takes.
  if (s->currentRange) setNumPoints(s->currentRange->nPoint);
  // The clamp keeps the copy inside freqAxis; a count above MAX_POINTS copies MAX_POINTS values.
  nPoints = std::clamp(getNumPoints(), 0, MAX_POINTS);
  std::copy(s->freq, s->freq + nPoints, freqAxis.begin());
  for (std::size_t k = 0; k < 3; ++k)
    for (TCurve* c : {&splCurve[k], &zCurve[k]}) {
      c->nPoints = nPoints;
      c->step = 1;
    }
}

// An analysis of the same project is simply restarted, while another project's is stopped and
// recomputed with nominal values. project_ stays null until the end, so an early return leaves the
// engine idle.
void TTolAnalysis::start() {
  TGenFilter* p = mainForm ? mainForm->currentProject : nullptr;
  if (project_ && project_ != p) stop(true);
  project_ = nullptr;
  paramCount = 0;
  if (!p || !p->components) return;

  takeFrequencyAxis();
  for (int i = 0; i < nPoints; ++i) {
    // hMag is read as dB and stored as a linear magnitude: 20 dB gives 10 and 0 dB gives 1.
    const double a = std::pow(10.0, 0.05 * p->hMag[std::size_t(i)]);
    splNominal[std::size_t(i)] = splMax[std::size_t(i)] = splMin[std::size_t(i)] = a;
    zNominal[std::size_t(i)] = zMax[std::size_t(i)] = zMin[std::size_t(i)] = p->zMag[std::size_t(i)];
  }
  splLinear_ = true;
  collect(*p);

  const int n = paramCount;
  // In the exhaustive case every combination is solved once; for example, 3 parameters give 1 << 3
  // = 8 runs, and no parameters give a single run.
  exhaustive = n <= MAX_EXHAUSTIVE;
  // 256 * log2(2^n / 256) is 256 * (n - 8): 256 for nine, the cap from ten.
  runCount = exhaustive ? 1 << n : std::min(MAX_RANDOM_RUNS, 256 * (n - MAX_EXHAUSTIVE));
  runCounter = 0;
  patterns_.clear();
  // -1 matches no computation count, so the first random run starts from an empty pattern set.
  computedSeen_ = -1;
  project_ = p;
  envelopesOf_ = p;
  // The grid size is kept so that every later solve of this project, and the nominal recompute in
  // stop(), uses the analysed grid whatever count is in use then.
  projectPoints_ = nPoints;
}

// Indices run from 0 with no gaps. The walk ends once PARAM_LIMIT is reached; for example, 998
// records followed by a component with four sides give 1002, and no further component is visited.
template <class Visit>
void TTolAnalysis::walk(TGenFilter& p, Visit&& visit) {
  int n = 0;
  for (TComponentBase* c : p.components->all) {
    bool* sides[TComponentBase::MAX_TOLERANCE_SIDES];
    const int got = std::clamp(c->toleranceSides(sides), 0, TComponentBase::MAX_TOLERANCE_SIDES);
    for (int k = 0; k < got && n < MAX_PARAMS; ++k) visit(n++, sides[k], c);
    if (n >= PARAM_LIMIT) break;
  }
}

// The records are written from index 0. paramCount ends at the last index plus one, and stays at
// the 0 set by start() when no component has sides.
void TTolAnalysis::collect(TGenFilter& p) {
  walk(p, [this](int i, bool* side, TComponentBase* c) {
    params[std::size_t(i)] = side;
    paramOwners[std::size_t(i)] = c;
    paramCount = i + 1;
  });
}

// The same pointers must come in the same order and in the same number; an extra or a missing
// parameter makes the result false.
bool TTolAnalysis::collectsTheSame(TGenFilter& p) {
  int n = 0;
  bool same = true;
  walk(p, [&](int i, bool* side, TComponentBase* c) {
    same = same && i < paramCount && params[std::size_t(i)] == side && paramOwners[std::size_t(i)] == c;
    n = i + 1;
  });
  return same && n == paramCount;
}

// Returns false both while runs remain and when the analysed project is not current. In the second
// case no run is made and runCounter does not move.
bool TTolAnalysis::iterate() {
  TGenFilter* p = project_;
  if (!p || !mainForm || mainForm->currentProject != p) return false;
  if (runCounter >= runCount) return true;

  for (int i = 0; i < paramCount; ++i)
    *params[std::size_t(i)] = exhaustive ? (runCounter >> i & 1) != 0 : random15() > RAND_MAX_15 / 2;
  // A repeated pattern still counts as a run through finishRun, so runCount is reached without
  // solving it again.
  if (!exhaustive && !solveAgain(*p)) return finishRun();
  // The parameters of one component lie together: each owner once.
  const TComponentBase* last = nullptr;
  // walk records a component's sides one after another, so skipping a repeat of the previous owner
  // computes each owner only once.
  for (int i = 0; i < paramCount; ++i) {
    TComponentBase* c = paramOwners[std::size_t(i)];
    if (c == last) continue;
    c->compute(p->settings->jOmega);
    last = c;
  }
  {
    // The block scope puts the point count back as soon as the solve and the totals are done.
    PointCountFor points(projectPoints_);
    p->solveNetwork(0);
    p->computeTotals();
  }
  for (std::size_t i = 0; i < std::size_t(nPoints); ++i) {
    splMax[i] = std::max(splMax[i], p->hMag[i]);
    splMin[i] = std::min(splMin[i], p->hMag[i]);
    zMax[i] = std::max(zMax[i], p->zMag[i]);
    zMin[i] = std::min(zMin[i], p->zMag[i]);
  }
  // solveAgain compares this figure with the project's computation counter to notice a computation
  // made by someone else.
  computedSeen_ = p->computations;
  return finishRun();
}

bool TTolAnalysis::solveAgain(const TGenFilter& p) {
  // An edit recomputes the project: what was computed before it no longer holds.
  if (p.computations != computedSeen_) patterns_.clear();
  // One bit per parameter, rounded up to whole bytes: 10 parameters give 2 bytes, and parameter 9
  // sets bit 1 of byte 1.
  std::string key(std::size_t(paramCount + 7) / 8, '\0');
  for (int i = 0; i < paramCount; ++i)
    if (*params[std::size_t(i)]) key[std::size_t(i / 8)] = char(key[std::size_t(i / 8)] | 1 << (i % 8));
  // The insert returns false for a pattern already solved since the last clear.
  return patterns_.insert(std::move(key)).second;
}

bool TTolAnalysis::finishRun() {
  if (++runCounter < runCount) return false;
  convertToDb();
  return true;
}

// splLinear_ makes the conversion happen once, although both finishRun and stop call it.
void TTolAnalysis::convertToDb() {
  if (!splLinear_) return;
  splLinear_ = false;
  for (auto* a : {&splNominal, &splMax, &splMin})
    for (int i = 0; i < nPoints; ++i) (*a)[std::size_t(i)] = toDb((*a)[std::size_t(i)]);
}

void TTolAnalysis::stop(bool recompute) {
  TGenFilter* p = project_;
  if (!p) return;
  project_ = nullptr;
  paramCount = 0;
  patterns_.clear();
  // The flag is cleared before any recompute, so the nominal computeAll below runs without it.
  p->toleranceRun = false;
  convertToDb();
  if (!recompute) return;
  // The recompute uses the analysed project's grid size, not whatever count is in use now.
  PointCountFor points(projectPoints_);
  p->computeAll();
}

void TTolAnalysis::projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent event) {
  using E = TMainFormBase::TProjectEvent;
  if (p && p == envelopesOf_ && event == E::closing) {
    // Its envelopes go with it, also those of an analysis that ended.
    if (p == project_) stop(false);
    envelopesOf_ = nullptr;
    nPoints = 0;
    // The curves are given zero length so that the plots draw nothing from the emptied envelopes.
    for (std::size_t k = 0; k < 3; ++k) splCurve[k].nPoints = zCurve[k].nPoints = 0;
    if (envelopesGone) envelopesGone();
    return;
  }
  if (!p || p != project_) return;
  // A rebuild that leaves the parameters as collected (the project made
  // current again, a wire drawn) goes on.
  if (event == E::rebuilt && collectsTheSame(*p)) return;
  // A component or unit on its way out cannot be computed with; the change
  // that removes it recomputes the project. A closing project is not
  // recomputed.
  stop(event == E::rebuilt);
}

void TTolAnalysis::updatePlotRanges() {
  const TGenSettings* s = mainForm ? mainForm->currentSettings() : nullptr;
  if (!s || !s->currentRange) return;
  const double fLow = s->currentRange->fLow, fHigh = s->currentRange->fHigh;
  for (TPlotXY* plot : {splPlot.get(), zPlot.get()}) {
    plot->fLow = fLow;
    plot->fHigh = fHigh;
  }
  // hi starts at the last point, or at 0 for an empty grid, and each bound ends at the last point
  // below its frequency.
  int lo = 0, hi = std::max(0, nPoints - 1);
  for (int i = 0; i < nPoints; ++i)
    if (freqAxis[std::size_t(i)] < fLow) lo = i;
  for (int i = 0; i < nPoints; ++i)
    if (freqAxis[std::size_t(i)] < fHigh) hi = i;
  splCurves.autoRange(lo, hi);
  // The SPL axis spans from the autorange top plus head room down by the settings' range, while
  // the impedance axis takes the settings' fixed limits.
  splCurves.yMax += s->spl.headRoom;
  splCurves.yMin = splCurves.yMax - s->spl.range;
  zCurves.yMin = s->impedance.minZ;
  zCurves.yMax = s->impedance.maxZ;
}

void TTolAnalysis::writeExport(TextFile& f, bool spl) const {
  f.write("Trevum 6 tolerance analysis data\n");
  f.write(spl ? " SPL data\n" : " Impedance data\n");
  const int* r = FILE_RELEASE.v;
  f.print(" release=%d %d %d %d\n", r[0], r[1], r[2], r[3]);
  f.write("        Freq     Nominal         Min         Max\n");
  const auto& nominal = spl ? splNominal : zNominal;
  const auto& lo = spl ? splMin : zMin;
  const auto& hi = spl ? splMax : zMax;
  // The clamp keeps the loop inside the arrays even if nPoints were out of range.
  for (std::size_t i = 0; i < std::size_t(std::clamp(nPoints, 0, MAX_POINTS)); ++i)
    f.print("%10.2f   %10.2f   %10.2f   %10.2f\n", freqAxis[i], nominal[i], lo[i], hi[i]);
}

}  // namespace trevum
