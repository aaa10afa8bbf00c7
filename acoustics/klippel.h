#pragma once
// A transducer whose response is taken to be the voltage at its terminals:
// it loads the network with 1 Ω, hands the terminal voltage to the totals as
// its response and to its own driver-path filter for the live emulator.
#include <array>
#include <complex>
#include <memory>

#include "acoustics/boxcomponentbase.h"
#include "model/globals.h"

namespace trevum {

class TKlippelComponent : public TBoxComponentBase {
 public:
  using cplx = std::complex<double>;

  TKlippelComponent(int scale, TGenFilter* project);
  ~TKlippelComponent() override;

  void layout() override;
  void rotate() override {}
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override { return leftClick(control, x, y); }
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const cplx* jOmega) override;
  void takeSolution(const cplx* solution, int index) override;
  void computeOffAxis(double phiX, double phiY, int index) override {}
  void updateCurveNames() override;
  TComponentBase* radiateForTotals(double phiX, double phiY, int index, int s) override;
  TDPoZeFilt* driverFilter() const override { return dFilt; }

  TStampPass stampPass() const override { return TStampPass::admittance; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  const cplx* plainAdmittance() const override { return ones_.data(); }

  std::array<cplx, MAX_POINTS> voltage{};
  std::array<cplx, MAX_POINTS> filterIn{};
  std::array<cplx, MAX_POINTS> filterRef{};
  std::array<double, MAX_POINTS> excursion{};

  // The response summed into the totals and the curve data, in the base's pooled arrays.
  cplx* response() const { return complexArray; }
  double* zMag() const { return realArrays[0]; }
  double* zPhase() const { return realArrays[1]; }
  double* gMag() const { return realArrays[5]; }
  double* gPhase() const { return realArrays[6]; }

 private:
  std::array<cplx, MAX_POINTS> ones_{};
  std::array<std::unique_ptr<TCurve>, 8> curves_;
};

TComponentBase* makeKlippelComponent(int code, TGenFilter* project);

// The Klippel model's facts, registered with its factory.
inline constexpr TKindTraits KLIPPEL_KIND_TRAITS = [] {
  TKindTraits t;
  t.lists = LIST_RADIATORS | LIST_CURVE_OWNERS | LIST_DRIVERS;
  t.computeCount = 1;
  t.takesSolution = true;
  t.radiating = true;
  t.name = "klippel";
  t.palette = {2, 9, "TKlippelBtn", "Klp", "KLIPPEL transducer/box model", false};
  t.reportOrder = 20;
  t.reportHeading = "Klippel interface:";
  return t;
}();

void registerKlippelKind();

}  // namespace trevum
