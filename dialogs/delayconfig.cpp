/*
 * Builds the delay block's dialog: fields for the part number, sample rate and delay, and boxes
 * for the global rate, text display and optimizing, all bound to the block's current data.
 * onValueChanged tests each change code bit in turn. It keeps the rate and the delay reciprocal
 * and recomputes the response after each edit. With the global rate chosen, the project's rate is
 * only shown. A number edit goes through a copy that the block's setNum settles.
 */
#include "dialogs/delayconfig.h"

#include <QListWidget>
#include <vector>

#include "model/blocks.h"
#include "model/gensettings.h"
#include "platform/numtext.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

TDelayConfig::TDelayConfig(QWidget* owner, int top, int left, TDelayComponent* block)
    : TComponentDialog(owner, top, left, block, "Delay") {
  TDelayData& d = block->current();
  // Labels in boxes 18 px high, 3 px below their field's top; units 4 px right of it.
  auto at = [](TFieldPlace p, int unitWidth = 20) {
    p.labelTop = 3;
    p.labelHeight = 18;
    p.unitWidth = unitWidth;
    return p;
  };
  // The number field edits this copy, not the block's number, so setNum in onValueChanged decides
  // what is stored.
  numCopy = block->num;
  const TFieldRecord records[] = {
      // The part's number in its name (D1), not a delay: the text after it says so.
      {.name = "num", .caption = "D", .unit = "part number", .hint = "Component number", .format = "%1.0f",
       .min = 1, .max = 999, .code = CHANGE_DELAY_NUM,
       .place = at({.x = 48, .y = 8, .width = 50, .height = 22, .captionX = 8, .captionWidth = 14}, 80)},
      {.name = "fs", .caption = "fs", .unit = "Hz", .hint = "Sample rate", .format = "%2.1f", .min = -100000,
       .max = 100000, .smallStep = 10, .largeStep = 1000, .value = &d.fs, .code = CHANGE_DELAY_FS,
       .place = at({.x = 48, .y = 34, .width = 100, .height = 22, .captionX = 8, .captionWidth = 30})},
      {.name = "delay", .caption = "delay", .unit = "s", .hint = "Delay", .format = "%2.3e", .min = -1e32,
       .max = 1e32, .smallStep = 1e-6, .largeStep = 1e-4, .value = &d.delay, .code = CHANGE_DELAY_DELAY,
       .place = at({.x = 48, .y = 60, .width = 100, .height = 22, .captionX = 8, .captionWidth = 38})},
  };
  // The controls come back in the records' order, so made[0] to made[2] are num, fs and delay.
  const std::vector<TEditNum*> made = controls::fields({this}, records, this);
  num = made[0];
  fs = made[1];
  delay = made[2];
  // The number's record has no value pointer; here it is bound to the copy.
  num->setRef(&numCopy);
  useGlobalFs = controls::checkBox(this, "useGlobalFs", "Use global sample rate",
                                   "Use sample rate in given by general settings", {8, 86, 170, 22}, this,
                                   CHANGE_DELAY_GLOBAL);
  useGlobalFs->setRef(&d.useGlobalFs);
  showDelay = controls::checkBox(this, "showDelay", "Show component text", nullptr, {8, 110, 170, 22}, this,
                                 CHANGE_DELAY_SHOW);
  showDelay->setRef(&block->showDelay);
  opt = controls::checkBox(this, "opt", "Optimize", nullptr, {8, 134, 170, 22}, this, CHANGE_DELAY_OPT);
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
  // CHANGE_ALL is the first fill, not an edit, so only other codes mark the dialog modified.
  if (code != CHANGE_ALL) markModified();
  if (code & CHANGE_DELAY_FS) {
    // An fs of 48000 Hz gives a delay of about 2.083e-5 s. An fs of 0 gives a delay of 0 instead
    // of a division by zero.
    d.delay = d.fs != 0 ? 1 / d.fs : 0;
    delay->setValue();
    computeResponse();
  }
  if (code & CHANGE_DELAY_DELAY) {
    // A delay of 1e-3 s gives an fs of 1000 Hz; a delay of 0 gives 0.
    d.fs = d.delay != 0 ? 1 / d.delay : 0;
    fs->setValue();
    computeResponse();
  }
  if (code & CHANGE_DELAY_GLOBAL) {
    if (d.useGlobalFs) {
      // The project's rate stands in the fields; the block keeps its own.
      const TGenSettings* s = b->settings();
      const double rate = s ? s->_fs : 0;
      // Only the text changes; d.fs and d.delay keep the block's own values, which setValue
      // restores once the box is cleared.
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
  if (code & CHANGE_DELAY_NUM) {
    b->setNum(numCopy);
    // Read back, because setNum may store a number other than the one typed.
    numCopy = b->num;
    num->setValue();
  }
  if (code & CHANGE_DELAY_OPT) {
    // The list may not exist, so it is checked before use.
    if (optList) optList->setEnabled(b->optM);
    post(UPDATE_SCHEMATIC);
  }
  // The first fill and the optimizer's refresh too.
  post(UPDATE_MASK_EDIT);
}

}  // namespace trevum
