#pragma once
// Check box bound to one model flag. A user's click stores the new state and
// then sends the window the configured message; the program's own changes
// (binding, set) only show the flag. Without a flag the box is disabled.
#include <QCheckBox>
#include <cstdint>

#include "widgets/notifyparent.h"

namespace trevum {

class TICheckBox : public QCheckBox, public TNotifyParent {
  Q_OBJECT
 public:
  explicit TICheckBox(QWidget* owner = nullptr, const QString& name = QString());

  void setRef(bool* r);
  void set();
  // The user's click. Qt reports only those (never a program's setChecked), so
  // no click has to be swallowed.
  void Click();

  bool* ref = nullptr;
};

}  // namespace trevum
