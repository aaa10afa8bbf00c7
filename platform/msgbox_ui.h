#pragma once
class QWidget;
namespace trevum {
// Makes message boxes show as real modal boxes owned by `owner`.
void installWidgetMessageBoxes(QWidget* owner);
}  // namespace trevum
