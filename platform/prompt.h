#pragma once
// One-line input prompts (a caption, a prompt and a default text). The program
// installs a handler that shows a real modal box; tests install
// ScriptedPrompts, which records every prompt and returns queued answers.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trevum {

struct PromptCall {
  std::string caption;
  std::string prompt;
  std::string defaultText;
  std::optional<std::string> answer;  // none: cancelled
};

using PromptHandler = std::function<std::optional<std::string>(const PromptCall&)>;

// Asks for one line of text; none when the prompt was cancelled.
std::optional<std::string> promptLine(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText);
// Installs a handler; returns the previous one. An empty handler restores the
// default, which accepts the default text without showing anything.
PromptHandler setPromptHandler(PromptHandler h);

// Test handler: records every prompt, answers from the queue (a queued none
// cancels), then with the default text. Installs itself on construction and
// restores the previous handler on destruction.
class ScriptedPrompts {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts();
  ScriptedPrompts(const ScriptedPrompts&) = delete;  // the handler holds `this`
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;
  void queue(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
  const std::vector<PromptCall>& calls() const { return calls_; }

 private:
  std::deque<std::optional<std::string>> answers_;
  std::vector<PromptCall> calls_;
  PromptHandler previous_;
};

}  // namespace trevum
