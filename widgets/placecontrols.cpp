#include "widgets/placecontrols.h"

#include <QLabel>
#include <QPushButton>

#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::controls {

QLabel* label(QWidget* parent, const char* text, int x, int y, const char* name) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(name);
  l->move(x, y);
  return l;
}

TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at) {
  auto* b = new TICheckBox(parent, name);
  b->setText(text);
  if (hint) b->setToolTip(hint);
  b->setGeometry(at);
  return b;
}

TEditNum* editNum(QWidget* parent, const char* name, const char* hint, QRect at) {
  auto* e = new TEditNum(parent, name);
  if (hint) e->setToolTip(hint);
  e->setGeometry(at);
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint, QRect at) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (hint) b->setToolTip(hint);
  b->setGeometry(at);
  return b;
}

}  // namespace trevum::controls
