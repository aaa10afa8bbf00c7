/*
 * Keeps a table from window names to factories: registering replaces or erases an entry,
 * openComponentWindow looks a name up and calls a copy of its factory, and openWindowFor builds a
 * click's request after closing the main window's open component dialog.
 */
#include "model/windowregistry.h"

#include <map>

#include "model/componentbase.h"
#include "model/mainformbase.h"

namespace trevum {

namespace {

// A function-local static, so the table exists before any registration that runs at start.
// std::less<> lets a string_view name find an entry without building a string.
std::map<std::string, TWindowFactory, std::less<>>& windows() {
  static std::map<std::string, TWindowFactory, std::less<>> table;
  return table;
}

}  // namespace

void registerComponentWindow(const std::string& name, TWindowFactory factory) {
  if (factory)
    windows()[name] = std::move(factory);
  else
    windows().erase(name);
}

bool isComponentWindowRegistered(std::string_view name) { return windows().find(name) != windows().end(); }

bool openComponentWindow(const TWindowRequest& request) {
  auto it = windows().find(request.name);
  if (it == windows().end()) {
    if (request.mainForm) request.mainForm->missingWindows.push_back(request.name);
    return false;
  }
  // A copy, so a window that re-registers itself while opening stays valid.
  TWindowFactory open = it->second;
  return open(request);
}

bool openWindowFor(TComponentBase& component, const std::string& name, QObject* control, TPoint at) {
  TMainFormBase* mf = component.mainForm();
  if (mf) mf->closeComponentDialog();
  TWindowRequest r;
  r.name = name;
  r.component = &component;
  r.mainForm = mf;
  r.control = control;
  r.at = at;
  return openComponentWindow(r);
}

}  // namespace trevum
