#include "dialogs/groupeditl.h"

#include <QComboBox>

#include "dialogs/groupedit.h"
#include "model/group.h"
#include "widgets/placecontrols.h"

namespace trevum {

TGroupEditL::TGroupEditL(QWidget* owner, int top, int left, TComponentGroup* g)
    : TComponentDialog(owner, top, left, g, "Group components") {
  setObjectName("GroupEditL");
  setWindowFlag(Qt::FramelessWindowHint);
  groupList =
      controls::comboBox(this, "groupList", {}, {0, 0, 160, 22}, "Click on the arrow to select another setting");
  if (g) {
    for (TComponentLList* s = g->firstSetting; s; s = s->next) groupList->addItem(QString::fromStdString(s->nickName));
    groupList->setCurrentIndex(g->index);
  }
  connect(groupList, &QComboBox::activated, this, [this](int i) { groupListChange(i); });
  resize(groupList->size());
  move(left - width() / 2, top);
  finishBuild(false);
}

void TGroupEditL::groupListChange(int item) {
  if (auto* g = asGroup(component()); g && item >= 0) chooseSetting(*g, item);
}

void TGroupEditL::FormDeactivate() { close(); }

void TGroupEditL::showEvent(QShowEvent* e) {
  TComponentDialog::showEvent(e);
  activateWindow();
  groupList->setFocus();
}

}  // namespace trevum
