#include "widgets/icheckbox.h"

namespace trevum {

TICheckBox::TICheckBox(QWidget* owner, const QString& name) : QCheckBox(owner) {
  if (!name.isEmpty()) setObjectName(name);
  setEnabled(false);
  // Connected first, so the window's own click handlers run after the notification.
  connect(this, &QAbstractButton::clicked, this, &TICheckBox::Click);
}

void TICheckBox::setRef(bool* r) {
  ref = r;
  setEnabled(ref != nullptr);
  set();
}

void TICheckBox::set() { setChecked(ref && *ref); }

void TICheckBox::Click() {
  if (ref) *ref = isChecked();
  notifyParent();
}

}  // namespace trevum
