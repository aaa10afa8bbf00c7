#include "dialogs/boxsidewindow.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <array>

#include "acoustics/boxcomponentbase.h"
#include "dialogs/paramgrid.h"
#include "model/comp.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "model/stringgrid.h"
#include "platform/msgbox.h"
#include "widgets/icheckbox.h"
#include "widgets/responsechecklist.h"

namespace trevum {

TBoxSideWindow::TBoxSideWindow(QWidget* owner, int top, int left, TComponentBase* c, const char* caption)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), component_(c) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  building = true;
  move(left, top);
}

TBoxSideWindow::~TBoxSideWindow() { detach(); }

TMainFormBase* TBoxSideWindow::mainForm() const { return component_->mainForm(); }

TGenFilter* TBoxSideWindow::project() const { return component_->project; }

TBoxComponentBase* TBoxSideWindow::box() const { return static_cast<TBoxComponentBase*>(component_); }

void TBoxSideWindow::markModified() {
  if (TGenFilter* p = project()) p->modified = true;
}

void TBoxSideWindow::post(std::uint32_t bits) {
  if (TMainFormBase* mf = mainForm()) postMessage(mf->handle(), WM_VALUE_CHANGED, bits, 0);
}

void TBoxSideWindow::recompute() {
  const TGenSettings* s = component_->settings();
  component_->compute(s ? s->jOmega : nullptr);
}

std::intptr_t TBoxSideWindow::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // A closed window may still get what a popup posted before it went.
  if (msg == WM_VALUE_CHANGED && !closed_) onValueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

void TBoxSideWindow::makeNickName(QRect at, const char* hint) {
  nickName = new QLineEdit(this);
  nickName->setObjectName("nickName");
  if (hint) nickName->setToolTip(hint);
  nickName->setGeometry(at);
  nickName->setText(QString::fromStdString(component_->nickName));
  connect(nickName, &QLineEdit::textEdited, this, [this] { nickNameChange(); });
}

void TBoxSideWindow::nickNameChange() {
  if (building || closed_) return;
  // The component holds at most NICKNAME_LENGTH characters; longer text is cut.
  component_->nickName = nickName->text().left(NICKNAME_LENGTH).toStdString();
  markModified();
  if (renamesCurves) box()->updateCurveNames();
  post(UPDATE_MASK_EDIT);
}

void TBoxSideWindow::makeGrid(QPoint at, int rows, int boxes) {
  grid = new TParamGrid(this, rows, boxes, this, OPT_BOX_CODE);
  grid->move(at);
  TParamGrid::Actions& a = grid->actions;
  a.step = [this](int row, int key) { return !closed_ && gridStep(row, key); };
  a.stepped = [this](int row) { gridStepped(row); };
  a.refresh = [this] { refreshGrid(); };
  a.valuePopup = [this](int row, QPoint p) { return !closed_ && gridValuePopup(row, p); };
  a.boundsPopup = [this](int row, QPoint p) { return !closed_ && gridBoundsPopup(row, p); };
  a.project = [this] { return closed_ ? nullptr : project(); };
  // Popups of the grid report here while the window is open.
  component_->notifyWnd = this;
}

void TBoxSideWindow::makeOptList() {
  optList = new QListWidget(this);
  optList->setObjectName("optList");
  optList->setToolTip("Optimize component with respect to...");
  fillResponseCheckList(optList, component_);
  optList->hide();
}

void TBoxSideWindow::refreshGrid() {
  if (optList) optList->setEnabled(component_->optM);
  if (!grid) return;
  TBoxComponentBase* b = box();
  TStringGrid g;
  std::array<TGridBox, GRID_BOXES> boxes{};
  for (int i = 0; i < b->paramCount && i < TBoxComponentBase::MAX_PARAMS; ++i) {
    std::string name, value, unit;
    if (!b->paramTexts(i, name, value, unit)) continue;
    g.setCell(0, i, name);
    g.setCell(1, i, value);
    g.setCell(2, i, unit);
    if (i < GRID_BOXES && i < int(grid->optCb.size())) {
      boxes[std::size_t(i)].bind(b->params[std::size_t(i)]->opt);
      if (!optBoxShown(i)) boxes[std::size_t(i)].hide();
    }
  }
  grid->fill(g, boxes.data());
}

bool TBoxSideWindow::gridStep(int row, int key) { return box()->configKeyDown(row, key); }

bool TBoxSideWindow::gridValuePopup(int row, QPoint at) {
  beforeGridPopup(row);
  return box()->configDblClick(row, at.x(), at.y(), this);
}

bool TBoxSideWindow::gridBoundsPopup(int row, QPoint at) {
  beforeGridPopup(row);
  return box()->gridRightClick(row, at.x(), at.y(), this, this);
}

void TBoxSideWindow::takeEditorSlot() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  if (QObject* held = mf->driverEdit; held && held != this) {
    mf->driverEdit = nullptr;
    if (auto* w = qobject_cast<QWidget*>(held)) w->close();
  }
  mf->driverEdit = this;
}

void TBoxSideWindow::warnIfNonLinOff(bool switchedOn) {
  const TGenSettings* s = component_->settings();
  if (!switchedOn || (s && s->nonLinMod != 0)) return;
  messageBox("Nonlinear modeling must be enabled also in Settings dialog\nOpen Settings dialog and see Nonlinear/thermal modeling tab",
             "Nonlinear modeling", MB_OK | MB_ICONWARNING);
}

void TBoxSideWindow::detach() {
  if (closed_) return;
  closed_ = true;
  closing();
  if (component_->notifyWnd == this) component_->notifyWnd = nullptr;
  if (TMainFormBase* mf = mainForm()) {
    if (mf->openComponentDialog == this) mf->openComponentDialog = nullptr;
    if (mf->driverEdit == this) mf->driverEdit = nullptr;
  }
  // The popups of the grid commit into the model while it is still there.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow()) child->close();
}

bool TBoxSideWindow::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

void TBoxSideWindow::closeEvent(QCloseEvent* e) {
  detach();
  QWidget::closeEvent(e);
}

}  // namespace trevum
