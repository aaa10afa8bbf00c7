#pragma once
// What the optimizer window computes: the target curve and phase target of a
// preset, the simulated response of the current project in the preset's
// mode (level, phase, the loudest single radiator per point and the
// crossings between radiators), and the error that the step minimises.
// Every array is indexed by grid point; loops visit 0 .. numPoints in steps
// of pointStep, so with a stride the other points keep older values.
#include <array>
#include <complex>
#include <vector>

#include "model/data.h"
#include "model/globals.h"

namespace trevum {

class TMainFormBase;
class TNetOptSettings;
class TCurves;

class TNetOptEngine {
 public:
  // Sample rate at which the EQ targets' biquads are evaluated (Hz).
  static constexpr double OPT_EQ_SAMPLE_RATE = 100000;
  // A pair of radiators is searched for a crossing from the first point where
  // their levels lie this close (dB).
  static constexpr double OPT_XO_WINDOW_DB = 3;
  // Exponent k of the flat-delay alignment by filter order 0 to 8.
  static constexpr double FLAT_DELAY_EXPONENTS[9] = {1.0, 2.0, 1.33, 0.85, 0.65, 0.49, 0.4, 0.33, 0.27};
  // The first slot of the optimizer plot's curve set that the simulated
  // radiators' curves take.
  static constexpr int FIRST_RADIATOR_SLOT = 3;

  struct TCrossover {
    double f;      // Hz
    double level;  // dB
  };

  explicit TNetOptEngine(TMainFormBase* mainForm);
  TNetOptEngine(const TNetOptEngine&) = delete;
  TNetOptEngine& operator=(const TNetOptEngine&) = delete;

  // The level of the two EQ targets into eqTarget.
  void computeEqTarget();
  // eqTarget, then target and, by mode, phaseTarget.
  void computeTargets();
  // Solves the current project again for the preset's mode and fills
  // simLevel, simPhase, maxLevel and, in the driver-output mode, the
  // crossovers; node selects the sub-network solved in that mode (0: all).
  void simulate(int node);
  // What a trial in the transfer-function mode needs of simulate, and all
  // the error reads there: the network solved and the transfer level formed
  // at the visited points into simLevel and maxLevel, as simulate forms
  // them, without the hand-over to the parts and the totals (the step's
  // closing simulate brings those up to date). False where simulate must
  // run instead: another mode, the power sums or a nonlinear model, a
  // network the solver refuses or one singular at some point.
  bool simulateTransferLevel();
  // The error of the last simulation against the target; writes the preset's
  // fitted level, shiftedTarget, the gap boxes and xoPointInUse.
  double errorValue();

  // The preset it works for (the main window's current one); nothing is
  // computed without one.
  TNetOptSettings* preset = nullptr;
  // The optimizer plot's first curve set, when a window shows one: the
  // checked radiators' curves go into its slots from FIRST_RADIATOR_SLOT on.
  TCurves* plotCurves = nullptr;

  std::array<double, MAX_POINTS> eqTarget{};
  std::array<double, MAX_POINTS> target{};
  std::array<double, MAX_POINTS> phaseTarget{};
  std::array<double, MAX_POINTS> simLevel{};
  std::array<double, MAX_POINTS> simPhase{};
  std::array<double, MAX_POINTS> maxLevel{};
  std::array<double, MAX_POINTS> shiftedTarget{};
  std::array<std::complex<double>, MAX_POINTS> summedResponse{};
  // Every crossing found by the last driver-output simulation, at most one
  // per pair of radiators.
  std::vector<TCrossover> crossovers;
  // The imported target (magnitude and phase) and phase files (level kind).
  TData targetData;
  TData phaseData;
  // Set by errorValue when a crossover point is in use; the step reads it.
  bool xoPointInUse = false;

 private:
  void findCrossovers(const std::vector<int>& checked);
  TMainFormBase* mainForm_;
};

}  // namespace trevum
