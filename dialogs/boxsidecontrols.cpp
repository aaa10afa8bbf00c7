#include "dialogs/boxsidecontrols.h"

#include <QComboBox>

#include "model/componentarray.h"
#include "model/componentbase.h"

namespace trevum::boxside {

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
