#pragma once
// The air volume of an enclosure: an acoustic compliance set by volume and
// filling, with absorption and leakage losses given as quality factors.
// Ports and passive radiators link to it and follow it whenever it is
// recomputed; after the solution it keeps the pressure across it.
#include <array>
#include <complex>

#include "acoustics/acoustictwopin.h"
#include "model/comp.h"

namespace trevum {

class TBoxComponent : public TAcousticTwoPin {
 public:
  struct TCData {
    explicit TCData(TComponentBase* owner);
    TComp V, fill, Qb, Ql;
  };

  TBoxComponent(int scale, TGenFilter* project);

  void storeValues(int i) override;
  void restoreValues(int i) override;
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void updateCurveNames() override;

  // The compliance, m³/Pa.
  double compliance() const;

  TCData data;
  std::array<double, 4> stored{};
  // Z per grid point, Pa·s/m³.
  std::array<cplx, MAX_POINTS> impedance{};
  // Pressure across the box, dB re 1 Pa.
  std::array<double, MAX_POINTS> pressure{};
  bool lockSumVolume = false;
};

TComponentBase* makeBoxComponent(int code, TGenFilter* project);

// The box's facts, registered with its factory.
inline constexpr TKindTraits BOX_KIND_TRAITS = [] {
  TKindTraits t = enclosureTraits();
  t.lists = LIST_BOXES;
  t.boxRole = TBoxRole::box;
  t.name = "box";
  t.rotation = TRotation::any;
  t.palette = {2, 3, "BoxBtn", "Box", "Box"};
  t.reportOrder = 16;
  t.reportHeading = "Box items:";
  return t;
}();

void registerBoxKind();

}  // namespace trevum
