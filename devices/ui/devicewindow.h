#pragma once
// What every device block's window shares: bound controls that report to it
// with WM_VALUE_CHANGED and a code, posts of the update bits to the main
// window, typed text committed when the window loses the focus or closes,
// and the one-open-component-window slot cleared when it closes. A closed
// window is freed, and its controls write nothing while it goes.
#include <QWidget>
#include <cstdint>

#include "platform/messages.h"

class QCloseEvent;
class QComboBox;
class QLabel;

namespace trevum {

class TEditNum;
class TICheckBox;
class TMainFormBase;

class TDeviceWindow : public QWidget, public MessageReceiver {
 public:
  ~TDeviceWindow() override;

  // A bound control's code, or the optimizer's refresh.
  virtual void valueChanged(unsigned code) = 0;
  // Commits the text still being typed in the window's number fields.
  virtual void FormDeactivate() = 0;
  void FormClose();

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  TMainFormBase* mainForm;
  // Clear while the window is built: the handlers leave the block alone.
  bool ready = false;

 protected:
  TDeviceWindow(QWidget* owner, TMainFormBase* mainForm);

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void post(unsigned bits);

 private:
  bool closed_ = false;
};

// Form pieces at fixed places.
QComboBox* dropDown(QWidget* parent, const char* name, int x, int y, int w);
QLabel* caption(QWidget* parent, const char* text, int x, int y, int w);
TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, int x, int y, int w);

}  // namespace trevum
