/*
 * A frameless popup holds one TEditNum with a unit label beside it. A private constructor builds
 * that shell; the two public constructors bind it either to a component's TQuickValue or to a
 * TComp's val, and the factories and openParamPopup choose between it and the TCompD bounds popup.
 * Each commit the edit posts reaches valueChanged through handleMessage. valueChanged keeps a
 * parameter's bounds around its value or lets the component rebind, then posts to the main form or
 * notifyWindow. building silences all of this during setup, and done_ with letGo drops every
 * pointer, so nothing is written after leaving. An event filter on the edit and the label handles
 * Tab, Escape, Return and right clicks.
 */
#include "widgets/compdialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "model/comp.h"
#include "model/componentbase.h"
#include "model/globals.h"
#include "model/windowregistry.h"
#include "widgets/compd.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

constexpr int HEIGHT = 21;

double decibels(double v) { return 20 * std::log10(std::fabs(v) + 1e-32); }

}  // namespace

TCompDialog::TCompDialog(QWidget* owner, int top, int left, EKind kind, TComponentBase* c, TMainFormBase* mainForm)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      component(c),
      kind_(kind),
      mainForm_(mainForm) {
  // building stays true until finish(). The component constructor's valueChanged(0) therefore
  // neither marks a change nor posts.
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
  comp->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_POPUP_EDIT, 0);
  // The filter sits on both children, so keys in the box and right clicks on either child reach
  // the popup.
  comp->installEventFilter(this);
  unit->installEventFilter(this);
  move(left, top);
}

TCompDialog::TCompDialog(QWidget* owner, int top, int left, TComponentBase* c)
    : TCompDialog(owner, top, left, EKind::component, c, c->mainForm()) {
  // If quickValue fails here, the box stays unbound. forComponent checks first, so it never builds
  // such a popup.
  TQuickValue q;
  if (c->quickValue(q)) {
    window_ = q.window;
    setWidths(q.editWidth, q.popupWidth);
    bind(q);
  }
  // Opening lets the kind settle what follows from the value.
  valueChanged(0);
  finish();
}

TCompDialog::TCompDialog(QWidget* owner, int mode, double largeStep, double smallStep, TComp* p, int top, int left)
    : TCompDialog(owner, top, left, EKind::parameter, nullptr, p->owner ? p->owner->mainForm() : nullptr) {
  param = p;
  // With a 60 px edit and a 62 px popup, the unit label starts at 68, past the popup's width, so
  // fitContents keeps it hidden.
  setWidths(60, 62);
  if (p->stepMode == 4) {
    comp->init20Log10(p->fmt.c_str(), decibels(p->hardMin), decibels(p->hardMax), smallStep, largeStep);
  } else {
    // The small-value format is used only for a value below 0.001 whose unit is "V".
    const std::string& f = p->unit == "V" && p->val < 0.001 ? p->fmtSmall : p->fmt;
    comp->init(f.c_str(), p->hardMin, p->hardMax, smallStep, largeStep, mode);
  }
  comp->setScale(p->scale);
  comp->setUnit(p->unit);
  comp->setRef(&p->val);
  comp->selectAll();
  finish();
}

TCompDialog* TCompDialog::forComponent(QWidget* owner, TComponentBase* c, int top, int left) {
  TQuickValue q;
  // A kind with no quick value gets no popup; the constructor asks quickValue once more.
  if (!c || !c->quickValue(q)) return nullptr;
  return new TCompDialog(owner, top, left, c);
}

TCompDialog* TCompDialog::forParameter(QWidget* owner, const TParamPopup& r) {
  if (!r.param) return nullptr;
  // The arguments go in constructor order: mode, large step, small step, parameter, then top (y)
  // and left (x).
  auto* d = new TCompDialog(owner, r.mode, r.largeStep, r.smallStep, r.param, r.at.y, r.at.x);
  // These fields are set after construction because finish() clears notifyWindow.
  d->notifyWindow = r.notifyWindow;
  d->row = r.row;
  d->returnCloses = r.returnCloses;
  // An override of format or scale makes the box redraw its value and select it again. fitContents
  // then widens the popup to fit the new text.
  if (!r.format.empty()) d->comp->format(r.format.c_str());
  if (r.displayScale != 0) d->comp->setScale(r.displayScale);
  d->comp->setValue();
  d->comp->selectAll();
  d->fitContents();
  return d;
}

QWidget* openParamPopup(QWidget* owner, const TParamPopup& r) {
  // The request's own owner wins when it is a widget.
  if (auto* w = qobject_cast<QWidget*>(r.owner)) owner = w;
  if (r.kind == TParamPopup::VALUE) return TCompDialog::forParameter(owner, r);
  if (!r.param) return nullptr;
  auto* d = new TCompD(owner, r.at.y, r.at.x, r.param, r.notifyWindow);
  d->row = r.row;
  // A request with low above high keeps the limits that TCompD set up from the parameter.
  if (r.lowLimit <= r.highLimit)
    for (TEditNum* e : {d->val, d->minVal, d->maxVal}) e->limits(r.lowLimit, r.highLimit);
  // TCompD's constructor does not show itself, unlike TCompDialog's finish().
  d->show();
  d->activateWindow();
  return d;
}

bool openGridPopup(QWidget* window, TParamPopup r, int row, QPoint at) {
  // r is a copy, so filling in owner, point and row leaves the caller's request untouched.
  r.owner = window;
  r.at = {at.x(), at.y()};
  r.row = row;
  return openParamPopup(window, r) != nullptr;
}

void TCompDialog::bind(const TQuickValue& q) {
  if (!q.unit.empty()) unit->setText(QString::fromStdString(q.unit));
  // When the kind gives an integer, the box writes that integer, not the double.
  comp->init(q.format, q.min, q.max, q.smallStep, q.largeStep, q.mode);
  comp->setScale(q.scale);
  comp->setUnit(q.unit);
  if (q.intValue)
    comp->setRef(q.intValue);
  else
    comp->setRef(q.value);
}

void TCompDialog::fitContents() {
  // A line of the fonts in use and the number whole; the unit follows the box.
  const int h = controls::grownHeight(comp, HEIGHT);
  // The box only widens, never narrows. Example: text needing 75 px in a 60 px box gives grow =
  // 15, and a 120 px popup becomes 135 px.
  const int grow = std::max(0, controls::widthShowing(comp, comp->text()) - comp->width());
  comp->resize(comp->width() + grow, h);
  unit->setGeometry(comp->width() + 8, 0, unit->sizeHint().width(), h);
  resize(width() + grow, h);
  // A popup no wider than its box shows no unit.
  unit->setVisible(unit->geometry().right() < width());
}

void TCompDialog::finish() {
  // notifyWindow gets a value on every path here; forParameter sets its own afterwards.
  notifyWindow = nullptr;
  building = false;
  fitContents();
  show();
  comp->setFocus();
}

void TCompDialog::setWidths(int edit, int popup) {
  comp->resize(edit, HEIGHT);
  resize(popup, HEIGHT);
}

void TCompDialog::postToMainForm(unsigned bits) {
  if (QObject* h = mainForm_ ? mainForm_->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

void TCompDialog::valueChanged(unsigned w) {
  // The set-up call counts as no change.
  if (!building) setModified();
  if (kind_ == EKind::parameter) {
    if (!param) return;
    // Both bounds are pulled out on every call, commits or not. Example: val 12 with maxVal 10
    // makes maxVal 12.
    param->minVal = std::min(param->minVal, param->val);
    param->maxVal = std::max(param->maxVal, param->val);
    if (!(w & CHANGE_POPUP_EDIT)) return;
    // A window that opened the popup is told instead of the main form; the main form is told only
    // once setup is over.
    if (notifyWindow)
      postMessage(notifyWindow, WM_VALUE_CHANGED, CHANGE_POPUP_VALUE, row);
    else if (!building)
      postToMainForm(UPDATE_MASK_ALL);
    return;
  }
  if (!component) return;
  // The component may describe its quick value anew after an edit; binding again takes up the new
  // limits, format and reference.
  if (TQuickValue q; component->quickValueEdited(!building, q)) bind(q);
  if ((w & CHANGE_POPUP_EDIT) && !building) {
    postToMainForm(UPDATE_MASK_EDIT);
    // The window that opened it over its list shows the value and what follows from it.
    if (notifyWindow) postMessage(notifyWindow, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
  }
}

void TCompDialog::Deactivate() {
  // done_ makes this run once. After Escape's letGo, the closeEvent that follows commits nothing.
  if (done_) return;
  // The main form is told even when the typed text changed nothing.
  comp->DoExit();
  valueChanged(CHANGE_POPUP_EDIT);
  letGo();
}

void TCompDialog::letGo() {
  // A later focus change or message finds nothing to write.
  done_ = true;
  // Once the references are cleared and the edit's notifications cut, neither the edit nor this
  // popup can write to the model.
  comp->ref = nullptr;
  comp->refInt = nullptr;
  comp->setNotifyParent(nullptr, 0, 0, 0);
  param = nullptr;
  component = nullptr;
  window_ = nullptr;
  notifyWindow = nullptr;
  // The main form's record is cleared only if it still points at this popup.
  if (mainForm_ && mainForm_->openComponentDialog == this) mainForm_->openComponentDialog = nullptr;
}

void TCompDialog::FormMouseDown(Qt::MouseButton button) {
  // Only a component popup whose kind names a window answers a right click.
  if (button != Qt::RightButton || !window_ || !component || done_) return;
  // Opening the window closes this popup first (the one open component window).
  openWindowFor(*component, window_, nullptr, {x(), y()});
}

std::intptr_t TCompDialog::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // A message posted before letGo that arrives afterwards is dropped.
  if (msg == WM_VALUE_CHANGED && !done_) valueChanged(static_cast<unsigned>(wParam));
  return 0;
}

bool TCompDialog::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

bool TCompDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == comp && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Tab leaves the popup as a click into another cell does (the box has no
    // other control to go to); a refused value stays, with its hint.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      comp->DoExit();
      // A refused text keeps the popup open with its hint showing.
      if (comp->refusal.empty()) close();
      return true;
    }
    // Escape leaves what was typed untaken and tells nobody: nothing changed.
    if (key == Qt::Key_Escape) {
      // letGo runs before close, so closeEvent's Deactivate returns at once and the typed text is
      // not taken.
      letGo();
      close();
      return true;
    }
    if (returnCloses && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      // Handled here and swallowed, so the line edit's own key handling does not commit a second
      // time. Without returnCloses, Return reaches the edit and commits there.
      comp->KeyDown(key, static_cast<QKeyEvent*>(e)->modifiers());
      if (comp->refusal.empty()) close();
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
    FormMouseDown(b);
    // Right presses stop at the popup and never reach the edit or the label.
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
  // Committing runs before the base close. The close then deletes the popup through
  // WA_DeleteOnClose.
  Deactivate();
  QWidget::closeEvent(e);
}

}  // namespace trevum
