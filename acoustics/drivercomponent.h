#pragma once
// The schematic component of a loudspeaker described by measured data: a
// list of setups (`TDriver`), one current, each with one or two units
// (`TSpeaker`) that carry measured impedance and sound pressure. In the
// network it is the units' impedance, series or parallel, raised by
// voice-coil heating; after each solve it keeps its terminal voltage, which
// is also the target of its driver-path filter, and on request it computes
// the sound pressure towards any direction with a piston or imported
// directivity model, the baffle's diffraction and an extra transfer function.
#include <array>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "acoustics/baffle.h"
#include "acoustics/diffraction.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/globals.h"

namespace trevum {

class TDriver;
class TSpeaker;

class TDriverComponent : public TComponentBase, public TBaffleUser {
 public:
  using cplx = std::complex<double>;
  using Points = std::array<cplx, MAX_POINTS>;
  // Units a setup can hold.
  static constexpr int MAX_UNITS = 2;
  // Setups one block may list: each holds two units with their data and
  // off-axis tables (about half a megabyte), so a damaged file cannot ask
  // for gigabytes.
  static constexpr int MAX_SETUPS = 100;

  TDriverComponent(int scale, TGenFilter* project);
  ~TDriverComponent() override;

  // ---- overridden operations ----
  void prepareDelete() override { TComponentBase::prepareDelete(); }
  void reloadFiles() override;
  void layout() override;
  void setDriverIndex(int index) override;
  bool nonLinActive() const override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void computeOffAxis(double angleH, double angleV, int index) override;

  // ---- hooks of the totals, the curves, the emulator and the solver ----
  void setOffAxisSwitch(int s) override { useDiffraction = s != 0 ? 1 : 0; }
  // Unit k's curve (k below the current setup's units) for the unit SPL graph.
  TCurve* graphCurve(TGraphCurve graph, int k) const override;
  TComponentBase* radiateForTotals(double phiX, double phiY, int index, int s) override;
  TDPoZeFilt* driverFilter() const override { return dFilt; }
  void protectionChanged() override { calcProtNetFactor(); }
  TStampPass stampPass() const override { return TStampPass::admittance; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  const cplx* plainAdmittance() const override { return admittance.data(); }
  // The units of the current setup on the baffle it names.
  void baffleMarks(const TBaffleComponent& baffle, std::vector<TBaffleMark>& marks) const override;

  // ---- own operations ----
  // Zeroes the curve arrays, sets the impedance to 1 Ω and the show flags.
  void initArrays();
  // Makes setup dIndex current (an index beyond the list keeps the current
  // one), relinks its units and takes its nickname; answers nickName.
  const std::string& selectDriver();
  void updateCurveNames();
  // The emulator's series protection network over the grid.
  void calcProtNetFactor();
  // Unit u's output for its input array `in` towards (angleH, angleV) in
  // degrees, at `index` or every point (-1, also the unit's curve).
  void unitResponse(TSpeaker& u, const cplx* in, double angleH, double angleV, int index);

  // The setups: count, the i-th (null beyond the list), a new default one
  // appended to the list.
  int driverCount() const;
  TDriver* driverAt(int i) const;
  TDriver* appendDriver();
  // The units in use of the current setup (1 or 2) and unit k of it.
  int unitsInUse() const;
  TSpeaker* unitAt(int k) const;
  // The baffle numbered as the setup's baffleRef, remembered in the setup; null when none.
  TBaffleComponent* findBaffle(TDriver& d) const;
  // Power per unit from the terminal voltage and impedance of the last pass.
  double unitPower() const;

  // ---- fields ----
  Points admittance{};
  Points heatFactor{};
  Points terminalVoltage{};
  Points protNetFactor{};
  unsigned char useDiffraction = 0;
  TDriver* currentDriver = nullptr;
  TDriver* firstDriver = nullptr;
  TDiffraction diffraction;
  unsigned char dType = 0;  // 0 none, 1 additive, 2 subtractive
  bool vcHeatEnable = false;
  double power = 0;  // watts per unit

  // The acoustic output and the curve data, in the pooled arrays.
  cplx* output() const { return complexArray; }
  double* zMag() const { return realArrays[0]; }
  double* splMag() const { return realArrays[2]; }
  double* splPhase() const { return realArrays[3]; }
  double* groupDelay() const { return realArrays[4]; }
  double* voltageMag() const { return realArrays[5]; }
  double* voltagePhase() const { return realArrays[6]; }
  static constexpr int REAL_ARRAYS = 7;

 private:
  void clearDrivers();
  std::array<std::unique_ptr<TCurve>, 6> curves_;
  // The arrays when there is no pool to borrow from.
  std::unique_ptr<cplx[]> ownComplex_;
  std::unique_ptr<double[]> ownReal_;
};

TComponentBase* makeDriverComponent(int code, TGenFilter* project);

// The measured-data driver's facts, registered with its factory.
inline constexpr TKindTraits DRIVER_KIND_TRAITS = [] {
  TKindTraits t;
  t.lists = LIST_MEASURED_DRIVERS | LIST_RADIATORS | LIST_DRIVERS | LIST_CURVE_OWNERS;
  t.computeCount = 1;
  t.passive = true;
  // Its impedance is already in its circuit.
  t.notInImpedanceTotal = true;
  t.inDriverSets = true;
  t.excludedFromGroups = true;
  t.maxPerProject = MAX_DRIVERS_PER_KIND;
  t.limitText = "Max number of Driver components reached";
  t.name = "driver";
  t.palette = {0, 9, "DriverBtn", "Drv", "Driver unit (measured data)"};
  t.reportOrder = 6;
  t.reportHeading = "Driver units:";
  return t;
}();

void registerDriverKind();

}  // namespace trevum
