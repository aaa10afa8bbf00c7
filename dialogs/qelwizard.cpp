/*
 * Runs the group wizard window over a TGroupWizard engine built on the group. The constructor
 * fills the type list from WIZARD_TYPE_CAPTIONS and locks it; a check box, visible only when
 * TREVUM6WIZARDCONFIG is set in the environment, unlocks it. The parameter grid's step, refresh
 * and value-popup actions are wired to the engine's parameters. fillList decides from the group's
 * wizard type whether the grid or the two alignment lists are shown. Value popups report back
 * through WM_VALUE_CHANGED messages that handleMessage forwards to onValueChanged. Apply lets the
 * engine design the parts, then redraws graphs and schematic and tells refreshWindow.
 */
#include "dialogs/qelwizard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "dialogs/componentdialog.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/paramgrid.h"
#include "model/comp.h"
#include "model/group.h"
#include "model/mainformbase.h"
#include "model/stringgrid.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"
#include "widgets/compdialog.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

constexpr int LADDER_TYPE = 13;

// Types 1 to 6 and 13 are edited in the grid; fillList shows alignment lists for 7 to 12 and
// nothing for any other type.
bool showsGrid(int type) { return (type >= 1 && type <= 6) || type == LADDER_TYPE; }

void fillAlignmentList(QLabel* label, QComboBox* list, const TAlignmentList& choices, int selected) {
  // A list without items stays hidden along with its label, so a type may show one list or
  // neither.
  if (choices.items.empty()) return;
  label->setText(QString::fromStdString(choices.label));
  for (const std::string& item : choices.items) list->addItem(QString::fromStdString(item));
  list->setCurrentIndex(selected);
  label->show();
  list->show();
}

}  // namespace

TQelWizard::TQelWizard(QWidget* owner, int top, int left, TComponentGroup* g)
    : QDialog(owner, Qt::Tool), group(g), engine(g) {
  setObjectName("QelWizard");
  setWindowTitle("Wizard");
  move(left, top);

  wizardType = controls::comboBox(this, "wizardType", {}, {8, 8, 180, 22});
  for (const char* caption : WIZARD_TYPE_CAPTIONS) wizardType->addItem(caption);
  enWizardTypeC = new TICheckBox(this, "enWizardTypeC");
  enWizardTypeC->setGeometry(192, 10, 16, 18);
  enWizardTypeC->setRef(&enWizardType);
  // Only whether the variable is set counts, not its value.
  enWizardTypeC->setVisible(qEnvironmentVariableIsSet("TREVUM6WIZARDCONFIG"));
  connect(enWizardTypeC, &QAbstractButton::clicked, this, [this] { enWizardTypeCClick(); });

  // One row more than PARAM_ROWS: row 0 is the title row.
  grid = new TParamGrid(this, PARAM_ROWS + 1, 0, this);
  // Shifts the grid left by its box column plus 2 px, so that column falls outside the window's
  // left edge.
  grid->move(8 - TParamGrid::BOX_WIDTH - 2, 38);
  // The Left key steps the value down and any other key reaching here steps it up. A row without a
  // parameter returns false, so the key is not consumed.
  grid->actions.step = [this](int row, int key) {
    TComp* p = rowParameter(row);
    if (!p) return false;
    if (key == TComponentBase::VK_LEFT)
      p->stepDown();
    else
      p->stepUp();
    return true;
  };
  grid->actions.refresh = [this] { fillList(); };
  // The click position is ignored; this opens the same value popup as a double click on column 1.
  grid->actions.valuePopup = [this](int row, QPoint) {
    componentListDblClick(row, 1);
    return true;
  };

  // The alignment lists' captions come with the lists' items.
  aListLabel = controls::label(this, nullptr, {8, 38, 180, 16}, "aListLabel");
  aList = controls::comboBox(this, "aList", {}, {8, 56, 180, 22});
  bListLabel = controls::label(this, nullptr, {8, 84, 180, 16}, "bListLabel");
  bList = controls::comboBox(this, "bList", {}, {8, 102, 180, 22});
  // A choice is only stored in the engine; nothing here redesigns the parts.
  connect(aList, &QComboBox::activated, this, [this](int i) { engine.aIndex = i; });
  connect(bList, &QComboBox::activated, this, [this](int i) { engine.bIndex = i; });

  // The button sits 10 px below the grid's last row, whose height is fixed by PARAM_ROWS.
  applyBtn = controls::button(this, "applyBtn", "Apply", nullptr,
                              {8, 38 + (PARAM_ROWS + 1) * TParamGrid::ROW_HEIGHT + 10, 75, 25});
  applyBtn->setAutoDefault(false);
  connect(applyBtn, &QPushButton::clicked, this, [this] { applyBtnClick(); });

  // Without a group, type 0 is shown, and fillList then shows neither grid nor lists.
  wizardType->setCurrentIndex(group ? group->wizardType : 0);
  wizardType->setEnabled(false);
  connect(wizardType, &QComboBox::activated, this, [this](int i) { wizardTypeChange(i); });

  engine.readFromGroup();
  fillList();
  resize(216, applyBtn->geometry().bottom() + 8);
}

TQelWizard::~TQelWizard() {
  // The popups edit the design parameters, which go before the child widgets would.
  closeOwnedWindows(this, true);
}

TComp* TQelWizard::rowParameter(int row) const {
  // Valid rows run from 1 to the smaller of rowCount and PARAM_ROWS, and row r maps to engine
  // parameter r - 1. For example, row 3 gives parameter 2 and row 0, the title, gives null.
  if (!group || row < 1 || row > engine.rowCount || row > PARAM_ROWS) return nullptr;
  return engine.parameter(group->wizardType, row - 1);
}

void TQelWizard::fillList() {
  // Everything is hidden and both lists are cleared first, so switching type leaves no controls of
  // the old type on view.
  grid->hide();
  for (QWidget* w : {static_cast<QWidget*>(aListLabel), static_cast<QWidget*>(aList), static_cast<QWidget*>(bListLabel),
                     static_cast<QWidget*>(bList)})
    w->hide();
  aList->clear();
  bList->clear();
  const int type = group ? group->wizardType : 0;
  if (showsGrid(type)) {
    TStringGrid texts;
    for (int row = 1; row <= PARAM_ROWS; ++row) {
      const TComp* p = rowParameter(row);
      if (!p) continue;
      texts.setCell(0, row, p->displayName(false, ""));
      // The stored value is multiplied by its scale for display; for example, val 0.0047 with
      // scale 1000 is printed as 4.7 in the parameter's format.
      texts.setCell(1, row, cformat(p->printFormat(0), p->val * p->scale));
      texts.setCell(2, row, p->unit);
    }
    // The current cell is taken before fill and put back after it, but only when it was a
    // parameter row.
    const int row = grid->currentRow(), col = grid->currentColumn();
    grid->fill(texts, nullptr);
    grid->setTitleRow();
    if (row >= 1) grid->setCurrent(row, col);
    grid->show();
  } else if (type >= 7 && type <= 12) {
    const TAlignmentChoices choices = alignmentChoices(type);
    fillAlignmentList(aListLabel, aList, choices.a, engine.aIndex);
    fillAlignmentList(bListLabel, bList, choices.b, engine.bIndex);
  }
}

void TQelWizard::onValueChanged(std::uint32_t code) {
  if (code & CHANGE_POPUP_VALUE) fillList();
}

void TQelWizard::componentListClick() { grid->componentListClick(); }

void TQelWizard::componentListDblClick(int row, int col) {
  TComp* p = rowParameter(row);
  // Only the value column opens a popup, and only for a group that has a main form.
  if (col != 1 || !p || !group || !group->mainForm()) return;
  TParamPopup r;
  r.kind = TParamPopup::VALUE;
  r.param = p;
  r.notifyWindow = this;
  // Steps of the value as it stands when the popup opens.
  r.mode = 0;
  // With a value of 22, the small step is 0.22 and the large step 2.2; a value of 0 gives zero
  // steps.
  r.smallStep = 0.01 * p->val;
  r.largeStep = 0.1 * p->val;
  // A value confirmed with Return is there for Apply, whose click a popup would swallow.
  r.returnCloses = true;
  openGridPopup(this, r, row, grid->cellOnScreen(row, col));
}

bool TQelWizard::componentListKeyDown(int key) { return grid->componentListKeyDown(key); }

void TQelWizard::wizardTypeChange(int item) {
  // The engine switches type before the refill, so the grid or lists shown belong to the new type.
  engine.changeType(item);
  fillList();
}

// enWizardType is bound to the check box through setRef, so it already holds the new state when
// the click arrives.
void TQelWizard::enWizardTypeCClick() { wizardType->setEnabled(enWizardType); }

void TQelWizard::applyBtnClick() {
  // When apply returns false, nothing is redrawn and refreshWindow is not told.
  if (!group || !engine.apply()) return;
  if (TMainFormBase* mf = group->mainForm()) {
    mf->updateGraphs();
    mf->updateSchematic();
  }
  if (refreshWindow) sendMessage(refreshWindow, WM_VALUE_CHANGED, CHANGE_REFRESH, 0);
}

std::intptr_t TQelWizard::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // Every other message is ignored, and 0 is returned in all cases.
  if (msg == WM_VALUE_CHANGED) onValueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

// Message events go to handleMessage first; any event they do not take goes to QDialog.
bool TQelWizard::event(QEvent* e) { return dispatchMessageEvent(e, this) || QDialog::event(e); }

void TQelWizard::closeEvent(QCloseEvent* e) {
  closeOwnedWindows(this, true);
  QDialog::closeEvent(e);
}

void registerGroupWizardWindow() {
  registerComponentWindow("TQelWizard", [](const TWindowRequest& r) {
    auto* g = asGroup(r.component);
    if (!g) return false;
    const QPoint at = requestPoint(r);
    // The wizard lives on the stack and exec blocks until it closes. A component that is not a
    // group returns false, leaving the request unhandled.
    TQelWizard wizard(requestOwner(r), at.y(), at.x(), g);
    wizard.refreshWindow = r.notify;
    wizard.exec();
    return true;
  });
}

}  // namespace trevum
