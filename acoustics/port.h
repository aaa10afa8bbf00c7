#pragma once
// One to four identical vent pipes of a vented box: the acoustic mass of the
// air plug with end corrections, a viscous loss growing with √f, an optional
// compression by the air speed, less the radiation impedance of the outer
// opening (a radiation component linked to the port adds it back). Linked to
// a box, it derives its tuning from its length or its length from a wanted
// tuning; after the solution it keeps the air speed.
#include <array>
#include <cmath>
#include <complex>

#include "acoustics/acoustictwopin.h"
#include "acoustics/radiationsource.h"
#include "model/comp.h"

namespace trevum {

class TPortComponent : public TBoxMounted, public TRadiationSource {
 public:
  static constexpr double RHO = 1.18;
  // Air speed where compression sets in, m/s.
  static constexpr double SPEED_LIMIT = 15.3;

  struct TCData {
    explicit TCData(TComponentBase* owner);
    TComp length, area, radius, Fb;
    int nUnits = 1;
    bool enableNonLin = false;
    double loss = 1.0;
    double ecm = 1.0;
  };
  // What storeValues keeps.
  struct Stored {
    double length, area, radius, Fb;
    int nUnits;
    bool enableNonLin;
    double loss, ecm;
  };

  TPortComponent(int scale, TGenFilter* project);

  void storeValues(int i) override;
  void restoreValues(int i) override;
  bool nonLinActive() const override { return data.enableNonLin; }
  bool gridKeyDown(int row, int key, bool listMode) override;
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void updateCurveNames() override;
  void followBox() override { updateTuning(); }

  // Step of row `row` in the port's own window, followed by the retuning.
  bool configKeyDown(int row, int key) override;
  void updateTuning();
  void lengthFromTuning();
  // Sets the length for an acoustic mass; while that comes out below 1 cm
  // the radius is doubled and the area quadrupled first.
  void sizeForMass(double mass);
  // The acoustic mass of the ports in parallel, and the length one port
  // needs for a given mass.
  double acousticMass() const;
  double lengthForMass(double mass) const;
  // The cross-section left beside the boundary layer, never below a sliver.
  double effectiveArea() const;
  int units() const { return unitsWithin(data.nUnits); }

  cplx* radiationImpedance() override { return radiation.data(); }
  int radiatingUnits() const override { return units(); }
  double radiatingRadius() const override { return std::sqrt(withinBounds(data.area.val, data.area.hardMin, data.area.hardMax) * 0.3183098861837697); }

  TCData data;
  Stored stored{};
  int editedRow = -1;
  // Air speed in one port, m/s.
  std::array<double, MAX_POINTS> airSpeed{};
  // Radiation impedance of one port's opening.
  std::array<cplx, MAX_POINTS> radiation{};

 protected:
  void reportKindLines() override;

 private:
  // Runs a grid step with the retuning the stepped row asks for.
  bool stepped(bool handled, const TComp* p);
};

TComponentBase* makePortComponent(int code, TGenFilter* project);

// The port's facts, registered with its factory.
inline constexpr TKindTraits PORT_KIND_TRAITS = [] {
  TKindTraits t = enclosureTraits();
  t.boxRole = TBoxRole::port;
  t.name = "port";
  t.rotation = TRotation::any;
  t.palette = {2, 5, "PortBtn", "Port", "Port"};
  t.reportOrder = 17;
  t.reportHeading = "Box items:";
  return t;
}();

void registerPortKind();

}  // namespace trevum
