#pragma once
#include <string>

class QWidget;
namespace trevum {
// The extension a save dialog adds to a name typed without one: that of the
// chosen filter ("Data (*.tol)": "tol"), or `defaultExt` where the filter
// names no single one ("All files (*.*)").
std::string saveSuffix(const std::string& nameFilter, const std::string& defaultExt);

// Makes the print, colour and file dialogs show as real modal dialogs owned by `owner`.
void installWidgetDialogs(QWidget* owner);

// The window a modal dialog belongs to: the one the user is working in (an
// open modal dialog, else the active window, which may be an always-on-top
// tool window), so the dialog comes up in front of its caller; asked for from
// a plain window while one of ours stays on top, that one, so the dialog is
// not hidden under it; `owner` when the program has no active window.
QWidget* dialogParent(QWidget* owner);
}  // namespace trevum
