#pragma once
// The windows of a resistor, an inductor and a capacitor: number, value with
// its unit, the optimizer's bounds, the inductor's series resistance or the
// capacitor's ESR and loss, nickname, the optimize mark and the tolerance
// limits, all bound to the component's current record.
#include "dialogs/componentdialog.h"

namespace trevum {

class TPassiveComponent;

class TPassiveConfig : public TComponentDialog {
 public:
  // What sets one kind's window apart: its texts and the fields beside the value.
  struct TKindForm {
    const char* caption;
    const char* numLabel;
    const char* valHint;
    const char* numHint;
    const char* minHint;
    const char* maxHint;
    const char* optHint;
    enum EExtra { NONE, SERIES_RESISTANCE, ESR_AND_LOSS } extra;
  };

  void onValueChanged(std::uint32_t code) override;
  void FormDeactivate() override;

  TEditNum *num = nullptr, *val = nullptr, *minVal = nullptr, *maxVal = nullptr;
  TEditNum *ri = nullptr, *esr = nullptr, *loss = nullptr;
  TEditNum *tolUp = nullptr, *tolDown = nullptr;
  TICheckBox *opt = nullptr, *tolBox = nullptr;
  QLabel *numLabel = nullptr, *unit = nullptr, *minUnit = nullptr, *maxUnit = nullptr;
  QLabel *riUnit = nullptr, *esrUnit = nullptr;
  // The window's copy of the component's number, bound to `num`.
  int numCopy = 0;

 protected:
  TPassiveConfig(QWidget* owner, int top, int left, TPassiveComponent* part, const TKindForm& form);

 private:
  TPassiveComponent* part() const;
  // Format, limits, steps, unit and scale of a bound field showing a value of the component's kind.
  void showBound(TEditNum* field, QLabel* unitLabel, double value);
  // The same for a series resistance (Ri, ESR) field.
  void showResistance(TEditNum* field, QLabel* unitLabel, double* value);
  double lowLimit() const;
};

class TResConfig : public TPassiveConfig {
 public:
  TResConfig(QWidget* owner, int top, int left, TPassiveComponent* resistor);
};

class TIndConfig : public TPassiveConfig {
 public:
  TIndConfig(QWidget* owner, int top, int left, TPassiveComponent* inductor);
};

class TCapConfig : public TPassiveConfig {
 public:
  TCapConfig(QWidget* owner, int top, int left, TPassiveComponent* capacitor);
};

}  // namespace trevum
