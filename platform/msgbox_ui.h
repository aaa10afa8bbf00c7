#pragma once
class QWidget;
namespace trevum {
// Makes message boxes show as real modal boxes owned by `owner`.
void installWidgetMessageBoxes(QWidget* owner);
// Makes one-line prompts show as real modal input boxes owned by `owner`.
void installWidgetPrompts(QWidget* owner);
}  // namespace trevum
