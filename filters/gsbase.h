#pragma once
// Base of the filter sections of the transfer-function block. A section keeps
// its own parameters, writes its response into the block's array, fills and
// edits its rows of a parameter grid, reads and writes its keys inside the
// block's file block, draws its lines into the block's symbol, reports, and
// names the parameters the optimizer may move. The first grid row of every
// section is the block gain, which belongs to the block.
#include <memory>
#include <string>
#include <vector>

#include "model/comp.h"
#include "model/mainformbase.h"
#include "model/recordpair.h"
#include "model/stringgrid.h"
#include "platform/canvas.h"
#include "platform/messages.h"
#include "platform/textfile.h"

class QObject;

namespace trevum {

class TGsComponent;
class TGenSettings;
class TComponentBase;

// One line of a block's symbol at `pos`: the name, the value ending at
// x + 70 (bold when asked) and the unit at x + 75; y moves down 14 pixels.
void drawValueLine(TCanvas& c, TPoint& pos, const std::string& name, const std::string& value,
                   const std::string& unit, bool bold);

class GsBase {
 public:
  explicit GsBase(TGsComponent* owner) : owner(owner) {}
  GsBase(const GsBase&) = delete;
  GsBase& operator=(const GsBase&) = delete;

  // ---- virtual operations, in slot order ----
  virtual ~GsBase() = default;
  // The heading (list mode) and the gain row; the kinds add their rows.
  virtual void fillGrid(TStringGrid& grid, int& gridRow, bool listMode, TGridBox* boxes);
  virtual bool gridKeyDown(int gridRow, int key, bool listMode);
  // The value popup and the bounds popup (reporting to `notify`) of a grid
  // row, described; false when the row has none.
  virtual bool valuePopup(int gridRow, bool listMode, TParamPopup& r);
  virtual bool boundsPopup(int gridRow, HWND notify, TParamPopup& r);
  virtual void save(TextFile& f) = 0;
  // Tries the section's keys on the line just read.
  virtual void load(std::string& line, TextFile& f) = 0;
  // The response into the block's array at the grid indexes of the stride.
  virtual void compute() = 0;
  virtual void updateParamList() {}
  // Lines into the block's symbol from `pos`, whose y advances.
  virtual void draw(TCanvas& c, TPoint& pos) {}
  // The gain line (none for the types without gain row).
  virtual void report();
  // Optimizer positions including the block gain at 0.
  virtual int getNumParams() const { return 0; }
  virtual TComp* getOptParam(int i, bool all) { return nullptr; }
  // The multiplier the optimizer moves every corner frequency with, when the
  // section offers one and it is switched on; null otherwise.
  virtual double* jointFcMultiplier() { return nullptr; }
  virtual std::string subTitle() const { return {}; }
  // The block's store and restore: values only (the FIR keeps none).
  virtual void storeValues(int i) {}
  virtual void restoreValues(int i) {}

  TGsComponent* const owner;
  // While filling: the running grid row; after a grid event: the parameter
  // index of the row (-1 the block gain).
  int row = 0;
  std::string caption;  // at most 19 characters

 protected:
  // One parameter row of a section with the value popup's steps. `gridName`
  // and `drawFormat` replace the parameter's shown name and print format
  // where not empty.
  struct TParamRow {
    TComp* param;
    double largeStep;
    double smallStep;
    std::string gridName;
    std::string drawFormat;
  };

  // The parameter index of a grid row (kept in `row`).
  int paramIndex(int gridRow, bool listMode);
  // Writes a parameter row at `row` and moves on; its box, when boxes are
  // given, is bound to the parameter's optimise flag and shown unless
  // `showBox` is false.
  void putRow(TStringGrid& g, TGridBox* boxes, TComp& p, const std::string& name, const std::string& value,
              const std::string& unit, bool showBox = true);
  void putParam(TStringGrid& g, TGridBox* boxes, bool listMode, const TParamRow& r);
  // Hides the boxes after the rows and, in list mode, hands the next free row back.
  void endRows(int& gridRow, bool listMode, TGridBox* boxes);
  // The name column of a parameter: "  " and its name, marked in list mode.
  static std::string rowName(const TComp& p, bool listMode);
  // The value in its first print format; a step-mode-4 factor in dB.
  static std::string valueText(const TComp& p, const std::string& format = {});
  static std::string unitText(const TComp& p);
  // VK_LEFT steps down, VK_RIGHT up, and the block recomputes; false for other keys.
  bool stepParam(TComp& p, int key);
  // Describes the value popup (additive, reporting to the block's window) or the bounds popup of `p`.
  void describeValuePopup(TParamPopup& r, TComp& p, double largeStep, double smallStep,
                          const std::string& format = {}, double displayScale = 0) const;
  static void describeBoundsPopup(TParamPopup& r, TComp& p, HWND notify, double lo = 1, double hi = 0);
  // One symbol line: " name", the value ending at x + 70 (bold when the
  // parameter is being optimised) and the unit at x + 75.
  void drawLine(TCanvas& c, TPoint& pos, const TComp& p, const std::string& value, const std::string& unit);
  void drawParam(TCanvas& c, TPoint& pos, const TParamRow& r);
  void reportLine(const std::string& line) const;
  // Position 0: the block gain when marked.
  TComp* optGain() const;
  // The block's gain parameter.
  TComp& gain() const;
  // The project's grid, null without one.
  TGenSettings* grid() const;
  // The block as the owner of the section's parameters.
  TComponentBase* block() const;
};

// A section whose rows are a fixed list of parameters (peak/notch, boosts,
// equaliser, allpass): grid, keys, popups, symbol lines and optimizer
// positions all follow from `rows`.
class GsParamSection : public GsBase {
 public:
  using GsBase::GsBase;
  void fillGrid(TStringGrid& grid, int& gridRow, bool listMode, TGridBox* boxes) override;
  bool gridKeyDown(int gridRow, int key, bool listMode) override;
  bool valuePopup(int gridRow, bool listMode, TParamPopup& r) override;
  bool boundsPopup(int gridRow, HWND notify, TParamPopup& r) override;
  void draw(TCanvas& c, TPoint& pos) override;
  int getNumParams() const override { return paramCount() + 1; }
  TComp* getOptParam(int i, bool all) override;

 protected:
  virtual int paramCount() const = 0;
  virtual std::vector<TParamRow> rows(bool listMode) = 0;
  // The caption set before the rows are written.
  virtual std::string gridCaption() = 0;
  // The row's parameter, null outside the rows.
  TParamRow* rowAt(std::vector<TParamRow>& r, int p) const;
};

// A section's two records D, current and stored, made alike.
template <class Base, class D>
class GsRecords : public Base {
 public:
  using TCData = D;
  explicit GsRecords(TGsComponent* owner) : Base(owner), data([this](int) { return D(this->block()); }) {}
  void storeValues(int i) override { data.store(i); }
  void restoreValues(int i) override { data.restore(i); }
  D& current() { return data.current(); }
  TRecordPair<D> data;
};

}  // namespace trevum
