#pragma once
class QWidget;
namespace trevum {
// Makes message boxes show as real modal boxes owned by `owner` (or the
// window the user works in), centred on it; with neither, over the window of
// ours the user worked in last.
void installWidgetMessageBoxes(QWidget* owner);
// Makes one-line prompts show as real modal input boxes owned by `owner`.
void installWidgetPrompts(QWidget* owner);
}  // namespace trevum
