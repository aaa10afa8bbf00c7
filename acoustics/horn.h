#pragma once
// A horn or tapered line between a throat (pins 1, 2) and a mouth (pins 3,
// 4): a conical or hyperbolic-exponential profile in which sound travels as
// the two waves of the horn equation, attenuated above the flare cutoff. Per
// grid point it computes six wave coefficients that the solver stamps as a
// two-port with one extra unknown (the mouth volume velocity), and the
// radiation impedance of its mouth for a linked radiation component. After
// the solve it keeps its throat impedance normalised to ρ·c/S_throat.
#include <array>
#include <complex>
#include <memory>

#include "acoustics/boxcomponentbase.h"
#include "acoustics/radiationsource.h"
#include "model/comp.h"
#include "model/globals.h"

namespace trevum {

class THornComponent : public TBoxComponentBase, public TRadiationSource {
 public:
  using cplx = std::complex<double>;
  using Points = std::array<cplx, MAX_POINTS>;
  static constexpr double RHO = 1.18;
  // Parameter rows (the grid's and the project block's order).
  enum Row : int { LENGTH, T_AREA, M_AREA, LOSS, CO, FLARE_RATE, SHAPE, N_PARAMS };

  struct TCData {
    explicit TCData(TComponentBase* owner);
    TComp length, tArea, mArea, flareRate, shape, loss, co;
    bool isConical = false;
  };

  THornComponent(int scale, TGenFilter* project);
  ~THornComponent() override;

  void layout() override;
  void rotate() override {}
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override { return leftClick(control, x, y); }
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void updateCurveNames() override;
  TCurve* graphCurve(TGraphCurve graph, int k) const override;

  cplx* radiationImpedance() override { return mouthRadiationImpedance.data(); }
  int radiatingUnits() const override { return 1; }
  double radiatingRadius() const override;

  TStampPass stampPass() const override { return TStampPass::transducer; }
  int extraUnknowns() const override { return 1; }
  void setUnknownIndex(int index) override { unknownIndex = index; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

  // The dependent geometry after row `row` changed.
  void updateParams(int row);
  // Flare rate and shape are shown in the symbol only for the exponential
  // profile: called whenever the profile may have changed.
  void showFlare();
  // Radius (m) at x metres from the throat, and dS/dx there as the computation models it.
  double radiusAt(double x) const;
  double areaSlope(double x) const;

  std::unique_ptr<TCData> data;
  Points mouthRadiationImpedance{}, throatImpedance{};
  Points forwardFlowRatio{}, backwardFlowRatio{};
  Points throatForwardImpedance{}, mouthForwardImpedance{};
  Points throatBackwardImpedance{}, mouthBackwardImpedance{};
  std::array<double, MAX_POINTS> throatRe{}, throatIm{};
  int unknownIndex = 0;

 private:
  enum { MAG, PHASE, GDELAY, ZRE, ZIM, N_CURVES };
  std::array<std::unique_ptr<TCurve>, N_CURVES> curves_;
};

TComponentBase* makeHornComponent(int code, TGenFilter* project);

// The horn's facts, registered with its factory.
inline constexpr TKindTraits HORN_KIND_TRAITS = [] {
  TKindTraits t;
  t.computeCount = 1;
  t.takesSolution = true;
  t.radiating = true;
  t.radiatingFamily = true;
  t.name = "horn";
  t.palette = {2, 7, "HornBtn", "Horn", "Waveguide/Exponential/Conical horn or transmission line"};
  t.reportOrder = 19;
  t.reportHeading = "Box items:";
  return t;
}();

void registerHornKind();

}  // namespace trevum
