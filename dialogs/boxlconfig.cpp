#include "dialogs/boxlconfig.h"

#include <QComboBox>

#include "acoustics/boxload.h"
#include "acoustics/tsdriver.h"
#include "dialogs/boxsidecontrols.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {
TTSDriverComponent* linkedUnit(const TBoxLoadComponent& l) {
  return l.refNum < 0 ? nullptr : dynamic_cast<TTSDriverComponent*>(l.refComponent);
}
}  // namespace

TBoxLConfig::TBoxLConfig(QWidget* owner, int top, int left, TBoxLoadComponent* l)
    : TBoxSideWindow(owner, top, left, l, "Box load config"), load(l) {
  renamesCurves = false;
  resize(200, 110);
  makeNickName({4, 4, 180, 21}, nullptr);
  controls::label(this, "Ref to...", 4, 32);
  refNum = controls::comboBox(this, "refNum", {}, {60, 28, 124, 21});
  const TComponentList* all = l->project && l->project->components ? &l->project->components->all : nullptr;
  numbers = boxside::fillLinkList(refNum, all, false, l->refNum,
                         [](const TComponentBase* c) { return dynamic_cast<const TTSDriverComponent*>(c) != nullptr; });
  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  showRef = controls::checkBox(this, "showRef", "Show reference", nullptr, {4, 54, 140, 20});
  // Bound to the linked unit's coefficient by bindB.
  B = controls::field(this,
                      {.name = "B",
                       .caption = "B",
                       .hint = "Box load coefficient",
                       .format = "%2.2f",
                       .min = 0.01,
                       .max = 10,
                       .smallStep = 0.1,
                       .largeStep = 1,
                       .code = CHANGE_BOXL_COEFF,
                       .place = {.x = 60, .y = 78, .width = 60, .captionX = 4}},
                      this);
  bindB();
  controls::bind(showRef, l->showRef, CHANGE_BOXL_SHOW);
  finishBuild(false);
}

void TBoxLConfig::bindB() {
  TTSDriverComponent* unit = linkedUnit(*load);
  B->setRef(unit ? &unit->B_ : static_cast<double*>(nullptr));
  // Unlinked, it edits nothing.
  B->setEnabled(unit != nullptr);
  if (!unit) B->clear();
}

void TBoxLConfig::onValueChanged(std::uint32_t code) {
  if (code & CHANGE_BOXL_SHOW) {
    markModified();
    if (code != CHANGE_ALL) post(UPDATE_MASK_EDIT);
  }
  if (code & CHANGE_BOXL_COEFF) {
    markModified();
    if (TTSDriverComponent* unit = linkedUnit(*load)) {
      const TGenSettings* s = unit->settings();
      unit->compute(s ? s->jOmega : nullptr);
    }
    if (code != CHANGE_ALL) post(UPDATE_MASK_EDIT);
  }
}

void TBoxLConfig::refNumChange() {
  if (isBuilding() || !component()) return;
  if (!boxside::chosenNumber(refNum, numbers, load->refNum)) return;
  load->resolveLinks(false);
  bindB();
  markModified();
  post(UPDATE_MASK_EDIT);
}

}  // namespace trevum
