#pragma once
// Signal-path blocks of active crossovers: the gain block (a complex gain
// with an output that can drive passive parts), the two- and three-input
// sums and the delay. Each writes its output equation into the solver's
// system in the block pass.
#include <complex>
#include <memory>
#include <string>
#include <type_traits>

#include "model/optimizerparts.h"
#include "model/active.h"
#include "model/comp.h"
#include "model/componentbase.h"
#include "model/recordpair.h"

namespace trevum {

class TGenSettings;

// What the gain and delay blocks share: the current record and its stored
// copy, the square body 2 grid units each side of the origin, quarter turns,
// and the parameter-grid row whose double click opens the value popup.
template <class Base, class Data>
class TValueBlock : public Base {
 public:
  using TCData = Data;

  void storeValues(int i) override { cdata.store(i); }
  void restoreValues(int i) override { cdata.restore(i); }
  void layout() override;
  void rotate() override;
  bool gridDblClick(int row, int x, int y, QObject* owner, bool listMode) override;

  TCData& current() { return cdata.current(); }
  const TCData& current() const { return cdata.current(); }

  TRecordPair<TCData> cdata;  // 0 current, 1 stored copy

 protected:
  // A record of parameters names this component as their owner.
  TValueBlock(int type, int pinCount, int scale, TGenFilter* project)
      : Base(type, pinCount, scale, project), cdata([this](int) {
          if constexpr (std::is_constructible_v<Data, TComponentBase*>)
            return Data(this);
          else
            return Data();
        }) {}
};

// The gain block's record (`TCData` of the kind).
struct TGainData {
  explicit TGainData(TComponentBase* owner);
  // A stored variant keeps the values only.
  void copyFrom(const TGainData& other) {
    re.val = other.re.val;
    im.val = other.im.val;
  }
  TComp re;  // "Re"
  TComp im;  // "Im", not optimised
};

// The delay block's record (`TCData` of the kind).
struct TDelayData {
  double delay = 1e-4;  // seconds
  double fs = 10000;    // Hz, 1/delay
  bool useGlobalFs = false;
};

extern template class TValueBlock<TActiveComponent, TGainData>;
extern template class TValueBlock<TComponentBase, TDelayData>;

// Code 63: V(out) = (Re + j·Im)·V(in). Pin 1 the input, pin 2 the output; the
// output current is an extra unknown, so the block can drive a load.
class TGainComponent : public TValueBlock<TActiveComponent, TGainData> {
 public:
  void showTo(TOptimizerParts& parts) override { parts.gain(*this); }
  TGainComponent(int scale, TGenFilter* project);
  ~TGainComponent() override;

  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int row, int key, bool listMode) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void takeSolution(const std::complex<double>* solution, int index) override;
  void updateCurveNames() override;
  bool quickValue(TQuickValue& q) override;

  TStampPass stampPass() const override { return TStampPass::block; }
  int extraUnknowns() const override { return 1; }
  void setUnknownIndex(int index) override { currentIndex = index; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

  std::complex<double> gain() const { return {current().re.val, current().im.val}; }
  // The three cells of the block's parameter-grid row: name (marked "*"
  // while optimized), value of Re, and an empty unit.
  void gridTexts(std::string& name, std::string& value, std::string& unit) const;
  // "G%d\n..." as the schematic shows it.
  std::string labelText() const;
};

// Codes 60 and 61: V(pin 1) = V(pin 2) + V(pin 3) [+ V(pin 4)].
class TSumComponent : public TComponentBase {
 public:
  void layout() override;
  void rotate() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;

  TStampPass stampPass() const override { return TStampPass::block; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

 protected:
  TSumComponent(int type, int inputs, int scale, TGenFilter* project);
};

class TSum2Component : public TSumComponent {
 public:
  TSum2Component(int scale, TGenFilter* project);
};

class TSum3Component : public TSumComponent {
 public:
  TSum3Component(int scale, TGenFilter* project);
};

// Code 62: V(out) = response[i]·V(in), a pure delay of `delay` seconds or of
// one period of the project's sample rate.
class TDelayComponent : public TValueBlock<TComponentBase, TDelayData> {
 public:
  void showTo(TOptimizerParts& parts) override { parts.delay(*this); }
  TDelayComponent(int scale, TGenFilter* project);
  ~TDelayComponent() override;

  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int row, int key, bool listMode) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  // The project's component computation: computeResponse with the project's settings.
  void compute(const std::complex<double>* jOmega) override;
  bool quickValue(TQuickValue& q) override;
  // A typed delay recomputes the response.
  bool quickValueEdited(bool typed, TQuickValue& q) override;

  TStampPass stampPass() const override { return TStampPass::block; }
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

  // Fills `response` over the settings' grid; `fs` follows `delay`.
  void computeResponse(const TGenSettings& s);
  // The delay the block stands for: one sample period with useGlobalFs
  // (0 when the settings hold no usable rate), else `delay`.
  double effectiveDelay() const;
  void gridTexts(std::string& name, std::string& value, std::string& unit) const;
  std::string labelText() const;

  bool showDelay = true;
  std::complex<double>* response = nullptr;  // MAX_POINTS values, from the pool

 private:
  std::unique_ptr<std::complex<double>[]> ownResponse_;  // when there was no pool
};

// Factory entries for the codes 60 to 63.
TComponentBase* makeSum2Component(int code, TGenFilter* project);
TComponentBase* makeSum3Component(int code, TGenFilter* project);
TComponentBase* makeDelayComponent(int code, TGenFilter* project);
TComponentBase* makeGainComponent(int code, TGenFilter* project);
void registerBlockKinds();

}  // namespace trevum
