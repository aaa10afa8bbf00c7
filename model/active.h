#pragma once
// Blocks that drive a node from a controlled source, and two of them: the
// signal generator that feeds every simulated circuit, and the ideal op-amp.
// The generator, op-amp and gain block own an output-current unknown in the
// solver; after each grid point they keep the impedance that loads their
// output and the magnitude of that current for the graphs.
#include <complex>
#include <memory>

#include "model/componentbase.h"

namespace trevum {

class TActiveComponent : public TComponentBase {
 public:
  TActiveComponent(int type, int pinCount, int scale, TGenFilter* project);
  ~TActiveComponent() override;

  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void takeSolution(const std::complex<double>* solution, int index) override;
  // Slot 49: the impedance curves carry the nickname.
  virtual void updateCurveNames();

  int currentIndex = 1;  // solution entry of the output current, set by the solver
  int voltageIndex = 1;  // solution entry of the output node's voltage
  double* zMag = nullptr;    // load impedance magnitude per grid point (pool)
  double* zPhase = nullptr;  // its phase, degrees (pool)
  double* iMag = nullptr;    // output current magnitude (pool)

 protected:
  // The active part of the block, after the common part. The kind writes
  // "   {", its own keys, "   }", "  }" and " }" after it.
  void saveActivePart(TextFile& f);
  // Reads the active part up to and including the line "   {".
  void loadActivePart(TextFile& f);

 private:
  std::unique_ptr<double[]> ownArrays_;  // when there was no pool
};

// Code 40: the signal source. Drives its pin's node against ground with
// val × vIn of the current range set.
class TGeneratorComponent : public TActiveComponent {
 public:
  TGeneratorComponent(int scale, TGenFilter* project);

  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override {}
  bool quickValue(TQuickValue& q) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void takeSolution(const std::complex<double>* solution, int index) override;
  TStampPass stampPass() const override { return TStampPass::source; }
  int extraUnknowns() const override { return 1; }
  void setUnknownIndex(int index) override { currentIndex = index; }
  // V(pin 1) = val × vIn against ground; the unknown is the current into the source.
  void stamp(TAdmittanceMatrix& m, int index, int row) override;

  double val = 1.0;  // relative to vIn
};

// Code 41: the ideal op-amp; pins 1 and 2 the inputs, pin 3 the output. Its
// behaviour in the network is the solver's.
class TOPComponent : public TActiveComponent {
 public:
  TOPComponent(int scale, TGenFilter* project);

  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  void rotate() override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  void takeSolution(const std::complex<double>* solution, int index) override;
  TStampPass stampPass() const override { return TStampPass::coupling; }
  int extraUnknowns() const override { return 1; }
  void setUnknownIndex(int index) override { currentIndex = index; }
  // V(pin 1) = V(pin 2), with the output current as the unknown in node 3's
  // balance. Nothing but the row when pin 1 lies on ground.
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
};

// Factory entries for the codes 40 and 41.
// The red mark and note at a pin (pixel position p) that must not lie on ground.
void drawGroundWarning(TCanvas& c, TPoint p);

TComponentBase* makeGeneratorComponent(int code, TGenFilter* project);
TComponentBase* makeOPComponent(int code, TGenFilter* project);
void registerActiveKinds();

}  // namespace trevum
