#include "dialogs/genconfig.h"

#include <QLineEdit>

#include "model/active.h"
#include "widgets/editnum.h"

namespace trevum {

const TFieldRow TGenConfig::VALUE_FIELD = {"val", 1, "%2.3f", 1e-32, 1e32, 1e-32, 100, 0, 1, nullptr};

TGenConfig::TGenConfig(QWidget* owner, int top, int left, TGeneratorComponent* generator)
    : TComponentDialog(owner, top, left, generator, "Generator") {
  makeNickName(this, {8, 8, 150, 22}, UPDATE_SCHEMATIC | UPDATE_GRAPHS);
  label(this, "Voltage gain", {8, 38, 80, 18});
  val = editNum(this, VALUE_FIELD, {90, 36, 68, 22});
  val->setRef(&generator->val);
  setFixedSize(166, 66);
  finishBuild(false);
}

void TGenConfig::onValueChanged(std::uint32_t code) {
  // Every code marks, the optimizer's refresh too; the generator has nothing to recompute.
  markModified();
  if (code & 1) post(UPDATE_MASK_EDIT);
}

void TGenConfig::nickNameChange() {
  auto* g = static_cast<TGeneratorComponent*>(component());
  if (isBuilding() || !g) return;
  TComponentDialog::nickNameChange();
  g->updateCurveNames();
}

}  // namespace trevum
