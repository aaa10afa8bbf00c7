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

namespace trevum {

TAbrConfig::TAbrConfig(QWidget* owner, int top, int left, TABRComponent* a)
    : TBoxSideWindow(owner, top, left, a, "Passive radiator"), component(a) {
  takeEditorSlot();
  resize(200, 320);
  using namespace boxside;
  makeNickName({4, 4, 180, 21}, nullptr);
  showRef = checkBox(this, "showRef", "Show reference", "Check to see reference in schematic", {4, 28, 140, 20});
  label(this, "Ref to...", 4, 54);
  refNum = list(this, "refNum", nullptr, {}, {60, 50, 124, 21});
  makeGrid({4, 76}, a->refNum == -1 ? 7 : 8, 8);
  a->updateParams(-1);
  refreshGrid();
  opt = checkBox(this, "opt", "Optimize", "Check to enable optimization (overall)", {4, 200, 90, 20});
  showParam = checkBox(this, "showParam", "Show parameters", "Check to see parameters in schematic", {4, 220, 140, 20});
  enableNonLin = checkBox(this, "enableNonLin", "Nonlinear modeling", "Enable nonlinear modeling", {4, 240, 160, 20});
  label(this, "Xmax", 4, 266);
  xmax = editNum(this, "xmax", "Max excursion mm peak to peak", {60, 262, 50, 21});
  xmax->init("%2.1f", 0.1, 100, 1, 10, 0);
  label(this, "mm p-p", 114, 266);
  label(this, "# units", 4, 292);
  nUnits = list(this, "nUnits", "Number of identical ABR units", {"1", "2", "3", "4"}, {60, 288, 50, 21});
  bind(showParam, a->showParam, 1);
  bind(opt, a->optM, 1);
  bind(xmax, a->data.xmax, 1);
  bind(enableNonLin, a->data.enableNonLin, 4);
  makeOptList();
  const TComponentList* all = a->project && a->project->components ? &a->project->components->all : nullptr;
  numbers = fillLinkList(refNum, all, true, a->refNum,
                         [](const TComponentBase* c) { return dynamic_cast<const TBoxComponent*>(c) != nullptr; });
  bind(showRef, a->showRef, 1);
  nUnits->setCurrentIndex(a->units() - 1);
  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  connect(nUnits, &QComboBox::activated, this, [this](int) { nUnitsChange(); });
  connect(enableNonLin, &QAbstractButton::clicked, this, [this] { enableNonLinClick(); });
  building = false;
}

void TAbrConfig::setRowsByLink() {
  grid->setRows(component->refNum == -1 ? 7 : 8);
  refreshGrid();
}

void TAbrConfig::onValueChanged(std::uint32_t code) {
  if (building) return;
  markModified();
  const int row = grid->currentRow();
  if (code & 1) {
    if (code != CHANGE_ALL) {
      component->updateParams(row);
      recompute();
      post(UPDATE_MASK_EDIT);
    }
    refreshGrid();
  }
  if (code & 2) {
    component->updateParams(row);
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
  }
  if (code & 4) {
    recompute();
    post(UPDATE_MASK_ALL);
    refreshGrid();
  }
  if (code & CHANGE_REFRESH) refreshGrid();
}

void TAbrConfig::gridStepped(int row) {
  component->updateParams(row);
  recompute();
}

void TAbrConfig::refNumChange() {
  if (building || closed()) return;
  const int i = refNum->currentIndex();
  if (i < 0 || i >= int(numbers.size())) return;
  component->refNum = numbers[std::size_t(i)];
  component->resolveLinks(false);
  component->updateParams(-1);
  setRowsByLink();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TAbrConfig::nUnitsChange() {
  if (building || closed()) return;
  component->data.nUnits = nUnits->currentIndex() + 1;
  component->updateParams(-1);
  recompute();
  markModified();
  refreshGrid();
  post(UPDATE_MASK_EDIT);
}

void TAbrConfig::enableNonLinClick() { warnIfNonLinOff(enableNonLin->isChecked()); }

}  // namespace trevum
