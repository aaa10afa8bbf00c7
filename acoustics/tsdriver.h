#pragma once
// The schematic component of a loudspeaker unit from Thiele/Small
// parameters: a list of units, one current, each in its own file. Per grid
// point it computes the voice-coil impedance, the mechanical impedance, the
// force factor and the compliance (heating, creep, the Bl(x)/Cms(x) model)
// and the radiation terms the box load and radiation component read; the
// solver stamps it as a gyrator from its coil pins to its acoustic pins with
// the cone velocity as its extra unknown.
#include <algorithm>
#include <array>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

#include "acoustics/boxcomponentbase.h"
#include "acoustics/radiationsource.h"
#include "acoustics/tsspeaker.h"

namespace trevum {

class TTSDriverComponent : public TBoxComponentBase, public TRadiationSource {
 public:
  using cplx = std::complex<double>;
  bool followsMovedParam() const override;
  using Points = std::array<cplx, MAX_POINTS>;
  using RealPoints = std::array<double, MAX_POINTS>;
  static constexpr int MAX_UNITS = 4;
  // Units one block may list.
  static constexpr int MAX_LOADED_UNITS = 1000;
  static constexpr int EXTRA_VARIABLES = 1;

  TTSDriverComponent(int scale, TGenFilter* project);
  ~TTSDriverComponent() override;

  void reloadFiles() override;
  void layout() override;
  void setDriverIndex(int index) override;
  bool nonLinActive() const override;
  void draw(TCanvas& c, bool editMode) override;
  void rotate() override {}
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void paramChanged(int row) override;
  // Re, Mmd, Cms and Bl of the current unit.
  int toleranceSides(bool* sides[MAX_TOLERANCE_SIDES]) override;
  void updateCurveNames() override;
  TDPoZeFilt* driverFilter() const override { return dFilt; }
  bool unitsModified() const override;

  cplx* radiationImpedance() override { return radiationSource.data(); }
  int radiatingUnits() const override { return nUnits; }
  double radiatingRadius() const override;
  bool responseInRadiation() const override { return true; }
  void correctRadiated(cplx* response) const override;

  TStampPass stampPass() const override { return TStampPass::transducer; }
  int extraUnknowns() const override { return EXTRA_VARIABLES; }
  void setUnknownIndex(int index) override { coneIndex = index; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  int stampTerms(TStampTerm* terms, int room) const override;

  // The force factor at grid index i.
  double getBl(int i) const { return i >= 0 && i < MAX_POINTS ? blFreq[std::size_t(i)] : 0.0; }
  // A unit read from `path`, or a new default one for an empty path; appended and made current.
  void addSpeaker(const std::string* path);
  // Removes the current unit unless it is the only one.
  void deleteSpeaker();
  // Takes a whole list of units (owned from now on) in place of its own,
  // keeping the selected index where the list is long enough.
  void replaceUnits(TTSSpeaker* list);
  // Makes the unit at dIndex current and lists its parameters.
  void selectSpeaker();
  int saveUnt(const std::string& path) { return current->saveUnt(path); }
  void updateNonLinear();
  // Power per unit dissipated in the coil over the last solution, weighted by the power spectrum.
  double dissipatedPower() const;

  TTSSpeaker* units = nullptr;
  TTSSpeaker* current = nullptr;
  int unitCounter = 1;
  int nUnits = 1;
  unsigned char config = 0;  // 0 series, 1 parallel, 2 "2-2"
  bool showMakeModel = true;
  bool zeroLe = false;
  unsigned char indSim = 2;  // 0 off, 1 load impedance only, 2 SPL and load impedance
  bool vcHeatEnable = false;
  double B_ = 0.8;
  double heatPower = 1e-32;
  int coneIndex = 0;
  Points ze{}, zm{};
  RealPoints blFreq{}, cmsFreq{};
  Points cmsComplex{}, loadRatio{};
  std::array<Points, 2> coilVoltage{}, coilCurrent{};
  Points coneVelocity{};
  RealPoints excursion{};
  Points radiationSource{}, airLoad{};
  Points filterIn{}, filterRef{};

  // The curve data in the base's pooled arrays.
  double* zMag() const { return realArrays[0]; }
  double* zPhase() const { return realArrays[1]; }
  double* gDelay() const { return realArrays[4]; }
  double* gMag() const { return realArrays[5]; }
  double* gPhase() const { return realArrays[6]; }

 private:
  // The units' number after keeping `nUnits` and `config` in their ranges.
  double unitCount() const { return double(std::clamp(nUnits, 1, MAX_UNITS)); }
  // What the stamp enters at grid index i with force factor bl: the coil
  // admittance, the coupling and the cone row's own term.
  struct CoilStamp {
    cplx coil, coupling, motion;
  };
  CoilStamp coilStamp(std::size_t i, double bl) const;
  // The force factor the solve takes: Bl with its tolerance.
  double blFactor() const;
  // What the grouped stamp's arrays were computed with (the points of the
  // grid included); they serve while it holds.
  struct StampKey {
    const TTSSpeaker* unit = nullptr;
    int points = 0, step = 0;
    double units = 0, bl = 0;
    unsigned char config = 0;
    bool dual = false;
    bool operator==(const StampKey&) const = default;
  };
  StampKey stampKey() const;
  StampKey stampKey_;
  // What compute made its arrays of (see there), compared by their bits.
  struct Formed {
    const TTSSpeaker* unit = nullptr;
    std::array<int, 6> counts{};
    std::array<double, 21> values{};
    bool operator==(const Formed& o) const {
      return unit == o.unit && counts == o.counts &&
             std::memcmp(values.data(), o.values.data(), sizeof(double) * values.size()) == 0;
    }
  };
  Formed formed_;
  Points formedGrid_{};
  Points stampCoil_{}, stampCoupling_{}, stampMotion_{};
  int unitCountInList() const;
  void clearUnits();
  // Tells a tool stepping the project that the current unit's parameters go.
  void unitGoing();
  std::array<std::unique_ptr<TCurve>, 6> curves_;
};

TComponentBase* makeTSDriverComponent(int code, TGenFilter* project);

// The Thiele/Small driver's facts, registered with its factory.
inline constexpr TKindTraits TS_DRIVER_KIND_TRAITS = [] {
  TKindTraits t;
  t.lists = LIST_CURVE_OWNERS | LIST_DRIVERS;
  // The second computation starts from the first one's hot coil.
  t.computeCount = 2;
  t.takesSolution = true;
  t.passive = true;
  t.radiating = true;
  t.radiatingFamily = true;
  t.inDriverSets = true;
  t.excludedFromGroups = true;
  t.maxPerProject = 50;
  t.limitText = "Max number of TSDriver components reached";
  t.boxRole = TBoxRole::unit;
  t.name = "tsdriver";
  t.palette = {2, 2, "TSDriverBtn", "T/S", "Loudspeaker unit (T/S parameter)"};
  t.reportOrder = 15;
  t.reportHeading = "T/S driver units:";
  // Pins 4 and 5 stand two units apart: the lower pair numbered below.
  t.nodeNumbersBelow = 1u << 5 | 1u << 6;
  return t;
}();

void registerTSDriverKind();

}  // namespace trevum
