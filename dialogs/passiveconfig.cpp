#include "dialogs/passiveconfig.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <string>

#include "model/globals.h"
#include "model/gensettings.h"
#include "model/componentarray.h"
#include "model/passive.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {

namespace {

constexpr TFieldRow FIXED_FIELDS[] = {
    {"num", TPassiveConfig::CODE_NUM, "%1.0f", 1, 999, 1, 1, 0, 1, "Component number"},
    {"tolUp", TPassiveConfig::CODE_VALUE, "%+2.1f", 0, 0.2, 0.001, 0.01, 0, 100, nullptr},
    {"tolDown", TPassiveConfig::CODE_VALUE, "%+2.1f", -0.2, 0, 0.001, 0.01, 0, 100, nullptr},
};

const TPassiveConfig::TKindForm RESISTOR_FORM = {
    "Resistor", "R", "Value", nullptr, "Resistor min value for optimization", nullptr, nullptr,
    TPassiveConfig::TKindForm::NONE};
const TPassiveConfig::TKindForm INDUCTOR_FORM = {
    "Inductor", "L", "Value", "Component number", "Inductor value (min value for optimization)",
    "Inductor max value for optimization", "Include component in optimization run",
    TPassiveConfig::TKindForm::SERIES_RESISTANCE};
const TPassiveConfig::TKindForm CAPACITOR_FORM = {
    "Capacitor", "C", "Capacitor value", "Component number", "Capacitor min value for optimization",
    "Capacitor max value for optimization", "Include component in optimization run",
    TPassiveConfig::TKindForm::ESR_AND_LOSS};

}  // namespace

const TFieldRow TPassiveConfig::LOSS_FIELD = {"loss", CODE_VALUE, "%2.1f", 0, 10, 0.1, 2, 0, 1,
                                               "Capacitor loss factor"};

std::span<const TFieldRow> TPassiveConfig::fixedFields() { return FIXED_FIELDS; }

TPassiveConfig::TPassiveConfig(QWidget* owner, int top, int left, TPassiveComponent* part, const TKindForm& texts)
    : TComponentDialog(owner, top, left, part, texts.caption) {
  TPassiveComponent::TCData& d = part->current();
  const int x = 8, w = 96, ux = 110;
  int y = 8;
  auto row = [&y] {
    const int at = y;
    y += 26;
    return at;
  };

  int r = row();
  numLabel = label(this, texts.numLabel, {x, r + 3, 14, 18}, "numLabel");
  num = editNum(this, FIXED_FIELDS[0], {x + 16, r, 50, 22});
  num->setToolTip(texts.numHint ? texts.numHint : "");
  numCopy = part->num;
  num->setRef(&numCopy);

  r = row();
  val = editNum(this, "val", texts.valHint, {x, r, w, 22}, CODE_VALUE);
  unit = label(this, "", {ux, r + 3, 50, 18}, "unit");

  r = row();
  label(this, "min", {x, r + 3, 26, 18});
  minVal = editNum(this, "minVal", texts.minHint, {x + 28, r, w - 28, 22}, CODE_MIN);
  minUnit = label(this, "", {ux, r + 3, 50, 18}, "minUnit");
  minVal->setRef(&d.minVal);

  r = row();
  label(this, "max", {x, r + 3, 26, 18});
  maxVal = editNum(this, "maxVal", texts.maxHint, {x + 28, r, w - 28, 22}, CODE_MAX);
  maxUnit = label(this, "", {ux, r + 3, 50, 18}, "maxUnit");
  maxVal->setRef(&d.maxVal);

  if (texts.extra == TKindForm::SERIES_RESISTANCE) {
    r = row();
    label(this, "Ri", {x, r + 3, 26, 18});
    ri = editNum(this, "ri", "Internal resistance", {x + 28, r, w - 28, 22}, CODE_VALUE);
    riUnit = label(this, "", {ux, r + 3, 50, 18}, "riUnit");
  }
  if (texts.extra == TKindForm::ESR_AND_LOSS) {
    r = row();
    label(this, "ESR", {x, r + 3, 26, 18});
    esr = editNum(this, "esr", "Equivalent series resistance", {x + 28, r, w - 28, 22}, CODE_VALUE);
    esrUnit = label(this, "", {ux, r + 3, 50, 18}, "esrUnit");
    r = row();
    label(this, "Loss", {x, r + 3, 26, 18});
    loss = editNum(this, LOSS_FIELD, {x + 28, r, w - 28, 22});
    label(this, "%", {ux, r + 3, 20, 18});
    loss->setRef(&d.loss);
  }

  r = row();
  makeNickName(this, {x, r, 150, 22});

  r = row();
  opt = checkBox(this, "opt", "Optimize", {x, r, 150, 22}, CODE_OPT);
  if (texts.optHint) opt->setToolTip(texts.optHint);
  opt->setRef(&part->optM);

  r = row();
  tolBox = checkBox(this, "tolBox", "Tolerance analysis", {x, r, 150, 22}, CODE_VALUE);
  tolBox->setRef(&d.tolEnable);
  r = row();
  tolUp = editNum(this, FIXED_FIELDS[1], {x, r, 60, 22});
  label(this, "%", {x + 64, r + 3, 14, 18});
  tolUp->setRef(&d.tolUp);
  tolDown = editNum(this, FIXED_FIELDS[2], {x + 80, r, 60, 22});
  label(this, "%", {x + 144, r + 3, 14, 18});
  tolDown->setRef(&d.tolDown);

  // Kept up to date but not shown.
  makeOptList(this, {x, y, 150, 60});
  fillOptList();
  setFixedSize(170, y + 4);
  finishBuild(true);
}

TPassiveComponent* TPassiveConfig::part() const { return static_cast<TPassiveComponent*>(component()); }

double TPassiveConfig::lowLimit() const { return part()->popupLowLimit(); }

void TPassiveConfig::showBound(TEditNum* field, QLabel* unitLabel, double value) {
  std::string name, unitText;
  double mult = 1, small = 0, large = 0;
  part()->displayUnitFor(part()->type, value, name, mult, unitText);
  valueSteps(value, small, large);
  unitLabel->setText(QString::fromStdString(unitText));
  field->init("%2.3f", lowLimit(), 1e30, small, large, 0);
  field->setScale(mult);
  field->setValue();
}

void TPassiveConfig::showResistance(TEditNum* field, QLabel* unitLabel, double* value) {
  std::string name, unitText;
  double mult = 1, small = 0, large = 0;
  part()->displayUnitFor(COMP_RESISTOR, *value, name, mult, unitText);
  valueSteps(*value, small, large);
  small = std::max(small, 0.001);
  unitLabel->setText(QString::fromStdString(unitText));
  field->init("%2.3f", 0, 1e30, small, 10 * small, 0);
  field->setScale(mult);
  field->setRef(value);
}

void TPassiveConfig::onValueChanged(std::uint32_t code) {
  TPassiveComponent* c = part();
  TPassiveComponent::TCData& d = c->current();
  const bool fill = code == CHANGE_ALL;
  if (!fill) markModified();
  if (code & CODE_VALUE) {
    std::string name, unitText;
    double mult = 1, small = 0, large = 0;
    c->displayUnit(name, mult, unitText);
    c->editSteps(small, large);
    unit->setText(QString::fromStdString(unitText));
    const TGenSettings* s = c->settings();
    const bool snap = s && s->snapType != 0;
    val->init("%2.3f", lowLimit(), 1e30, small, large, snap ? 1 : 0);
    // Snapping happens on an edit, never on opening.
    if (!fill) {
      c->snapToSeries(d.val);
      // The unit may change with the snapped value.
      c->displayUnit(name, mult, unitText);
      unit->setText(QString::fromStdString(unitText));
    }
    val->setScale(mult);
    val->setRef(&d.val);
    // The bounds follow the value, each shown at once with its unit.
    if (d.minVal > d.val) {
      d.minVal = d.val;
      showBound(minVal, minUnit, d.minVal);
    }
    if (d.maxVal < d.val) {
      d.maxVal = d.val;
      showBound(maxVal, maxUnit, d.maxVal);
    }
    if (ri) showResistance(ri, riUnit, &d.ri);
    if (esr) showResistance(esr, esrUnit, &d.esr);
    recompute();
    if (!fill) post(UPDATE_MASK_EDIT);
  }
  if (code & CODE_MIN) showBound(minVal, minUnit, d.minVal);
  if (code & CODE_MAX) showBound(maxVal, maxUnit, d.maxVal);
  if (code & CODE_NUM) {
    c->setNum(numCopy);
    numCopy = c->num;
    num->setValue();
    if (!fill) post(UPDATE_SCHEMATIC);
  }
  if (code & CODE_OPT) {
    if (optList) optList->setEnabled(c->optM);
    post(UPDATE_SCHEMATIC);
  }
  if (code & CHANGE_REFRESH) val->setValue();
}

void TPassiveConfig::FormDeactivate() {
  // The tolerance fields keep what was typed until Enter.
  commitTyped({val, minVal, maxVal, num, ri, esr, loss});
}

TResConfig::TResConfig(QWidget* owner, int top, int left, TPassiveComponent* resistor)
    : TPassiveConfig(owner, top, left, resistor, RESISTOR_FORM) {}

TIndConfig::TIndConfig(QWidget* owner, int top, int left, TPassiveComponent* inductor)
    : TPassiveConfig(owner, top, left, inductor, INDUCTOR_FORM) {}

TCapConfig::TCapConfig(QWidget* owner, int top, int left, TPassiveComponent* capacitor)
    : TPassiveConfig(owner, top, left, capacitor, CAPACITOR_FORM) {}

}  // namespace trevum
