#include "dialogs/gainconfig.h"

#include <QGroupBox>
#include <QListWidget>
#include <cmath>

#include "model/blocks.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/responsechecklist.h"

namespace trevum {

const TFieldRow TGainConfig::NUM_FIELD = {"num", CODE_NUM, "%1.0f", 1, 999, 1, 1, 0, 1, "Component number"};

TGainConfig::TGainConfig(QWidget* owner, int top, int left, TGainComponent* gain)
    : TComponentDialog(owner, top, left, gain, "Gain") {
  TGainData& d = gain->current();
  label(this, "G", {8, 11, 14, 18});
  num = editNum(this, NUM_FIELD, {24, 8, 50, 22});
  numCopy = gain->num;
  num->setRef(&numCopy);

  auto* group = new QGroupBox(this);
  group->setObjectName("valueGroup");
  group->setGeometry(4, 34, 166, 84);
  label(group, "val", {6, 9, 30, 18});
  label(group, "min", {6, 35, 30, 18});
  label(group, "max", {6, 61, 30, 18});
  valr = editNum(group, "valr", "Value", {40, 6, 118, 22}, CODE_VALUE);
  minValr = editNum(group, "minValr", "Min value for optimization", {40, 32, 118, 22}, CODE_MIN);
  maxValr = editNum(group, "maxValr", "Max value for optimization", {40, 58, 118, 22}, CODE_MAX);
  valr->setRef(&d.re.val);
  minValr->setRef(&d.re.minVal);
  maxValr->setRef(&d.re.maxVal);

  opt = checkBox(this, "opt", "Optimize", {8, 122, 120, 22}, CODE_OPT);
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
  if (code & CODE_VALUE) {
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
  if (code & CODE_MIN) showGainField(minValr, d.re.minVal);
  if (code & CODE_MAX) showGainField(maxValr, d.re.maxVal);
  if (code & CODE_NUM) {
    g->setNum(numCopy);
    numCopy = g->num;
    num->setValue();
  }
  if ((code & CODE_OPT) && optList) optList->setEnabled(g->optM);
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
