#include "dialogs/boxsidecontrols.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "platform/messages.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::boxside {

QComboBox* list(QWidget* parent, const char* name, const char* hint, const QStringList& items, QRect at) {
  auto* l = new QComboBox(parent);
  l->setObjectName(name);
  if (hint) l->setToolTip(hint);
  l->addItems(items);
  l->setGeometry(at);
  return l;
}

QGroupBox* group(QWidget* parent, const char* name, const char* caption, QRect at) {
  auto* g = new QGroupBox(caption, parent);
  g->setObjectName(name);
  g->setGeometry(at);
  return g;
}

void bind(TICheckBox* box, bool& flag, std::uint32_t code) {
  box->setNotifyParent(box->window(), WM_VALUE_CHANGED, code, 0);
  box->setRef(&flag);
}

void bind(TEditNum* edit, double& value, std::uint32_t code) {
  edit->setNotifyParent(edit->window(), WM_VALUE_CHANGED, code, 0);
  edit->setRef(&value);
}

std::vector<int> fillLinkList(QComboBox* list, const TComponentList* from, bool withNone, int current,
                              const std::function<bool(const TComponentBase*)>& pick) {
  constexpr std::size_t MAX_ITEMS = 1000;
  std::vector<int> numbers;
  list->clear();
  if (withNone) {
    list->addItem("N/A");
    numbers.push_back(-1);
  }
  if (from)
    for (const TComponentBase* c : *from) {
      if (numbers.size() >= MAX_ITEMS) break;
      if (!pick(c)) continue;
      list->addItem(QString::fromStdString(c->nickName));
      numbers.push_back(c->num);
    }
  int selected = -1;
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] == current) {
      selected = int(i);
      break;
    }
  list->setCurrentIndex(selected);
  return numbers;
}

bool chosenNumber(const QComboBox* list, const std::vector<int>& numbers, int& number) {
  const int i = list->currentIndex();
  if (i < 0 || i >= int(numbers.size())) return false;
  number = numbers[std::size_t(i)];
  return true;
}

}  // namespace trevum::boxside
