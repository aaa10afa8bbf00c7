#include "dialogs/componentdialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <string>
#include <vector>

#include "model/genfilter.h"
#include "model/gensettings.h"
#include "widgets/placecontrols.h"
#include "widgets/editnum.h"
#include "widgets/responsechecklist.h"
#include "widgets/unbindcontrols.h"

namespace trevum {

std::string cutToChars(const QString& text, int maxChars) {
  QString t = text;
  if (t.size() > maxChars) {
    int n = maxChars;
    // A surrogate pair is one character: never keep half of it.
    if (n > 0 && t.at(n - 1).isHighSurrogate()) --n;
    t.truncate(n);
  }
  return t.toStdString();
}

QPoint requestPoint(const TWindowRequest& r) {
  QPoint at(r.at.x, r.at.y);
  if (auto* w = qobject_cast<QWidget*>(r.control)) at = w->mapToGlobal(at);
  return at;
}

void runModal(QWidget* window) {
  QPointer<QWidget> w = window;
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  QEventLoop loop;
  QObject::connect(w.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

void closeOwnedWindows(QWidget* owner, bool commit) {
  for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow()) {
      if (commit)
        child->close();
      else
        delete child;
    }
}

QWidget* requestOwner(const TWindowRequest& r) {
  auto* owner = qobject_cast<QWidget*>(r.owner);
  if (!owner && r.mainForm) owner = qobject_cast<QWidget*>(r.mainForm->handle());
  return owner;
}

TComponentDialog::TComponentDialog(QWidget* owner, int top, int left, TComponentBase* component,
                                   const char* caption)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      component_(component),
      mainForm_(component ? component->mainForm() : nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  move(left, top);
  if (component_) {
    if (TComponentWindow* other = component_->editWindow; other && other != this) other->componentGone();
    component_->editWindow = this;
  }
}

TComponentDialog::~TComponentDialog() { FormClose(); }

void TComponentDialog::finishBuild(bool fill) {
  building_ = false;
  if (fill && component_) onValueChanged(CHANGE_ALL);
}

void TComponentDialog::takeDriverEditSlot() {
  if (!mainForm_) return;
  if (QObject* other = mainForm_->driverEdit; other && other != this) {
    mainForm_->driverEdit = nullptr;
    if (auto* w = qobject_cast<QWidget*>(other)) w->close();
  }
  mainForm_->driverEdit = this;
}

void TComponentDialog::release() {
  unbindControls(this);
  if (component_) {
    if (component_->editWindow == this) component_->editWindow = nullptr;
    if (component_->notifyWnd == this) component_->notifyWnd = nullptr;
  }
  component_ = nullptr;
}

void TComponentDialog::FormClose() {
  if (closed_) return;
  closed_ = true;
  release();
  if (mainForm_) {
    if (mainForm_->openComponentDialog == this) mainForm_->openComponentDialog = nullptr;
    if (mainForm_->driverEdit == this) mainForm_->driverEdit = nullptr;
  }
}

void TComponentDialog::savePagesWhileHeld() {
  if (!component_ || building_ || closed_) return;
  if (mainForm_ && !mainForm_->writesProgramFiles()) return;
  // Only the project's settings are read: they outlive the component.
  if (const TGenSettings* s = component_->settings()) savePages(*s);
}

void TComponentDialog::componentGone() {
  savePagesWhileHeld();
  // The component's own parts are gone: drop it before anything can read it.
  if (component_ && component_->editWindow == this) component_->editWindow = nullptr;
  component_ = nullptr;
  release();
  close();
}

void TComponentDialog::markModified() {
  if (component_ && component_->project) component_->project->modified = true;
}

void TComponentDialog::recompute() {
  if (!component_) return;
  if (TGenSettings* s = component_->settings()) component_->compute(s->jOmega);
}

void TComponentDialog::post(std::uint32_t bits) {
  if (QObject* h = mainForm_ ? mainForm_->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

void TComponentDialog::solveNow() {
  if (!component_) return;
  if (TGenFilter* p = component_->project) {
    p->solveNetwork(0);
    p->computeTotals();
  }
  if (mainForm_) {
    mainForm_->updateGraphs();
    mainForm_->updateSchematic();
    mainForm_->redesignEmulatorFilters();
  }
}

void TComponentDialog::commitTyped(std::initializer_list<TEditNum*> fields) {
  struct Pending {
    TEditNum* field;
    QString text;
  };
  std::vector<Pending> pending;
  for (TEditNum* e : fields) {
    // A disabled field shows what it is not bound to.
    if (!e || !e->isEnabled()) continue;
    std::string shown;
    e->setValue(e->value, shown);
    if (e->text().toStdString() != shown) pending.push_back({e, e->text()});
  }
  for (const Pending& p : pending) {
    if (!component_) return;
    p.field->setText(p.text);
    p.field->DoExit();
  }
}

QLineEdit* TComponentDialog::makeNickName(QWidget* parent, QRect at, std::uint32_t bits) {
  nickNameBits = bits;
  nickName = new QLineEdit(parent);
  nickName->setObjectName("nickName");
  nickName->setToolTip("Nickname of component");
  nickName->setMaxLength(NICKNAME_LENGTH);
  nickName->setGeometry(at.x(), at.y(), at.width(), controls::grownHeight(nickName, at.height()));
  if (component_) nickName->setText(QString::fromStdString(component_->nickName));
  connect(nickName, &QLineEdit::textEdited, this, [this] { nickNameChange(); });
  return nickName;
}

void TComponentDialog::nickNameChange() {
  if (building_ || !component_ || !nickName) return;
  markModified();
  // The project file keeps NICKNAME_LENGTH characters: a longer name would not come back.
  component_->nickName = cutToChars(nickName->text(), NICKNAME_LENGTH);
  post(nickNameBits);
}

QListWidget* TComponentDialog::makeOptList(QWidget* parent, QRect at, bool shown) {
  optList = new QListWidget(parent);
  optList->setObjectName("optList");
  optList->setToolTip("Optimize component with respect to...");
  optList->setGeometry(at);
  optList->setVisible(shown);
  connect(optList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { optListClick(optList->row(i)); });
  return optList;
}

void TComponentDialog::fillOptList() {
  if (!optList || !component_) return;
  // Filling is no click.
  const QSignalBlocker quiet(optList);
  fillResponseCheckList(optList, component_);
  optList->setEnabled(component_->optM);
}

void TComponentDialog::readOptList(int item) { readResponseCheckList(item, optList, component_); }

void TComponentDialog::optListClick(int item) {
  if (building_ || !component_ || !optList) return;
  markModified();
  readOptList(item);
  post(UPDATE_SCHEMATIC);
}

std::intptr_t TComponentDialog::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED && takesChanges())
    onValueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

bool TComponentDialog::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::WindowDeactivate && component_ && !building_) FormDeactivate();
  return QWidget::event(e);
}

void TComponentDialog::closeEvent(QCloseEvent* e) {
  if (component_ && !building_) FormDeactivate();
  savePagesWhileHeld();
  FormClose();
  QWidget::closeEvent(e);
}

}  // namespace trevum
