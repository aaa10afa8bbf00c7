#include "widgets/placecontrols.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <algorithm>

#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::controls {

QLabel* label(QWidget* parent, const char* text, int x, int y, const char* name) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(name);
  l->move(x, y);
  return l;
}

QLabel* label(QWidget* parent, const char* text, QRect at, const char* name) {
  QLabel* l = label(parent, text, at.x(), at.y(), name);
  l->setGeometry(at);
  return l;
}

TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at) {
  auto* b = new TICheckBox(parent, name);
  b->setText(text);
  if (hint) b->setToolTip(hint);
  b->setGeometry(at);
  return b;
}

TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at,
                     QObject* window, std::uint32_t code, unsigned message) {
  TICheckBox* b = checkBox(parent, name, text, hint, at);
  b->setNotifyParent(window, message, code, 0);
  return b;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text, QRect at) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(name);
  r->setGeometry(at);
  return r;
}

QTabWidget* tabs(QWidget* parent, const char* name, QRect at, std::initializer_list<TPageName> pages) {
  auto* t = new QTabWidget(parent);
  t->setObjectName(name);
  t->setGeometry(at);
  for (const TPageName& p : pages) {
    auto* page = new QWidget;
    page->setObjectName(p.name);
    t->addTab(page, p.caption);
  }
  return t;
}

TEditNum* editNum(QWidget* parent, const char* name, const char* hint, QRect at) {
  auto* e = new TEditNum(parent, name);
  if (hint) e->setToolTip(hint);
  at.setHeight(grownHeight(e, at.height()));
  e->setGeometry(at);
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint, QRect at) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (hint) b->setToolTip(hint);
  if (!at.isNull()) b->setGeometry(at);
  return b;
}

void bind(TICheckBox* box, bool& value, std::uint32_t code) {
  box->setNotifyParent(box->window(), WM_VALUE_CHANGED, code, 0);
  box->setRef(&value);
}

void bind(TEditNum* edit, double& value, std::uint32_t code) {
  edit->setNotifyParent(edit->window(), WM_VALUE_CHANGED, code, 0);
  edit->setRef(&value);
}

QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items, QRect at, const char* hint) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  if (!at.isNull()) c->setGeometry(at);
  if (hint) c->setToolTip(hint);
  return c;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const char* title, QRect at) {
  auto* g = title ? new QGroupBox(title, parent) : new QGroupBox(parent);
  g->setObjectName(name);
  if (!at.isNull()) g->setGeometry(at);
  return g;
}

int afterCaption(const QLabel* caption, int x) {
  // A clear pixel between the text and the control, and one for the
  // text's overhang.
  constexpr int GAP = 2;
  return std::max(x, caption->x() + caption->sizeHint().width() + GAP);
}

int grownHeight(const QWidget* control, int height) {
  return std::max(height, control->minimumSizeHint().height());
}

int widthShowing(const QLineEdit* edit, const QString& text) {
  QStyleOptionFrame o;
  o.initFrom(edit);
  o.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, edit) : 0;
  const QMargins m = edit->textMargins();
  const QFontMetrics fm = edit->fontMetrics();
  // The edit box keeps 2 px free either side of its text.
  const QSize inside(fm.horizontalAdvance(text) + 4 + m.left() + m.right(), fm.height());
  return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &o, inside, edit).width();
}

QLabel* fittedLabel(QWidget* parent, const char* text, QRect at) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(at.x(), at.y(), std::max(at.width(), l->sizeHint().width()), at.height());
  return l;
}

TICheckBox* fittedCheckBox(QWidget* parent, const char* name, const char* text, QRect at) {
  auto* b = new TICheckBox(parent, name);
  b->setText(text);
  b->setGeometry(at.x(), at.y(), std::max(at.width(), b->sizeHint().width()), at.height());
  return b;
}

TNumberLine numberLine(QWidget* parent, const char* name, const char* caption, const char* unit, QPoint at,
                       int captionWidth, int fieldWidth, int unitWidth) {
  TNumberLine line{};
  line.caption = fittedLabel(parent, caption, {at.x(), at.y() + 2, captionWidth, 18});
  const int x = at.x() + line.caption->width() + 2;
  line.field = editNum(parent, name, nullptr, {x, at.y(), fieldWidth, 22});
  line.unit = fittedLabel(parent, unit, {x + fieldWidth + 4, at.y() + 2, unitWidth, 18});
  // Named in its refusals, whatever stands further right.
  line.field->setUnitLabel(line.unit);
  return line;
}

TEditNum* editNumRow(QWidget* parent, QFormLayout* form, const char* name, const char* caption) {
  auto* e = new TEditNum(parent, name);
  form->addRow(caption, e);
  return e;
}

TICheckBox* checkBoxIn(QWidget* parent, QLayout* layout, const char* name, const char* text) {
  auto* c = new TICheckBox(parent, name);
  c->setText(text);
  layout->addWidget(c);
  return c;
}

}  // namespace trevum::controls

namespace trevum::controls {

TEditNum* field(QWidget* parent, const TFieldRecord& r, QObject* window, unsigned message) {
  const TFieldPlace& p = r.place;
  auto placeLabel = [&](const char* text, int x, int width) {
    if (width > 0) return label(parent, text, {x, p.y + p.labelTop, width, p.labelHeight});
    return label(parent, text, x, p.y + p.labelTop);
  };
  int x = p.x;
  if (r.caption) {
    const QLabel* caption = placeLabel(r.caption, p.captionX, p.captionWidth);
    if (p.captionX < p.x) x = afterCaption(caption, p.x);
  }
  TEditNum* e = editNum(parent, r.name, r.hint, {x, p.y, p.width, p.height});
  if (r.format) {
    e->init(r.format, r.min, r.max, r.smallStep, r.largeStep, r.mode);
    e->setScale(r.scale);
  }
  if (r.unit && *r.unit) e->setUnitLabel(placeLabel(r.unit, x + p.width + p.unitGap, p.unitWidth));
  if (window) e->setNotifyParent(window, message, r.code, 0);
  if (r.value) e->setRef(r.value);
  return e;
}

std::vector<TEditNum*> fields(std::initializer_list<QWidget*> parents, std::span<const TFieldRecord> records,
                              QObject* window, unsigned message) {
  std::vector<TEditNum*> made;
  made.reserve(records.size());
  for (const TFieldRecord& r : records) {
    const int i = r.place.parent;
    // A place outside the list goes to the first parent, never to a window of its own.
    QWidget* parent = parents.begin()[i >= 0 && std::size_t(i) < parents.size() ? i : 0];
    made.push_back(field(parent, r, window, message));
  }
  return made;
}

}  // namespace trevum::controls
