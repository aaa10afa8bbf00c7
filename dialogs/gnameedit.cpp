#include "dialogs/gnameedit.h"

#include <QLineEdit>
#include <QPushButton>

#include "dialogs/componentdialog.h"
#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "widgets/placecontrols.h"

namespace trevum {

TGNameEdit::TGNameEdit(QWidget* owner, int top, int left, TComponentBase* component)
    : QDialog(owner, Qt::Tool), component_(component) {
  setWindowTitle("Group individual name");
  move(left, top);
  gname = new QLineEdit(this);
  gname->setObjectName("gname");
  gname->setGeometry(8, 8, 140, 22);
  gname->setMaxLength(MAX_CHARS);
  gname->setText(QString::fromStdString(component->gname));
  OKBtn = controls::button(this, "OKBtn", "OK", nullptr, {154, 7, 44, 24});
  QFont bold = OKBtn->font();
  bold.setBold(true);
  OKBtn->setFont(bold);
  OKBtn->setStyleSheet("color: green");
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TGNameEdit::OKBtnClick);
  setFixedSize(206, 38);
}

void TGNameEdit::OKBtnClick() {
  const std::string name = cutToChars(gname->text(), MAX_CHARS);
  if (name != component_->gname) {
    component_->gname = name;
    // A new name is an edit of the project: closing must ask before losing it.
    if (component_->project) component_->project->modified = true;
    if (TMainFormBase* mf = component_->mainForm()) mf->updateModified();
  }
  accept();
}

}  // namespace trevum
