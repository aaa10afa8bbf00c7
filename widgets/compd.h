#pragma once
// The parameter popup: one parameter's value and its optimizer minimum and
// maximum in three numeric edits, written in place. A new value recomputes
// the parameter's component and tells the window that opened the popup
// (CHANGE_POPUP_VALUE, with its grid row). Losing activation commits what was
// typed and closes the popup.
#include <QWidget>
#include <cstdint>

#include "platform/messages.h"

class QLabel;

namespace trevum {

class TComp;
class TEditNum;

class TCompD : public QWidget, public MessageReceiver {
 public:
  // Top-left corner at the screen point (left, top); the caller shows it and
  // may narrow the fields' limits first.
  TCompD(QWidget* owner, int top, int left, TComp* param, HWND notifyWindow);

  void onValueChanged(std::uint32_t code);
  void FormDeactivate();
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  TComp* param;
  HWND notifyWindow;
  // The grid row told to notifyWindow with each change.
  int row = 0;
  TEditNum *val = nullptr, *minVal = nullptr, *maxVal = nullptr;
  QLabel *unit = nullptr, *minUnit = nullptr, *maxUnit = nullptr;

 protected:
  bool event(QEvent* e) override;
  // Closed (by its owner too): it commits nothing more.
  void closeEvent(QCloseEvent* e) override;

 private:
  bool closing_ = false;
};

}  // namespace trevum
