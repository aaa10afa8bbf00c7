#include "platform/msgbox.h"

namespace trevum {
namespace {
MessageBoxHandler& handler() {
  static MessageBoxHandler h;
  return h;
}
}  // namespace

int defaultAnswer(unsigned flags) {
  const bool second = (flags & MB_DEFBUTTON2) != 0;
  switch (flags & 0xf) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return second ? IDNO : IDYES;
    case MB_OKCANCEL:
      return second ? IDCANCEL : IDOK;
    case MB_RETRYCANCEL:
      return second ? IDCANCEL : IDRETRY;
    default:
      return IDOK;
  }
}

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
  MessageBoxCall call{text, caption, flags, 0};
  // A copy, so a handler that installs another one while it runs stays alive.
  MessageBoxHandler h = handler();
  if (h) return h(call);
  return defaultAnswer(flags);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h) {
  MessageBoxHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
  previous_ = setMessageBoxHandler([this](const MessageBoxCall& c) {
    MessageBoxCall rec = c;
    if (!answers_.empty()) {
      rec.answer = answers_.front();
      answers_.pop_front();
    } else {
      rec.answer = defaultAnswer(c.flags);
    }
    calls_.push_back(rec);
    return rec.answer;
  });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { setMessageBoxHandler(std::move(previous_)); }

}  // namespace trevum
