#pragma once
// What the transfer-function block and the biquad block share: two pins, a
// response per grid point that the solver applies from input to output,
// its level and phase for the plots, the 12 × 10 frame with a miniature of
// them inside, the name above and the value lines below, and a click that opens the kind's window.
#include <complex>
#include <memory>

#include "model/active.h"

namespace trevum {

class TCurve;
class TSymbolPlot;

class TResponseBlock : public TActiveComponent {
 public:
  ~TResponseBlock() override;

  void prepareDelete() override {}
  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  // The output-over-input arrays of the active base are not kept.
  void takeSolution(const std::complex<double>*, int) override {}

  TStampPass stampPass() const override { return TStampPass::block; }
  // V(out) = H·V(in) in the output row.
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  bool hasNonFiniteValues() const override;

  // MAX_POINTS values each, from the pool.
  std::complex<double>* response = nullptr;  // H per grid index
  double* magDb = nullptr;
  double* phaseDeg = nullptr;
  TCurve* magCurve = nullptr;
  TCurve* phaseCurve = nullptr;
  // The miniature of both curves inside the frame in simulate mode.
  std::unique_ptr<TSymbolPlot> plot;

 protected:
  // `window` is the name of the kind's window in the registry.
  TResponseBlock(int type, int scale, TGenFilter* project, const char* window);
  // Response 1 + 0j at every index below numPoints, whatever the stride.
  void passAll();
  // Level and phase of the response at the indexes of the stride, unless in quick mode.
  void fillLevels();
  virtual bool bypassed() const = 0;
  // The value lines below the name from `pos`, whose y advances.
  virtual void drawValues(TCanvas& c, TPoint& pos) = 0;

 private:
  const char* window_;
  std::unique_ptr<std::complex<double>[]> ownResponse_;  // when there was no pool
  std::unique_ptr<double[]> ownLevels_;
};

}  // namespace trevum
