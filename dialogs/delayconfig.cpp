#include "dialogs/delayconfig.h"

#include <QListWidget>

#include "model/blocks.h"
#include "model/gensettings.h"
#include "platform/numtext.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {

const TFieldRow TDelayConfig::NUM_FIELD = {"num", CODE_NUM, "%1.0f", 1, 999, 1, 1, 0, 1, "Component number"};
const TFieldRow TDelayConfig::FS_FIELD = {"fs", CODE_FS, "%2.1f", -100000, 100000, 10, 1000, 0, 1, "Sample rate"};
const TFieldRow TDelayConfig::DELAY_FIELD = {"delay", CODE_DELAY, "%2.3e", -1e32, 1e32, 1e-6, 1e-4, 0, 1, "Delay"};

TDelayConfig::TDelayConfig(QWidget* owner, int top, int left, TDelayComponent* block)
    : TComponentDialog(owner, top, left, block, "Delay") {
  TDelayData& d = block->current();
  label(this, "D", {8, 11, 14, 18});
  num = editNum(this, NUM_FIELD, {48, 8, 50, 22});
  numCopy = block->num;
  num->setRef(&numCopy);
  label(this, "fs", {8, 37, 30, 18});
  fs = editNum(this, FS_FIELD, {48, 34, 100, 22});
  label(this, "Hz", {152, 37, 20, 18});
  fs->setRef(&d.fs);
  label(this, "delay", {8, 63, 38, 18});
  delay = editNum(this, DELAY_FIELD, {48, 60, 100, 22});
  label(this, "s", {152, 63, 20, 18});
  delay->setRef(&d.delay);
  useGlobalFs = checkBox(this, "useGlobalFs", "Use global sample rate", {8, 86, 170, 22}, CODE_GLOBAL);
  useGlobalFs->setToolTip("Use sample rate in given by general settings");
  useGlobalFs->setRef(&d.useGlobalFs);
  showDelay = checkBox(this, "showDelay", "Show component text", {8, 110, 170, 22}, CODE_SHOW);
  showDelay->setRef(&block->showDelay);
  opt = checkBox(this, "opt", "Optimize", {8, 134, 170, 22}, CODE_OPT);
  opt->setRef(&block->optM);
  makeOptList(this, {8, 160, 160, 60});
  fillOptList();
  setFixedSize(184, 162);
  finishBuild(true);
}

TDelayComponent* TDelayConfig::block() const { return static_cast<TDelayComponent*>(component()); }

void TDelayConfig::computeResponse() {
  if (const TGenSettings* s = block()->settings()) block()->computeResponse(*s);
}

void TDelayConfig::onValueChanged(std::uint32_t code) {
  TDelayComponent* b = block();
  TDelayData& d = b->current();
  if (code != CHANGE_ALL) markModified();
  if (code & CODE_FS) {
    d.delay = d.fs != 0 ? 1 / d.fs : 0;
    delay->setValue();
    computeResponse();
  }
  if (code & CODE_DELAY) {
    d.fs = d.delay != 0 ? 1 / d.delay : 0;
    fs->setValue();
    computeResponse();
  }
  if (code & CODE_GLOBAL) {
    if (d.useGlobalFs) {
      // The project's rate stands in the fields; the block keeps its own.
      const TGenSettings* s = b->settings();
      const double rate = s ? s->_fs : 0;
      fs->setText(QString::fromStdString(cformat("%2.1f", rate)));
      delay->setText(QString::fromStdString(cformat("%1.4e", rate != 0 ? 1 / rate : 0.0)));
    } else {
      fs->setValue();
      delay->setValue();
    }
    fs->setEnabled(!d.useGlobalFs);
    delay->setEnabled(!d.useGlobalFs);
    computeResponse();
  }
  if (code & CODE_NUM) {
    b->setNum(numCopy);
    numCopy = b->num;
    num->setValue();
  }
  if (code & CODE_OPT) {
    if (optList) optList->setEnabled(b->optM);
    post(UPDATE_SCHEMATIC);
  }
  // The first fill and the optimizer's refresh too.
  post(UPDATE_MASK_EDIT);
}

}  // namespace trevum
