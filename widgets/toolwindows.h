#pragma once
// Tool windows of the libraries above the window layer (the audio tools),
// which the main window's menus make by name: each library registers a maker
// for its windows at start, as it registers the component windows.
#include <QWidget>
#include <functional>
#include <string>

namespace trevum {

class TShell;

// Makes the window, owned by the main window; null when it cannot.
using TToolWindowMaker = std::function<QWidget*(TShell& shell)>;

// Replaces any maker registered under the name; an empty one removes it.
void registerToolWindow(const std::string& name, TToolWindowMaker maker);
// The new window, or null (recorded on shell.missingWindows) when no maker is registered.
QWidget* makeToolWindow(const std::string& name, TShell& shell);

}  // namespace trevum
