#include "dialogs/groupedit.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "acoustics/abr.h"
#include "acoustics/boxcomponentbase.h"
#include "acoustics/port.h"
#include "dialogs/core/groupinfo.h"
#include "dialogs/paramgrid.h"
#include "model/boxiconpicture.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/group.h"
#include "model/kindtraits.h"
#include "model/passive.h"
#include "model/stringgrid.h"
#include "model/windowregistry.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "widgets/compdialog.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// Grid rows shown before the grid scrolls.
constexpr int VISIBLE_ROWS = 16;

// The editable settings list, telling the window when its list drops down.
class TSettingsCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> dropDown;
  void showPopup() override {
    if (dropDown) dropDown();
    QComboBox::showPopup();
  }
};

bool listed(const TComponentBase* c) {
  const TKindTraits& t = c->traits();
  return (t.lists & LIST_RLC) || t.boxRole == TBoxRole::box || t.boxRole == TBoxRole::port ||
         t.boxRole == TBoxRole::abr;
}

void collect(const TComponentGroup* g, std::vector<TComponentBase*>& out, int depth) {
  // A group cannot hold itself; the depth bound only guards a malformed chain.
  if (!g || !g->activeSetting || depth > TGroupEdit::MAX_MEMBERS) return;
  for (TComponentBase* c = g->activeSetting->members; c; c = c->next) {
    if (out.size() >= std::size_t(TGroupEdit::MAX_MEMBERS)) return;
    if (c->traits().group)
      collect(asGroup(c), out, depth + 1);
    else if (listed(c))
      out.push_back(c);
  }
}

}  // namespace

TGroupEdit::TGroupEdit(QWidget* owner, int top, int left, TComponentGroup* g)
    : TComponentDialog(owner, top, left, g, "Group properties") {
  setObjectName("GroupEdit");
  auto* combo = new TSettingsCombo(this);
  combo->dropDown = [this] { groupListDropDown(); };
  groupList = setUpSettingsList(combo, {8, 8, 320, 22});
  groupList->installEventFilter(this);
  connect(groupList, &QComboBox::activated, this, [this](int i) { groupListChange(i); });

  dText = makeDescription(this, {8, 36, 200, 64});
  connect(dText, &QPlainTextEdit::textChanged, this, [this] { dTextChange(); });

  auto button = [this](const char* text, const char* name, const char* hint, QRect at, void (TGroupEdit::*click)()) {
    QPushButton* b = controls::button(this, name, text, hint, at);
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return b;
  };
  cloneGroup = button("Clone", "cloneGroup", "Clone current setting", {216, 36, 54, 24}, &TGroupEdit::cloneGroupClick);
  deleteGroup =
      button("Delete", "deleteGroup", "Delete current setting", {274, 36, 54, 24}, &TGroupEdit::deleteGroupClick);

  showBox = controls::groupBox(this, "showBox", "Show...", {216, 62, 112, 58});
  showBox->setToolTip("To be shown in the schematic");
  showNickName =
      controls::checkBox(showBox, "showNickName", "nickname", nullptr, {6, 16, 100, 18}, this, CHANGE_GROUP_SHOW);
  showdList =
      controls::checkBox(showBox, "showdList", "description", nullptr, {6, 35, 100, 18}, this, CHANGE_GROUP_SHOW);

  wizardBtn = button("Wizard...", "wizardBtn", "Open wizard", {8, 104, 80, 24}, &TGroupEdit::wizardBtnClick);

  info = new QPlainTextEdit(this);
  info->setObjectName("info");
  info->setReadOnly(true);
  info->setGeometry(8, 134, 130, 80);
  optM = controls::checkBox(this, "optM", "Optimize", "Include component in optimization run", {8, 218, 130, 18}, this,
                            CHANGE_GROUP_OPT);
  useAdvWizard = controls::checkBox(this, "useAdvWizard", "Advanced", nullptr, {8, 238, 130, 18});
  connect(useAdvWizard, &QAbstractButton::clicked, this, [this] { useAdvWizardClick(); });

  grid = new TParamGrid(this, 1, 0, this);
  grid->move(144 - TParamGrid::BOX_WIDTH - 2, 134);
  grid->componentList->setToolTip("Double left click to modify value, right click for more advanced settings");
  grid->actions.step = [this](int row, int key) {
    bool any = false;
    for (TComponentBase* m : members)
      if (m->gridKeyDown(row, key, true)) {
        bringUpToDate(m, row);
        any = true;
      }
    return any;
  };
  grid->actions.stepped = [this](int) { markModified(); };
  grid->actions.refresh = [this] { fillComponents(); };
  grid->actions.solve = [this] { solveNow(); };
  grid->actions.valuePopup = [this](int row, QPoint) {
    componentListDblClick(row, 1);
    return popupMember != nullptr;
  };

  if (g) {
    showNickName->setRef(&g->showNickName);
    showdList->setRef(&g->showdList);
    optM->setRef(&g->optM);
    useAdvWizard->setRef(&g->useAdvWizard);
    useAdvWizard->setVisible(g->wizardType >= 7 && g->wizardType <= 12);
    // Under "Advanced", in the column the info and check boxes leave free.
    if (const QImage& picture = boxIconPicture(g->wizardType); !picture.isNull()) {
      boxPicture = new QLabel(this);
      boxPicture->setObjectName("boxPicture");
      boxPicture->setPixmap(QPixmap::fromImage(picture.scaledToHeight(74, Qt::SmoothTransformation)));
      boxPicture->setAlignment(Qt::AlignCenter);
      boxPicture->setGeometry(8, useAdvWizard->geometry().bottom() + 5, 130, 76);
    }
  }
  fillSettings(~0u);
  fillComponents();
  int bottom = std::max(grid->geometry().bottom(), useAdvWizard->geometry().bottom());
  if (boxPicture) bottom = std::max(bottom, boxPicture->geometry().bottom());
  resize(336, bottom + 8);
  finishBuild(false);
}

TComponentGroup* TGroupEdit::group() const { return asGroup(component()); }

void TGroupEdit::fillSettings(unsigned flags) {
  TComponentGroup* g = group();
  if ((flags & SETTINGS) && g) showSettings(*g, groupList, dText);
}

void TGroupEdit::collectMembers() {
  members.clear();
  collect(group(), members, 0);
}

void TGroupEdit::fillComponents(bool warn) {
  collectMembers();
  // A member no longer collected may be gone (its setting deleted): its
  // popup's report must not reach it.
  if (popupMember && std::find(members.begin(), members.end(), popupMember) == members.end()) {
    popupMember = nullptr;
    popupRow = -1;
  }
  TStringGrid texts;
  int row = 1;
  for (TComponentBase* m : members) {
    const int first = row;
    m->fillGrid(texts, row, true, nullptr);
    std::string name, value, unit;
    for (int r = first; r < row; ++r) {
      if (auto* rlc = dynamic_cast<TPassiveComponent*>(m))
        rlc->gridTexts(name, value, unit);
      else if (auto* side = dynamic_cast<TBoxComponentBase*>(m); !side || !side->groupRowTexts(r, name, value, unit))
        continue;
      texts.setCell(0, r, name);
      texts.setCell(1, r, value);
      texts.setCell(2, r, unit);
    }
  }
  const int current = grid->currentRow();
  grid->setRows(row);
  grid->fill(texts, nullptr);
  grid->setTitleRow();
  grid->setCurrent(std::clamp(current, std::min(1, row - 1), row - 1), 1);
  // A long setting scrolls rather than growing the window past the screen.
  QTableWidget* list = grid->componentList;
  list->setVerticalScrollBarPolicy(row > VISIBLE_ROWS ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  list->resize(list->width() + (row > VISIBLE_ROWS ? 16 : 0), std::min(row, VISIBLE_ROWS) * TParamGrid::ROW_HEIGHT + 2);
  grid->resize(list->geometry().right() + 1, list->height());
  infoLines(warn);
}

void TGroupEdit::infoLines(bool warn) {
  info->clear();
  if (TComponentGroup* g = group())
    for (const std::string& line : groupInfoLines(*g, warn)) info->appendPlainText(QString::fromStdString(line));
}

void TGroupEdit::bringUpToDate(TComponentBase* m, int row) {
  TGenSettings* st = m->settings();
  if (auto* port = dynamic_cast<TPortComponent*>(m)) {
    // The group grid edits a port's radius: area and tuning follow it.
    const int was = port->editedRow;
    port->editedRow = 1;
    port->updateTuning();
    if (st) port->compute(st->jOmega);
    port->editedRow = was;
    return;
  }
  if (auto* abr = dynamic_cast<TABRComponent*>(m)) {
    // Rows 1 to 3 under its title are Rmp, Mmp and Cmp.
    const int k = row - abr->gridRow;
    if (k >= 1 && k <= 3) abr->updateParams(k - 1);
  }
  if (st) m->compute(st->jOmega);
}

void TGroupEdit::onValueChanged(std::uint32_t code) {
  if (!group()) return;
  if (code & CHANGE_REFRESH) {
    // The wizard applied or the optimizer stepped: only show the values again.
    fillComponents();
    return;
  }
  markModified();
  if (popupMember) bringUpToDate(popupMember, popupRow);
  fillComponents();
  post(UPDATE_MASK_EDIT);
}

// ---- the settings combo ----

void TGroupEdit::groupListChange(int item) {
  TComponentGroup* g = group();
  if (!g || item < 0) return;
  if (!chooseSetting(*g, item)) return;
  fillComponents();
  fillSettings(SETTINGS);
}

void TGroupEdit::groupListDropDown() {
  fillSettings(SETTINGS);
  post(UPDATE_SCHEMATIC);
}

void TGroupEdit::groupListEnter() {
  if (QLineEdit* e = groupList->lineEdit()) e->end(false);
}

void TGroupEdit::groupListKeyUp(int key) {
  TComponentGroup* g = group();
  if (!g || !g->activeSetting) return;
  if (key == Qt::Key_Left || key == Qt::Key_Right) return;
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    fillSettings(SETTINGS);
    return;
  }
  renameSetting(*g, groupList->currentText());
}

void TGroupEdit::groupListExit() {
  TComponentGroup* g = group();
  if (!g || !renameSetting(*g, groupList->currentText())) return;
  fillSettings(SETTINGS);
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

void TGroupEdit::dTextChange() {
  if (TComponentGroup* g = group(); g && describeSetting(*g, dText->toPlainText())) post(UPDATE_SCHEMATIC);
}

// ---- clone and delete ----

void TGroupEdit::cloneGroupClick() {
  TComponentGroup* g = group();
  if (!g) return;
  cloneSetting(*g);
  settingsEdited(UPDATE_SCHEMATIC);
}

void TGroupEdit::deleteGroupClick() {
  TComponentGroup* g = group();
  if (!g) return;
  // A popup commits into its member while the member is still there.
  closePopups();
  g->deleteSetting();
  if (g->project) g->project->components->rebuild();
  settingsEdited(UPDATE_MASK_EDIT);
}

void TGroupEdit::settingsEdited(std::uint32_t bits) {
  fillSettings(SETTINGS);
  fillComponents();
  markModified();
  post(bits);
}

// ---- other controls ----

void TGroupEdit::wizardBtnClick() {
  // Owned here, so it stays above this window, which stays on top.
  if (TComponentGroup* g = group()) openModalOver(*this, "TQelWizard", g, wizardBtn, this);
}

void TGroupEdit::useAdvWizardClick() {
  // Saved with the group: the project has changed.
  markModified();
  post(UPDATE_SCHEMATIC);
}

void TGroupEdit::FormActivate() {
  // No warnings here: a warning box takes the activation and would bring
  // the window back to this point over and over.
  fillComponents(false);
}

// ---- the member grid ----

void TGroupEdit::componentListClick() { grid->componentListClick(); }

void TGroupEdit::componentListDblClick(int row, int col) {
  if (col != 1 || row < 1) return;
  const QPoint at = grid->cellOnScreen(row, col);
  TMainFormBase* mf = mainForm();
  for (TComponentBase* m : members) {
    if (auto* side = dynamic_cast<TBoxComponentBase*>(m)) side->notifyWnd = this;
    // A parameter's popup opens here; a resistor's is the main window's.
    if (TParamPopup r; m->gridValuePopup(row, true, r)) {
      if (!openGridPopup(this, r, row, at)) continue;
      popupMember = m;
      popupRow = row;
      return;
    }
    // The main window closes its open window before a resistor's popup:
    // this window stays open under the popup and remains the open one.
    const HWND open = mf ? mf->openComponentDialog : HWND();
    if (mf) mf->openComponentDialog = nullptr;
    const bool accepted = m->gridDblClick(row, at.x(), at.y(), this, true);
    if (mf) {
      if (QObject* popup = mf->openComponentDialog; popup && popup != this) valuePopup_ = qobject_cast<QWidget*>(popup);
      mf->openComponentDialog = open;
    }
    // Its commits show here at once: this window keeps the activation under the popup.
    if (auto* d = dynamic_cast<TCompDialog*>(valuePopup_.data()); accepted && d) d->notifyWindow = this;
    if (accepted) {
      popupMember = m;
      popupRow = row;
      return;
    }
  }
}

bool TGroupEdit::componentListKeyDown(int key) { return grid->componentListKeyDown(key); }

void TGroupEdit::closePopups() {
  closeOwnedWindows(this, true);
  if (QWidget* popup = valuePopup_) {
    valuePopup_ = nullptr;
    popup->close();
  }
}

bool TGroupEdit::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && group() && !isBuilding()) FormActivate();
  return TComponentDialog::event(e);
}

bool TGroupEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == groupList && group()) {
    switch (e->type()) {
      case QEvent::FocusIn: groupListEnter(); break;
      case QEvent::FocusOut:
        // The list dropping down keeps the edit going.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) groupListExit();
        break;
      case QEvent::KeyRelease: groupListKeyUp(static_cast<QKeyEvent*>(e)->key()); break;
      default: break;
    }
  }
  return TComponentDialog::eventFilter(watched, e);
}

void TGroupEdit::closeEvent(QCloseEvent* e) {
  if (TComponentGroup* g = group()) {
    closePopups();
    // The members lent this window as their popups' report target get it back.
    std::vector<TComponentBase*> all;
    collect(g, all, 0);
    for (TComponentBase* m : all)
      if (m->notifyWnd == this) m->notifyWnd = nullptr;
  } else {
    closeOwnedWindows(this, false);
  }
  TComponentDialog::closeEvent(e);
}

}  // namespace trevum
