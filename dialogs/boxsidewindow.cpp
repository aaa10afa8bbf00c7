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
#include "model/stringgrid.h"
#include "platform/msgbox.h"
#include "widgets/compdialog.h"
#include "widgets/icheckbox.h"

namespace trevum {

TBoxSideWindow::TBoxSideWindow(QWidget* owner, int top, int left, TComponentBase* c, const char* caption)
    : TComponentDialog(owner, top, left, c, caption) {}

TBoxComponentBase* TBoxSideWindow::boxSide() const { return static_cast<TBoxComponentBase*>(component()); }

void TBoxSideWindow::makeNickName(QRect at, const char* hint) {
  TComponentDialog::makeNickName(this, at);
  nickName->setToolTip(hint ? hint : "");
}

void TBoxSideWindow::nickNameChange() {
  TComponentDialog::nickNameChange();
  if (renamesCurves && !isBuilding() && component()) boxSide()->updateCurveNames();
}

void TBoxSideWindow::makeGrid(QPoint at, int rows, int boxes) {
  grid = new TParamGrid(this, rows, boxes, this, CHANGE_BOXSIDE_OPT_BOX);
  grid->move(at);
  TParamGrid::Actions& a = grid->actions;
  a.step = [this](int row, int key) { return component() && gridStep(row, key); };
  a.stepped = [this](int row) {
    markModified();
    gridStepped(row);
  };
  a.refresh = [this] { refreshGrid(); };
  a.solve = [this] { solveNow(); };
  a.valuePopup = [this](int row, QPoint p) {
    if (!component()) return false;
    beforeGridPopup(row);
    TParamPopup r;
    return boxSide()->configValuePopup(row, r) && openGridPopup(this, r, row, p);
  };
  a.boundsPopup = [this](int row, QPoint p) {
    if (!component()) return false;
    beforeGridPopup(row);
    TParamPopup r;
    return boxSide()->configBoundsPopup(row, this, r) && openGridPopup(this, r, row, p);
  };
  // Popups of the grid report here while the window is open.
  component()->notifyWnd = this;
}

void TBoxSideWindow::makeOptList() {
  TComponentDialog::makeOptList(this, {0, 0, 10, 10}, false);
  fillOptList();
}

void fillParamGrid(TParamGrid& grid, TBoxComponentBase& b, const std::function<bool(int)>& boxShown) {
  TStringGrid g;
  std::array<TGridBox, GRID_BOXES> boxes{};
  for (int i = 0; i < b.paramCount && i < TBoxComponentBase::MAX_PARAMS; ++i) {
    std::string name, value, unit;
    if (!b.paramTexts(i, name, value, unit)) continue;
    g.setCell(0, i, name);
    g.setCell(1, i, value);
    g.setCell(2, i, unit);
    if (i < GRID_BOXES && i < int(grid.optCb.size())) {
      boxes[std::size_t(i)].bind(b.params[std::size_t(i)]->opt);
      if (!boxShown(i)) boxes[std::size_t(i)].hide();
    }
  }
  grid.fill(g, boxes.data());
}

void TBoxSideWindow::refreshGrid() {
  TBoxComponentBase* b = boxSide();
  if (!b) return;
  if (optList) optList->setEnabled(b->optM);
  if (grid) fillParamGrid(*grid, *b, [this](int row) { return optBoxShown(row); });
}

bool TBoxSideWindow::gridStep(int row, int key) { return boxSide()->configKeyDown(row, key); }

void warnNonLinOff(const TComponentBase* c, bool switchedOn) {
  const TGenSettings* s = c ? c->settings() : nullptr;
  if (!switchedOn || (s && s->nonLinMod != 0)) return;
  messageBox("Nonlinear modeling must be enabled also in Settings dialog\nOpen Settings dialog and see Nonlinear/thermal modeling tab",
             "Nonlinear modeling", MB_OK | MB_ICONWARNING);
}

TFieldRecord portLossField(const char* name, double* value, std::uint32_t code, TFieldPlace at) {
  return {.name = name,
          .caption = "Loss factor",
          .hint = "Loss factor multiplier (1.0 = published port loss factor)",
          .format = "%2.2f",
          .min = 1,
          .max = 100,
          .smallStep = 0.1,
          .largeStep = 1,
          .value = value,
          .code = code,
          .place = at};
}

TFieldRecord portEcmField(const char* name, double* value, std::uint32_t code, TFieldPlace at) {
  return {.name = name,
          .caption = "ECM",
          .hint = "End correction multiplier (1.0 = published end correction)",
          .format = "%2.2f",
          .min = 1,
          .max = 10,
          .smallStep = 0.05,
          .largeStep = 0.5,
          .value = value,
          .code = code,
          .place = at};
}

TFieldRecord abrXmaxField(const char* name, double* value, std::uint32_t code, TFieldPlace at) {
  return {.name = name,
          .caption = "Xmax",
          .unit = "mm p-p",
          .hint = "Max excursion mm peak to peak",
          .format = "%2.1f",
          .min = 0.1,
          .max = 100,
          .smallStep = 1,
          .largeStep = 10,
          .value = value,
          .code = code,
          .place = at};
}

void TBoxSideWindow::warnIfNonLinOff(bool switchedOn) { warnNonLinOff(component(), switchedOn); }

void TBoxSideWindow::closeEvent(QCloseEvent* e) {
  const bool present = component() != nullptr;
  if (present) closing();
  // The grid's popups go with the window: closed (committing into the
  // model) while the component is there, else freed without a word.
  closeOwnedWindows(this, present);
  TComponentDialog::closeEvent(e);
}

}  // namespace trevum
