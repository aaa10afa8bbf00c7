/*
 * Detaches every TEditNum and TICheckBox under a window from its bound variable and its notify
 * target; a null window does nothing.
 */
#include "widgets/unbindcontrols.h"

#include <QWidget>

#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {

void unbindControls(QWidget* window) {
  if (!window) return;
  for (TEditNum* e : window->findChildren<TEditNum*>()) {
    e->setRef(static_cast<double*>(nullptr));
    e->setNotifyParent(nullptr, 0, 0, 0);
  }
  for (TICheckBox* c : window->findChildren<TICheckBox*>()) {
    c->ref = nullptr;
    c->setNotifyParent(nullptr, 0, 0, 0);
  }
}

}  // namespace trevum
