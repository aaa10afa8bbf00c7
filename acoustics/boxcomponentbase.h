#pragma once
// What the kinds on the acoustic side of a schematic share: a list of
// editable parameters behind the symbol's parameter block, the grids of the
// configuration and group windows and the block on file; a link to one other
// component; curve slots of the excursion, air-speed and box-pressure
// graphs; and eight per-frequency result arrays borrowed from the pool. Node
// voltages of these kinds are sound pressures, branch currents volume
// velocities.
#include <array>
#include <memory>
#include <string>

#include "model/optimizerparts.h"
#include "model/componentbase.h"

namespace trevum {

class TComp;
class TCurve;

class TBoxComponentBase : public TComponentBase {
 public:
  void showTo(TOptimizerParts& parts) override { parts.boxSide(*this); }
  // After the optimizer moved parameter `i`: whether what follows from it is
  // worked out (paramChanged); a Thiele/Small unit only with "Autocompute".
  virtual bool followsMovedParam() const { return true; }
  static constexpr int MAX_PARAMS = 100;
  static constexpr int REAL_ARRAYS = 7;

  TBoxComponentBase(int type, int pinCount, int scale, TGenFilter* project);
  ~TBoxComponentBase() override;

  void prepareDelete() override;
  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  void rotate() override;
  // The group windows' grid: a header row with the nickname, then one row
  // per parameter listed in groups.
  void fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int row, int key, bool listMode) override;
  bool gridValuePopup(int row, bool listMode, TParamPopup& r) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;

  TComponentBase* linkedComponent() const override { return refComponent; }
  void setLink(TComponentBase* target) override;
  int paramListSize() const override { return paramCount; }
  TComp* paramAt(int i) const override;
  void limitParams(int n) override;
  TCurve* graphCurve(TGraphCurve graph, int k) const override;
  bool* coneExcursionFlag() override { return coneExCurve ? &showConeEx : nullptr; }

  // Called by the configuration windows after parameter row `row` changed.
  virtual void paramChanged(int row) {}
  // The kinds with curves copy their name into the curves' names.
  virtual void updateCurveNames() {}

  // ---- the configuration windows' grid: row i is params[i] ----
  // Name, value and unit of a parameter as both grids show them; false for a row beyond the list.
  bool paramTexts(int i, std::string& name, std::string& value, std::string& unit) const;
  // Texts of a row of the group windows' grid (the header holds the nickname).
  bool groupRowTexts(int row, std::string& name, std::string& value, std::string& unit) const;
  virtual bool configKeyDown(int row, int key);
  // The value popup and the bounds popup (reporting to `notify`) of a row;
  // false when the row has no parameter.
  bool configValuePopup(int row, TParamPopup& r);
  bool configBoundsPopup(int row, HWND notify, TParamPopup& r);

  // Appends a parameter to the list; false when it is full.
  bool addParam(TComp* p);

  TComponentBase* refComponent = nullptr;
  std::array<TComp*, MAX_PARAMS> params{};
  int paramCount = 0;
  bool showParam = true;
  bool recomputeOnStep = true;
  bool showConeEx = true;
  TCurve* coneExCurve = nullptr;
  TCurve* airSpeedCurve = nullptr;
  TCurve* pressureCurve = nullptr;

 protected:
  // Half the symbol's length along its axis, in grid units.
  int halfLength = 3;
  // Whether the block carries the parameter records (a unit's parameters
  // live in its own file).
  bool saveParams = true;
  // The parameter of a row of either grid; null when the row has none.
  TComp* configParam(int row) const;
  TComp* groupParam(int row) const;
  bool stepParam(TComp* p, int key);
  // Every pin's lead runs level from the pin to the body's axis x = 0, so a
  // pin's end lies on no other pin's lead (the kinds with fixed rotation).
  void levelLeads();
  // The value popup of `p`; false without a parameter.
  bool valuePopup(TComp* p, TParamPopup& r);

 private:
  // The arrays when there is no pool to borrow from.
  std::unique_ptr<std::complex<double>[]> ownComplex_;
  std::unique_ptr<double[]> ownReal_;
  bool borrowed_ = false;
};

// The value text of a parameter: its first print format, or its second for
// a volume "V" below 0.001.
std::string paramValueText(const TComp& p);

}  // namespace trevum
