#pragma once
// The near-field calculator of the data-merge tool: near-field measurements
// of the radiators of one loudspeaker, each scaled by its radius, with gain,
// delay, polarity and a model of the baffle it lacks, summed into one response.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/datak.h"
#include "audio/qovpage.h"
#include "model/curve.h"

namespace trevum {

class TAdd;

class TAddData : public TDataK {
 public:
  TAddData(TQovSettings* settings, const std::string& name, HWND ownerWindow);

  // The item's own defaults; the response and name stay.
  void reset() override;
  // work, mag and phase: the corrected response. owner null: no diffraction model.
  virtual void compute(TAdd* owner, double refRadius);

  double gain = 1;
  double gainDb = 0;
  double delay = 0;    // s
  double delayCm = 0;  // the delay as a distance at 344 m/s
  double radius = 0.1;
  bool invert = false;
  bool include = true;
  double stepFreq = 200;
  std::uint8_t baffleModel = 0;  // 0 none, 1 simple baffle step, 2 diffraction model
  double x = 0.2;   // m, on the front baffle from its lower left corner
  double y = 0.44;  // m, from the bottom edge
  double z = 0.15;  // m, on the side baffle when side mounted
  bool sideMount = false;
  std::complex<double> work[MAX_POINTS];
};

class TAdd : public TQovPage {
 public:
  static constexpr int MAX_ITEMS = 10;

  TAdd(TQovSettings* settings, HWND ownerWindow);

  TAddData* currentItem() const { return qovItemAt(items, selected); }
  // A file, or a paste for an empty name; refused with a box beyond MAX_ITEMS.
  void addItem(const std::string& name);
  void removeItem(int index);
  // The included items' curves in slots 1, 2, ... unless only the result is shown.
  void rebuildCurves();
  // Every included item and the total.
  void computeSum();
  // diffFactor for one item: the edge sum of the diffraction model on the
  // tool's baffle (edge) added to the item's direct sound.
  void computeDiffraction(const TAddData& item);
  int count() const { return static_cast<int>(items.size()); }

  QovList<TAddData> items;
  std::complex<double> sum[MAX_POINTS];
  double refRadius = 0.1;
  int selected = -1;
  double baffleHeight = 0.64;
  double baffleWidth = 0.4;
  double baffleDepth = 0.3;
  std::complex<double> edge[MAX_POINTS];
  std::complex<double> diffFactor[MAX_POINTS];
};

// |2·J1(ka)/ka| of a rigid piston of radius r at f (c = 344 m/s): a side-mounted
// radiator's weight towards the listening axis at 90°.
double pistonSideFactor(double f, double r);

}  // namespace trevum
