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
  boxside::label(this, "Ref to...", 4, 32);
  refNum = boxside::list(this, "refNum", nullptr, {}, {60, 28, 124, 21});
  const TComponentList* all = l->project && l->project->components ? &l->project->components->all : nullptr;
  numbers = boxside::fillLinkList(refNum, all, false, l->refNum,
                         [](const TComponentBase* c) { return dynamic_cast<const TTSDriverComponent*>(c) != nullptr; });
  connect(refNum, &QComboBox::activated, this, [this](int) { refNumChange(); });
  showRef = boxside::checkBox(this, "showRef", "Show reference", nullptr, {4, 54, 140, 20});
  boxside::label(this, "B", 4, 82);
  B = boxside::editNum(this, "B", "Box load coefficient", {60, 78, 60, 21});
  B->init("%2.2f", 0.01, 10, 0.1, 1, 0);
  B->setNotifyParent(this, WM_VALUE_CHANGED, 2, 0);
  bindB();
  boxside::bind(showRef, l->showRef, 1);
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
  if (code & 1) {
    markModified();
    if (code != CHANGE_ALL) post(UPDATE_MASK_EDIT);
  }
  if (code & 2) {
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
