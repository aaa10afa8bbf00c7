#pragma once
// Windows that components open from their clicks, looked up by the
// constructor name of the window ("TResConfig", "TGNameEdit", ...). The
// windows layer registers its windows at start; the model only asks. A window
// that is not registered is not opened: the request answers false and is
// recorded on the main window (TMainFormBase::missingWindows).
#include <functional>
#include <string>
#include <string_view>

#include "platform/canvas.h"

class QObject;

namespace trevum {

class TComponentBase;
class TMainFormBase;

struct TWindowRequest {
  std::string name;                   // constructor name of the window
  TComponentBase* component = nullptr;
  TMainFormBase* mainForm = nullptr;  // the main window (owner unless `owner` is given)
  QObject* owner = nullptr;           // owning control, null for the main window
  QObject* control = nullptr;         // control `at` is relative to; null: screen pixels
  TPoint at;                          // top-left corner or position of the window
  bool modal = false;
  QObject* notify = nullptr;  // the window told of its changes
};

// Opens the window; answers whether it was opened (a modal one: accepted).
using TWindowFactory = std::function<bool(const TWindowRequest&)>;

// Replaces any window registered under the name; an empty factory removes it.
void registerComponentWindow(const std::string& name, TWindowFactory factory);
bool isComponentWindowRegistered(std::string_view name);
// False, and recorded on the request's main window, when no such window is registered.
bool openComponentWindow(const TWindowRequest& request);
// A click's window: closes the component window the main window has open,
// then opens `name` for the component, owned by the main window, at `at`
// relative to `control`.
bool openWindowFor(TComponentBase& component, const std::string& name, QObject* control, TPoint at);

}  // namespace trevum
