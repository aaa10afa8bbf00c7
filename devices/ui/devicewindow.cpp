/*
 * Runs the shared life of a device block's window: taking the block over, letting it go, and
 * routing control messages. The constructor claims the block's openWindow slot. release() unbinds
 * the controls and clears that slot only while it still names this window. closed_ makes the close
 * work run once, whether it comes from closeEvent or from the destructor. Handlers check ready and
 * channel_ before they touch the block, and value changes arrive as WM_VALUE_CHANGED messages
 * through event().
 */
#include "devices/ui/devicewindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>

#include "model/grammar.h"
#include "model/mainformbase.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/responsechecklist.h"
#include "widgets/unbindcontrols.h"

namespace trevum {

TDeviceWindow::TDeviceWindow(QWidget* owner, TDspChannelBlock* block)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), mainForm(block->mainForm()), channel_(block) {
  setAttribute(Qt::WA_DeleteOnClose);
  // A window already editing this block is told the block is gone, so it drops its pointers and
  // closes before this window takes the slot.
  if (TChannelWindow* other = block->openWindow) other->blockGone();
  block->openWindow = this;
}

TDeviceWindow::~TDeviceWindow() {
  release();
  // This covers destruction without a close event. The main form's dialog slot is cleared only
  // while it still names this window.
  if (!closed_) {
    closed_ = true;
    if (mainForm && mainForm->openComponentDialog == this) mainForm->openComponentDialog = nullptr;
  }
}

void TDeviceWindow::release() {
  unbindControls(this);
  ready = false;
  // A window that lost the block to a newer window leaves the newer window's registration
  // untouched.
  if (channel_ && channel_->openWindow == this) channel_->openWindow = nullptr;
  channel_ = nullptr;
}

void TDeviceWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  release();
  if (mainForm && mainForm->openComponentDialog == this) mainForm->openComponentDialog = nullptr;
}

void TDeviceWindow::blockGone() {
  // channel_ is cleared first, so release() writes nothing into the dying block and closeEvent
  // skips FormDeactivate.
  channel_ = nullptr;
  forgetBlock();
  release();
  close();
}

void TDeviceWindow::makeFrame() {
  settings = new QTabWidget(this);
  settings->setObjectName("settings");
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  statusPanel0 = new QLabel(StatusBar);
  statusPanel0->setMinimumWidth(150);
  statusPanel1 = new QLabel(StatusBar);
  statusPanel1->setMinimumWidth(50);
  StatusBar->addWidget(statusPanel0);
  StatusBar->addWidget(statusPanel1);
}

void TDeviceWindow::makeNickName(QWidget* page, int x, int y, int w) {
  nickName = new QLineEdit(page);
  nickName->setObjectName("nickName");
  nickName->setMaxLength(NICKNAME_LENGTH);
  nickName->setGeometry(x, y, w, 22);
  connect(nickName, &QLineEdit::textEdited, this, [this] { nickNameChange(); });
}

void TDeviceWindow::makeOptList(QWidget* page, int x, int y, int w, int h) {
  optList = new QListWidget(page);
  optList->setObjectName("optList");
  optList->setToolTip("Optimize component with respect to...");
  optList->setGeometry(x, y, w, h);
  optList->hide();
  connect(optList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { optListClick(optList->row(i)); });
}

void TDeviceWindow::nickNameChange() {
  if (!ready || !channel_) return;
  std::string name = nickName->text().toStdString();
  cutText(name, NICKNAME_LENGTH);
  channel_->nickName = name;
  channel_->updateCurveNames();
  setModified();
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

void TDeviceWindow::optListClick(int item) {
  if (!ready || !channel_) return;
  setModified();
  readResponseCheckList(item, optList, channel_);
  post(UPDATE_SCHEMATIC);
}

void TDeviceWindow::post(unsigned bits) {
  // Nothing is posted when there is no main form or it has no handle.
  if (QObject* h = mainForm ? mainForm->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

std::intptr_t TDeviceWindow::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // A message queued before the close is dropped once the window is closed or has lost its block.
  if (msg == WM_VALUE_CHANGED && !closed_ && channel_) valueChanged(static_cast<unsigned>(wParam));
  return 0;
}

bool TDeviceWindow::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  if (e->type() == QEvent::WindowDeactivate && channel_) FormDeactivate();
  return QWidget::event(e);
}

void TDeviceWindow::closeEvent(QCloseEvent* e) {
  // Typed text is committed while the block is still held. This is skipped when the block is
  // already gone.
  if (channel_) FormDeactivate();
  FormClose();
  QWidget::closeEvent(e);
}

}  // namespace trevum
