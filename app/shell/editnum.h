#pragma once
// Numeric edit box bound to one model variable.
#include <QLineEdit>

namespace trevum {

class TEditNum : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEditNum(QWidget* owner = nullptr, const QString& name = QString());
};

}  // namespace trevum
