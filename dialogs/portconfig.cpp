/*
 * Builds and runs the port's configuration window on top of TBoxSideWindow. The constructor first
 * refreshes the port's tuning so the grid shows current values. It then places the nickname,
 * reference list, parameter grid, check boxes, loss and ecm fields and port count list, and binds
 * each control with the change code it reports. The reference list offers only box components.
 * Edits return through onValueChanged, whose code bits decide whether the length is solved from
 * the tuning or the tuning from the length, followed by a recompute, an update post and a grid
 * refresh. editedRow tells the port which grid row is being edited; it is -1 after building and on
 * close.
 */
#include "dialogs/portconfig.h"

#include <QComboBox>
#include <cmath>

#include "acoustics/box.h"
#include "acoustics/port.h"
#include "dialogs/boxsidecontrols.h"
#include "dialogs/paramgrid.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {
// The π of the port window's conversions.
constexpr double WINDOW_PI = 3.14159265359;
}  // namespace

TPortConfig::TPortConfig(QWidget* owner, int top, int left, TPortComponent* p)
    : TBoxSideWindow(owner, top, left, p, "Port configuration"), port(p) {
  resize(200, 260);
  p->updateTuning();
  makeNickName({4, 4, 180, 21}, "Nickname of component");
  showRef = controls::checkBox(this, "showRef", "Show reference", "Show reference in schematic", {4, 28, 140, 20});
  controls::label(this, "Ref to...", 4, 54);
  refNum = controls::comboBox(this, "refNum", {}, {60, 50, 124, 21}, "Reference to box (for Fb computation)");
  // Same rule as setRowsByLink: the tuning row exists only while refNum names a box.
  makeGrid({4, 76}, p->refNum == -1 ? 3 : 4, 4);
  refreshGrid();
  opt = controls::checkBox(this, "opt", "Optimize", "Enable optimization", {4, 142, 90, 20});
  showParam =
      controls::checkBox(this, "showParam", "Show parameters", "Show parameters in schematic", {4, 162, 140, 20});
  loss = controls::field(
      this, portLossField("loss", &p->data.loss, CHANGE_PORT_EDIT, {.x = 70, .y = 184, .width = 50, .captionX = 4}),
      this);
  ecm = controls::field(
      this, portEcmField("ecm", &p->data.ecm, CHANGE_PORT_EDIT, {.x = 150, .y = 184, .width = 46, .captionX = 126}),
      this);
  controls::label(this, "# ports", 4, 214);
  nUnits = controls::comboBox(this, "nUnits", {"1", "2", "3", "4"}, {70, 210, 50, 21}, "Number of identical ports");
  enableNonLin =
      controls::checkBox(this, "enableNonLin", "Nonlinear modeling", "Enable nonlinear modeling", {4, 236, 160, 20});
  controls::bind(showParam, p->showParam, CHANGE_PORT_EDIT);
  controls::bind(opt, p->optM, CHANGE_PORT_EDIT);
  controls::bind(enableNonLin, p->data.enableNonLin, CHANGE_PORT_NONLIN);
  makeOptList();
  // No row is being edited until a step or popup sets one.
  p->editedRow = -1;
  const TComponentList* all = p->project && p->project->components ? &p->project->components->all : nullptr;
  // Only box components are offered; `numbers` maps each list item back to its box number for
  // chosenNumber.
  numbers = boxside::fillLinkList(refNum, all, true, p->refNum,
                         [](const TComponentBase* c) { return dynamic_cast<const TBoxComponent*>(c) != nullptr; });
  controls::bind(showRef, p->showRef, CHANGE_PORT_EDIT);
  setRowsByLink();
  // units() of 1 to 4 selects items 0 to 3.
  nUnits->setCurrentIndex(p->units() - 1);
  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  connect(nUnits, &QComboBox::activated, this, [this](int) { nUnitsChange(); });
  connect(enableNonLin, &QAbstractButton::clicked, this, [this] { enableNonLinClick(); });
  finishBuild(false);
}

void TPortConfig::setRowsByLink() {
  const bool boxed = port->refNum != -1;
  grid->setRows(boxed ? 4 : 3);
  refreshGrid();
  // The tuning row never shows an optimize box, in line with optBoxShown, which allows row 0 only.
  grid->optCb[FB_ROW]->hide();
}

void TPortConfig::onValueChanged(std::uint32_t code) {
  markModified();
  TPortComponent& p = *port;
  const int row = grid->currentRow();
  if (code & CHANGE_PORT_EDIT) {
    // A code equal to CHANGE_ALL only redraws the grid; any other code with this bit re-solves,
    // recomputes and posts first.
    if (code != CHANGE_ALL) {
      // The current row decides which value is held. On the tuning row the length is solved from
      // it; on any other row the tuning follows the edited length, radius or area.
      if (row == FB_ROW)
        p.lengthFromTuning();
      else
        p.updateTuning();
      recompute();
      post(UPDATE_MASK_EDIT);
    }
    refreshGrid();
  }
  if (code & CHANGE_POPUP_VALUE) {
    if (row == FB_ROW) {
      p.lengthFromTuning();
    } else {
      // The radius row sets the area and the area row sets the radius, so the two stay consistent.
      // For example, a radius of 0.05 gives an area of about 0.007854, and an area of 0.01 gives a
      // radius of about 0.05642.
      if (row == 1) p.data.area.val = WINDOW_PI * p.data.radius.val * p.data.radius.val;
      if (row == 2) p.data.radius.val = std::sqrt(p.data.area.val / WINDOW_PI);
      p.updateTuning();
    }
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
  }
  if (code & CHANGE_PORT_NONLIN) {
    if (code != CHANGE_ALL) {
      recompute();
      post(UPDATE_MASK_ALL);
    }
    refreshGrid();
  }
  if (code & CHANGE_REFRESH) refreshGrid();
}

// The row is recorded before the port steps it, so configKeyDown knows which value the key applies
// to; the result says whether the key was consumed.
bool TPortConfig::gridStep(int row, int key) {
  port->editedRow = row;
  return port->configKeyDown(row, key);
}

void TPortConfig::beforeGridPopup(int row) { port->editedRow = row; }

void TPortConfig::refNumChange() {
  if (isBuilding() || !component()) return;
  // When chosenNumber returns false, nothing below runs and the window is not marked modified.
  if (!boxside::chosenNumber(refNum, numbers, port->refNum)) return;
  // Links are resolved before the rows are set, because the row count depends on whether the new
  // reference is a box.
  port->resolveLinks(false);
  setRowsByLink();
  port->updateTuning();
  refreshGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TPortConfig::nUnitsChange() {
  if (isBuilding() || !component()) return;
  // List items 0 to 3 stand for 1 to 4 identical ports; the tuning is refreshed after the
  // recompute.
  port->data.nUnits = nUnits->currentIndex() + 1;
  recompute();
  port->updateTuning();
  markModified();
  refreshGrid();
  post(UPDATE_MASK_EDIT);
}

void TPortConfig::enableNonLinClick() { warnIfNonLinOff(enableNonLin->isChecked()); }

void TPortConfig::closing() { port->editedRow = -1; }

}  // namespace trevum
