#include "dialogs/passiveconfig.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/globals.h"
#include "model/gensettings.h"
#include "model/componentarray.h"
#include "model/passive.h"
#include "platform/titlefit.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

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

  // Labels stand in boxes of their own, 3 px below their field's top.
  auto at = [](TFieldPlace p) {
    p.labelTop = 3;
    p.labelHeight = 18;
    return p;
  };
  auto field = [this](const TFieldRecord& r) { return controls::field(this, r, this); };

  int r = row();
  numLabel = controls::label(this, texts.numLabel, {x, r + 3, 14, 18}, "numLabel");
  numCopy = part->num;
  num = field({.name = "num", .hint = texts.numHint, .format = "%1.0f", .min = 1, .max = 999,
               .code = CHANGE_PASSIVE_NUM, .place = {.x = x + 16, .y = r, .width = 50, .height = 22}});
  num->setRef(&numCopy);

  r = row();
  val = field({.name = "val", .hint = texts.valHint, .code = CHANGE_PASSIVE_VALUE,
               .place = {.x = x, .y = r, .width = w, .height = 22}});
  unit = controls::label(this, "", {ux, r + 3, 50, 18}, "unit");

  // A bound of the optimizer, or a series resistance: caption, field and the unit the value sets.
  auto bound = [&](const char* name, const char* caption, const char* hint, std::uint32_t code, double* value,
                   const char* unitName) {
    r = row();
    TEditNum* e = field({.name = name, .caption = caption, .hint = hint, .value = value, .code = code,
                         .place = at({.x = x + 28, .y = r, .width = w - 28, .height = 22, .captionX = x,
                                      .captionWidth = 27})});
    return std::pair{e, controls::label(this, "", {ux, r + 3, 50, 18}, unitName)};
  };
  std::tie(minVal, minUnit) = bound("minVal", "min", texts.minHint, CHANGE_PASSIVE_MIN, &d.minVal, "minUnit");
  std::tie(maxVal, maxUnit) = bound("maxVal", "max", texts.maxHint, CHANGE_PASSIVE_MAX, &d.maxVal, "maxUnit");
  // The kind's own rows take the room of the fullest (ESR and Loss) in every
  // kind, so the nickname and the check boxes stand in the same place in
  // each of the three windows.
  const int ownRows = y + 2 * 26;
  if (texts.extra == TKindForm::SERIES_RESISTANCE)
    std::tie(ri, riUnit) = bound("ri", "Ri", "Internal resistance", CHANGE_PASSIVE_VALUE, nullptr, "riUnit");
  if (texts.extra == TKindForm::ESR_AND_LOSS) {
    std::tie(esr, esrUnit) =
        bound("esr", "ESR", "Equivalent series resistance", CHANGE_PASSIVE_VALUE, nullptr, "esrUnit");
    r = row();
    loss = field({.name = "loss", .caption = "Loss", .unit = "%", .hint = "Capacitor loss factor", .format = "%2.1f",
                  .min = 0, .max = 10, .smallStep = 0.1, .largeStep = 2, .value = &d.loss,
                  .code = CHANGE_PASSIVE_VALUE,
                  .place = at({.x = x + 28, .y = r, .width = w - 28, .height = 22, .captionX = x,
                               .captionWidth = 27, .unitWidth = 20, .unitGap = ux - (x + w)})});
  }

  y = ownRows;
  r = row();
  makeNickName(this, {x, r, 150, 22});

  r = row();
  opt = controls::checkBox(this, "opt", "Optimize", texts.optHint, {x, r, 150, 22}, this, CHANGE_PASSIVE_OPT);
  opt->setRef(&part->optM);

  r = row();
  tolBox = controls::checkBox(this, "tolBox", "Tolerance analysis", nullptr, {x, r, 150, 22}, this,
                              CHANGE_PASSIVE_VALUE);
  tolBox->setRef(&d.tolEnable);
  r = row();
  // The limits in per cent.
  const TFieldRecord tolerance[] = {
      {.name = "tolUp", .unit = "%", .format = "%+2.1f", .min = 0, .max = 0.2, .smallStep = 0.001,
       .largeStep = 0.01, .scale = 100, .value = &d.tolUp, .code = CHANGE_PASSIVE_VALUE,
       .place = at({.x = x, .y = r, .width = 60, .height = 22, .unitWidth = 14})},
      {.name = "tolDown", .unit = "%", .format = "%+2.1f", .min = -0.2, .max = 0, .smallStep = 0.001,
       .largeStep = 0.01, .scale = 100, .value = &d.tolDown, .code = CHANGE_PASSIVE_VALUE,
       .place = at({.x = x + 80, .y = r, .width = 60, .height = 22, .unitWidth = 14})},
  };
  const std::vector<TEditNum*> limits = controls::fields({this}, tolerance, this);
  tolUp = limits[0];
  tolDown = limits[1];

  // Kept up to date but not shown.
  makeOptList(this, {x, y, 150, 60});
  fillOptList();
  // One width for the three, the widest title's where it needs more.
  int width = 170;
  for (const TKindForm* f : {&RESISTOR_FORM, &INDUCTOR_FORM, &CAPACITOR_FORM})
    width = std::max(width, titleBarWidth(f->caption));
  setFixedSize(width, y + 4);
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
  if (code & CHANGE_PASSIVE_VALUE) {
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
  if (code & CHANGE_PASSIVE_MIN) showBound(minVal, minUnit, d.minVal);
  if (code & CHANGE_PASSIVE_MAX) showBound(maxVal, maxUnit, d.maxVal);
  if (code & CHANGE_PASSIVE_NUM) {
    c->setNum(numCopy);
    numCopy = c->num;
    num->setValue();
    if (!fill) post(UPDATE_SCHEMATIC);
  }
  if (code & CHANGE_PASSIVE_OPT) {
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
