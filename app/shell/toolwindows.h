#pragma once
// Tool windows of libraries that build on the shell (the audio tools), which
// the main window's menus make by name: the windows layer registers a maker
// for each at start, as it registers the component windows.
#include <QWidget>
#include <functional>
#include <string>

namespace trevum {

class TTrevumMainForm;

// Makes the window, owned by the main window; null when it cannot.
using TToolWindowMaker = std::function<QWidget*(TTrevumMainForm& mainForm)>;

// Replaces any maker registered under the name; an empty one removes it.
void registerToolWindow(const std::string& name, TToolWindowMaker maker);
// The new window, or null (recorded on mainForm.missingWindows) when no maker is registered.
QWidget* makeToolWindow(const std::string& name, TTrevumMainForm& mainForm);

}  // namespace trevum
