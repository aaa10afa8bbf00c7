#pragma once
// What every device block's window shares: bound controls that report to it
// with WM_VALUE_CHANGED and a code, posts of the update bits to the main
// window, typed text committed when the window loses the focus or closes,
// the nickname field and the optimizer's response list, and the
// one-open-component-window slot cleared when it closes. A closed
// window is freed, and its controls write nothing while it goes. The window
// lets go of its block when it closes, when another window takes the block
// over, or when the block is destroyed first.
#include <QWidget>
#include <cstdint>

#include "devices/dspchannel.h"
#include "platform/messages.h"
#include "model/mainformbase.h"

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTabWidget;

namespace trevum {

class TEditNum;
class TICheckBox;
class TMainFormBase;

class TDeviceWindow : public QWidget, public MessageReceiver, public TChannelWindow {
 public:
  ~TDeviceWindow() override;

  // A bound control's code, or the optimizer's refresh.
  virtual void valueChanged(unsigned code) = 0;
  // Commits the text still being typed in the window's number fields.
  virtual void FormDeactivate() = 0;
  void FormClose();
  // From the block's destructor: nothing of the block may be read again.
  void blockGone() override;
  // The nickname typed (cut to the file's length), the response list's tick read back.
  void nickNameChange();
  void optListClick(int item);

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  TMainFormBase* mainForm;
  // Clear while the window is built: the handlers leave the block alone.
  bool ready = false;
  QTabWidget* settings = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel *statusPanel0 = nullptr, *statusPanel1 = nullptr;
  QLineEdit* nickName = nullptr;
  QListWidget* optList = nullptr;

 protected:
  // Takes `block` over from any window that edits it.
  TDeviceWindow(QWidget* owner, TDspChannelBlock* block);
  // The window's own pointers into the block are dropped.
  virtual void forgetBlock() = 0;
  // Still holding its block.
  bool holdsBlock() const { return channel_ != nullptr; }
  // The pages and the status bar with the cursor read-out's two panels.
  void makeFrame();
  // The nickname field and the hidden response list of the "General" page, wired to their handlers.
  void makeNickName(QWidget* page, int x, int y, int w);
  void makeOptList(QWidget* page, int x, int y, int w, int h);

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void post(unsigned bits);

 private:
  // Unbinds every control; the block no longer names this window.
  void release();

  TDspChannelBlock* channel_;
  bool closed_ = false;
};

}  // namespace trevum
