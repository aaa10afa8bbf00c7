#include "dialogs/genconfig.h"

#include <QLineEdit>

#include "model/active.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum {

TGenConfig::TGenConfig(QWidget* owner, int top, int left, TGeneratorComponent* generator)
    : TComponentDialog(owner, top, left, generator, "Generator") {
  makeNickName(this, {8, 8, 150, 22}, UPDATE_SCHEMATIC | UPDATE_GRAPHS);
  val = controls::field(this,
                        {.name = "val", .caption = "Voltage gain", .format = "%2.3f", .min = 1e-32, .max = 1e32,
                         .smallStep = 1e-32, .largeStep = 100, .value = &generator->val, .code = CHANGE_GEN_GAIN,
                         .place = {.x = 90, .y = 36, .width = 68, .height = 22, .captionX = 8, .labelTop = 2,
                                   .labelHeight = 18, .captionWidth = 80}},
                        this);
  setFixedSize(166, 66);
  finishBuild(false);
}

void TGenConfig::onValueChanged(std::uint32_t code) {
  // Every code marks, the optimizer's refresh too; the generator has nothing to recompute.
  markModified();
  if (code & CHANGE_GEN_GAIN) post(UPDATE_MASK_EDIT);
}

void TGenConfig::nickNameChange() {
  auto* g = static_cast<TGeneratorComponent*>(component());
  if (isBuilding() || !g) return;
  TComponentDialog::nickNameChange();
  g->updateCurveNames();
}

}  // namespace trevum
