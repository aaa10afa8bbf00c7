#include "dialogs/gainconfig.h"

#include <QGroupBox>
#include <QListWidget>
#include <cmath>
#include <vector>

#include "model/blocks.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"
#include "widgets/responsechecklist.h"

namespace trevum {

TGainConfig::TGainConfig(QWidget* owner, int top, int left, TGainComponent* gain)
    : TComponentDialog(owner, top, left, gain, "Gain") {
  TGainData& d = gain->current();
  numCopy = gain->num;
  num = controls::field(this,
                        {.name = "num", .caption = "G", .hint = "Component number", .format = "%1.0f", .min = 1,
                         .max = 999, .code = CHANGE_GAIN_NUM,
                         .place = {.x = 24, .y = 8, .width = 50, .height = 22, .captionX = 8, .labelTop = 3,
                                   .labelHeight = 18, .captionWidth = 14}},
                        this);
  num->setRef(&numCopy);

  auto* group = new QGroupBox(this);
  group->setObjectName("valueGroup");
  group->setGeometry(4, 34, 166, 84);
  // The real part and its bounds, each row 26 px below the last; the labels come first.
  const char* captions[] = {"val", "min", "max"};
  for (int i = 0; i < 3; ++i) controls::label(group, captions[i], {6, 9 + 26 * i, 30, 18});
  auto row = [](const char* name, const char* hint, std::uint32_t code, double* value, int i) {
    return TFieldRecord{.name = name, .hint = hint, .value = value, .code = code,
                        .place = {.x = 40, .y = 6 + 26 * i, .width = 118, .height = 22}};
  };
  const TFieldRecord parts[] = {
      row("valr", "Value", CHANGE_GAIN_VALUE, &d.re.val, 0),
      row("minValr", "Min value for optimization", CHANGE_GAIN_MIN, &d.re.minVal, 1),
      row("maxValr", "Max value for optimization", CHANGE_GAIN_MAX, &d.re.maxVal, 2),
  };
  const std::vector<TEditNum*> made = controls::fields({group}, parts, this);
  valr = made[0];
  minValr = made[1];
  maxValr = made[2];

  opt = controls::checkBox(this, "opt", "Optimize", nullptr, {8, 122, 120, 22}, this, CHANGE_GAIN_OPT);
  opt->setRef(&gain->optM);
  makeOptList(this, {8, 148, 160, 60});
  fillOptList();
  setFixedSize(174, 148);
  finishBuild(true);
}

TGainComponent* TGainConfig::gain() const { return static_cast<TGainComponent*>(component()); }

const char* TGainConfig::formatFor(double value) {
  const double a = std::fabs(value);
  return a >= 0.01 && a < 100 ? "%1.5f" : "%1.4e";
}

void TGainConfig::showGainField(TEditNum* field, double value) {
  const TComp& re = gain()->current().re;
  double small = 0, large = 0;
  valueSteps(value, small, large);
  field->init(formatFor(value), re.hardMin, re.hardMax, small, large, 0);
  field->setValue();
}

void TGainConfig::onValueChanged(std::uint32_t code) {
  TGainComponent* g = gain();
  TGainData& d = g->current();
  if (code != CHANGE_ALL) markModified();
  if (code & CHANGE_GAIN_VALUE) {
    showGainField(valr, d.re.val);
    if (d.re.minVal > d.re.val) {
      d.re.minVal = d.re.val;
      showGainField(minValr, d.re.minVal);
    }
    if (d.re.maxVal < d.re.val) {
      d.re.maxVal = d.re.val;
      showGainField(maxValr, d.re.maxVal);
    }
    d.im.minVal = std::min(d.im.minVal, d.im.val);
    d.im.maxVal = std::max(d.im.maxVal, d.im.val);
  }
  if (code & CHANGE_GAIN_MIN) showGainField(minValr, d.re.minVal);
  if (code & CHANGE_GAIN_MAX) showGainField(maxValr, d.re.maxVal);
  if (code & CHANGE_GAIN_NUM) {
    g->setNum(numCopy);
    numCopy = g->num;
    num->setValue();
  }
  if ((code & CHANGE_GAIN_OPT) && optList) optList->setEnabled(g->optM);
  // The first fill and the optimizer's refresh too.
  post(UPDATE_MASK_EDIT);
}

void TGainConfig::FormDeactivate() {
  commitTyped({valr, minValr, maxValr});
}

void TGainConfig::fillOptList() {
  if (!optList || !component()) return;
  const QSignalBlocker quiet(optList);
  fillResponseCheckList(optList, component());
  if (optList->count() > 1) delete optList->takeItem(1);
  optList->setEnabled(component()->optM);
}

void TGainConfig::readOptList(int) {
  TComponentBase* c = component();
  if (!optList || !c) return;
  auto checked = [this](int row) { return row < optList->count() && optList->item(row)->checkState() == Qt::Checked; };
  if (optList->count() > 0) c->optToTransferFunction = checked(0);
  const int radiators = c->project && c->project->components ? c->project->components->radiators.count : 0;
  const int n = std::min({radiators, MAX_RADIATORS, optList->count() - 1});
  for (int i = 0; i < n; ++i) c->optToRadiator[i] = checked(i + 1);
}

}  // namespace trevum
