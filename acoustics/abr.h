#pragma once
// One or more identical passive radiators of a box: the suspension's
// compliance, its resistance and the moving mass with the air load of one
// side, seen through the radiating area. Linked to a box it keeps its
// derived values (resonance, system tuning, equivalent volume, Q) in step
// with the entered ones; an optional model softens the suspension with the
// excursion, which it keeps after the solution.
#include <array>
#include <cmath>
#include <complex>

#include "acoustics/acoustictwopin.h"
#include "acoustics/radiationsource.h"
#include "model/comp.h"

namespace trevum {

class TABRComponent : public TBoxMounted, public TRadiationSource {
 public:
  enum Row { RMP, MMP, CMP, SD, VAP, QMP, FP, FB };

  struct TCData {
    explicit TCData(TComponentBase* owner);
    TComp Qmp, Rmp, Mmp, Cmp, Vap, Sd, fp, fb;
    bool enableNonLin = false;
    double xmax = 100;
    int nUnits = 1;
  };
  struct Stored {
    std::array<double, 8> vals;
    int nUnits;
    double xmax;
    bool enableNonLin;
  };

  TABRComponent(int scale, TGenFilter* project);

  void storeValues(int i) override;
  void restoreValues(int i) override;
  bool nonLinActive() const override { return data.enableNonLin; }
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void updateCurveNames() override;
  void followBox() override { updateParams(-1); }

  // The derived values after row `row` was edited (-1: all).
  void updateParams(int row);
  // Moving mass with the air load of one side, kg.
  double movingMass() const;
  // The box's compliance seen by one radiator (1000 without a box), and in series with the suspension.
  double boxCompliance() const;
  double seriesCompliance() const;
  // The suspension's softening at a relative excursion x.
  static double softening(double x);
  int units() const { return unitsWithin(data.nUnits); }

  cplx* radiationImpedance() override { return radiation.data(); }
  int radiatingUnits() const override { return units(); }
  double radiatingRadius() const override { return std::sqrt(withinBounds(data.Sd.val, data.Sd.hardMin, data.Sd.hardMax) * 0.3183098861837697); }

  TCData data;
  Stored stored{};
  std::array<cplx, MAX_POINTS> radiation{};
  // Peak excursion of one radiator, mm.
  std::array<double, MAX_POINTS> excursion{};

 protected:
  void reportKindLines() override;

 private:
  std::array<TComp*, 8> rows() { return {&data.Rmp, &data.Mmp, &data.Cmp, &data.Sd, &data.Vap, &data.Qmp, &data.fp, &data.fb}; }
};

TComponentBase* makeABRComponent(int code, TGenFilter* project);

// The passive radiator's facts, registered with its factory.
inline constexpr TKindTraits ABR_KIND_TRAITS = [] {
  TKindTraits t = enclosureTraits();
  t.boxRole = TBoxRole::abr;
  t.name = "abr";
  t.rotation = TRotation::any;
  t.palette = {2, 6, "ABRBtn", "ABR", "Passive radiator"};
  t.reportOrder = 18;
  t.reportHeading = "Box items:";
  return t;
}();

void registerABRKind();

}  // namespace trevum
