#pragma once
// Ideal transformers of the schematic: two windings (code 25) and three
// windings (code 27). They keep only turns numbers; the solver stamps them
// from the current record.
#include "model/componentbase.h"
#include "model/recordpair.h"

namespace trevum {

// num / den for a ratio of turns; 0 when den is 0 or either is not finite,
// so a turns count of 0 from a file or an edit never makes an infinite or
// undefined coefficient.
double turnsRatio(double num, double den);

class TTrafoComponent;
class TTrafo3Component;

// The turns of one record of each kind (`TCData` of the kind).
struct TTrafoData {
  TTrafoComponent* owner = nullptr;
  double N1 = 1.0;
  double N2 = 2.0;
};
struct TTrafo3Data {
  TTrafo3Component* owner = nullptr;
  double N1 = 1.0;
  double N2 = 1.0;
  double N3 = 1.0;
};

// What both kinds share: the records, leads, drag limits, labels, clicks and
// report. The label and the report show N1:N2 of the current record.
template <class Data>
class TTrafoBase : public TComponentBase {
 public:
  using TCData = Data;

  void storeValues(int i) override { records.store(i); }
  void restoreValues(int i) override { records.restore(i); }
  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;

  // Record 0 is current, record 1 the stored copy.
  TRecordPair<TCData> records;
  TCData& current() { return records.current(); }

 protected:
  // window: the configuration window both clicks open; leadLines: per pin,
  // the line (local y, grid units) its lead runs along to the symbol's axis.
  TTrafoBase(int type, int pinCount, int scale, TGenFilter* project, const char* window, const int* leadLines);

 private:
  bool click(QObject* control, int x, int y, bool atClick);
  const char* window_;
  const int* leadLines_;
};

extern template class TTrafoBase<TTrafoData>;
extern template class TTrafoBase<TTrafo3Data>;

// Pins 1-2 primary, 3-4 secondary; starts at rot 1 (primary on the left).
class TTrafoComponent : public TTrafoBase<TTrafoData> {
 public:
  // Extra unknowns the solver adds for this kind.
  static constexpr int EXTRA_VARIABLES = 1;

  TTrafoComponent(int scale, TGenFilter* project);

  void save(TextFile& f) override;
  void load(TextFile& f) override;
  TStampPass stampPass() const override { return TStampPass::coupling; }
  int extraUnknowns() const override { return EXTRA_VARIABLES; }
  // V34 = (N2/N1)·V12; the unknown is the current into pin 3, and 1 nS
  // couplings from pin 1 to 3 and from pin 2 to 4 keep a floating winding
  // defined.
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
};

// Pins 1-2 are the winding the ratios refer to, 3-4 and 5-6 the others.
class TTrafo3Component : public TTrafoBase<TTrafo3Data> {
 public:
  // Extra unknowns the solver adds for this kind (one per further winding).
  static constexpr int EXTRA_VARIABLES = 2;

  TTrafo3Component(int scale, TGenFilter* project);

  void save(TextFile& f) override;
  void load(TextFile& f) override;
  TStampPass stampPass() const override { return TStampPass::coupling; }
  int extraUnknowns() const override { return EXTRA_VARIABLES; }
  // V34 = (N2/N1)·V12 and V56 = (N3/N1)·V12 with N1·I1 + N2·I2 + N3·I3 = 0;
  // the unknowns are the currents into pins 3 and 5, in that order. 1 nS
  // couplings join pins 1, 3, 5 and pins 2, 4, 6 pairwise.
  void stamp(TAdmittanceMatrix& m, int index, int row) override;
};

// Puts both kinds into the factory.
void registerTrafoKinds();

}  // namespace trevum
