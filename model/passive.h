#pragma once
// The simple two-pin parts of a schematic: switch, wire, resistor, inductor,
// capacitor and impedance from a data file. Each keeps its editable values in
// a record (the current one and a stored copy), computes its impedance and
// admittance over the grid for the solver, gathers power, current and voltage
// after each solve, and offers the display units, edit steps and E-series
// snapping that the value editors share.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/optimizerparts.h"
#include "model/componentbase.h"
#include "model/recordpair.h"

namespace trevum {

class TData;

class TPassiveComponent : public TComponentBase {
 public:
  void showTo(TOptimizerParts& parts) override { parts.passive(*this); }
  // The data file of an impedance from file and its scale factor.
  struct TZFile {
    explicit TZFile(TMainFormBase* mainForm);
    ~TZFile();
    double scale = 1.0;
    std::unique_ptr<TData> data;  // kind 1: impedance in ohms
  };

  struct TCData {
    TCData(int kind, int number, TPassiveComponent* owner);
    std::uint8_t kind;
    int number;
    TPassiveComponent* owner;
    bool tolEnable = false;
    double tolUp = 0.1;
    double tolDown = -0.1;
    bool tolSideUp = false;  // side of the running tolerance combination; not saved
    double val = 1.0;
    double minVal = 0.001;
    double maxVal = 1e8;
    double ri = 0;    // inductor winding resistance, ohm
    double esr = 0;   // capacitor series resistance, ohm
    double loss = 0;  // capacitor dissipation factor, percent
    std::uint8_t swmode = 0;  // switch: 0 open, 1 closed
    std::unique_ptr<TZFile> file;  // impedance from file only

    // Copies what a stored variant keeps: the value and its limits, and by
    // kind the switch state, ri, esr and loss, or the file's scale and name.
    void copyFrom(const TCData& other);
  };

  TPassiveComponent(int type, int scale, TGenFilter* project);
  ~TPassiveComponent() override;

  // ---- overridden operations ----
  void storeValues(int i) override;
  void restoreValues(int i) override;
  void prepareDelete() override;
  void reloadFiles() override;
  void layout() override;
  void setValueInLimits(double v) override;
  void drawValue(TCanvas& c, bool editMode) override;
  void rotate() override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int row, int key, bool listMode) override;
  bool gridDblClick(int row, int x, int y, QObject* owner, bool listMode) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void compute(const std::complex<double>* jOmega) override;
  void takeSolution(const std::complex<double>* solution, int index) override;
  // Every kind but the wire enters the solver as an admittance between its
  // pins: the computed one, or for the impedance from file its scaled data.
  TStampPass stampPass() const override;
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
  // R, L, C and switch: the computed admittance; the impedance from file
  // stamps its scaled data.
  const std::complex<double>* plainAdmittance() const override;
  // Resistor, inductor and capacitor: the value.
  int toleranceSides(bool* sides[MAX_TOLERANCE_SIDES]) override;
  // Only the power figures need the solution.
  bool wantsSolution() const override;

  // ---- value display and editing ----
  // Name ("R%d", "L%d", "C%d", "Z%d"), display multiplier and unit of a value
  // of the given kind; the multiplier is one over the unit's size. Switch and
  // wire get no name or unit and the multiplier 1.
  void displayUnitFor(int kind, double value, std::string& name, double& multiplier, std::string& unit) const;
  void displayUnit(std::string& name, double& multiplier, std::string& unit) const;
  // Steps of the value editors: factors with E-series snapping, else amounts.
  void editSteps(double& small, double& large) const;
  // Moves a positive value to the nearer member of the project's E series
  // (by ratio, ties up); nothing without snapping.
  void snapToSeries(double& value) const;
  // The three cells of the component's parameter-grid row: name (marked "*"
  // while optimized), displayed value and unit.
  void gridTexts(std::string& name, std::string& value, std::string& unit) const;
  // The lowest value the value popup takes: a resistor may be negative, an
  // inductor or capacitor not.
  double popupLowLimit() const;
  // The configuration window of the kind ("TResConfig", ...); null for switch and wire.
  const char* configWindow() const;
  // Resistor, inductor and capacitor: the value in its display unit, stepped
  // as editSteps says; a right click opens the configuration window.
  bool quickValue(TQuickValue& q) override;
  // Describes the box from the value as it came, then snaps a typed value to
  // the series and recomputes.
  bool quickValueEdited(bool typed, TQuickValue& q) override;

  // The current record, and the value the models count with (toleranced during a tolerance run).
  TCData& current() { return records.current(); }
  const TCData& current() const { return records.current(); }
  double effectiveValue() const;
  // The switch's symbols for its state.
  void takeSwitchBitmaps();

  // ---- fields ----
  TRecordPair<TCData> records;  // 0 current, 1 stored copy
  std::complex<double>* admittance = nullptr;   // MAX_POINTS values, from the pool
  double power = 0;
  double voltageSq = 0;
  double currentSq = 0;

 private:
  bool isRLC() const;
  bool hasValueRow() const;  // neither switch nor wire
  void flipSwitch();
  void postChange(unsigned bits);
  void openValuePopupAt(QObject* control, TPoint at);

  std::unique_ptr<std::complex<double>[]> ownAdmittance_;  // when there was no pool
  // What the last compute formed its arrays from: the same inputs (the
  // grid compared point by point) form the same arrays, so they are kept.
  struct Formed {
    int type = -1, n = -1, step = 0;
    double value = 0, ri = 0, esr = 0, loss = 0;
    int swmode = 0;
    const std::complex<double>* z = nullptr;
    const std::complex<double>* y = nullptr;
    std::vector<std::complex<double>> grid;
    bool operator==(const Formed& o) const {
      return type == o.type && n == o.n && step == o.step && value == o.value && ri == o.ri && esr == o.esr &&
             loss == o.loss && swmode == o.swmode && z == o.z && y == o.y;
    }
  } formed_;
  // The arrays formed before the last ones, kept only for a toleranced part
  // during a tolerance analysis, with what they were formed from.
  Formed spare_;
  std::vector<std::complex<double>> spareZ_, spareY_;
};

// Factory entry for the codes 5 and 20 to 24.
TComponentBase* makePassiveComponent(int code, TGenFilter* project);
// Switch, wire, resistor, inductor, capacitor and impedance from file.
void registerPassiveKinds();

}  // namespace trevum
