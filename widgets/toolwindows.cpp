/*
 * Stores window makers in a registry keyed by name and builds windows from it, recording on the
 * shell each name that yields no window.
 */
#include "widgets/toolwindows.h"

#include <map>

#include "widgets/shell.h"

namespace trevum {

namespace {
std::map<std::string, TToolWindowMaker>& makers() {
  // Constructed on first call, so it exists whenever a registration arrives.
  static std::map<std::string, TToolWindowMaker> m;
  return m;
}
}  // namespace

void registerToolWindow(const std::string& name, TToolWindowMaker maker) {
  if (maker)
    makers()[name] = std::move(maker);
  else
    makers().erase(name);
}

QWidget* makeToolWindow(const std::string& name, TShell& shell) {
  const auto it = makers().find(name);
  QWidget* w = it == makers().end() ? nullptr : it->second(shell);
  // A name is recorded both when no maker is registered and when the maker returns null.
  if (!w) shell.missingWindows.push_back(name);
  return w;
}

}  // namespace trevum
