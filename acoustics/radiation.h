#pragma once
// Sound pressure at a listening point from a source in the network (a
// Thiele/Small driver, port, passive radiator or horn) linked by number: in
// the network it stands for the source's radiation impedance; after each
// solution it derives the on-axis pressure from the volume velocity through
// it; on request it computes the response towards any direction for up to
// four units at their own positions and orientations, with piston
// directivity, optional baffle diffraction or boundary images and an extra
// transfer function.
#include <array>
#include <complex>
#include <memory>

#include "acoustics/baffle.h"
#include "acoustics/boxcomponentbase.h"
#include "acoustics/diffraction.h"
#include "model/globals.h"

namespace trevum {

class TData;
class TRadiationSource;
class TMainFormBase;

class TRadiationComponent : public TBoxComponentBase, public TBaffleUser {
 public:
  using cplx = std::complex<double>;
  using Points = std::array<cplx, MAX_POINTS>;
  static constexpr int MAX_UNITS = 4;

  TRadiationComponent(int scale, TGenFilter* project);
  ~TRadiationComponent() override;

  void resolveLinks(bool chain) override;
  void collectLinks(TLinkPairs& links) override;
  void renumberLinks(TLinkPairs& links) override;
  void reloadFiles() override;
  void drawLink(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override { return leftClick(control, x, y); }
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void takeSolution(const cplx* solution, int index) override;
  void computeOffAxis(double phiX, double phiY, int index) override;
  void registerIn(TComponentArray& store) override;
  void setLink(TComponentBase* target) override;
  bool linksTo(const TComponentBase* c) const override;
  void dropLinkTo(const TComponentBase* target) override;
  void setOffAxisSwitch(int s) override { applyBaffle = s != 0; }
  TCurve* shownGroupDelay() const override;
  TComponentBase* radiateForTotals(double phiX, double phiY, int index, int s) override;
  void updateCurveNames() override;
  void beforeSolutions() override;
  TComponentBase* splListRow(std::string& text) override;

  TStampPass stampPass() const override { return TStampPass::admittance; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  // 1 / radiationZ, formed before every sweep (beforeSolutions).
  const cplx* plainAdmittance() const override { return admittance_.data(); }

  void baffleMarks(const TBaffleComponent& baffle, std::vector<TBaffleMark>& marks) const override;

  // The linked source, null without one (resolved when the link is set).
  TRadiationSource* source() const { return source_; }
  // The baffle numbered baffleRef, remembered as `baffle`; null when none.
  TBaffleComponent* findBaffle();
  // The first radiation component of the project linked to `source`.
  static TRadiationComponent* firstLinkedTo(const TComponentBase* source);
  // Report lines of a source: its units' positions and the extra transfer
  // function (the file line indented by `fileIndent`).
  void reportUnits(TMainFormBase& mf, int units, const char* fileIndent) const;
  // The baffle model lines a linked Thiele/Small driver reports.
  void reportBaffle(TMainFormBase& mf, int units);

  cplx* radiationZ = nullptr;
  Points ownImpedance{};
  Points pressure{};
  Points diffractionResult{};
  bool showRef = false;
  bool invert = false;
  int baffleRef = 0;
  TBaffleComponent* baffle = nullptr;
  unsigned char dType = 0;  // 0 none, 1 add the baffle, 2 remove it
  bool diffractOnly = false;
  bool applyBaffle = false;
  std::array<double, MAX_UNITS> dX{}, dY{}, dZ{}, phiX{}, phiY{};
  bool tFuncEnable = false;
  double tFuncOffset = 1.0;
  std::unique_ptr<TData> tFuncData;
  TDiffraction diffraction;
  std::array<TDiffraction::TState, MAX_UNITS> caches;

  double* level() const { return realArrays[2]; }
  double* phase() const { return realArrays[3]; }

 private:
  // Units the data model holds a position and a cache for.
  int unitCount(const TRadiationSource& s) const;
  std::array<std::unique_ptr<TCurve>, 2> curves_;
  TRadiationSource* source_ = nullptr;
  Points unit_{};
  Points admittance_{};
};

TComponentBase* makeRadiationComponent(int code, TGenFilter* project);

// The radiation component's facts, registered with its factory.
inline constexpr TKindTraits RADIATION_KIND_TRAITS = [] {
  TKindTraits t;
  t.takesSolution = true;
  t.radiating = true;
  t.radiatingFamily = true;
  t.hiddenInWizardGroup = true;
  t.boxRole = TBoxRole::radiation;
  t.name = "radiation";
  t.rotation = TRotation::any;
  t.palette = {2, 4, "RadiationBtn", "Rad", "Radiation"};
  return t;
}();

void registerRadiationKind();

}  // namespace trevum
