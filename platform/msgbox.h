#pragma once
// Message boxes with the system's captions, texts, icons and buttons.
// The program installs a handler that shows a real modal box; tests install
// ScriptedMessageBoxes, which records every box and returns queued answers.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace trevum {

// Buttons and icons (the values of the Windows flags, so callers can combine them).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  // The second button is the default one (and the answer when nobody is asked).
  MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

struct MessageBoxCall {
  std::string text;
  std::string caption;
  unsigned flags = 0;
  int answer = 0;
};

using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;

// Shows a box and returns the button pressed (IDOK, IDYES ...).
int messageBox(const std::string& text, const std::string& caption, unsigned flags);
// Installs a handler; returns the previous one. An empty handler restores the
// default, which answers with the first button without showing anything.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h);

// The default button of a box (the first unless MB_DEFBUTTON2): what a box
// answers when nobody is asked.
int defaultAnswer(unsigned flags);

// Test handler: records every box, answers from the queue, then with the
// default answer. Installs itself on construction and restores on destruction.
class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;  // the handler holds `this`
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;
  void queue(int answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); answers_.clear(); }

 private:
  std::deque<int> answers_;
  std::vector<MessageBoxCall> calls_;
  MessageBoxHandler previous_;
};

}  // namespace trevum
