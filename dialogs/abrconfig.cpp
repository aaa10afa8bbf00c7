#include "dialogs/abrconfig.h"

#include <QComboBox>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "dialogs/boxsidecontrols.h"
#include "dialogs/paramgrid.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

TAbrConfig::TAbrConfig(QWidget* owner, int top, int left, TABRComponent* a)
    : TBoxSideWindow(owner, top, left, a, "Passive radiator"), radiator(a) {
  takeDriverEditSlot();
  resize(200, 320);
  makeNickName({4, 4, 180, 21}, nullptr);
  showRef =
      controls::checkBox(this, "showRef", "Show reference", "Check to see reference in schematic", {4, 28, 140, 20});
  controls::label(this, "Ref to...", 4, 54);
  refNum = controls::comboBox(this, "refNum", {}, {60, 50, 124, 21});
  makeGrid({4, 76}, a->refNum == -1 ? 7 : 8, 8);
  a->updateParams(-1);
  refreshGrid();
  opt = controls::checkBox(this, "opt", "Optimize", "Check to enable optimization (overall)", {4, 200, 90, 20});
  showParam = controls::checkBox(this, "showParam", "Show parameters", "Check to see parameters in schematic",
                                 {4, 220, 140, 20});
  enableNonLin =
      controls::checkBox(this, "enableNonLin", "Nonlinear modeling", "Enable nonlinear modeling", {4, 240, 160, 20});
  xmax = controls::field(
      this, abrXmaxField("xmax", &a->data.xmax, CHANGE_ABR_EDIT, {.x = 60, .y = 262, .width = 50, .captionX = 4}),
      this);
  controls::label(this, "# units", 4, 292);
  nUnits = controls::comboBox(this, "nUnits", {"1", "2", "3", "4"}, {60, 288, 50, 21}, "Number of identical ABR units");
  controls::bind(showParam, a->showParam, CHANGE_ABR_EDIT);
  controls::bind(opt, a->optM, CHANGE_ABR_EDIT);
  controls::bind(enableNonLin, a->data.enableNonLin, CHANGE_ABR_NONLIN);
  makeOptList();
  const TComponentList* all = a->project && a->project->components ? &a->project->components->all : nullptr;
  numbers = boxside::fillLinkList(refNum, all, true, a->refNum,
                         [](const TComponentBase* c) { return dynamic_cast<const TBoxComponent*>(c) != nullptr; });
  controls::bind(showRef, a->showRef, CHANGE_ABR_EDIT);
  nUnits->setCurrentIndex(a->units() - 1);
  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  connect(nUnits, &QComboBox::activated, this, [this](int) { nUnitsChange(); });
  connect(enableNonLin, &QAbstractButton::clicked, this, [this] { enableNonLinClick(); });
  finishBuild(false);
}

void TAbrConfig::setRowsByLink() {
  grid->setRows(radiator->refNum == -1 ? 7 : 8);
  refreshGrid();
}

void TAbrConfig::onValueChanged(std::uint32_t code) {
  markModified();
  const int row = grid->currentRow();
  if (code & CHANGE_ABR_EDIT) {
    if (code != CHANGE_ALL) {
      radiator->updateParams(row);
      recompute();
      post(UPDATE_MASK_EDIT);
    }
    refreshGrid();
  }
  if (code & CHANGE_POPUP_VALUE) {
    radiator->updateParams(row);
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
  }
  if (code & CHANGE_ABR_NONLIN) {
    recompute();
    post(UPDATE_MASK_ALL);
    refreshGrid();
  }
  if (code & CHANGE_REFRESH) refreshGrid();
}

void TAbrConfig::gridStepped(int row) {
  radiator->updateParams(row);
  recompute();
}

void TAbrConfig::refNumChange() {
  if (isBuilding() || !component()) return;
  if (!boxside::chosenNumber(refNum, numbers, radiator->refNum)) return;
  radiator->resolveLinks(false);
  radiator->updateParams(-1);
  setRowsByLink();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TAbrConfig::nUnitsChange() {
  if (isBuilding() || !component()) return;
  radiator->data.nUnits = nUnits->currentIndex() + 1;
  radiator->updateParams(-1);
  recompute();
  markModified();
  refreshGrid();
  post(UPDATE_MASK_EDIT);
}

void TAbrConfig::enableNonLinClick() { warnIfNonLinOff(enableNonLin->isChecked()); }

}  // namespace trevum
