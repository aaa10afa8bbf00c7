/*
 * Shows and edits a driver's nonlinear Bl(x) and Cms(x) tables in two text memos. The driver is
 * fetched through the owning driver editor at each use, and every action does nothing when there
 * is no driver or it has no nonlinear model. The checkboxes write into the model's flags, and each
 * change is reported back as a code that redraws the affected table. Validate parses a memo back
 * into its table and redisplays the model's reading of it. Compute marks the driver modified and
 * asks the main form for a full update.
 */
#include "dialogs/blcmsedit.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <tuple>

#include "acoustics/tsdriver.h"
#include "dialogs/core/blcmstables.h"
#include "dialogs/tsdriveredit.h"
#include "model/mainformbase.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

using controls::button;

namespace {

// The window opens 100 pixels right of and below the given position.
constexpr int OFFSET = 100;

// The model's printout with line feeds only: the memo shows a CR as a character.
QString memoText(const std::string& table) {
  // A printout such as "a\r\nb" becomes "a\nb".
  QString t = QString::fromStdString(table);
  t.remove(QChar('\r'));
  return t;
}

}  // namespace

TBlCmsEdit::TBlCmsEdit(QWidget* owner, int top, int left, TTSDriverEdit* editor)
    : QWidget(owner, Qt::Tool), editor_(editor) {
  // The window deletes itself when it is closed, so nothing should keep a pointer to it after
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Bl(x) & Cms(x) edit");
  move(left + OFFSET, top + OFFSET);
  resize(420, 330);
  blGroup = controls::groupBox(this, "blGroup", "Bl(x) [N/A]", {4, 4, 200, 286});
  blMemo = new QPlainTextEdit(blGroup);
  blMemo->setObjectName("blMemo");
  blMemo->setGeometry(8, 20, 184, 200);
  relBl = controls::checkBox(blGroup, "relBl", "Rel Bl at 0mm", nullptr, {8, 226, 150, 20});
  validateBl = button(blGroup, "validateBl", "Validate", nullptr, {8, 250, 80, 26});
  cmsGroup = controls::groupBox(this, "cmsGroup", "Cms(x) [mm/N]", {212, 4, 200, 286});
  cmsMemo = new QPlainTextEdit(cmsGroup);
  cmsMemo->setObjectName("cmsMemo");
  cmsMemo->setGeometry(8, 20, 184, 200);
  relCms = controls::checkBox(cmsGroup, "relCms", "Rel Cms at 0mm", nullptr, {8, 226, 120, 20});
  invCms = controls::checkBox(cmsGroup, "invCms", "1/Cms", nullptr, {130, 226, 60, 20});
  validateCms = button(cmsGroup, "validateCms", "Validate", nullptr, {8, 250, 80, 26});
  computeBtn = button(this, "computeBtn", "Compute", nullptr, {4, 298, 80, 26});
  connect(validateBl, &QPushButton::clicked, this, [this] { validateBlBtnClick(); });
  connect(validateCms, &QPushButton::clicked, this, [this] { validateCmsBtnClick(); });
  connect(computeBtn, &QPushButton::clicked, this, [this] { computeBtnClick(); });

  // The checkboxes are bound only when the driver already has a nonlinear model at construction;
  // otherwise they stay unbound.
  if (TTSSpeaker* u = unit(); u && u->nonLin) {
    TTSSpeaker::NonLinModel& m = *u->nonLin;
    for (auto [box, flag, code] : {std::tuple{invCms, &m.invCms, CHANGE_BLCMS_INV_CMS},
                                   std::tuple{relBl, &m.relBl_0, CHANGE_BLCMS_REL_BL},
                                   std::tuple{relCms, &m.relCms_0, CHANGE_BLCMS_REL_CMS}}) {
      box->setRef(flag);
      // Each box posts WM_VALUE_CHANGED with its own code, which handleMessage passes to
      // onValueChanged to redraw its table.
      box->setNotifyParent(this, WM_VALUE_CHANGED, code, 0);
    }
  }
  showBlTable();
  showCmsTable();
}

// Returns null when there is no editor, so every caller checks the result before use.
TTSSpeaker* TBlCmsEdit::unit() const { return editor_ ? editor_->unit() : nullptr; }

void TBlCmsEdit::onValueChanged(std::uint32_t code) {
  if (code & CHANGE_BLCMS_REL_BL) showBlTable();
  // Both the inverse flag and the relative flag change how Cms is printed, so either one redraws
  // the Cms table.
  if (code & (CHANGE_BLCMS_INV_CMS | CHANGE_BLCMS_REL_CMS)) showCmsTable();
}

void TBlCmsEdit::showBlTable() {
  const TTSSpeaker* u = unit();
  if (!u || !u->nonLin) return;
  blGroup->setTitle(QString::fromStdString(blTableCaption(*u->nonLin)));
  blMemo->setPlainText(memoText(blTableText(*u->nonLin)));
}

void TBlCmsEdit::showCmsTable() {
  const TTSSpeaker* u = unit();
  if (!u || !u->nonLin) return;
  cmsGroup->setTitle(QString::fromStdString(cmsTableCaption(*u->nonLin)));
  cmsMemo->setPlainText(memoText(cmsTableText(*u->nonLin)));
}

void TBlCmsEdit::validateBlBtnClick() {
  TTSSpeaker* u = unit();
  if (!u || !u->nonLin) return;
  // The memo is parsed into lines and given to the model. The table is then printed again, so the
  // memo shows the model's reading of the text and not what was typed.
  u->nonLin->setBlTable(tableLines(blMemo->toPlainText().toStdString()));
  u->modified = true;
  showBlTable();
}

void TBlCmsEdit::validateCmsBtnClick() {
  TTSSpeaker* u = unit();
  if (!u || !u->nonLin) return;
  u->nonLin->setCmsTable(tableLines(cmsMemo->toPlainText().toStdString()));
  u->modified = true;
  showCmsTable();
}

void TBlCmsEdit::computeBtnClick() {
  TTSSpeaker* u = unit();
  if (!u) return;
  u->modified = true;
  // The update is posted and not run directly, so it happens after this click handler returns.
  // Nothing is posted when there is no main form or it has no handle.
  TMainFormBase* mf = editor_->mainForm();
  if (QObject* h = mf ? mf->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);
}

std::intptr_t TBlCmsEdit::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // wParam carries the change code. Every other message is ignored and returns 0.
  if (msg == WM_VALUE_CHANGED) onValueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

bool TBlCmsEdit::event(QEvent* e) {
  // Posted message events are taken by dispatchMessageEvent first; all other events go to QWidget.
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

}  // namespace trevum
