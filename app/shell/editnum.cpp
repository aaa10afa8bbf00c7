#include "app/shell/editnum.h"

namespace trevum {

TEditNum::TEditNum(QWidget* owner, const QString& name) : QLineEdit(owner) {
  if (!name.isEmpty()) setObjectName(name);
}

}  // namespace trevum
