#pragma once
// Ideal transformers of the schematic: two windings (code 25) and three
// windings (code 27). They keep only turns numbers; the solver stamps them
// from the current record.
#include "model/componentbase.h"

namespace trevum {

// num / den for a ratio of turns; 0 when den is 0 or either is not finite,
// so a turns count of 0 from a file or an edit never makes an infinite or
// undefined coefficient.
double turnsRatio(double num, double den);

// Pins 1-2 primary, 3-4 secondary; starts at rot 1 (primary on the left).
class TTrafoComponent : public TComponentBase {
 public:
  struct TCData {
    TTrafoComponent* owner = nullptr;
    double N1 = 1.0;
    double N2 = 2.0;
  };
  // Extra unknowns the solver adds for this kind.
  static constexpr int EXTRA_VARIABLES = 1;

  TTrafoComponent(int scale, TGenFilter* project);

  void storeValues(int i) override;
  void restoreValues(int i) override;
  void layout() override;
  bool dragTo(int x, int y) override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;

  // Record 0 is current, record 1 the stored copy.
  TCData records[2];
  TCData& current() { return records[0]; }
};

// Pins 1-2 are the winding the ratios refer to, 3-4 and 5-6 the others.
class TTrafo3Component : public TComponentBase {
 public:
  struct TCData {
    TTrafo3Component* owner = nullptr;
    double N1 = 1.0;
    double N2 = 1.0;
    double N3 = 1.0;
  };
  // Extra unknowns the solver adds for this kind (one per further winding).
  static constexpr int EXTRA_VARIABLES = 2;

  TTrafo3Component(int scale, TGenFilter* project);

  void storeValues(int i) override;
  void restoreValues(int i) override;
  void layout() override;
  bool dragTo(int x, int y) override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;

  TCData records[2];
  TCData& current() { return records[0]; }
};

// Puts both kinds into the factory.
void registerTrafoKinds();

}  // namespace trevum
