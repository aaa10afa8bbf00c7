#pragma once
// The tolerance engine: re-solves one project with every toleranced
// parameter on its upper or lower limit, run by run, and keeps per grid
// point the nominal, largest and smallest total sound pressure and input
// impedance, with the curves and plots that show them. One engine serves the
// whole program; it remembers the project it analyses and lets go of it
// (stopping the analysis) before any of that project's parts are gone.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "model/curve.h"
#include "model/globals.h"
#include "model/mainformbase.h"

namespace trevum {

class TComponentBase;
class TGenFilter;
class TPlotXY;
class TextFile;

class TTolAnalysis {
 public:
  // Records the collection may hold: it stops at the component that takes
  // the count to PARAM_LIMIT, which may add up to three more.
  static constexpr int MAX_PARAMS = 1004;
  static constexpr int PARAM_LIMIT = 1000;
  // Beyond this many parameters the runs are random combinations.
  static constexpr int MAX_EXHAUSTIVE = 8;
  static constexpr int MAX_RANDOM_RUNS = 512;
  static constexpr int WORLD_WIDTH = 961;
  static constexpr int WORLD_HEIGHT = 691;
  // The curves of each set, in this order.
  enum ECurve { NOMINAL, MAX, MIN };

  explicit TTolAnalysis(TMainFormBase* mainForm);
  ~TTolAnalysis();
  TTolAnalysis(const TTolAnalysis&) = delete;
  TTolAnalysis& operator=(const TTolAnalysis&) = delete;

  // The current project's grid: the point count in use set from its range,
  // nPoints, freqAxis and the curves' lengths.
  void takeFrequencyAxis();
  // Prepares an analysis of the current project, on its grid, from its last
  // computation; an analysis of another project is stopped first. The caller
  // then sets the project's toleranceRun.
  void start();
  // One run while the analysed project is current (none otherwise); true
  // once the runs are done, when the SPL arrays are in dB.
  bool iterate();
  // The axis ranges of both plots from the current project's settings.
  void updatePlotRanges();
  // Ends the analysis early or after its last run: clears the project's
  // toleranceRun, turns the SPL envelopes to dB and, with recompute, solves
  // the project again with nominal values. Forgets the project and its
  // records. Nothing without an analysis.
  void stop(bool recompute);

  // The ".tol" text of the SPL or the impedance envelopes, as they are (the
  // SPL in dB once an analysis ended or stopped).
  void writeExport(TextFile& f, bool spl) const;

  // The project under analysis, null when idle.
  TGenFilter* project() const { return project_; }
  // Curve k (ECurve) of the SPL or impedance set, and its values.
  const TCurve& curve(bool spl, int k) const { return (spl ? splCurve : zCurve)[std::size_t(k)]; }
  const double* envelope(bool spl, int k) const { return curve(spl, k).values; }

  TCurves splCurves, zCurves;
  std::array<TCurve, 3> splCurve, zCurve;
  // Linear pressure during an analysis, dB once it ends or is stopped.
  std::array<double, MAX_POINTS> splNominal{}, splMax{}, splMin{};
  std::array<double, MAX_POINTS> zNominal{}, zMax{}, zMin{};  // ohm
  std::array<double, MAX_POINTS> freqAxis{};                  // Hz
  int nPoints = 0;
  int runCount = 0;
  int runCounter = 0;
  bool exhaustive = true;
  std::unique_ptr<TPlotXY> splPlot, zPlot;
  // The side flags of the collected parameters, and their components.
  std::array<bool*, MAX_PARAMS> params{};
  std::array<TComponentBase*, MAX_PARAMS> paramOwners{};
  int paramCount = 0;
  TMainFormBase* mainForm;
  // Told when the project whose envelopes the engine holds was closed and
  // they were emptied (the window shows them no longer).
  std::function<void()> envelopesGone;

 private:
  // Calls visit(index, side flag, owner) for each parameter a collection takes.
  template <class Visit>
  static void walk(TGenFilter& p, Visit&& visit);
  void collect(TGenFilter& p);
  // A collection now would take the same records from the same components.
  bool collectsTheSame(TGenFilter& p);
  void convertToDb();
  // False when the sides just drawn repeat a pattern of this analysis that
  // needs no new solve; the pattern is noted.
  bool solveAgain(const TGenFilter& p);
  // Counts the run; true after the last, with the SPL arrays in dB.
  bool finishRun();
  void projectEvent(TGenFilter* p, TMainFormBase::TProjectEvent event);

  // The side patterns solved in this random analysis, packed a bit per
  // parameter, while nobody else has computed the project: a pattern drawn
  // again gives the same totals, which cannot move an envelope.
  std::unordered_set<std::string> patterns_;
  long computedSeen_ = -1;  // the project's computations after the engine's last run

  TGenFilter* project_ = nullptr;
  // The project the envelopes were made of, while it is open.
  TGenFilter* envelopesOf_ = nullptr;
  int projectPoints_ = 0;  // the analysed project's grid size
  bool splLinear_ = false;  // the SPL arrays still hold magnitudes
};

}  // namespace trevum
