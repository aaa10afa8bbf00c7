#pragma once
// One iteration of the optimizer: a random search that visits every marked
// parameter of the current project once. Scaling values are probed by a
// random factor near 1 and then pushed on in the improving direction; delays
// are tried one step either way. The optimizer window owns one and calls
// step on every tick of its timer while a run is on.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "optimizer/netoptengine.h"

namespace trevum {

class TMainFormBase;
class TComponentBase;
class TComp;
class TBoxComponent;
class TDriveRack;
struct TDriveRackC;
struct TDeviceSteps;

class TNetOptStep {
 public:
  // Continuation steps after a probe.
  static constexpr int OPT_MAX_CONTINUATION = 10;
  // One direction flag per position of the project's passive-part list.
  static constexpr int MAX_DIRECTIONS = 1000;

  explicit TNetOptStep(TMainFormBase* mainForm);
  virtual ~TNetOptStep() = default;
  TNetOptStep(const TNetOptStep&) = delete;
  TNetOptStep& operator=(const TNetOptStep&) = delete;

  // One step: the passes when a run is on, then a full simulation and the
  // window's refresh; all of it under the project lock.
  void step();

  // Counts steps modulo 4; pass A skips that many passive parts.
  static int stepCounter;

  TNetOptEngine engine;
  bool running = false;
  std::array<bool, MAX_DIRECTIONS> directions{};
  // The window's box list: the boxes the total-volume lock shares among.
  std::vector<TBoxComponent*> boxes;
  // What the window shows: the best error of the last trial series ("%f"),
  // and the limit messages of the run.
  std::string error;
  std::vector<std::string> alarm;
  // The window's own display and the schematic, which this library cannot
  // reach; set by whoever owns the window.
  std::function<void()> refresh;
  std::function<void()> updateSchematic;
  std::function<void(double)> showLevel;

 protected:
  // One trial after `changed` was set: its sub-network solved again, then
  // the error.
  virtual double trial(TComponentBase* changed);

 private:
  // One value under probe and continue: where it lives, its direction flag,
  // the clamping setter and the recomputation after each setting (none when
  // the solver reads the value directly).
  struct TProbe {
    TComponentBase* comp;
    double* value;
    bool* dir;
    std::function<void(double)> set;
    std::function<void()> recompute;
  };
  void probeAndContinue(const TProbe& p, double c, double cNext);
  // Sets *value to up(a) then down(a), one trial each, and keeps the better
  // (the step down on ties); answers the error of the upward trial, and
  // the smaller of the two in `best`.
  double twoSided(TComponentBase* comp, double* value, double up, double down, const std::function<void()>& recompute,
                  double* best = nullptr);
  void takeMessage();
  void setError(double e);

  void passivePass();
  void delayPass();
  void transferFunctionPass();
  void gainPass();
  // The DSP device blocks: DCX2496, DriveRack crossover and equaliser, XTA.
  void devicePasses();
  template <class Block, class GainStep, class Parts>
  void devicePass(GainStep gainStep, Parts parts);
  template <class Block>
  void xoeqPass(const TDeviceSteps& steps);
  void driveRackPasses();
  double cellTrial(TComponentBase* block, TDriveRack& cell, TDriveRackC& c, void (TDriveRack::*stepper)(bool, double),
                   double x);
  void boxSidePass();
  void lockTotalVolume(TBoxComponent* moved);

  TMainFormBase* mainForm_;
  const std::complex<double>* jOmega_ = nullptr;
};

}  // namespace trevum
