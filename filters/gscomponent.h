#pragma once
// Code 42: the transfer-function block. A two-pin block whose transfer from
// its input pin to its output pin is one filter section, chosen by its type
// from thirteen; it owns one section of each kind, so switching the type
// keeps every section's values.
#include <complex>
#include <memory>
#include <string>

#include "filters/gsbase.h"
#include "filters/responseblock.h"
#include "model/optimizerparts.h"
#include "model/comp.h"

namespace trevum {

class LpHp;
class PeakNotch;
class Boost;
class HpLpEQ;
class Allpass1;
class PoleZeroD;
class BiQuadD;

// Section types (`gsType`) and the names they are saved by.
constexpr int GS_TYPE_COUNT = 13;
// The type names and behind them the five FIR window names; 1-based: the
// name of type i - 1. Empty outside the table.
std::string gsTypeName(int i);

class TGsComponent : public TResponseBlock {
 public:
  void showTo(TOptimizerParts& parts) override { parts.transferBlock(*this); }
  struct TCData {
    explicit TCData(TComponentBase* owner);
    void copyFrom(const TCData& d);
    TComp gain;  // "gain", a linear factor shown in dB
    signed char gsType = 0;
    bool bypass = false;
  };

  // The owned sections, in this order.
  enum ESection { SEC_LPHP, SEC_PEAKNOTCH, SEC_BOOST, SEC_HPLPEQ, SEC_ALLPASS1, SEC_BAMATLAB, SEC_TFUNC_IMPORTED,
                  SEC_POLEZERO_D, SEC_BIQUAD_D, SEC_FIR, SECTION_COUNT };

  TGsComponent(int scale, TGenFilter* project);
  ~TGsComponent() override;

  void storeValues(int i) override;
  void restoreValues(int i) override;
  void report() override;
  void fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int row, int key, bool listMode) override;
  bool gridValuePopup(int row, bool listMode, TParamPopup& r) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const std::complex<double>* jOmega) override;

  // The active section from the current type; a type outside the table keeps it.
  void selectSection();
  // compute() without the project's argument.
  void computeResponse();

  TCData& current() { return data.current(); }
  const TCData& current() const { return data.current(); }
  GsBase& sectionAt(ESection s) { return *sections[s]; }
  LpHp& lpHp();
  PeakNotch& peakNotch();
  Boost& boost();
  HpLpEQ& hpLpEQ();
  Allpass1& allpass1();
  PoleZeroD& poleZeroD();
  BiQuadD& biQuadD();

  GsBase* section = nullptr;  // the active one of `sections`
  std::unique_ptr<GsBase> sections[SECTION_COUNT];
  TRecordPair<TCData> data;  // 0 current, 1 stored

 protected:
  bool bypassed() const override { return current().bypass; }
  // The gain line, except for the types without one, then the section's lines.
  void drawValues(TCanvas& c, TPoint& pos) override;
};

TComponentBase* makeGsComponent(int code, TGenFilter* project);

// The transfer-function block's facts, registered with its factory.
inline constexpr TKindTraits GS_KIND_TRAITS = [] {
  TKindTraits t;
  t.lists = LIST_BLOCKS | LIST_GS_BLOCKS;
  // One compute fills the response the solver reads at every grid point.
  t.computeCount = 1;
  t.equationOutput = true;
  t.name = "gs";
  t.palette = {1, 2, "GsBtn", "G(s)", "Analog/Digital transfer function"};
  t.reportOrder = 8;
  t.reportHeading = "G(s) G(z) components:";
  return t;
}();

void registerGsKind();

}  // namespace trevum
