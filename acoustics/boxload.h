#pragma once
// The air load on the rear of a Thiele/Small driver inside its box, carried
// into the schematic: linked to the driver it presents the driver's
// `airLoad`, unlinked an impedance of 1 + 0j. It computes nothing itself.
#include <array>
#include <complex>

#include "acoustics/acoustictwopin.h"

namespace trevum {

class TBoxLoadComponent : public TAcousticTwoPin {
 public:
  TBoxLoadComponent(int scale, TGenFilter* project);

  void resolveLinks(bool chain) override;
  void dropLinkTo(const TComponentBase* target) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void report() override {}
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  // The driver computes the array it presents, after the solver is built.
  const cplx* plainAdmittance() const override { return nullptr; }

  // The impedance presented at grid index i.
  cplx impedanceAt(int i) const;

  std::array<cplx, MAX_POINTS> ownImpedance{};
  // The own array or the linked driver's `airLoad`.
  const cplx* impedance = nullptr;

 protected:
  bool isLinkTarget(const TComponentBase* c) const override;
};

TComponentBase* makeBoxLoadComponent(int code, TGenFilter* project);

// The box load's facts, registered with its factory.
inline constexpr TKindTraits BOX_LOAD_KIND_TRAITS = [] {
  TKindTraits t;
  t.radiatingFamily = t.hiddenInWizardGroup = true;
  t.boxRole = TBoxRole::boxLoad;
  t.name = "boxload";
  t.rotation = TRotation::any;
  t.palette = {2, 1, "BoxLBtn", "BoxL", "Box load"};
  return t;
}();

void registerBoxLoadKind();

}  // namespace trevum
