#include "dialogs/boxconfig.h"

#include "acoustics/box.h"
#include "dialogs/boxsidecontrols.h"
#include "dialogs/paramgrid.h"
#include "model/mainformbase.h"
#include "widgets/icheckbox.h"

namespace trevum {

TBoxConfig::TBoxConfig(QWidget* owner, int top, int left, TBoxComponent* b)
    : TBoxSideWindow(owner, top, left, b, "Box configuration"), box(b) {
  takeDriverEditSlot();
  resize(200, 140);
  makeNickName({4, 4, 180, 21}, nullptr);
  makeGrid({4, 30}, 4, 4);
  refreshGrid();
  opt = boxside::checkBox(this, "opt", "Optimize", "Check to enable optimization (overall)", {4, 96, 90, 20});
  showParam = boxside::checkBox(this, "showParam", "Show parameters", "Check to see parameters in schematic", {4, 116, 140, 20});
  boxside::bind(showParam, b->showParam, 1);
  boxside::bind(opt, b->optM, 2);
  makeOptList();
  finishBuild(false);
}

void TBoxConfig::onValueChanged(std::uint32_t code) {
  markModified();
  if (code & 1) {
    refreshGrid();
    if (code != CHANGE_ALL) {
      recompute();
      post(UPDATE_MASK_EDIT);
    }
  }
  if (code & 2) {
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
  }
  if (code & CHANGE_REFRESH) refreshGrid();
}

}  // namespace trevum
