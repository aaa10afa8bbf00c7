#pragma once
// Code 130: one digital biquad of a DSP as a two-pin block. Its design is the
// transfer-function block's biquad section in the block's variant (five
// sub-types, no quantisation, α' = sin ω0 / Q for the peaking equaliser,
// single-precision sin and cos for every second-order design); its transfer
// over the grid is its output's equation in the solver.
#include <complex>
#include <string>

#include "filters/biquaddesign.h"
#include "filters/responseblock.h"
#include "model/comp.h"
#include "model/mainformbase.h"
#include "platform/messages.h"

namespace trevum {

class TZephDSPBiQuadComponent : public TResponseBlock {
 public:
  static constexpr int TYPE_COUNT = 5;  // low-pass .. high shelf

  TZephDSPBiQuadComponent(int scale, TGenFilter* project);

  void report() override;
  void fillGrid(TStringGrid& grid, int& gridRow, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int gridRow, int key, bool listMode) override;
  bool gridValuePopup(int gridRow, bool listMode, TParamPopup& r) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const std::complex<double>* jOmega) override;

  // Positions of the grid including the gain.
  int paramCount() const { return rowCount_ + 1; }
  void updateParamList();
  // The bounds popup for the parameter of gridRow − 1 (−1 the gain),
  // reporting to `notify`; false outside the rows.
  bool boundsPopup(int gridRow, HWND notify, TParamPopup& r);
  // The parameter and coefficient lines of the symbol from `pos`.
  void drawCoefficients(TCanvas& c, TPoint& pos);
  // The rate in use: the project's with useGlobalFs, else the block's.
  double rate() const;
  // The sub-type and parameters as the designs take them.
  TBiquadParams params();

  signed char biQuadType = BQ_LOWPASS;
  TComp fo, Q, K, S;
  int Nf = 1;
  double a[3] = {1, 0, 0};
  double b[3] = {1, 0, 0};
  double g = 1;
  TComp* rows[4] = {};
  TComp gain;
  std::string caption;  // at most 19 characters
  // While filling: the running grid row; after a grid event: the parameter
  // index of the row (-1 the gain).
  int row = 0;
  bool bypass = false;
  double _fs = 44100;
  bool useGlobalFs = false;

 protected:
  bool bypassed() const override { return bypass; }
  // The gain line, then the parameter and coefficient lines.
  void drawValues(TCanvas& c, TPoint& pos) override;

 private:
  // The parameter of index p (-1 the gain), null outside the rows.
  TComp* rowParam(int p);
  int paramIndex(int gridRow, bool listMode);
  void putRow(TStringGrid& g, TGridBox* boxes, TComp& p, const std::string& name, bool listMode);

  // The last design as the designs' lines take it.
  TBiquadCoeffs coeffs() const;

  int rowCount_ = 1;
};

TComponentBase* makeZephDSPBiQuadComponent(int code, TGenFilter* project);

// The biquad block's facts, registered with its factory.
inline constexpr TKindTraits BIQUAD_KIND_TRAITS = [] {
  TKindTraits t;
  t.lists = LIST_BLOCKS | LIST_BIQUADS;
  // One compute fills the response the solver reads at every grid point.
  t.computeCount = 1;
  t.equationOutput = true;
  t.name = "biquad";
  t.palette = {1, 11, "ZephBiQuadBtn", "BiQ", "Zeph DSP BiQuad element", false};
  return t;
}();

void registerBiquadBlockKind();

}  // namespace trevum
