/*
 * Small popup edit that changes one number in place: the value of a passive part, generator, gain,
 * delay or connector, or a parameter. The delegating constructor builds the frameless popup with a
 * numeric edit and a unit label. Each kind's constructor then sets widths, format, range and steps
 * and points the edit at the field it writes. The edit reports each change as WM_VALUE_CHANGED,
 * and valueChanged recomputes the part and posts update bits to the main window, or to
 * notifyWindow for a parameter request. Closing runs Deactivate once: it flushes the edit, sends a
 * final change and drops every pointer, so later messages write nothing.
 */
#include "app/schematic/compdialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/blocks.h"
#include "model/comp.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/passive.h"
#include "model/windowregistry.h"
#include "widgets/editnum.h"

namespace trevum {

namespace {

// Height in pixels of both the popup and its edit; only the widths differ between kinds.
constexpr int HEIGHT = 21;

// Magnitude in dB; the tiny offset keeps log10 finite at zero, so 0 gives -640 dB.
double decibels(double v) { return 20 * std::log10(std::fabs(v) + 1e-32); }

// The project's E-series snapping is on.
bool snapping(const TComponentBase& c) {
  const TGenSettings* s = c.settings();
  return s && s->snapType != 0;
}

}  // namespace

TCompDialog::TCompDialog(QWidget* owner, int top, int left, EKind kind, TComponentBase* c, TMainFormBase* mainForm)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      component(c),
      kind_(kind),
      mainForm_(mainForm) {
  // building stays true until finish(), so changes made during setup neither mark the project
  // modified, post updates nor snap a passive value.
  building = true;
  setObjectName("CompDialog");
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  resize(120, HEIGHT);
  unit = new QLabel("    ", this);
  unit->setObjectName("unit");
  unit->move(68, 4);
  comp = new TEditNum(this, "comp");
  comp->setGeometry(0, 0, 60, HEIGHT);
  comp->setContextMenuPolicy(Qt::NoContextMenu);
  // The edit reports each change to this popup as WM_VALUE_CHANGED, which handleMessage passes to
  // valueChanged.
  comp->setNotifyParent(this, WM_VALUE_CHANGED, 1, 0);
  // Both children pass their presses through eventFilter, so a right click on them still reaches
  // FormMouseDown.
  comp->installEventFilter(this);
  unit->installEventFilter(this);
  move(left, top);
}

TCompDialog::TCompDialog(QWidget* owner, int top, int left, TPassiveComponent* c)
    : TCompDialog(owner, top, left, EKind::passive, c, c->mainForm()) {
  passive_ = c;
  setWidths(55, 57);
  // Runs while building to fill the unit label, range, steps and reference from the part before
  // the popup is shown; no snapping and no post happen then.
  valueChanged(0);
  finish();
}

TCompDialog::TCompDialog(QWidget* owner, int top, int left, TGeneratorComponent* c)
    : TCompDialog(owner, top, left, EKind::generator, c, c->mainForm()) {
  // Generator value: three decimals, range 1e-30 to 1e30, steps 0.05 and 0.2, mode 0.
  bind(50, 52, "%2.3f", 1e-30, 1e30, 0.05, 0.2, 0, &c->val);
}

TCompDialog::TCompDialog(QWidget* owner, int top, int left, TGainComponent* c)
    : TCompDialog(owner, top, left, EKind::gain, c, c->mainForm()) {
  // The gain's real part may go negative, down to -1e32, with steps 1.05 and 1.2 in mode 1.
  bind(70, 72, "%1.4e", -1e32, 1e30, 1.05, 1.2, 1, &c->current().re.val);
}

TCompDialog::TCompDialog(QWidget* owner, int top, int left, TDelayComponent* c)
    : TCompDialog(owner, top, left, EKind::delay, c, c->mainForm()) {
  delay_ = c;
  bind(70, 72, "%1.4e", 1e-32, 1e32, 1.05, 1.2, 1, &c->current().delay);
}

TCompDialog::TCompDialog(QWidget* owner, int top, int left, TConnectorComponent* c)
    : TCompDialog(owner, top, left, EKind::connector, c, c->mainForm()) {
  connector_ = c;
  // The connector number is whole, from 1 to 1000, in steps of 1.
  bind(40, 42, "%1.0f", 1, 1000, 1, 1, 0, &c->num);
}

TCompDialog::TCompDialog(QWidget* owner, int mode, double largeStep, double smallStep, TComp* p, int top, int left)
    : TCompDialog(owner, top, left, EKind::parameter, nullptr, p->owner ? p->owner->mainForm() : nullptr) {
  param = p;
  setWidths(60, 62);
  if (p->stepMode == 4) {
    // stepMode 4 edits in dB, so the hard limits are converted first: a hardMax of 10 shows as 20
    // dB.
    comp->init20Log10(p->fmt.c_str(), decibels(p->hardMin), decibels(p->hardMax), smallStep, largeStep);
  } else {
    // A voltage below 1 mV is shown with fmtSmall instead of fmt.
    const std::string& f = p->unit == "V" && p->val < 0.001 ? p->fmtSmall : p->fmt;
    comp->init(f.c_str(), p->hardMin, p->hardMax, smallStep, largeStep, mode);
  }
  comp->setScale(p->scale);
  // The edit writes straight into p->val.
  comp->setRef(&p->val);
  comp->selectAll();
  finish();
}

TCompDialog* TCompDialog::forComponent(QWidget* owner, TComponentBase* c, int top, int left) {
  // The casts are tried in order and the first matching kind wins; any other component gets no
  // popup (nullptr).
  if (auto* p = dynamic_cast<TPassiveComponent*>(c)) {
    // Only resistor, inductor and capacitor have a value with a unit.
    std::string name, unitText;
    double mult;
    p->displayUnit(name, mult, unitText);
    // A passive part whose displayUnit gives no unit text gets no popup.
    return unitText.empty() ? nullptr : new TCompDialog(owner, top, left, p);
  }
  if (auto* g = dynamic_cast<TGeneratorComponent*>(c)) return new TCompDialog(owner, top, left, g);
  if (auto* g = dynamic_cast<TGainComponent*>(c)) return new TCompDialog(owner, top, left, g);
  if (auto* d = dynamic_cast<TDelayComponent*>(c)) return new TCompDialog(owner, top, left, d);
  if (auto* k = dynamic_cast<TConnectorComponent*>(c)) return new TCompDialog(owner, top, left, k);
  return nullptr;
}

TCompDialog* TCompDialog::forParameter(QWidget* owner, const TParamPopup& r) {
  if (!r.param) return nullptr;
  auto* d = new TCompDialog(owner, r.mode, r.largeStep, r.smallStep, r.param, r.at.y, r.at.x);
  // Set after the constructor because finish() clears notifyWindow; a format or scale from the
  // request replaces the parameter's own, and setValue refreshes the shown text with them.
  d->notifyWindow = r.notifyWindow;
  if (!r.format.empty()) d->comp->format(r.format.c_str());
  if (r.displayScale != 0) d->comp->setScale(r.displayScale);
  d->comp->setValue();
  d->comp->selectAll();
  return d;
}

template <class T>
void TCompDialog::bind(int edit, int popup, const char* fmt, double min, double max, double small, double large,
                       int mode, T* value) {
  setWidths(edit, popup);
  // Format, range, steps and mode first, then the field the edit writes to; finish() shows the
  // popup and ends building.
  comp->init(fmt, min, max, small, large, mode);
  comp->setRef(value);
  finish();
}

void TCompDialog::finish() {
  // Cleared here so that only forParameter, which sets it after construction, sends changes to
  // another window.
  notifyWindow = nullptr;
  building = false;
  show();
  comp->setFocus();
}

void TCompDialog::setWidths(int edit, int popup) {
  comp->resize(edit, HEIGHT);
  resize(popup, HEIGHT);
}

void TCompDialog::postToMainForm(unsigned bits) {
  // Posted, not called, so the main window updates after this handler returns; nothing is sent
  // without a main window and its handle.
  if (QObject* h = mainForm_ ? mainForm_->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

void TCompDialog::valueChanged(unsigned w) {
  // Any change after setup marks the project modified, whatever w is.
  if (!building) setModified();
  if (kind_ == EKind::parameter) {
    if (!param) return;
    // The parameter's seen range widens to take in each new value: min 2, max 5 and val 7 give max
    // 7.
    param->minVal = std::min(param->minVal, param->val);
    param->maxVal = std::max(param->maxVal, param->val);
    // Only w == 1 sends an update; other notifications only record the range.
    if (w != 1) return;
    // A request's own window gets WM_VALUE_CHANGED with 2 and 1 in place of the main window's
    // UPDATE_MASK_ALL.
    if (notifyWindow)
      postMessage(notifyWindow, WM_VALUE_CHANGED, 2, 1);
    else if (!building)
      postToMainForm(UPDATE_MASK_ALL);
    return;
  }
  if (!component) return;
  if (passive_) {
    std::string name, unitText;
    double mult, small, large;
    passive_->displayUnit(name, mult, unitText);
    passive_->editSteps(small, large);
    double& v = passive_->current().val;
    // Snapped to the E-series only after setup, so opening the popup never changes the stored
    // value.
    if (!building) passive_->snapToSeries(v);
    unit->setText(QString::fromStdString(unitText));
    // Unit, multiplier, lower limit and steps are read from the part again on each change; mode 1
    // while E-series snapping is on.
    comp->init("%2.3f", passive_->popupLowLimit(), 1e30, small, large, snapping(*passive_) ? 1 : 0);
    comp->setScale(mult);
    comp->setRef(&v);
    // The part is recomputed at the settings' jOmega when it has settings.
    if (TGenSettings* s = passive_->settings()) passive_->compute(s->jOmega);
  } else if (connector_) {
    // The number decides which pins are joined.
    if (connector_->project) connector_->project->rebuildNetwork();
  } else if (delay_) {
    if (TGenSettings* s = delay_->settings()) delay_->computeResponse(*s);
  }
  // Component kinds post UPDATE_MASK_EDIT, and only for w == 1 after setup.
  if (w == 1 && !building) postToMainForm(UPDATE_MASK_EDIT);
}

void TCompDialog::Deactivate() {
  // done_ makes this run once, however many closes or focus changes reach it.
  if (done_) return;
  // The edit's exit handling runs first, then valueChanged(1) posts the final update while the
  // pointers are still set.
  comp->DoExit();
  valueChanged(1);
  // Let go of everything the popup edited: a later focus change or message
  // finds nothing to write.
  done_ = true;
  comp->ref = nullptr;
  comp->refInt = nullptr;
  comp->setNotifyParent(nullptr, 0, 0, 0);
  param = nullptr;
  component = nullptr;
  passive_ = nullptr;
  connector_ = nullptr;
  delay_ = nullptr;
  notifyWindow = nullptr;
  // The main window forgets this popup only while it is still the one recorded as open.
  if (mainForm_ && mainForm_->openComponentDialog == this) mainForm_->openComponentDialog = nullptr;
}

void TCompDialog::FormMouseDown(Qt::MouseButton button) {
  // Only a right press on a passive part, before Deactivate, opens its configuration window.
  if (button != Qt::RightButton || !passive_ || done_) return;
  const char* window = passive_->configWindow();
  // Opening the window closes this popup first (the one open component window).
  if (window) openWindowFor(*passive_, window, nullptr, {x(), y()});
}

std::intptr_t TCompDialog::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // After Deactivate messages are dropped, since the pointers they would write through are gone.
  if (msg == WM_VALUE_CHANGED && !done_) valueChanged(static_cast<unsigned>(wParam));
  return 0;
}

bool TCompDialog::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

bool TCompDialog::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
    FormMouseDown(b);
    // The right press is consumed so the edit shows no menu of its own; other buttons go on to the
    // child.
    if (b == Qt::RightButton) return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TCompDialog::mousePressEvent(QMouseEvent* e) {
  // A press outside the popup closes it (the toolkit's popup behaviour).
  if (rect().contains(e->position().toPoint()))
    FormMouseDown(e->button());
  else
    QWidget::mousePressEvent(e);
}

void TCompDialog::closeEvent(QCloseEvent* e) {
  // Deactivate runs before the base close, which lets WA_DeleteOnClose delete the popup
  // afterwards.
  Deactivate();
  QWidget::closeEvent(e);
}

}  // namespace trevum
