/*
 * Keeps one replaceable prompt handler in a function-local static. promptLine passes each call to
 * a copy of that handler, or returns the default text when none is set. ScriptedPrompts swaps
 * itself in and restores the handler it replaced.
 */
#include "platform/prompt.h"

namespace trevum {
namespace {
PromptHandler& handler() {
  static PromptHandler h;
  return h;
}
}  // namespace

std::optional<std::string> promptLine(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) {
  PromptCall call{caption, prompt, defaultText, std::nullopt};
  // A copy, so a handler that installs another one while it runs stays alive.
  PromptHandler h = handler();
  if (h) return h(call);
  return defaultText;
}

PromptHandler setPromptHandler(PromptHandler h) {
  PromptHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

ScriptedPrompts::ScriptedPrompts() {
  previous_ = setPromptHandler([this](const PromptCall& c) {
    PromptCall rec = c;
    // A queued none is returned as a cancel; only an empty queue falls back to the default text.
    if (!answers_.empty()) {
      rec.answer = answers_.front();
      answers_.pop_front();
    } else {
      rec.answer = c.defaultText;
    }
    calls_.push_back(rec);
    return rec.answer;
  });
}

ScriptedPrompts::~ScriptedPrompts() { setPromptHandler(std::move(previous_)); }

}  // namespace trevum
