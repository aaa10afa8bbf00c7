#pragma once
// The message a bound control sends its window after a committed change:
// synchronous, so the window has handled it before the control goes on.
#include <QObject>
#include <cstdint>

#include "platform/messages.h"

namespace trevum {

class TNotifyParent {
 public:
  void setNotifyParent(QObject* window, unsigned message, std::uint32_t wParam, std::int32_t lParam) {
    notifyWindow = window;
    notifyMessage = message;
    notifyWParam = wParam;
    notifyLParam = lParam;
  }
  void notifyParent() {
    if (notifyWindow) sendMessage(notifyWindow, notifyMessage, notifyWParam, notifyLParam);
  }

  HWND notifyWindow;
  unsigned notifyMessage = 0;
  std::uint32_t notifyWParam = 0;
  std::int32_t notifyLParam = 0;
};

}  // namespace trevum
