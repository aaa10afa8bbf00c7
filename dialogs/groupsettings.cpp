#include "dialogs/groupsettings.h"

#include "dialogs/componentdialog.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWidget>
#include <string>
#include <utility>

#include "dialogs/componentdialog.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

void markModified(const TComponentGroup& g) {
  if (g.project) g.project->modified = true;
}

}  // namespace

bool chooseSetting(TComponentGroup& g, int item) {
  markModified(g);
  const int before = g.index;
  g.index = item;
  if (item == before) return false;
  g.applySetting();
  TGenFilter* p = g.project;
  if (!p) return true;
  if (p->components) p->components->rebuild();
  if (g.activeSetting && g.activeSetting->members) g.activeSetting->members->resolveLinks(true);
  p->solveNetwork(0);
  p->computeTotals();
  if (TMainFormBase* mf = g.mainForm()) {
    mf->updateGraphs();
    mf->updateSchematic();
  }
  return true;
}

QComboBox* setUpSettingsList(QComboBox* list, QRect at) {
  list->setObjectName("groupList");
  list->setEditable(true);
  list->setInsertPolicy(QComboBox::NoInsert);
  list->setToolTip("Short nickname, click on the arrow to select another setting");
  list->setGeometry(at);
  list->lineEdit()->setMaxLength(int(TComponentLList::NICKNAME_CHARS));
  return list;
}

QPlainTextEdit* makeDescription(QWidget* parent, QRect at) {
  auto* text = new QPlainTextEdit(parent);
  text->setObjectName("dText");
  text->setToolTip("Description");
  text->setGeometry(at);
  return text;
}

void showDescription(const TComponentGroup& g, QPlainTextEdit* text) {
  if (!g.activeSetting) return;
  const QSignalBlocker quiet(text);
  // Kept with the project file's line ends, shown with the editor's.
  text->setPlainText(QString::fromStdString(g.activeSetting->dText).replace("\r\n", "\n"));
}

void showSettings(const TComponentGroup& g, QComboBox* list, QPlainTextEdit* text) {
  showDescription(g, text);
  const QSignalBlocker quiet(list);
  list->clear();
  for (TComponentLList* s = g.firstSetting; s; s = s->next) list->addItem(QString::fromStdString(s->nickName));
  list->setCurrentIndex(g.index);
}

bool renameSetting(TComponentGroup& g, const QString& shown) {
  if (!g.activeSetting) return false;
  std::string name = cutToChars(shown, int(TComponentLList::NICKNAME_CHARS));
  // Leaving the list without an edit changes nothing.
  if (name == g.activeSetting->nickName) return true;
  g.activeSetting->nickName = std::move(name);
  markModified(g);
  return true;
}

bool describeSetting(TComponentGroup& g, const QString& shown) {
  if (!g.activeSetting) return false;
  QString text = shown;
  text.replace('\n', "\r\n");
  std::string cut = cutToChars(text, int(TComponentLList::DTEXT_CHARS));
  if (cut == g.activeSetting->dText) return true;
  g.activeSetting->dText = std::move(cut);
  markModified(g);
  return true;
}

void cloneSetting(TComponentGroup& g) {
  g.cloneSetting();
  markModified(g);
}

bool openModalOver(TComponentDialog& over, const char* name, TComponentBase* component, const QWidget* button,
                   QObject* notify) {
  TWindowRequest r;
  r.name = name;
  r.component = component;
  r.mainForm = over.mainForm();
  r.owner = &over;
  const QPoint at = button->mapToGlobal(QPoint(0, 0));
  r.at = {at.x(), at.y()};
  r.modal = true;
  r.notify = notify;
  return openComponentWindow(r);
}

}  // namespace trevum
