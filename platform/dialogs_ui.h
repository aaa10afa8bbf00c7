#pragma once
class QWidget;
namespace trevum {
// Makes the print, colour and file dialogs show as real modal dialogs owned by `owner`.
void installWidgetDialogs(QWidget* owner);

// The window a modal dialog belongs to: the one the user is working in (an
// open modal dialog, else the active window, which may be an always-on-top
// tool window), so the dialog comes up in front of its caller; asked for from
// a plain window while one of ours stays on top, that one, so the dialog is
// not hidden under it; `owner` when the program has no active window.
QWidget* dialogParent(QWidget* owner);
}  // namespace trevum
