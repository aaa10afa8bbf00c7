#include "widgets/responsechecklist.h"

#include <QListWidget>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"

namespace trevum {

namespace {

const TComponentList* projectRadiators(const TComponentBase* c) {
  if (!c || !c->project || !c->project->components) return nullptr;
  return &c->project->components->radiators;
}

void addItem(QListWidget* list, const QString& text, bool checked) {
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

void fillResponseCheckList(QListWidget* list, const TComponentBase* component) {
  if (!list) return;
  list->clear();
  if (!component) return;
  addItem(list, QStringLiteral("Transfer func."), component->optToTransferFunction);
  addItem(list, QStringLiteral("Impedance"), component->optToImpedance);
  if (const TComponentList* radiators = projectRadiators(component)) {
    const int n = std::min(radiators->count, MAX_RADIATORS);
    for (int i = 0; i < n; ++i)
      addItem(list, QString::fromStdString((*radiators)[i]->nickName), component->optToRadiator[i]);
  }
}

void readResponseCheckList(int /*index*/, const QListWidget* list, TComponentBase* component) {
  // Every check goes back, not only the clicked one: the list may have been
  // ticked by keyboard or by a test without a click per item.
  if (!list || !component) return;
  auto checked = [list](int row) { return row < list->count() && list->item(row)->checkState() == Qt::Checked; };
  if (list->count() > 0) component->optToTransferFunction = checked(0);
  if (list->count() > 1) component->optToImpedance = checked(1);
  const TComponentList* radiators = projectRadiators(component);
  const int n = std::min({radiators ? radiators->count : 0, MAX_RADIATORS, list->count() - 2});
  for (int i = 0; i < n; ++i) component->optToRadiator[i] = checked(2 + i);
}

}  // namespace trevum
