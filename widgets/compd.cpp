/*
 * Three TEditNum boxes are bound by pointer to one TComp's val, minVal and maxVal, and each
 * reports a commit to the popup with its own change code. handleMessage passes those codes to
 * onValueChanged. A commit of the value pulls the minimum and maximum out to include it,
 * recomputes the owning component and posts the grid row to notifyWindow. On deactivation every
 * box commits its typed text before the popup closes, and closing_ keeps that from running twice.
 */
#include "widgets/compd.h"

#include <QCloseEvent>
#include <QLabel>
#include <cmath>

#include "model/changecodes.h"
#include "model/comp.h"
#include "model/componentbase.h"
#include "model/gensettings.h"
#include "widgets/editnum.h"

namespace trevum {

namespace {

// The 1e-32 keeps the logarithm finite at zero: v = 0 gives 20·log10(1e-32) = -640 dB. fabs lets a
// negative limit convert too.
double decibels(double v) { return 20 * std::log10(std::fabs(v) + 1e-32); }

// Sets a field up by the parameter's step mode; modes 1 and 3 keep the edit's defaults.
void setUp(TEditNum* e, const TComp& p, const std::string& format) {
  // Mode 0 steps by adding 10 or 100, and modes 2 and 5 by adding 0.1 or 1. Mode 4 steps in
  // decibels: 0.1 dB multiplies by 10^(0.1/20), about 1.0116. Any mode not listed leaves the
  // limits and steps alone.
  switch (p.stepMode) {
    case 0:
      e->init(format.c_str(), p.hardMin, p.hardMax, 10, 100, 0);
      break;
    case 2:
    case 5:
      e->init(format.c_str(), p.hardMin, p.hardMax, 0.1, 1, 0);
      break;
    case 4:
      e->init20Log10(format.c_str(), decibels(p.hardMin), decibels(p.hardMax), 0.1, 1);
      break;
    default:
      break;
  }
  // Scale and unit are set in every mode, so even a box with default steps shows the parameter's
  // scaled value and unit.
  e->setScale(p.scale);
  e->setUnit(p.unit);
}

}  // namespace

TCompD::TCompD(QWidget* owner, int top, int left, TComp* p, HWND notify)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), param(p), notifyWindow(notify) {
  setObjectName("CompD");
  setAttribute(Qt::WA_DeleteOnClose);
  move(left, top);
  setWindowTitle(QString::fromStdString(p->name));
  resize(150, 82);
  // These are parallel arrays indexed by row: 0 is the value, 1 the minimum and 2 the maximum.
  const char* names[3] = {"val", "minVal", "maxVal"};
  const char* captions[3] = {"val", "min", "max"};
  const char* unitNames[3] = {"unit", "minUnit", "maxUnit"};
  TEditNum** fields[3] = {&val, &minVal, &maxVal};
  QLabel** units[3] = {&unit, &minUnit, &maxUnit};
  double* refs[3] = {&p->val, &p->minVal, &p->maxVal};
  const std::uint32_t codes[3] = {CHANGE_BOUNDS_VALUE, CHANGE_BOUNDS_MIN, CHANGE_BOUNDS_MAX};
  for (int i = 0; i < 3; ++i) {
    // Rows sit 26 px apart (y = 4, 30, 56), so the last 21 px box ends at 77, inside the 82 px
    // height.
    const int y = 4 + 26 * i;
    (new QLabel(captions[i], this))->move(4, y + 3);
    auto* e = new TEditNum(this, names[i]);
    e->setGeometry(32, y, 80, 21);
    // The small-value format only for a tiny "V" value.
    const bool small = i == 0 && p->stepMode == 5 && p->name == "V" && p->val < 0.001;
    setUp(e, *p, p->printFormat(small ? 1 : 0));
    *fields[i] = e;
    auto* u = new QLabel(QString::fromStdString(p->unit), this);
    u->setObjectName(unitNames[i]);
    u->move(116, y + 3);
    *units[i] = u;
  }
  val->setToolTip("Value");
  // setRef shows each bound number at once, in the format and scale set above. The distinct codes
  // let onValueChanged tell the value's box from the bounds' boxes.
  for (int i = 0; i < 3; ++i) {
    (*fields[i])->setNotifyParent(this, WM_VALUE_CHANGED, codes[i], 0);
    (*fields[i])->setRef(refs[i]);
  }
}

std::intptr_t TCompD::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED) onValueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

void TCompD::onValueChanged(std::uint32_t code) {
  // A commit of the minimum or maximum is already stored by its box and needs nothing more here.
  // Example: val committed as 5 while minVal is 8 sets minVal to 5 and redraws that box.
  if (!(code & CHANGE_BOUNDS_VALUE)) return;
  if (param->minVal > param->val) {
    param->minVal = param->val;
    minVal->setValue();
  }
  if (param->maxVal < param->val) {
    param->maxVal = param->val;
    maxVal->setValue();
  }
  // Without an owning component nothing is recomputed, but the opener is still told.
  if (TComponentBase* c = param->owner) {
    const TGenSettings* s = c->settings();
    c->compute(s ? s->jOmega : nullptr);
  }
  postMessage(notifyWindow, WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, row);
}

void TCompD::FormDeactivate() {
  // close() can deactivate the window again, and so can a deactivation after closeEvent; the flag
  // keeps either from committing a second time.
  if (closing_) return;
  closing_ = true;
  // A box whose text is refused keeps its old value and shows its hint, and the popup closes
  // anyway.
  for (TEditNum* e : {val, minVal, maxVal}) e->DoExit();
  close();
}

void TCompD::closeEvent(QCloseEvent* e) {
  closing_ = true;
  QWidget::closeEvent(e);
}

bool TCompD::event(QEvent* e) {
  // Messages posted to the popup go to handleMessage before the toolkit sees the event.
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(e);
}

}  // namespace trevum
