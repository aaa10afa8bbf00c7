#include "dialogs/boxconfig.h"

#include "acoustics/box.h"
#include "dialogs/paramgrid.h"
#include "model/mainformbase.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

TBoxConfig::TBoxConfig(QWidget* owner, int top, int left, TBoxComponent* b)
    : TBoxSideWindow(owner, top, left, b, "Box configuration"), box(b) {
  takeDriverEditSlot();
  resize(200, 140);
  makeNickName({4, 4, 180, 21}, nullptr);
  makeGrid({4, 30}, 4, 4);
  refreshGrid();
  opt = controls::checkBox(this, "opt", "Optimize", "Check to enable optimization (overall)", {4, 96, 90, 20});
  showParam = controls::checkBox(this, "showParam", "Show parameters", "Check to see parameters in schematic",
                                 {4, 116, 140, 20});
  controls::bind(showParam, b->showParam, CHANGE_BOX_SHOW);
  controls::bind(opt, b->optM, CHANGE_BOX_OPT);
  makeOptList();
  finishBuild(false);
}

void TBoxConfig::onValueChanged(std::uint32_t code) {
  markModified();
  if (code & CHANGE_BOX_SHOW) {
    refreshGrid();
    if (code != CHANGE_ALL) {
      recompute();
      post(UPDATE_MASK_EDIT);
    }
  }
  if (code & (CHANGE_BOX_OPT | CHANGE_POPUP_VALUE)) {
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
  }
  if (code & CHANGE_REFRESH) refreshGrid();
}

}  // namespace trevum
