#pragma once
// A window with bound controls for widget tests: it records every message a
// control sends, together with what the test wanted to see at that moment.
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace trevum::test {

class RecordingWindow : public MessageTarget {
 public:
  // Called while a message is handled: what the bound variable holds then.
  std::function<std::string()> snapshot;
  std::vector<std::string> seen;
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override {
    if (snapshot) seen.push_back(snapshot());
    return MessageTarget::handleMessage(msg, wParam, lParam);
  }
};

}  // namespace trevum::test
