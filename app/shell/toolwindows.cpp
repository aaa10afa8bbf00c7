/*
 * Keeps one process-wide map from name to maker, built on first use. makeToolWindow calls the
 * named maker and records the name on the main window whenever no window results, either because
 * no maker exists or because the maker returned null.
 */
#include "app/shell/toolwindows.h"

#include <map>

#include "app/shell/mainform.h"

namespace trevum {

namespace {
std::map<std::string, TToolWindowMaker>& makers() {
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

QWidget* makeToolWindow(const std::string& name, TTrevumMainForm& mainForm) {
  const auto it = makers().find(name);
  QWidget* w = it == makers().end() ? nullptr : it->second(mainForm);
  if (!w) mainForm.missingWindows.push_back(name);
  return w;
}

}  // namespace trevum
